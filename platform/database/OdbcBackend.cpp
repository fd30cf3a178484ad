// The server backend: ODBC through the driver manager, unixODBC's or Windows' odbc32 (the OLE DB
// counterpart).
#include "platform/database/Backend.h"
#include "platform/database/ConnectionString.h"

#include "platform/Exceptions.h"

#ifdef _WIN32
#include <windows.h> // the ODBC headers take their types from it
#endif
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <vector>

namespace vt {

namespace {

// Every diagnostic record of a handle, one per line, or fallback when there is none; state gets
// the first record's SQLSTATE.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle, const char* fallback,
                        std::string* firstState = nullptr) {
    // Records are numbered from 1 and read until none is left. Diagnostics must run before the
    // handle is freed or used in another ODBC call, because either one discards the records.
    std::string text;
    for (SQLSMALLINT rec = 1;; ++rec) {
        // A SQLSTATE has five characters; the sixth byte is the terminating zero.
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(type, handle, rec, state, &native, message, sizeof(message), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (firstState && rec == 1)
            *firstState = reinterpret_cast<const char*>(state);
        if (!text.empty())
            text += "\r\n";
        text += reinterpret_cast<const char*>(message);
    }
    return text.empty() ? std::string(fallback) : text;
}

// Throws the handle's records as an EDbError with the first SQLSTATE, which stays empty when there
// is no record. The text is copied before the throw, so the handle may be freed while the
// exception unwinds. The final 0 stands where the SQLite backend passes its result code.
[[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, const char* fallback) {
    std::string state;
    std::string text = Diagnostics(type, handle, fallback, &state);
    throw EDbError(std::move(text), std::move(state), 0);
}

// Each statement waits at most the connection's time-out for the server (0: no limit).
void SetQueryTimeout(SQLHSTMT stmt, int seconds) {
    if (seconds > 0)
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0);
}

// Lets a unique_ptr own a statement handle, so that Execute and ExecuteParams free it on every way
// out, also when Fail throws.
struct TStmtFree {
    void operator()(SQLHSTMT stmt) const { SQLFreeHandle(SQL_HANDLE_STMT, stmt); }
};

// The buffers that bound parameters point to; they live until the statement has run.
struct TBoundParams {
    // The byte length of each text, or SQL_NULL_DATA for a null.
    std::vector<SQLLEN> Lengths;
    std::vector<SQLBIGINT> Integers;
};

// Runs sql on stmt: a text without parameters goes as it is (SQLExecDirect, batches allowed);
// one with parameters is prepared, checked against the values' count, bound and executed.
SQLRETURN RunStatement(SQLHSTMT stmt, const std::string& sql, const TDbParams& params) {
    // ODBC takes the text through a non-const pointer, hence the copy.
    std::string text = sql;
    if (params.empty())
        return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()),
                             static_cast<SQLINTEGER>(text.size()));
    if (!SQL_SUCCEEDED(
            SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()))))
        Fail(SQL_HANDLE_STMT, stmt, "The statement cannot be prepared.");
    SQLSMALLINT expected = 0;
    if (SQL_SUCCEEDED(SQLNumParams(stmt, &expected)) && expected != static_cast<SQLSMALLINT>(params.size()))
        throw Exception("The statement has " + std::to_string(expected) + " parameters, but " +
                        std::to_string(params.size()) + " values were given.");
    TBoundParams bound;
    // SQLBindParameter keeps only addresses, and the values are read in SQLExecute. Both vectors
    // get their full size before the first bind, since growing later would move the entries, and
    // bound must stay in scope until SQLExecute returns.
    bound.Lengths.resize(params.size());
    bound.Integers.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc;
        if (const auto* n = std::get_if<int64_t>(&params[i])) {
            bound.Integers[i] = *n;
            bound.Lengths[i] = 0;
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &bound.Integers[i], 0, &bound.Lengths[i]);
        } else if (const auto* t = std::get_if<std::string>(&params[i])) {
            bound.Lengths[i] = static_cast<SQLLEN>(t->size());
            // The driver reads the text straight from params during SQLExecute. An empty text is
            // declared with column size 1 because drivers may refuse size 0 for SQL_VARCHAR; its
            // length entry of 0 still makes it an empty string and not a null.
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  t->empty() ? 1 : t->size(), 0, const_cast<char*>(t->data()),
                                  static_cast<SQLLEN>(t->size()), &bound.Lengths[i]);
        } else {
            bound.Lengths[i] = SQL_NULL_DATA;
            rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                                  &bound.Lengths[i]);
        }
        if (!SQL_SUCCEEDED(rc))
            Fail(SQL_HANDLE_STMT, stmt, "A parameter cannot be bound.");
    }
    return SQLExecute(stmt);
}

