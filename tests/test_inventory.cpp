// The inventory: connect from the UDL file, load the adapter rows, look names up.
#include "app/Inventory.h"
#include "platform/Exceptions.h"
#include "platform/vtDirs.h"
#include "tests/DbTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using dbtest::TTempDir;

namespace {

// Runs TInventory against real databases made for each test: a script of SysInfo rows fills SQLite
// or PostgreSQL, a UDL file is written to point at it, and the inventory is then connected, loaded
// and asked for names, in that order. The script, the expected rows and the lookup table describe
// the same data, so a change to one usually needs the others changed too. Error texts go to a
// callback that stores or counts them, which lets the tests check what would be shown. Further
// tests fix the SQL text for each dialect, the message for each kind of failed connection, the
// default UDL path and the state after a failed reconnect.
const std::string Hint =
    "Please use Meridex\xC2\xAE Configuration Manager to configure the database connection.";

// Rows in insertion order; the comments say what the inventory statement makes of them.
const char* const InventorySql = R"SQL(
CREATE TABLE SysInfo (SysInfoComputerGroup VARCHAR(50), SysInfoComputerName VARCHAR(50),
  SysInfoValue VARCHAR(100), SysInfoCategory VARCHAR(50), SysInfoGroup VARCHAR(50), SysInfoProperty VARCHAR(50));
INSERT INTO SysInfo VALUES ('SALES', 'PC17', '00-1A-2B-3C-4D-5E', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('SALES', 'PC18', '00-1A-2B-3C-4D-5F', 'Network', 'Adapters', 'IPAddress');
INSERT INTO SysInfo VALUES ('SALES', 'PC19', '00-1A-2B-3C-4D-60', 'Network', 'Drives', 'MACAddress');
INSERT INTO SysInfo VALUES ('SALES', 'PC20', '00-1A-2B-3C-4D-61', 'Hardware', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES (NULL, 'PC22', '00-1A-2B-3C-4D-63', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('LAB', NULL, '00-1A-2B-3C-4D-64', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('LAB', 'PC23', NULL, 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES (NULL, 'PC24', '00-1A-2B-3C-4D-65', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('LAB', 'PC25', '00-1A-2B-3C-4D-65', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('LAB', 'PC26', '00-1A-2B-3C-4D-66', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('LAB', 'PC27', '00-1A-2B-3C-4D-66', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('OFFICE', 'COLON', '00:1a:2b:3c:4d:70', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('OFFICE', 'LOWER', '00-1a-2b-3c-4d-71', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('OFFICE', 'BLANK', '00-1A-2B-3C-4D-72 ', 'Network', 'Adapters', 'MACAddress');
INSERT INTO SysInfo VALUES ('K)SQL"
                                 "\xC3\x96"
                                 R"SQL(K', )SQL"
                                 "'\xC3\x85"
                                 R"SQL(sa', '00-1A-2B-3C-4D-73', 'Network', 'Adapters', 'MACAddress');
)SQL";

// The script inserts 15 rows and the WHERE clause drops PC18, PC19 and PC20, which leaves these
// 12. A NULL group or computer name makes the whole concatenation NULL, which loads as an empty
// name; a NULL value loads as an empty MAC, and its row is kept. The statement has no ORDER BY, so
// the order relies on the engines returning a freshly filled table as it was inserted.
const std::vector<std::pair<std::string, std::string>> ExpectedRows = {
    {"00-1A-2B-3C-4D-5E", "SALES\\PC17"},
    {"00-1A-2B-3C-4D-63", ""},
    {"00-1A-2B-3C-4D-64", ""},
    {"", "LAB\\PC23"},
    {"00-1A-2B-3C-4D-65", ""},
    {"00-1A-2B-3C-4D-65", "LAB\\PC25"},
    {"00-1A-2B-3C-4D-66", "LAB\\PC26"},
    {"00-1A-2B-3C-4D-66", "LAB\\PC27"},
    {"00:1a:2b:3c:4d:70", "OFFICE\\COLON"},
    {"00-1a-2b-3c-4d-71", "OFFICE\\LOWER"},
    {"00-1A-2B-3C-4D-72 ", "OFFICE\\BLANK"},
    {"00-1A-2B-3C-4D-73", "K\xC3\x96K\\\xC3\x85sa"}};

// An empty name is the expected answer both when no row matches and when the first matching row
// has no name; the lookup does not tell the two apart.
struct LookupCase {
    const char* mac;
    const char* name;
};

const LookupCase Lookups[] = {
    {"00-1A-2B-3C-4D-5E", "SALES\\PC17"},
    {"00-1A-2B-3C-4D-5F", ""},              // property is not MACAddress
    {"00-1A-2B-3C-4D-60", ""},              // group is not Adapters
    {"00-1A-2B-3C-4D-61", ""},              // category is not Network
    {"00-1A-2B-3C-4D-65", ""},              // the first of two rows wins, with its empty name
    {"00-1A-2B-3C-4D-66", "LAB\\PC26"},     // the first of two named rows
    {"00-1A-2B-3C-4D-70", ""},              // stored as 00:1a:...
    {"00-1A-2B-3C-4D-71", ""},              // stored in lower case
    {"00-1A-2B-3C-4D-72", ""},              // stored with a trailing blank
    {"00:1a:2b:3c:4d:70", "OFFICE\\COLON"}, // exact bytes match
    {"00-1a-2b-3c-4d-71", "OFFICE\\LOWER"},
    {"00-1A-2B-3C-4D-72 ", "OFFICE\\BLANK"},
    {"00-1a-2B-3C-4D-5E", ""},  // case-sensitive
    {" 00-1A-2B-3C-4D-5E", ""}, // no trimming of the asked text
    {"00-1A-2B-3C-4D-73", "K\xC3\x96K\\\xC3\x85sa"},
    {"00-1A-2B-3C-4D-99", ""}, // absent
    {"", ""},                  // never the row without a MAC
};

enum class Backend { SqliteNative, SqliteMsdasql, SqliteOdbcNoProvider, PostgreSQL };

// The array is indexed by the enumerator's value, so it must keep the order of Backend. The text
// becomes part of the test name, where googletest accepts only letters, digits and underscores.
std::string BackendName(Backend b) {
    const char* const names[] = {"SqliteNative", "SqliteMsdasql", "SqliteOdbcNoProvider", "PostgreSQL"};
    return names[static_cast<int>(b)];
}

// Gives each test its own folder, database and inventory. MakeDatabase has to run before
// Connected, which opens the UDL file that MakeDatabase writes.
class InventoryTest : public ::testing::TestWithParam<Backend> {
protected:
    // Writes the UDL for the backend, with the given script as its database.
    void MakeDatabase(const std::string& sql) {
        const std::string file = FDir / "inv.sqlite";
        switch (GetParam()) {
        case Backend::SqliteNative:
            dbtest::SqliteScript(file, sql);
            // The Data Source is relative, while the database lies in the test's folder beside the
            // UDL, so this case also checks that such a name is found from there.
            dbtest::WriteUdl(FDir / "Meridex.UDL", "Provider=SQLite;Data Source=inv.sqlite");
            break;
        case Backend::SqliteMsdasql:
            dbtest::SqliteScript(file, sql);
            // Here the ODBC string is nested in quotes inside Extended Properties, and the
            // database is given by its full path.
            dbtest::WriteUdl(
                FDir / "Meridex.UDL",
                "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DRIVER=SQLite3;"
                "Database=" +
                    file + "\"");
            break;
        case Backend::SqliteOdbcNoProvider:
            dbtest::SqliteScript(file, sql);
            // With no Provider key at all, the string has to be recognised as an ODBC one.
            dbtest::WriteUdl(FDir / "Meridex.UDL", "Driver=SQLite3;Database=" + file);
            break;
        case Backend::PostgreSQL: {
            REQUIRE_PG(pg);
            // The database object is kept in a member because it has to outlive this function: the
            // inventory connects to it later.
            FPg.emplace(pg);
            vt::TDbConnection admin;
            admin.SetConnectionString(FPg->ConnectionString());
            admin.Open();
            admin.Execute(sql); // the whole script as one command
            dbtest::WriteUdl(FDir / "Meridex.UDL", FPg->ConnectionString());
            break;
        }
        }
    }

    TInventory& Connected() {
        // The callback is set before connecting, so that the text of a failed connection is caught
        // and can be printed with the failed check.
        FInventory.SetShowError([this](const std::string& text) { FShown.push_back(text); });
        EXPECT_TRUE(FInventory.ConnectInventory(FDir / "Meridex.UDL")) << (FShown.empty() ? "" : FShown[0]);
        EXPECT_TRUE(FShown.empty());
        return FInventory;
    }

    TTempDir FDir;
    std::optional<dbtest::TPgDatabase> FPg;
    // Declared after FDir and FPg and therefore destroyed before them, so the inventory is gone
    // before the folder and the database it was connected to.
    TInventory FInventory;
    std::vector<std::string> FShown;
};

TEST_P(InventoryTest, LoadsAdapterRowsInDatabaseOrder) {
    MakeDatabase(InventorySql);
    // A fatal assertion in a helper returns only from that helper, so the test has to stop itself
    // before it connects to a database that was not set up.
    if (HasFatalFailure())
        return;
    TInventory& inv = Connected();
    int repaints = 0;
    inv.OnRepaint = [&] { ++repaints; };
    inv.LoadInventory();
    // One repaint for the whole load, not one for each row.
    EXPECT_EQ(repaints, 1);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& d : inv.InventoryDevices())
        rows.emplace_back(d->MacAddress, d->DeviceName);
    EXPECT_EQ(rows, ExpectedRows);
    for (const auto& c : Lookups) {
        EXPECT_EQ(inv.LookupDeviceName(c.mac), c.name) << "MAC \"" << c.mac << "\"";
        // The row of LAB\PC23 has an empty MAC, so a plain search for "" could find it. The
        // comparison with the linear search is therefore made for non-empty texts only.
        if (*c.mac) {
            EXPECT_EQ(inv.LookupDeviceName(c.mac), LinearLookupDeviceName(inv.InventoryDevices(), c.mac));
        }
    }
    // Asks for each loaded MAC as well, duplicates included: both searches must settle on the same
    // row, the first, when two rows share an address.
    for (const auto& [mac, name] : ExpectedRows)
        if (!mac.empty()) {
            EXPECT_EQ(inv.LookupDeviceName(mac), LinearLookupDeviceName(inv.InventoryDevices(), mac)) << mac;
        }
}

TEST_P(InventoryTest, MissingTableRaisesTheDatabaseText) {
    MakeDatabase("CREATE TABLE Other (x INTEGER);");
    if (HasFatalFailure())
        return;
    // Connecting still succeeds, because the missing table is noticed only when the rows are read.
    TInventory& inv = Connected();
    try {
        inv.LoadInventory();
        FAIL() << "no error";
    } catch (const vt::Exception& e) {
        // PostgreSQL folds unquoted names to lower case, so its message says sysinfo, while SQLite
        // repeats the name as the statement wrote it.
        const bool pg = GetParam() == Backend::PostgreSQL;
        EXPECT_NE(e.Message().find(pg ? "relation \"sysinfo\" does not exist" : "no such table: SysInfo"),
                  std::string::npos)
            << e.Message();
    }
    // After the failed load the inventory is empty but usable: a lookup answers with an empty name
    // and raises nothing.
    EXPECT_TRUE(inv.InventoryDevices().empty());
    EXPECT_EQ(inv.LookupDeviceName("00-1A-2B-3C-4D-5E"), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, InventoryTest,
                         ::testing::Values(Backend::SqliteNative, Backend::SqliteMsdasql,
                                           Backend::SqliteOdbcNoProvider, Backend::PostgreSQL),
                         [](const auto& p) { return BackendName(p.param); });

// The two dialects differ only in the concatenation operator, + or ||. The comparison is exact, so
// the CR LF line ends and the spacing count too; the doubled backslash in the source is a single
// one in the SQL.
TEST(InventoryStatement, ThreeLinesInTheBackendsDialect) {
    EXPECT_EQ(
        TInventory::InventoryStatement(vt::TSqlDialect::Plus),
        "SELECT SysInfoComputerGroup + '\\' + SysInfoComputerName AS Device, SysInfoValue AS MACAddress\r\n"
        "FROM SysInfo\r\n"
        "WHERE (SysInfoCategory = 'Network') AND (SysInfoGroup = 'Adapters') AND (SysInfoProperty = "
        "'MACAddress')");
    EXPECT_EQ(
        TInventory::InventoryStatement(vt::TSqlDialect::Pipes),
        "SELECT SysInfoComputerGroup || '\\' || SysInfoComputerName AS Device, SysInfoValue AS MACAddress\r\n"
        "FROM SysInfo\r\n"
        "WHERE (SysInfoCategory = 'Network') AND (SysInfoGroup = 'Adapters') AND (SysInfoProperty = "
        "'MACAddress')");
}

// ---- connection failures: the dialog text ---------------------------------------------------

struct ConnectCase {
    // Also serves as the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* udl;       // nullptr: no UDL file at all; {P}: a closed port
    const char* errorPart; // the failure's text (the missing-file case is checked whole)
};

class ConnectFailureTest : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectFailureTest, ShowsMessageEmptyLineAndHint) {
    const auto& c = GetParam();
    TTempDir dir;
    const std::string path = dir / "Meridex.UDL";
    // Tests the pointer, not the text: EmptyUdl has an empty string and still gets a file, while
    // MissingFile has nullptr and gets none.
    if (c.udl) {
        std::string text = c.udl;
        // The port is filled in at run time because it has to be closed at that moment; "Port={P}"
        // becomes, say, "Port=40123".
        if (const auto pos = text.find("{P}"); pos != std::string::npos)
            text.replace(pos, 3, std::to_string(dbtest::ClosedPort()));
        dbtest::WriteUdl(path, text);
    }
    std::vector<std::string> shown;
    TInventory inv([&](const std::string& text) { shown.push_back(text); });
    EXPECT_FALSE(inv.ConnectInventory(path));
    EXPECT_FALSE(inv.dbData.Connected());
    // One failure gives exactly one message; the ASSERT also guards the access to shown[0] below.
    ASSERT_EQ(shown.size(), 1u);
    const std::string& text = shown[0];
    if (!c.udl) {
        EXPECT_EQ(text, "Could not find \"" + path + "\".\r\n\r\n" + Hint);
        // The missing-file case has a null errorPart, which must not reach the find below.
        return;
    }
    const std::string tail = "\r\n\r\n" + Hint;
    // Some failure text must stand before the hint. This also keeps the unsigned subtraction in
    // the next check from wrapping round.
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(text.find(c.errorPart), std::string::npos) << text;
    // The password from the UDL must not appear in the text shown to the user.
    EXPECT_EQ(text.find("Pw-0451"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ConnectFailureTest,
    ::testing::Values(
        ConnectCase{"MissingFile", nullptr, nullptr},
        ConnectCase{"BadProvider", "Provider=Meridex.Nonesuch;Password=Pw-0451", "Provider cannot be found"},
        ConnectCase{
            "UnreachableServer",
            "Provider=PostgreSQL;Data Source=127.0.0.1;Port={P};Initial Catalog=m;User ID=m;Password=Pw-0451",
            "Connection refused"},
        ConnectCase{"MissingDatabaseFile", "Provider=SQLite;Data Source=nowhere.sqlite;Password=Pw-0451",
                    "unable to open database file"},
        ConnectCase{"EmptyUdl", "", "holds no connection string"}),
    [](const auto& p) { return std::string(p.param.name); });

// Without Meridex.UDL beside the program (an installed program), the user's settings folder
// holds it.
TEST(InventoryConnect, DefaultPathFallsBackToTheSettingsFolder) {
    if (std::filesystem::exists(ProgramDirectory() + "Meridex.UDL"))
        GTEST_SKIP() << "a Meridex.UDL lies beside the test program";
    TTempDir config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    const std::string path = config / "Veltrana/Meridex.UDL";
    // The path is returned although neither the file nor its folder exists yet, so the message
    // below can name the place where the file is expected.
    EXPECT_EQ(TInventory::DefaultUdlPath(), path);
    std::vector<std::string> shown;
    TInventory inv([&](const std::string& text) { shown.push_back(text); });
    EXPECT_FALSE(inv.ConnectInventory());
    EXPECT_EQ(shown, std::vector<std::string>{"Could not find \"" + path + "\".\r\n\r\n" + Hint});
    std::filesystem::create_directories(config / "Veltrana");
    dbtest::SqliteScript(config / "Veltrana/inv.sqlite", InventorySql);
    dbtest::WriteUdl(path, "Provider=SQLite;Data Source=inv.sqlite");
    // The same object connects after its earlier failure, now that the file is there.
    EXPECT_TRUE(inv.ConnectInventory());
    // A variable that was not set before is removed, not left empty. The checks above are EXPECTs,
    // so a failing one does not leave the test before this line.
    saved ? setenv("XDG_CONFIG_HOME", saved->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

TEST(InventoryConnect, AFailedReconnectLeavesTheConnectionClosed) {
    TTempDir dir;
    dbtest::SqliteScript(dir / "inv.sqlite", InventorySql);
    dbtest::WriteUdl(dir / "Meridex.UDL", "Provider=SQLite;Data Source=inv.sqlite");
    int shown = 0;
    TInventory inv([&](const std::string&) { ++shown; });
    ASSERT_TRUE(inv.ConnectInventory(dir / "Meridex.UDL"));
    EXPECT_FALSE(inv.ConnectInventory(dir / "Absent.UDL"));
    EXPECT_EQ(shown, 1);
    // The earlier, working connection is not kept when the new file cannot be found.
    EXPECT_FALSE(inv.dbData.Connected());
    // Loading without a connection raises an error instead of quietly giving an empty list.
    EXPECT_THROW(inv.LoadInventory(), vt::Exception);
    EXPECT_TRUE(inv.InventoryDevices().empty());
}

} // namespace
