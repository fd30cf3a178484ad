// The database layer: the SQLite and ODBC backends, failure texts and passwords (test_udl.cpp holds
// the parsing of connection strings and UDL files, and the provider table).
#include "platform/Exceptions.h"
#include "platform/TextList.h"
#include "platform/database/Database.h"
#include "tests/DbTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

using namespace vt;
using dbtest::TTempDir;

namespace {

// Runs f and returns the text of the Exception it throws, so a test can compare it or search it. A
// normal return gives "(no error)", which lets success be checked with the same comparison. A
// throw of an unrelated type is not caught here and fails the test that made the call.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// ---- a real backend, the same checks for each ---------------------------------------------------

enum class Backend { SqliteNative, SqliteOdbc, PostgreSQL };

// Each TEST_P below runs once per Backend, always on a fresh database in a fresh folder. SetUp
// hides the difference between the backends behind one UDL file, so a test body asks GetParam()
// only where the databases really differ, as in their names or error texts.
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::PostgreSQL) {
            REQUIRE_PG(pg);
            FPg.emplace(pg);
            dbtest::WriteUdl(FDir / "db.udl", FPg->ConnectionString());
        } else {
            // The file has to exist before Open, because the native backend refuses a missing one
            // rather than creating it. Setting user_version makes SQLite write its header, so the
            // file is a real database although it holds no table.
            dbtest::SqliteScript(FDir / "db.sqlite", "PRAGMA user_version = 1;");
            // The native form names the file alone and relies on its being looked up beside the
            // UDL. The ODBC form passes the path from FDir, and its Extended Properties are quoted
            // because they contain semicolons and equal signs of their own.
            dbtest::WriteUdl(FDir / "db.udl",
                             GetParam() == Backend::SqliteNative
                                 ? "Provider=SQLite;Data Source=db.sqlite"
                                 : "Provider=MSDASQL.1;Extended Properties=\"DRIVER=SQLite3;Database=" +
                                       (FDir / "db.sqlite") + "\"");
        }
        FConn.SetConnectionString("FILE NAME=" + (FDir / "db.udl"));
        FConn.Open();
    }

    // Runs sql and returns its rows as text, the columns in the order of fields and not of the
    // select list. A NULL comes back as an empty string, so a test that must tell NULL from empty
    // text has to ask in SQL.
    std::vector<std::vector<std::string>> Rows(const std::string& sql,
                                               const std::vector<std::string>& fields) {
        TDbQuery q(FConn);
        q.SetSQL(sql);
        q.Open();
        std::vector<std::vector<std::string>> rows;
        for (; !q.Eof(); q.Next()) {
            rows.emplace_back();
            for (const auto& f : fields)
                rows.back().push_back(q.FieldByName(f));
        }
        q.Close();
        return rows;
    }

    // Members are destroyed in reverse order: the connection goes first, then the PostgreSQL
    // database, then the folder with the files. Keep this order, so that the connection object
    // does not outlive what it is connected to.
    TTempDir FDir;
    std::optional<dbtest::TPgDatabase> FPg;
    TDbConnection FConn;
};

TEST_P(BackendTest, ExecutesOneCommandAndReadsRowsByName) {
    ASSERT_TRUE(FConn.Connected());
    // The same dialect is expected of each backend, and the query below depends on it by joining
    // texts with "||".
    EXPECT_EQ(FConn.Dialect(), TSqlDialect::Pipes);
    EXPECT_EQ(FConn.DbmsName(), GetParam() == Backend::PostgreSQL ? "PostgreSQL" : "SQLite");
    const std::vector<std::string> script = {
        "CREATE TABLE t (id INTEGER, name VARCHAR(40));", "INSERT INTO t VALUES (1, 'one');",
        "INSERT INTO t VALUES (2, NULL);", "INSERT INTO t VALUES (3, 'K\xC3\xB6k');"};
    const std::string command = JoinLines(script); // one command text, CR LF line ends
    if (GetParam() == Backend::SqliteOdbc) {
        // That driver takes one statement per command; the layer never splits a command.
        for (const auto& statement : script)
            FConn.Execute(statement);
    } else {
        FConn.Execute(command);
    }
    // The requested names differ in case from those in the SQL, so the lookup must ignore case.
    // PostgreSQL also folds the unquoted alias Joined to lower case, while SQLite keeps it as
    // written. In row 2 the name is NULL, which makes the whole "||" expression NULL, hence two
    // empty texts.
    const auto rows =
        Rows("SELECT id, name, name || '-' || id AS Joined FROM t ORDER BY id", {"ID", "Name", "joined"});
    const std::vector<std::vector<std::string>> expected = {
        {"1", "one", "one-1"}, {"2", "", ""}, {"3", "K\xC3\xB6k", "K\xC3\xB6k-3"}};
    EXPECT_EQ(rows, expected);
}

