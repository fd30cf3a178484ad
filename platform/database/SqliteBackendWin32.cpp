// SQLite on Windows: the file opens through the SQLite ODBC driver, which its installer registers
// as "SQLite3 ODBC Driver". As with the native library, a missing file is an error, not a new
// database. The driver has no read-only mode: Mode=Read opens the file for writing too.
#include "platform/database/Backend.h"
#include "platform/database/Providers.h"

namespace vt {

std::shared_ptr<TDbBackend> OpenSqliteBackend(const std::string& path, bool /*readOnly*/,
                                              int timeoutSeconds) {
    return OpenOdbcBackend("DRIVER={SQLite3 ODBC Driver};DATABASE=" + OdbcValue(path) + ";NoCreat=1;",
                           timeoutSeconds);
}

} // namespace vt
