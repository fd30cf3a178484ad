// A minimal ODBC driver for tests, loaded by the unixODBC driver manager from its path
// ("DRIVER=/path/libscripted_odbc.so"). It runs no SQL: a command text is a batch of results
// separated by ";", each one of
//   nodata                  a count that touched no rows: SQL_NO_DATA as the first result,
//                           SQL_SUCCESS from SQLMoreResults, as ODBC 3 has it
//   ok                      a count (SQL_SUCCESS)
//   info STATE text         SQL_SUCCESS_WITH_INFO with one diagnostic record
//   error STATE text        SQL_ERROR with one diagnostic record
// SQLExecDirect yields the first result and each SQLMoreResults the next one, as a server that
// streams a batch does (SQL Server through FreeTDS, for one): a later statement's error is seen
// only by a caller that reads every result. The batch goes on after an error.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TDiag {
    std::string State;
    std::string Text;
};

struct THandle {
    SQLSMALLINT Type;
    std::vector<TDiag> Diags;
};

struct TResult {
    SQLRETURN Code;
    TDiag Diag;
};

struct TStmt : THandle {
    std::vector<TResult> Results;
    std::size_t Next = 0;
};

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// One result of the batch; an item the driver does not know is a syntax error.
TResult ParseResult(const std::string& item) {
    const auto space = item.find(' ');
    const std::string word = item.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : Trim(item.substr(space + 1));
    const auto split = rest.find(' ');
    const TDiag diag{rest.substr(0, split), split == std::string::npos ? "" : rest.substr(split + 1)};
    if (word == "nodata")
        return {SQL_NO_DATA, {}};
    if (word == "ok")
        return {SQL_SUCCESS, {}};
    if (word == "info")
        return {SQL_SUCCESS_WITH_INFO, diag};
    if (word == "error")
        return {SQL_ERROR, diag};
    return {SQL_ERROR, {"42000", "syntax error at \"" + item + "\""}};
}

SQLRETURN Yield(TStmt& stmt) {
    stmt.Diags.clear();
    if (stmt.Next >= stmt.Results.size())
        return SQL_NO_DATA;
    const bool first = stmt.Next == 0;
    const TResult& r = stmt.Results[stmt.Next++];
    if (r.Code == SQL_ERROR || r.Code == SQL_SUCCESS_WITH_INFO)
        stmt.Diags.push_back(r.Diag);
    return r.Code == SQL_NO_DATA && !first ? SQL_SUCCESS : r.Code;
}

void CopyOut(const std::string& text, SQLCHAR* buffer, SQLSMALLINT size, SQLSMALLINT* length) {
    if (length)
        *length = static_cast<SQLSMALLINT>(text.size());
    if (buffer && size > 0) {
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* out) {
    *out =
        type == SQL_HANDLE_STMT ? static_cast<THandle*>(new TStmt{{type, {}}, {}, 0}) : new THandle{type, {}};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    if (type == SQL_HANDLE_STMT)
        delete static_cast<TStmt*>(handle);
    else
        delete static_cast<THandle*>(handle);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outSize, SQLSMALLINT* outLength, SQLUSMALLINT) {
    const std::string text = inLength == SQL_NTS ? std::string(reinterpret_cast<const char*>(in))
                                                 : std::string(reinterpret_cast<const char*>(in), inLength);
    CopyOut(text, out, outSize, outLength);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                             SQLSMALLINT* length) {
    switch (type) {
    case SQL_DBMS_NAME:
        CopyOut("Scripted", static_cast<SQLCHAR*>(value), size, length);
        return SQL_SUCCESS;
    case SQL_DRIVER_ODBC_VER:
        CopyOut("03.00", static_cast<SQLCHAR*>(value), size, length);
        return SQL_SUCCESS;
    default:
        // Every other answer is zero: no optional features.
        if (value && size >= static_cast<SQLSMALLINT>(sizeof(SQLUINTEGER)))
            std::memset(value, 0, sizeof(SQLUINTEGER));
        else if (value)
            std::memset(value, 0, sizeof(SQLUSMALLINT));
        if (length)
            *length = sizeof(SQLUINTEGER);
        return SQL_SUCCESS;
    }
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    auto& stmt = *static_cast<TStmt*>(handle);
    const std::string sql = length == SQL_NTS ? std::string(reinterpret_cast<const char*>(text))
                                              : std::string(reinterpret_cast<const char*>(text), length);
    stmt.Results.clear();
    stmt.Next = 0;
    std::size_t start = 0;
    for (;;) {
        const auto end = sql.find(';', start);
        const std::string item = Trim(sql.substr(start, end == std::string::npos ? end : end - start));
        if (!item.empty())
            stmt.Results.push_back(ParseResult(item));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return Yield(stmt);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
    return Yield(*static_cast<TStmt*>(handle));
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT, SQLSMALLINT* columns) {
    *columns = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT, SQLLEN* rows) {
    *rows = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT) {
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    const auto& diags = static_cast<THandle*>(handle)->Diags;
    if (record < 1 || static_cast<std::size_t>(record) > diags.size())
        return SQL_NO_DATA;
    const TDiag& d = diags[static_cast<std::size_t>(record - 1)];
    CopyOut(d.State, state, 6, nullptr);
    if (native)
        *native = 0;
    CopyOut(d.Text, message, size, length);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
    const auto& diags = static_cast<THandle*>(handle)->Diags;
    if (field == SQL_DIAG_NUMBER) {
        *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(diags.size());
        return SQL_SUCCESS;
    }
    if (record < 1 || static_cast<std::size_t>(record) > diags.size())
        return SQL_NO_DATA;
    const TDiag& d = diags[static_cast<std::size_t>(record - 1)];
    switch (field) {
    case SQL_DIAG_SQLSTATE:
        CopyOut(d.State, static_cast<SQLCHAR*>(value), size, length);
        return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT:
        CopyOut(d.Text, static_cast<SQLCHAR*>(value), size, length);
        return SQL_SUCCESS;
    case SQL_DIAG_NATIVE:
        *static_cast<SQLINTEGER*>(value) = 0;
        return SQL_SUCCESS;
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
        CopyOut("ODBC 3.0", static_cast<SQLCHAR*>(value), size, length);
        return SQL_SUCCESS;
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
        CopyOut("", static_cast<SQLCHAR*>(value), size, length);
        return SQL_SUCCESS;
    default:
        return SQL_ERROR;
    }
}

} // extern "C"