TEST_P(BackendTest, EmptyResultIsEofAtOnce) {
    FConn.Execute("CREATE TABLE e (x INTEGER)");
    TDbQuery q(FConn);
    q.SetSQL("SELECT x FROM e");
    q.Open();
    // Being open and having a row are separate states: a query without rows is active and already
    // at its end. Reading a field there must raise, since an empty return value would look like a
    // NULL in a real row.
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.Eof());
    EXPECT_NE(ErrorOf([&] { q.FieldByName("x"); }).find("EOF"), std::string::npos);
}

TEST_P(BackendTest, FailuresCarryTheDatabaseText) {
    // The wording belongs to the database, so only a part typical of each is searched for. SQLite
    // gives the same text through the native backend and through ODBC.
    const char* missing = GetParam() == Backend::PostgreSQL ? "does not exist" : "no such table";
    EXPECT_NE(ErrorOf([&] { FConn.Execute("INSERT INTO nowhere VALUES (1)"); }).find(missing),
              std::string::npos);
    TDbQuery q(FConn);
    q.SetSQL("SELECT * FROM nowhere");
    EXPECT_NE(ErrorOf([&] { q.Open(); }).find(missing), std::string::npos);
    // A failed Open leaves the query closed but usable: the same object takes a new text below and
    // opens.
    EXPECT_FALSE(q.Active());
    q.SetSQL("SELECT 1 AS one");
    q.Open();
    EXPECT_EQ(q.FieldByName("ONE"), "1");
    // An unknown column raises instead of reading as empty, which a caller could not tell from
    // NULL.
    EXPECT_NE(ErrorOf([&] { q.FieldByName("two"); }).find("Item cannot be found"), std::string::npos);
}

TEST_P(BackendTest, QueryOutlivesClosedConnection) {
    TDbQuery q(FConn);
    q.SetSQL("SELECT 'a' AS v UNION ALL SELECT 'b'");
    q.Open();
    // Neither row has been read by the test when the connection closes, yet both must still
    // arrive. A query therefore may not fetch from the connection after Open in a way that needs
    // it to stay open.
    FConn.Close();
    EXPECT_FALSE(FConn.Connected());
    EXPECT_EQ(q.FieldByName("v"), "a");
    q.Next();
    EXPECT_EQ(q.FieldByName("v"), "b");
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(ErrorOf([&] { FConn.Execute("SELECT 1"); }),
              "Operation is not allowed when the object is closed.");
    FConn.Open(); // reopens from the same UDL
    EXPECT_TRUE(FConn.Connected());
}

