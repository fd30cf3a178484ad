#pragma once
// Inside the database layer: what a backend (SQLite, ODBC) provides to TDbConnection/TDbQuery.
#include "platform/database/Database.h"

#include <memory>
#include <string>
#include <vector>

namespace vt {

class TDbCursor {
public:
    virtual ~TDbCursor() = default;
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    virtual std::string Field(const std::string& name) const = 0;
};

class TDbBackend : public std::enable_shared_from_this<TDbBackend> {
public:
    virtual ~TDbBackend() = default;
    virtual void Execute(const std::string& commandText) = 0;
    // One statement with its "?" parameters bound; returns the number of rows changed.
    virtual int64_t ExecuteParams(const std::string& sql, const TDbParams& params) = 0;
    // A query; params may be empty.
    virtual std::unique_ptr<TDbCursor> Query(const std::string& sql, const TDbParams& params) = 0;
    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;
    virtual bool InTransaction() const = 0;
    virtual std::string DbmsName() const = 0;
    virtual TSqlDialect Dialect() const = 0;
};

// timeoutSeconds: see TDbConnection::SetTimeoutSeconds (0: the backend's default).
std::shared_ptr<TDbBackend> OpenSqliteBackend(const std::string& path, bool readOnly, int timeoutSeconds = 0);
std::shared_ptr<TDbBackend> OpenOdbcBackend(const std::string& connectionString, int timeoutSeconds = 0);

// "||" for the products that join texts that way, "+" for the rest (SQL Server, Access).
TSqlDialect DialectOfDbms(const std::string& dbmsName);

// Position of the field called name (case-insensitive) in a result's field names. Raises the
// not-found error for an unknown name, and the end-of-rows error when there is no current row.
std::size_t FieldPosition(const std::vector<std::string>& names, const std::string& name, bool eof);

} // namespace vt
