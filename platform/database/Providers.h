#pragma once
// The provider table: which backend serves an OLE DB provider, and with which settings.
#include "platform/database/ConnectionString.h"

#include <string>

namespace vt {

struct TBackendSpec {
    enum TKind { SQLite, ODBC };
    TKind Kind = SQLite;
    std::string SqlitePath;           // SQLite: the database file
    bool ReadOnly = false;            // SQLite: Mode=Read
    std::string OdbcConnectionString; // ODBC: handed to SQLDriverConnect, never shown
    std::string RequiredFile;         // ODBC: a database file that must exist (Access)
};

// Resolves the provider named in props ("" means MSDASQL). baseDir, when not empty, is the
// folder that relative file paths are resolved against (the UDL file's folder).
// Raises for an unknown provider and for settings this platform cannot serve.
TBackendSpec ResolveProvider(const TConnectionProperties& props, const std::string& baseDir);

// Quotes an ODBC connection-string value in braces where it needs them.
std::string OdbcValue(const std::string& value);

} // namespace vt