// A forward-only cursor that stands on its first row, or at the end, once constructed. Fetch
// copies the whole row into FValues, so Field can be called repeatedly and in any order, although
// SQLGetData hands out a column's data only once.
class TOdbcCursor : public TDbCursor {
public:
    TOdbcCursor(std::shared_ptr<TDbBackend> owner, SQLHDBC dbc, const std::string& sql,
                const TDbParams& params, int timeoutSeconds)
        : FOwner(std::move(owner)) {
        // There is no statement handle to ask yet, so the error is read from the connection.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &FStmt)))
            Fail(SQL_HANDLE_DBC, dbc, "Could not create an ODBC statement.");
        SetQueryTimeout(FStmt, timeoutSeconds);
        try {
            const SQLRETURN rc = RunStatement(FStmt, sql, params);
            // SQL_SUCCEEDED is false for SQL_NO_DATA, which only means that no row was touched. It
            // is let through, columns stays 0 and the cursor starts at its end.
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
                Fail(SQL_HANDLE_STMT, FStmt, "The query failed.");
            SQLSMALLINT columns = 0;
            if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(SQLNumResultCols(FStmt, &columns)))
                Fail(SQL_HANDLE_STMT, FStmt, "The query result cannot be read.");
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                SQLCHAR name[512] = {};
                SQLSMALLINT nameLength = 0, dataType = 0, digits = 0, nullable = 0;
                SQLULEN size = 0;
                if (!SQL_SUCCEEDED(SQLDescribeCol(FStmt, c, name, sizeof(name), &nameLength, &dataType, &size,
                                                  &digits, &nullable)))
                    Fail(SQL_HANDLE_STMT, FStmt, "The query result cannot be read.");
                FNames.emplace_back(reinterpret_cast<const char*>(name));
            }
            FValues.resize(FNames.size());
            // Without columns there is no result set, and SQLFetch would fail.
            if (FNames.empty())
                FEof = true;
            else
                Fetch();
        } catch (...) {
            // The destructor does not run when the constructor throws, so the handle is freed
            // here.
            SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
            throw;
        }
    }
    // This body runs before the members are destroyed, so the statement is freed while FOwner
    // still holds the connection.
    ~TOdbcCursor() override {
        // Returns an error when no cursor is open, which is ignored.
        SQLCloseCursor(FStmt);
        SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
    }

    bool Eof() const override { return FEof; }
    void Next() override {
        if (!FEof)
            Fetch();
    }
    std::string Field(const std::string& name) const override {
        return FValues[FieldPosition(FNames, name, FEof)];
    }

