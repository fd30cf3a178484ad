// The embedded backend: libsqlite3 directly.
#include "platform/database/Backend.h"
#include "platform/database/ConnectionString.h"

#include "platform/Exceptions.h"

#include <sqlite3.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace vt {

namespace {

// The database's text with its result code, so that callers can tell a lock from a failure.
[[noreturn]] void Fail(sqlite3* db, const std::string& text) {
    throw EDbError(text, "", sqlite3_errcode(db) & 0xFF);
}

struct TStmtFinalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// Binds each value to its "?" in order; a count that differs from the statement's raises.
void BindParams(sqlite3* db, sqlite3_stmt* stmt, const TDbParams& params) {
    const int expected = stmt ? sqlite3_bind_parameter_count(stmt) : 0;
    if (expected != static_cast<int>(params.size()))
        throw Exception("The statement has " + std::to_string(expected) + " parameters, but " +
                        std::to_string(params.size()) + " values were given.");
    for (int i = 0; i < expected; ++i) {
        const TDbParam& p = params[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<int64_t>(&p))
            rc = sqlite3_bind_int64(stmt, i + 1, *n);
        else if (const auto* t = std::get_if<std::string>(&p))
            rc = sqlite3_bind_text64(stmt, i + 1, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        else
            rc = sqlite3_bind_null(stmt, i + 1);
        if (rc != SQLITE_OK)
            Fail(db, sqlite3_errmsg(db));
    }
}

class TSqliteCursor : public TDbCursor {
public:
    TSqliteCursor(std::shared_ptr<TDbBackend> owner, sqlite3* db, const std::string& sql,
                  const TDbParams& params)
        : FOwner(std::move(owner)), FDb(db) {
        const char* tail = nullptr;
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(FDb, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
        FStmt.reset(stmt);
        if (rc != SQLITE_OK)
            Fail(FDb, sqlite3_errmsg(FDb));
        BindParams(FDb, FStmt.get(), params);
        if (!FStmt) { // only blanks or comments: no rows
            FEof = true;
            return;
        }
        const int n = sqlite3_column_count(FStmt.get());
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(FStmt.get(), i);
            FNames.emplace_back(name ? name : "");
        }
        Step();
    }

    bool Eof() const override { return FEof; }
    void Next() override {
        if (!FEof)
            Step();
    }
    std::string Field(const std::string& name) const override {
        const int col = static_cast<int>(FieldPosition(FNames, name, FEof));
        const auto* text = sqlite3_column_text(FStmt.get(), col);
        if (!text)
            return {};
        return std::string(reinterpret_cast<const char*>(text),
                           static_cast<std::size_t>(sqlite3_column_bytes(FStmt.get(), col)));
    }

private:
    void Step() {
        const int rc = sqlite3_step(FStmt.get());
        if (rc == SQLITE_ROW)
            return;
        FEof = true;
        if (rc != SQLITE_DONE)
            Fail(FDb, sqlite3_errmsg(FDb));
    }

    std::shared_ptr<TDbBackend> FOwner; // keeps the database open while the cursor lives
    sqlite3* FDb;
    // Finalized however the cursor ends, also when its first step throws out of the constructor:
    // a statement left open keeps the database file open after the connection closes.
    std::unique_ptr<sqlite3_stmt, TStmtFinalize> FStmt;
    std::vector<std::string> FNames;
    bool FEof = false;
};

class TSqliteBackend : public TDbBackend {
public:
    TSqliteBackend(const std::string& path, bool readOnly, int timeoutSeconds) {
        // Never creates a file: a mistyped path must not yield an empty database.
        const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
        const int rc = sqlite3_open_v2(path.c_str(), &FDb, flags, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = FDb ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
            sqlite3_close_v2(FDb);
            FDb = nullptr;
            throw Exception(message + " (\"" + path + "\")");
        }
        sqlite3_busy_timeout(FDb, timeoutSeconds > 0 ? timeoutSeconds * 1000 : 5000);
        // SQLite reads the file lazily; a file that is no database should fail the open.
        char* error = nullptr;
        if (sqlite3_exec(FDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errmsg(FDb);
            sqlite3_free(error);
            sqlite3_close_v2(FDb);
            FDb = nullptr;
            throw Exception(message + " (\"" + path + "\")");
        }
    }
    ~TSqliteBackend() override {
        FPrepared.clear();
        sqlite3_close_v2(FDb);
    }

    void Execute(const std::string& commandText) override {
        char* error = nullptr;
        if (sqlite3_exec(FDb, commandText.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errmsg(FDb);
            sqlite3_free(error);
            Fail(FDb, message);
        }
    }
    // A statement run many times (each sighting of a sweep) is prepared once: the prepared
    // statements are kept by their text, a few dozen at most.
    int64_t ExecuteParams(const std::string& sql, const TDbParams& params) override {
        sqlite3_stmt* stmt = Prepared(sql);
        if (!stmt) { // only blanks or comments
            BindParams(FDb, stmt, params);
            return 0;
        }
        struct TResetAfter {
            sqlite3_stmt* Stmt;
            ~TResetAfter() {
                sqlite3_reset(Stmt);
                sqlite3_clear_bindings(Stmt);
            }
        } resetAfter{stmt};
        BindParams(FDb, stmt, params);
        int step = SQLITE_ROW;
        while (step == SQLITE_ROW)
            step = sqlite3_step(stmt);
        if (step != SQLITE_DONE)
            Fail(FDb, sqlite3_errmsg(FDb));
        return sqlite3_changes64(FDb);
    }
    std::unique_ptr<TDbCursor> Query(const std::string& sql, const TDbParams& params) override {
        return std::make_unique<TSqliteCursor>(shared_from_this(), FDb, sql, params);
    }
    // IMMEDIATE takes the write lock now: a deferred transaction that reads first and writes
    // later can fail at once with "database is locked" when another writer came in between,
    // and the busy time-out cannot help it.
    void BeginTrans() override { Execute("BEGIN IMMEDIATE"); }
    void CommitTrans() override { Execute("COMMIT"); }
    void RollbackTrans() override { Execute("ROLLBACK"); }
    bool InTransaction() const override { return sqlite3_get_autocommit(FDb) == 0; }
    std::string DbmsName() const override { return "SQLite"; }
    TSqlDialect Dialect() const override { return TSqlDialect::Pipes; }

private:
    sqlite3_stmt* Prepared(const std::string& sql) {
        if (const auto found = FPrepared.find(sql); found != FPrepared.end())
            return found->second.get();
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(FDb, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
        std::unique_ptr<sqlite3_stmt, TStmtFinalize> stmt(raw);
        if (rc != SQLITE_OK)
            Fail(FDb, sqlite3_errmsg(FDb));
        if (!stmt)
            return nullptr;
        if (FPrepared.size() >= 32)
            FPrepared.clear();
        return FPrepared.emplace(sql, std::move(stmt)).first->second.get();
    }

    sqlite3* FDb = nullptr;
    std::unordered_map<std::string, std::unique_ptr<sqlite3_stmt, TStmtFinalize>> FPrepared;
};

} // namespace

std::shared_ptr<TDbBackend> OpenSqliteBackend(const std::string& path, bool readOnly, int timeoutSeconds) {
    return std::make_shared<TSqliteBackend>(path, readOnly, timeoutSeconds);
}

} // namespace vt
