#pragma once
// The database layer that both programs use in place of ADO: a connection opened from an
// OLE DB connection string (usually "FILE NAME=" plus a UDL path), one command text run as one
// command, and a forward-only query read row by row with fields by name as text.
// Every failure raises vt::Exception with the database's own text; no text ever shows a password.
// All texts are UTF-8.
#include "platform/Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vt {

// How the backend joins texts in SQL: "+" (SQL Server, Access) or "||" (SQLite, PostgreSQL).
enum class TSqlDialect { Plus, Pipes };

// The concatenation operator of a dialect: "+" or "||".
const char* ConcatOperator(TSqlDialect dialect);

class TDbBackend;
class TDbCursor;

// A failure the database reported, with its codes, so that callers tell a lost race or a
// dropped connection from a broken statement without reading the text.
class EDbError : public Exception {
public:
    EDbError(std::string message, std::string sqlState, int code)
        : Exception(std::move(message)), FSqlState(std::move(sqlState)), FCode(code) {}
    // The five-character SQLSTATE of an ODBC diagnostic ("40001"); "" for SQLite.
    const std::string& SqlState() const noexcept { return FSqlState; }
    // SQLite's primary result code (SQLITE_BUSY is 5); 0 for ODBC.
    int Code() const noexcept { return FCode; }
    // A serialization failure or deadlock (40001, 40P01), or SQLite's BUSY or LOCKED: the same
    // transaction may succeed when run again.
    bool Retryable() const noexcept;

private:
    std::string FSqlState;
    int FCode = 0;
};

// The value of one positional "?" parameter: NULL, an integer or a text. It is bound, never
// pasted into the command text.
using TDbParam = std::variant<std::monostate, int64_t, std::string>;
using TDbParams = std::vector<TDbParam>;

class TDbConnection {
public:
    TDbConnection();
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // The text that describes the connection. "FILE NAME=<path>" takes every setting from the
    // UDL file at that path (the rest of the text is the path, trimmed). Any other text is an
    // OLE DB connection string. Takes effect at the next Open.
    void SetConnectionString(const std::string& text);
    const std::string& ConnectionString() const { return FConnectionString; }

    // Provider preset, used only when a connection string (not a UDL file) names none.
    // A UDL file without a provider means MSDASQL.
    void SetProvider(const std::string& provider) { FProvider = provider; }
    const std::string& Provider() const { return FProvider; }

    // How long to wait, in seconds, for the connection to open and for each statement (SQLite:
    // its busy wait for another writer's lock). 0 keeps the backend's own defaults. Takes
    // effect at the next Open.
    void SetTimeoutSeconds(int seconds) { FTimeoutSeconds = seconds; }
    int TimeoutSeconds() const { return FTimeoutSeconds; }

    // Opens as described; never prompts. Raises on failure (and stays closed).
    void Open();
    bool Connected() const;
    // Closes an open connection; does nothing when closed.
    void Close();

    // Runs one command text as one command: it is never split into statements. Any result
    // set is dropped unread. Raises when the database rejects or fails it, and refuses a text
    // that holds a NUL byte (no database would read past it).
    void Execute(const std::string& commandText);
    // The same for a wide (UTF-16) command text.
    void Execute(std::u16string_view commandText);

    // Transactions: BeginTrans starts one (SQLite takes the write lock at once, so that two
    // writers wait for each other instead of failing at their first write), CommitTrans and
    // RollbackTrans end it. A connection holds one transaction at a time; a second BeginTrans
    // raises. Closing the connection rolls back an open transaction.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // Concatenation dialect of the open backend (raises when closed).
    TSqlDialect Dialect() const;
    // Name of the database product of the open backend, e.g. "SQLite", "PostgreSQL".
    std::string DbmsName() const;

private:
    friend class TDbQuery;
    friend class TDbCommand;
    TDbBackend& Backend() const; // raises when closed
    std::string FConnectionString;
    std::string FProvider;
    int FTimeoutSeconds = 0;
    std::shared_ptr<TDbBackend> FBackend; // shared with open queries, which keep it alive
    std::vector<std::string> FSecrets;    // passwords of the open connection, kept out of texts
};

// One statement with positional "?" parameters that returns no rows (INSERT, UPDATE, DELETE).
class TDbCommand {
public:
    explicit TDbCommand(TDbConnection& connection) : FConnection(connection) {}

    void SetSQL(const std::string& text) { FSQL = text; }
    const std::string& SQL() const { return FSQL; }
    // One value per "?" of the text, in order. A count that differs from the text's raises.
    void SetParameters(TDbParams params) { FParams = std::move(params); }

    // Runs the statement and returns the number of rows it changed. Raises as Execute does.
    int64_t Execute();

private:
    TDbConnection& FConnection;
    std::string FSQL;
    TDbParams FParams;
};

// A query bound to a connection, read forward row by row, with optional positional "?"
// parameters.
class TDbQuery {
public:
    explicit TDbQuery(TDbConnection& connection);
    ~TDbQuery();
    TDbQuery(const TDbQuery&) = delete;
    TDbQuery& operator=(const TDbQuery&) = delete;

    void SetSQL(const std::string& text) { FSQL = text; }
    const std::string& SQL() const { return FSQL; }
    // One value per "?" of the text, in order; none for a text without parameters.
    void SetParameters(TDbParams params) { FParams = std::move(params); }

    // Runs the SQL text and moves to the first row. Raises on failure; refuses a NUL byte as
    // Execute does.
    void Open();
    bool Active() const;
    // True when there is no current row (no rows at all, or past the last one).
    bool Eof() const;
    // Moves to the next row. Raises on a read error.
    void Next();
    // The field of the current row as text; NULL gives "". Names ignore case.
    // Raises when the field does not exist or there is no current row.
    std::string FieldByName(const std::string& name) const;
    void Close();

private:
    TDbConnection& FConnection;
    std::string FSQL;
    TDbParams FParams;
    std::unique_ptr<TDbCursor> FCursor;
    std::vector<std::string> FSecrets; // of the connection it was opened on
};

} // namespace vt