// No database reads past a NUL byte, so a text that holds one is refused whole: nothing of it
// runs, in either form of Execute, and a query is refused the same way.
TEST_P(BackendTest, NulByteIsRefusedAndNothingRuns) {
    FConn.Execute("CREATE TABLE n (x INTEGER)");
    // The array length is passed on because a plain const char* would end at the first NUL and
    // hide the case. The "- 1" drops the terminator the compiler adds. The first statement is 25
    // characters long, so the embedded NUL sits at zero-based offset 25.
    const char command[] = "INSERT INTO n VALUES (1);\0INSERT INTO n VALUES (2);";
    EXPECT_EQ(ErrorOf([&] { FConn.Execute(std::string(command, sizeof command - 1)); }),
              "The command text holds a NUL byte at offset 25.");
    // The offset is counted in UTF-8 bytes, not in UTF-16 units: 25 for the statement, 2 for CR LF
    // and 2 for the one letter U+00E5 make 29, where the wide text has its NUL at index 28.
    const char16_t wide[] = u"INSERT INTO n VALUES (1);\r\n\u00e5\0"; // the NUL at byte 29 in UTF-8
    EXPECT_EQ(ErrorOf([&] { FConn.Execute(std::u16string_view(wide, std::size(wide) - 1)); }),
              "The command text holds a NUL byte at offset 29.");
    // The INSERT in front of the NUL is valid by itself, so a count of 0 shows that the check
    // comes before anything is sent.
    EXPECT_EQ(Rows("SELECT count(*) AS c FROM n", {"c"}), (std::vector<std::vector<std::string>>{{"0"}}));
    TDbQuery q(FConn);
    // "SELECT 1 AS v" is 13 characters and would run alone with one row. Cutting the text at the
    // NUL would thus give a wrong result without an error.
    const char query[] = "SELECT 1 AS v\0 UNION ALL SELECT 2";
    q.SetSQL(std::string(query, sizeof query - 1));
    EXPECT_EQ(ErrorOf([&] { q.Open(); }), "The command text holds a NUL byte at offset 13.");
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(FConn.Connected());
}

// Values reach the database bound to their "?", so quotes and semicolons in a text stay data;
// NULL and 64-bit integers keep their kind; a wrong number of values is refused.
TEST_P(BackendTest, ParametersAreBoundNotPasted) {
    FConn.Execute("CREATE TABLE p (id BIGINT, name VARCHAR(60))");
    TDbCommand insert(FConn);
    insert.SetSQL("INSERT INTO p (id, name) VALUES (?, ?)");
    const std::string tricky = "it's'; DROP TABLE p; -- K\xC3\xB6k";
    // std::monostate stands for NULL and std::string() for an empty text. 5000000000 does not fit
    // in 32 bits, whose signed maximum is 2147483647, so a narrowed binding would show up in the
    // ids read back.
    const std::vector<TDbParams> values = {
        {int64_t{1}, tricky}, {int64_t{5000000000}, std::monostate{}}, {int64_t{-3}, std::string()}};
    for (const auto& v : values) {
        // One command object is run repeatedly, with new values before each run. Execute returns
        // the number of rows the statement touched.
        insert.SetParameters(v);
        EXPECT_EQ(insert.Execute(), 1);
    }
    TDbCommand update(FConn);
    update.SetSQL("UPDATE p SET name = ? WHERE id > ?");
    // Of the ids 1, 5000000000 and -3, two are above 0, so two rows change and the NULL name
    // becomes "big" as well. The run after it compares with 9000000000 and matches no row, which
    // is a result of 0 and not an error.
    update.SetParameters({std::string("big"), int64_t{0}});
    EXPECT_EQ(update.Execute(), 2);
    update.SetParameters({std::string("none"), int64_t{9000000000}});
    EXPECT_EQ(update.Execute(), 0);

    TDbQuery q(FConn);
    // After the update no name is NULL. Row 5000000000 is found by its id and row -3 by its empty
    // name, while row 1, now named "big", matches none of the conditions. Sorting by id puts -3
    // first.
    q.SetSQL("SELECT id, name FROM p WHERE id = ? OR name IS NULL OR name = ? ORDER BY id");
    q.SetParameters({int64_t{5000000000}, std::string()});
    q.Open();
    std::vector<std::pair<std::string, std::string>> rows;
    for (; !q.Eof(); q.Next())
        rows.emplace_back(q.FieldByName("id"), q.FieldByName("name"));
    const std::vector<std::pair<std::string, std::string>> expected = {{"-3", ""}, {"5000000000", "big"}};
    EXPECT_EQ(rows, expected);
    // The table still exists with its three rows, so the DROP TABLE inside the first name was
    // stored as text and did not run.
    EXPECT_EQ(Rows("SELECT count(*) AS c FROM p", {"c"}), (std::vector<std::vector<std::string>>{{"3"}}));

    // The statement has two "?" and gets one value. The mismatch must raise, as the error names
    // both counts, rather than leave the second parameter unset.
    insert.SetParameters({int64_t{1}});
    EXPECT_NE(ErrorOf([&] { insert.Execute(); }).find("2 parameters, but 1 values"), std::string::npos);
    // A driver would cut the text at the NUL: such a value is refused, as in a command text.
    insert.SetParameters({int64_t{7}, std::string("a\0b", 3)});
    EXPECT_EQ(ErrorOf([&] { insert.Execute(); }), "Parameter 2 holds a NUL byte.");
    // Still three rows: neither of the two refused runs inserted anything.
    EXPECT_EQ(Rows("SELECT count(*) AS c FROM p", {"c"}), (std::vector<std::vector<std::string>>{{"3"}}));
}