private:
    // Reads every column of the next row, in column order as some drivers require.
    void Fetch() {
        const SQLRETURN rc = SQLFetch(FStmt);
        if (rc == SQL_NO_DATA) {
            FEof = true;
            return;
        }
        if (!SQL_SUCCEEDED(rc)) {
            // Set before Fail throws, so that a later Next does not fetch from the failed
            // statement.
            FEof = true;
            Fail(SQL_HANDLE_STMT, FStmt, "Reading a row failed.");
        }
        for (std::size_t i = 0; i < FValues.size(); ++i)
            FValues[i] = ReadColumn(static_cast<SQLUSMALLINT>(i + 1));
    }

    // Reads a column as text in pieces of at most 4095 bytes, as ODBC ends each with a zero byte.
    // The indicator tells the bytes left before the call: for 5000 bytes the first call reports
    // 5000 and adds 4095, the second reports 905 and adds those. A null becomes an empty string,
    // so callers cannot tell the two apart.
    std::string ReadColumn(SQLUSMALLINT column) {
        std::string value;
        char buffer[4096];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(FStmt, column, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc)) {
                FEof = true;
                Fail(SQL_HANDLE_STMT, FStmt, "Reading a field failed.");
            }
            if (indicator == SQL_NULL_DATA)
                return {};
            const bool whole = indicator != SQL_NO_TOTAL && indicator < static_cast<SQLLEN>(sizeof(buffer));
            value.append(buffer, whole ? static_cast<std::size_t>(indicator) : sizeof(buffer) - 1);
            if (rc == SQL_SUCCESS || whole)
                break;
        }
        return value;
    }

    std::shared_ptr<TDbBackend> FOwner; // keeps the connection open while the cursor lives
    SQLHSTMT FStmt = SQL_NULL_HSTMT;
    std::vector<std::string> FNames;
    std::vector<std::string> FValues;
    bool FEof = false;
};

