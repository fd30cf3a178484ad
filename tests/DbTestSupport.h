#pragma once
// Shared by the database and inventory tests: temporary folders, UDL files, the test servers.
#include "platform/database/Database.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace dbtest {

namespace fs = std::filesystem;

using testsupport::TTempDir;
using testsupport::WriteFile;

// A UDL file as the Windows data link editor writes it: UTF-16LE with a BOM. Text is ASCII.
inline void WriteUdl(const std::string& path, const std::string& connectionString) {
    const std::string text =
        "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + connectionString + "\r\n";
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    WriteFile(path, bytes);
}

// Runs an SQL script on a SQLite file with libsqlite3 itself, creating the file.
inline void SqliteScript(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The PostgreSQL server that scripts/run-ctest starts (scripts/servers.d/postgresql).
struct TPgServer {
    std::string Host, Port, User, Password, Database;
    bool Found = false;
    std::string Why;

    // A connection string of the PostgreSQL provider for database db (default: the test database).
    std::string ConnectionString(const std::string& db = "") const {
        return "Provider=PostgreSQL OLE DB Provider;Data Source=" + Host + ";Port=" + Port +
               ";Initial Catalog=" + (db.empty() ? Database : db) + ";User ID=" + User +
               ";Password=" + Password;
    }
};

inline TPgServer PgServer() {
    TPgServer pg;
    const char* envFile = std::getenv("PL_SERVERS_ENV");
    if (!envFile || !*envFile) {
        pg.Why = "PL_SERVERS_ENV is not set: run the tests through scripts/run-ctest, which starts the "
                 "PostgreSQL test server";
        return pg;
    }
    std::ifstream in(envFile);
    std::map<std::string, std::string> vars;
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            vars[line.substr(0, eq)] = line.substr(eq + 1);
    }
    pg.Host = vars["PL_PG_HOST"];
    // The server's TCP port is on the host's loopback, out of a private network namespace's
    // reach; its socket folder is not.
    const char* netns = std::getenv("PL_IN_NETNS");
    if (netns && std::string(netns) == "1" && !vars["PL_PG_SOCKET"].empty())
        pg.Host = vars["PL_PG_SOCKET"];
    pg.Port = vars["PL_PG_PORT"];
    pg.User = vars["PL_PG_USER"];
    pg.Password = vars["PL_PG_PASSWORD"];
    pg.Database = vars["PL_PG_DB"];
    pg.Found = !pg.Port.empty() && !pg.User.empty();
    if (!pg.Found)
        pg.Why = std::string("no PostgreSQL test server in ") + envFile +
                 ": scripts/servers.d/postgresql did not start (see the ctest output above)";
    return pg;
}

// A database of its own on the test server for one test, dropped afterwards, so tests that
// run in parallel never share tables.
class TPgDatabase {
public:
    explicit TPgDatabase(const TPgServer& pg) : FServer(pg) {
        static int counter = 0;
        FName = "pl_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        vt::TDbConnection admin;
        admin.SetConnectionString(pg.ConnectionString());
        admin.Open();
        admin.Execute("CREATE DATABASE " + FName);
    }
    ~TPgDatabase() {
        try {
            vt::TDbConnection admin;
            admin.SetConnectionString(FServer.ConnectionString());
            admin.Open();
            admin.Execute("DROP DATABASE IF EXISTS " + FName);
        } catch (const std::exception&) {
        }
    }
    std::string ConnectionString() const { return FServer.ConnectionString(FName); }
    const std::string& Name() const { return FName; }

private:
    TPgServer FServer;
    std::string FName;
};

// A local TCP port on 127.0.0.1 where nothing listens.
int ClosedPort();

// A connection string of the test driver that replays a batch of results as a server that
// streams them does (tests/ScriptedOdbcDriver.cpp says how a command text names them).
std::string ScriptedOdbcConnectionString();

} // namespace dbtest

#define REQUIRE_PG(pg)                                                                                       \
    const dbtest::TPgServer pg = dbtest::PgServer();                                                         \
    if (!pg.Found)                                                                                           \
    FAIL() << pg.Why