// A rolled-back transaction leaves nothing, a committed one keeps its rows, and the
// connection returns to autocommit afterwards.
TEST_P(BackendTest, TransactionsCommitOrRollBack) {
    FConn.Execute("CREATE TABLE tx (x INTEGER)");
    TDbCommand insert(FConn);
    insert.SetSQL("INSERT INTO tx (x) VALUES (?)");
    FConn.BeginTrans();
    EXPECT_TRUE(FConn.InTransaction());
    // The refused second BeginTrans must not end or disturb the first transaction: the insert that
    // follows is still undone by RollbackTrans.
    EXPECT_EQ(ErrorOf([&] { FConn.BeginTrans(); }), "The connection is already in a transaction.");
    insert.SetParameters({int64_t{1}});
    insert.Execute();
    FConn.RollbackTrans();
    EXPECT_FALSE(FConn.InTransaction());
    FConn.BeginTrans();
    insert.SetParameters({int64_t{2}});
    insert.Execute();
    FConn.CommitTrans();
    insert.SetParameters({int64_t{3}});
    insert.Execute(); // autocommit again
    // A commit without a matching BeginTrans raises, even though the insert just before it
    // succeeded on its own.
    EXPECT_EQ(ErrorOf([&] { FConn.CommitTrans(); }), "No transaction is active.");
    // Closing and reopening drops whatever was not committed. Row 3 survives only if its insert
    // was committed by itself, and row 1 is missing because it was rolled back.
    FConn.Close();
    FConn.Open();
    EXPECT_EQ(Rows("SELECT x FROM tx ORDER BY x", {"x"}),
              (std::vector<std::vector<std::string>>{{"2"}, {"3"}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendTest,
                         ::testing::Values(Backend::SqliteNative, Backend::SqliteOdbc, Backend::PostgreSQL),
                         [](const auto& p) {
                             // The returned text becomes the last part of the test name, as in
                             // Backends/BackendTest.EmptyResultIsEofAtOnce/SqliteOdbc. GoogleTest
                             // requires these names to be unique, so a new Backend value needs its
                             // own case here; otherwise it falls into the default and clashes with
                             // PostgreSQL.
                             switch (p.param) {
                             case Backend::SqliteNative:
                                 return std::string("SqliteNative");
                             case Backend::SqliteOdbc:
                                 return std::string("SqliteOdbc");
                             default:
                                 return std::string("PostgreSQL");
                             }
                         });

// ---- a batch of results over ODBC ----------------------------------------------------------------

// A command text that yields several results, through the scripted driver: every result is read,
// and the first error raises, whatever came before it.
struct BatchCase {
    const char* name;
    // The results are separated by semicolons: "nodata", "ok", or "info" and "error" followed by
    // an SQLSTATE and a message.
    const char* batch; // results as the scripted driver names them
    const char* error; // the error text, or "" for success
};

// GoogleTest finds this overload through the type's namespace and prints the case name in its
// messages, instead of a dump of the struct's bytes.
void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class OdbcBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(OdbcBatchTest, EveryResultIsReadAndTheFirstErrorRaises) {
    const auto& c = GetParam();
    TTempDir dir;
    dbtest::WriteUdl(dir / "x.udl", dbtest::ScriptedOdbcConnectionString());
    TDbConnection conn;
    conn.SetConnectionString("FILE NAME=" + (dir / "x.udl"));
    conn.Open();
    // The batches mean something only to the scripted driver, so the test stops here if something
    // else answered.
    ASSERT_EQ(conn.DbmsName(), "Scripted");
    // An empty expected error is turned into ErrorOf's "(no error)". The comparison is exact, so
    // the SQLSTATE that precedes the message in the batch must not appear in the text.
    EXPECT_EQ(ErrorOf([&] { conn.Execute(c.batch); }), *c.error ? c.error : "(no error)");
    // A failed batch does not cost the caller the connection.
    EXPECT_TRUE(conn.Connected());
}

// In FirstErrorWins the results are nodata, error "first", ok, error "second", and "first" must be
// raised. The cases that start with "nodata" or "ok" catch an Execute that looks at the first
// result and stops. The three cases with an empty text must finish without raising.
INSTANTIATE_TEST_SUITE_P(
    Batches, OdbcBatchTest,
    ::testing::Values(
        BatchCase{"NoRowsThenError", "nodata;\r\nerror 42S02 Invalid object name 'nosuch'.\r\n",
                  "Invalid object name 'nosuch'."},
        BatchCase{"CountThenError", "ok; error 23000 Violation of PRIMARY KEY constraint.",
                  "Violation of PRIMARY KEY constraint."},
        BatchCase{"ErrorAfterSeveralResults",
                  "nodata; ok; nodata; info 01000 printed; error 22012 Divide by zero.", "Divide by zero."},
        BatchCase{"FirstErrorWins", "nodata; error 22012 first; ok; error 42000 second", "first"},
        BatchCase{"ErrorFirst", "error 42000 Incorrect syntax.; ok", "Incorrect syntax."},
        BatchCase{"CountsOnly", "nodata; ok; nodata", ""}, BatchCase{"NoRowsOnly", "nodata", ""},
        // Information is no failure, whatever its SQLSTATE: PostgreSQL sends notices that way.
        BatchCase{"InformationOnly", "nodata; info 42P07 relation already exists, skipping; info 01000 w",
                  ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The same on a real server: the error of a statement after one that touched no rows reaches the
// caller. psqlODBC reports any statement's error at SQLExecDirect already, so this holds with it
// either way; a notice (with an error's SQLSTATE) is no failure.
TEST(PostgreSQL, BatchReportsAnErrorAfterAStatementThatTouchedNoRows) {
    REQUIRE_PG(pg);
    // Declared before conn, so the connection object is destroyed before the database object.
    dbtest::TPgDatabase db(pg);
    TDbConnection conn;
    conn.SetConnectionString(db.ConnectionString());
    conn.Open();
    conn.Execute("CREATE TABLE t (x INTEGER);");
    // The UPDATE is valid and changes nothing, the INSERT after it fails. Were the first result
    // taken for the whole batch, the failure would go unnoticed.
    const std::string error = ErrorOf(
        [&] { conn.Execute("UPDATE t SET x = 1 WHERE false;\r\nINSERT INTO nosuch VALUES (1);\r\n"); });
    EXPECT_NE(error.find("relation \"nosuch\" does not exist"), std::string::npos) << error;
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute("DELETE FROM t;\r\nINSERT INTO t VALUES (2);\r\n"
                               "CREATE TABLE IF NOT EXISTS t (x INTEGER);\r\nINSERT INTO t VALUES (3);\r\n");
              }),
              "(no error)");
    TDbQuery q(conn);
    q.SetSQL("SELECT sum(x) AS s FROM t");
    q.Open();
    // DELETE empties the table, then 2 and 3 are inserted on either side of the CREATE that only
    // sends a notice. The sum 5 shows that the batch went on after the notice.
    EXPECT_EQ(q.FieldByName("s"), "5");
}

// psqlODBC logs to /tmp/psqlodbc_<program>_<user><pid>.log when its registration says CommLog=1,
// as Debian's does; scripts/run-ctest gives the tests registrations with that log off. The sizes
// of this process's files: a file left by an earlier process of the same pid counts only if it grows.
std::map<std::string, std::uintmax_t> DriverLogsOfThisProcess() {
    const std::string tail = std::to_string(getpid()) + ".log";
    std::map<std::string, std::uintmax_t> logs;
    std::error_code ec;
    // With an error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
        const std::string name = entry.path().filename().string();
        // The 9 is the length of "psqlodbc_"; the size check also guarantees a character in front
        // of the pid. That character must not be a digit, or process 123 would claim the log of
        // process 4123, whose name ends in "123.log" too.
        if (name.rfind("psqlodbc_", 0) == 0 && name.size() > tail.size() + 9 && name.ends_with(tail) &&
            !std::isdigit(static_cast<unsigned char>(name[name.size() - tail.size() - 1])))
            logs[name] = entry.file_size(ec);
    }
    return logs;
}

TEST(PostgreSQL, ConnectionsLeaveNoDriverLogInTmp) {
    REQUIRE_PG(pg);
    // Names and sizes are compared before and after, so both a new log and a grown one fail the
    // test. The inner block destroys the connection and the database before the second look, which
    // covers output written while they shut down.
    const auto before = DriverLogsOfThisProcess();
    {
        dbtest::TPgDatabase db(pg);
        TDbConnection conn;
        conn.SetConnectionString(db.ConnectionString());
        conn.Open();
        conn.Execute("SELECT 1");
        conn.Close();
    }
    EXPECT_EQ(DriverLogsOfThisProcess(), before);
}

// ---- SQLite specifics ------------------------------------------------------------------------

TEST(Sqlite, DataSourceIsRelativeToTheUdlFolder) {
    TTempDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    dbtest::SqliteScript(dir / "sub/inv.sqlite", "CREATE TABLE here (x); INSERT INTO here VALUES ('sub');");
    // The bare file name is found only if it is resolved against the folder of the UDL; neither
    // dir itself nor the working directory of the tests is given an inv.sqlite.
    dbtest::WriteUdl(dir / "sub/db.udl", "Provider=SQLite;Data Source=inv.sqlite");
    TDbConnection conn;
    conn.SetConnectionString("FILE NAME=" + (dir / "sub/db.udl"));
    conn.Open();
    TDbQuery q(conn);
    q.SetSQL("SELECT x FROM here");
    q.Open();
    EXPECT_EQ(q.FieldByName("x"), "sub");
}

TEST(Sqlite, MissingOrBrokenFileFailsAndCreatesNothing) {
    TTempDir dir;
    // A SQLite database starts with a fixed header text, which a page of "x" does not have.
    dbtest::WriteFile(dir / "broken.sqlite", std::string(4096, 'x'));
    struct {
        const char* file;
        const char* errorPart;
    } cases[] = {{"absent.sqlite", "unable to open database file"},
                 {"broken.sqlite", "file is not a database"}};
    for (const auto& c : cases) {
        dbtest::WriteUdl(dir / "db.udl", std::string("Provider=SQLite;Data Source=") + c.file);
        TDbConnection conn;
        conn.SetConnectionString("FILE NAME=" + (dir / "db.udl"));
        EXPECT_NE(ErrorOf([&] { conn.Open(); }).find(c.errorPart), std::string::npos) << c.file;
        EXPECT_FALSE(conn.Connected());
    }
    // SQLite's plain open creates a missing file, which would turn a mistyped path into an empty
    // database. The failed Open must leave no such file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.sqlite"));
}

// Descriptors of this process open on the file at path.
int OpenDescriptors(const std::string& path) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkEc;
        const auto target = std::filesystem::read_symlink(entry.path(), linkEc);
        // The comparison is by file identity, so a path spelled differently still matches. Sockets
        // and pipes have link targets that are no real paths; these do not compare equal and are
        // not counted.
        if (!linkEc && std::filesystem::equivalent(target, path, linkEc) && !linkEc)
            ++count;
    }
    return count;
}