// Owns the environment and the connection. It must be held by a shared_ptr, since Query hands
// shared_from_this to each cursor; the connection closes only when the last owner, cursors
// included, has let go.
class TOdbcBackend : public TDbBackend {
public:
    TOdbcBackend(const std::string& connectionString, int timeoutSeconds) : FTimeoutSeconds(timeoutSeconds) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FEnv)))
            throw Exception("The ODBC driver manager cannot be started.");
        // Must come before the connection is allocated: the driver manager refuses that until a
        // version is declared.
        SQLSetEnvAttr(FEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &FDbc))) {
            const std::string message =
                Diagnostics(SQL_HANDLE_ENV, FEnv, "Could not create an ODBC connection.");
            SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
            throw Exception(message);
        }
        // A time-out of zero or less gives the login 15 seconds, while statements then get no
        // limit from SetQueryTimeout. The attribute has to be set before connecting to have an
        // effect on it.
        const SQLULEN login = timeoutSeconds > 0 ? static_cast<SQLULEN>(timeoutSeconds) : 15;
        SQLSetConnectAttr(FDbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(login), 0);
        std::string text = connectionString;
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        // With SQL_DRIVER_NOPROMPT an incomplete connection string fails instead of opening a
        // dialog.
        const SQLRETURN rc = SQLDriverConnect(FDbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                              out, sizeof(out), &outLength, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            std::string state;
            std::string message =
                Diagnostics(SQL_HANDLE_DBC, FDbc, "The ODBC connection cannot be opened.", &state);
            // No destructor runs after this throw, so both handles are freed here, after their
            // records have been read.
            SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
            SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
            throw EDbError(std::move(message), std::move(state), 0);
        }
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        // A failure here is tolerated: FDbmsName stays empty and the connection is kept.
        if (SQL_SUCCEEDED(SQLGetInfo(FDbc, SQL_DBMS_NAME, name, sizeof(name), &nameLength)))
            FDbmsName = reinterpret_cast<const char*>(name);
    }
    ~TOdbcBackend() override {
        // ODBC requires this order: disconnect, free the connection, then free its environment.
        SQLDisconnect(FDbc);
        SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
        SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
    }

    // One SQLExecDirect for the whole text, then every result of the batch in turn. A driver that
    // streams a batch (SQL Server) shows a later statement's error only at that statement's
    // result, also when the first one touched no rows (SQL_NO_DATA), so the loop asks for each
    // result until there is none and raises the first error. A result with information only
    // (SQL_SUCCESS_WITH_INFO) counts as success: PostgreSQL's notices come that way, some with an
    // error's SQLSTATE ("already exists, skipping").
    void Execute(const std::string& commandText) override {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &stmt)))
            Fail(SQL_HANDLE_DBC, FDbc, "Could not create an ODBC statement.");
        const std::unique_ptr<void, TStmtFree> owner(stmt);
        SetQueryTimeout(stmt, FTimeoutSeconds);
        std::string text = commandText;
        SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()),
                                     static_cast<SQLINTEGER>(text.size()));
        for (;;) {
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
                Fail(SQL_HANDLE_STMT, stmt, "The command failed.");
            // From SQLExecDirect SQL_NO_DATA means that no row was touched, but from this call it
            // means that no result is left. It is tested here because the check at the top of the
            // loop would take it for an empty result and go on.
            rc = SQLMoreResults(stmt);
            if (rc == SQL_NO_DATA)
                return;
        }
    }
    int64_t ExecuteParams(const std::string& sql, const TDbParams& params) override {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &stmt)))
            Fail(SQL_HANDLE_DBC, FDbc, "Could not create an ODBC statement.");
        const std::unique_ptr<void, TStmtFree> owner(stmt);
        SetQueryTimeout(stmt, FTimeoutSeconds);
        const SQLRETURN rc = RunStatement(stmt, sql, params);
        if (rc == SQL_NO_DATA) // a searched UPDATE or DELETE that touched no row
            return 0;
        if (!SQL_SUCCEEDED(rc))
            Fail(SQL_HANDLE_STMT, stmt, "The command failed.");
        SQLLEN rows = 0;
        // Drivers report -1 when they do not know the count; the caller gets 0 then.
        if (!SQL_SUCCEEDED(SQLRowCount(stmt, &rows)) || rows < 0)
            rows = 0;
        return rows;
    }
    std::unique_ptr<TDbCursor> Query(const std::string& sql, const TDbParams& params) override {
        return std::make_unique<TOdbcCursor>(shared_from_this(), FDbc, sql, params, FTimeoutSeconds);
    }
    void BeginTrans() override {
        // ODBC has no call that begins a transaction. With autocommit off the next statement opens
        // one, which lasts until EndTrans.
        if (!SQL_SUCCEEDED(SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT,
                                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
            Fail(SQL_HANDLE_DBC, FDbc, "A transaction cannot be started.");
        FInTransaction = true;
    }
    void CommitTrans() override { EndTrans(SQL_COMMIT); }
    void RollbackTrans() override { EndTrans(SQL_ROLLBACK); }
    bool InTransaction() const override { return FInTransaction; }
    std::string DbmsName() const override { return FDbmsName; }
    TSqlDialect Dialect() const override { return DialectOfDbms(FDbmsName); }

private:
    // Ends the transaction and returns to autocommit, also when the end fails (the server has
    // then rolled it back or the connection is gone).
    void EndTrans(SQLSMALLINT completion) {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, FDbc, completion);
        std::string state;
        // The records are read before autocommit is restored, because that call on the same handle
        // would discard them.
        std::string message =
            SQL_SUCCEEDED(rc) ? std::string()
                              : Diagnostics(SQL_HANDLE_DBC, FDbc, "The transaction cannot be ended.", &state);
        SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        FInTransaction = false;
        // The fallback text guarantees that message is empty only on success.
        if (!message.empty())
            throw EDbError(std::move(message), std::move(state), 0);
    }

    // Changed only by BeginTrans and EndTrans; a transaction started by SQL text in Execute does
    // not show here.
    bool FInTransaction = false;
    int FTimeoutSeconds = 0;
    SQLHENV FEnv = SQL_NULL_HENV;
    SQLHDBC FDbc = SQL_NULL_HDBC;
    std::string FDbmsName;
};

} // namespace

// Returns an open connection or throws. Shared ownership from the start is what lets Query call
// shared_from_this.
std::shared_ptr<TDbBackend> OpenOdbcBackend(const std::string& connectionString, int timeoutSeconds) {
    return std::make_shared<TOdbcBackend>(connectionString, timeoutSeconds);
}

} // namespace vt