// A query whose first row fails at run time: the error carries SQLite's text, and the statement
// is gone with it, so closing the connection closes the file (a statement left open would keep
// the database open after Close, as a zombie).
struct FirstStepCase {
    const char* name;
    // Must compile without error and fail only when its first row is computed; a syntax error
    // would be reported earlier and miss the point of the test.
    const char* sql;
    const char* error;
};

void PrintTo(const FirstStepCase& c, std::ostream* os) {
    *os << c.name;
}

class SqliteFirstStepTest : public ::testing::TestWithParam<FirstStepCase> {};

TEST_P(SqliteFirstStepTest, FailureLeavesNoStatementOpen) {
    const auto& c = GetParam();
    TTempDir dir;
    dbtest::SqliteScript(dir / "db.sqlite", "CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1);");
    dbtest::WriteUdl(dir / "db.udl", "Provider=SQLite;Data Source=db.sqlite");
    TDbConnection conn;
    conn.SetConnectionString("FILE NAME=" + (dir / "db.udl"));
    conn.Open();
    // This proves that the count sees the open database, without which the 0 at the end would mean
    // nothing.
    ASSERT_EQ(OpenDescriptors(dir / "db.sqlite"), 1);
    {
        TDbQuery q(conn);
        q.SetSQL(c.sql);
        EXPECT_NE(ErrorOf([&] { q.Open(); }).find(c.error), std::string::npos);
        EXPECT_FALSE(q.Active());
    }
    conn.Close();
    EXPECT_EQ(OpenDescriptors(dir / "db.sqlite"), 0);
}

// The smallest 64-bit integer has no positive counterpart: 9223372036854775808 is one above the
// maximum, so abs() fails. The JSON case reads from t, whose single row makes the first step
// evaluate the unclosed "{".
INSTANTIATE_TEST_SUITE_P(
    Sqlite, SqliteFirstStepTest,
    ::testing::Values(FirstStepCase{"IntegerOverflow", "SELECT abs(-9223372036854775808) AS v",
                                    "integer overflow"},
                      FirstStepCase{"MalformedJson", "SELECT json('{') AS v FROM t", "malformed JSON"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Connection, FileNameTakesTheRestOfTheText) {
    TTempDir dir;
    // The folder name holds the two characters that separate entries in a connection string.
    // Splitting at them would cut the path at "a".
    std::filesystem::create_directory(dir.Path() / "a;b=c");
    dbtest::SqliteScript(dir / "a;b=c/inv.sqlite", "CREATE TABLE t (x);");
    dbtest::WriteUdl(dir / "a;b=c/x y.udl", "Provider=SQLite;Data Source=inv.sqlite");
    TDbConnection conn;
    conn.SetProvider("Microsoft.Jet.OLEDB.4.0"); // the UDL decides
    // The keyword is also accepted in lower case and with spaces around the equal sign.
    conn.SetConnectionString("file name = " + (dir / "a;b=c/x y.udl"));
    conn.Open();
    EXPECT_EQ(conn.DbmsName(), "SQLite");
    // The comma runs both calls inside one lambda, so the error may come from either of them. The
    // connection opened above must not stay in use after it, as the last check shows.
    EXPECT_EQ(ErrorOf([&] { conn.SetConnectionString("FILE NAME="), conn.Open(); }),
              "No data link file was named.");
    EXPECT_FALSE(conn.Connected());
}

// ---- failure texts and passwords -------------------------------------------------------------

const std::string Secret = "Zq7Secret";

// One failing connection attempt, with Secret as its password and often in other places as well.
struct SecretCase {
    const char* name;
    std::string udl;       // connection string written to the UDL file ({P}: a closed port)
    const char* errorPart; // the database's text the error must carry
};

class SecretTest : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretTest, ErrorKeepsDatabaseTextButNoPassword) {
    const auto& c = GetParam();
    TTempDir dir;
    std::string text = c.udl;
    // Replaces each {P} in turn. The loop ends because a port number in digits cannot contain
    // "{P}" again.
    for (auto pos = text.find("{P}"); pos != std::string::npos; pos = text.find("{P}"))
        text.replace(pos, 3, std::to_string(dbtest::ClosedPort()));
    dbtest::WriteUdl(dir / "x.udl", text);
    TDbConnection conn;
    conn.SetConnectionString("FILE NAME=" + (dir / "x.udl"));
    const std::string message = ErrorOf([&] { conn.Open(); });
    // Requiring the database's own words keeps an implementation from passing by dropping the
    // whole message. The full message is printed on failure.
    EXPECT_NE(message.find(c.errorPart), std::string::npos) << message;
    EXPECT_EQ(message.find(Secret), std::string::npos) << message;
    EXPECT_FALSE(conn.Connected());
}

// Secret also appears as a file name, a user name or a driver name, where the error text would
// naturally repeat it. Leaving the Password entry out of messages is therefore not enough: the
// value itself must be removed wherever it occurs. In BrokenQuote the quote never closes, so the
// text cannot be parsed normally and still must not be echoed.
INSTANTIATE_TEST_SUITE_P(
    Failures, SecretTest,
    ::testing::Values(
        SecretCase{"BadProvider", "Provider=Nonesuch.1;User ID=u;Password=" + Secret,
                   "Provider cannot be found"},
        SecretCase{"BrokenQuote", "Provider=SQLite;Password=\"" + Secret, "is not valid"},
        SecretCase{"SqlitePathHoldsPassword",
                   "Provider=SQLite;Data Source=" + Secret + ".db;Password=" + Secret,
                   "unable to open database file"},
        SecretCase{"UnreachablePostgreSQL",
                   "Provider=PostgreSQL;Data Source=127.0.0.1;Port={P};Initial Catalog=x;User ID=" + Secret +
                       ";Password=" + Secret,
                   "Connection refused"},
        SecretCase{"UnreachableSqlServer",
                   "Provider=SQLOLEDB.1;Data Source=127.0.0.1,{P};User ID=" + Secret + ";Password=" + Secret,
                   "Unable to connect"},
        SecretCase{"MissingAccessFile",
                   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Secret +
                       ".mdb;"
                       "Jet OLEDB:Database Password=" +
                       Secret,
                   "Could not find file '"},
        SecretCase{"IntegratedSecurity", "Provider=SQLNCLI11;Integrated Security=SSPI;Password=" + Secret,
                   "not supported on this platform"},
        SecretCase{"OdbcUnknownDsn", "Data Source=NoSuchDsn;User ID=u;Password=" + Secret,
                   "Data source name not found"},
        SecretCase{"OdbcPasswordInExtended",
                   "Provider=MSDASQL;Extended Properties=\"DRIVER={No " + Secret + "};PWD={" + Secret + "}\"",
                   "not found"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Secrets, StatementErrorsAreScrubbedToo) {
    TTempDir dir;
    dbtest::SqliteScript(dir / "db.sqlite", "PRAGMA user_version = 1;");
    dbtest::WriteUdl(dir / "db.udl", "Provider=SQLite;Data Source=db.sqlite;Password=" + Secret);
    TDbConnection conn;
    conn.SetConnectionString("FILE NAME=" + (dir / "db.udl"));
    conn.Open();
    // The table name equals the password, so SQLite's "no such table: Zq7Secret" must come out
    // with "****" in its place. This covers errors after a successful Open.
    const std::string message = ErrorOf([&] { conn.Execute("SELECT * FROM " + Secret); });
    EXPECT_EQ(message, "no such table: ****");
}

TEST(Secrets, WrongPostgreSQLPasswordIsRefusedWithoutShowingIt) {
    REQUIRE_PG(pg);
    TTempDir dir;
    // Host, port, database and user are the working ones and only the password is wrong. The
    // expected text appears only if the server asks this user for a password; with PostgreSQL's
    // "trust" method the connection would open and the test would fail.
    dbtest::WriteUdl(dir / "x.udl", "Provider=PostgreSQL;Data Source=" + pg.Host + ";Port=" + pg.Port +
                                        ";Initial Catalog=" + pg.Database + ";User ID=" + pg.User +
                                        ";Password=" + Secret);
    TDbConnection conn;
    conn.SetConnectionString("FILE NAME=" + (dir / "x.udl"));
    const std::string message = ErrorOf([&] { conn.Open(); });
    EXPECT_NE(message.find("password authentication failed"), std::string::npos) << message;
    EXPECT_EQ(message.find(Secret), std::string::npos);
}

} // namespace
