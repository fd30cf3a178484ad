// portledger-cli find over a small store: each format, the exit statuses, and usage errors.
#include "cli/CliFind.h"
#include "tests/DbTestSupport.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

const int64_t First = 1797379200; // 2026-12-16T00:00:00Z
const int64_t Later = 1797382800; // 2026-12-16T01:00:00Z

TSighting Seen(const std::string& mac, const std::string& port, bool uplink, std::vector<std::string> ips,
               const std::string& name) {
    TSighting s;
    s.MacAddress = TMacAddress::Parse(mac);
    s.Port = port;
    s.IfIndex = 5;
    s.Vlan = uplink ? -1 : 20;
    s.Uplink = uplink;
    s.Ips = std::move(ips);
    s.DeviceName = name;
    s.Vendor = "Acme";
    return s;
}

// A laptop that moved from core port Gi0/5 to access-1 port Fa0/7, and a phone seen only
// behind the core's uplink.
class CliFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbtest::WriteUdl(FUdl, "Provider=SQLite;Data Source=store.db");
        TSightingStore store;
        store.Open(FUdl);
        auto sweep = [&](const std::vector<TSwitchRecord>& switches, int64_t at) {
            const int64_t id = store.BeginSweep({"127.0.0.2", "", at, 0});
            for (const auto& s : switches)
                store.RecordSwitch(id, s, at);
            store.FinishSweep(id, at);
        };
        sweep({{"127.0.0.2",
                "core",
                "",
                0,
                {Seen("00-11-22-33-44-55", "Gi0/5", false, {"10.0.0.9"}, "Laptop-7")}}},
              First);
        TSighting phone = Seen("00-11-22-33-44-66", "Gi0/1", true, {}, "");
        phone.PortDescription = "Uplink, dist-1";
        TSighting laptop = Seen("00-11-22-33-44-55", "Fa0/7", false, {"10.0.0.9", "10.0.1.9"}, "Laptop-7");
        laptop.PortDescription = "Desk 1.07 \"Lund\"";
        sweep({{"127.0.0.2", "core", "", 0, {phone}}, {"127.0.0.3", "access-1", "", 1, {laptop}}}, Later);
    }

    int Run(std::vector<std::string> args) {
        args.push_back("--store");
        args.push_back(FUdl);
        FOut.str("");
        FErr.str("");
        return RunFind(args, FOut, FErr);
    }

    dbtest::TTempDir FDir;
    std::string FUdl = FDir / "store.udl";
    std::ostringstream FOut, FErr;
};

TEST_F(CliFindTest, JsonShowsTheNewPlaceFirstAndKeepsTheOld) {
    EXPECT_EQ(Run({"0011.2233.4455", "--format", "json"}), 0);
    EXPECT_EQ(
        FOut.str(),
        "{\"query\": \"0011.2233.4455\", \"kind\": \"mac\", \"truncated\": false, \"devices\": ["
        "{\"macAddress\": \"00-11-22-33-44-55\", \"places\": ["
        "{\"current\": true, \"where\": \"access-1 (127.0.0.3) port Fa0/7\", \"switchName\": \"access-1\", "
        "\"switchAddress\": \"127.0.0.3\", \"port\": \"Fa0/7\", \"portDescription\": \"Desk 1.07 "
        "\\\"Lund\\\"\", "
        "\"ifIndex\": 5, \"vlan\": 20, \"uplink\": "
        "false, "
        "\"ips\": [\"10.0.0.9\", \"10.0.1.9\"], \"vendor\": \"Acme\", \"deviceName\": \"Laptop-7\", "
        "\"firstSeen\": \"2026-12-16T01:00:00Z\", \"lastSeen\": \"2026-12-16T01:00:00Z\"}, "
        "{\"current\": false, \"where\": \"core (127.0.0.2) port Gi0/5\", \"switchName\": \"core\", "
        "\"switchAddress\": \"127.0.0.2\", \"port\": \"Gi0/5\", \"portDescription\": \"\", \"ifIndex\": 5, "
        "\"vlan\": 20, \"uplink\": "
        "false, "
        "\"ips\": [\"10.0.0.9\"], \"vendor\": \"Acme\", \"deviceName\": \"Laptop-7\", "
        "\"firstSeen\": \"2026-12-16T00:00:00Z\", \"lastSeen\": \"2026-12-16T00:00:00Z\"}]}]}\n");
    EXPECT_EQ(FErr.str(), "");
}

TEST_F(CliFindTest, CsvAndTextNameTheUplink) {
    EXPECT_EQ(Run({"00:11:22:33:44:66", "--format", "csv"}), 0);
    EXPECT_EQ(
        FOut.str(),
        "MAC address,Place,Switch,Switch address,Port,Description,Uplink,VLAN,IP,Vendor,Name,First seen,"
        "Last seen\r\n"
        "00-11-22-33-44-66,current,core,127.0.0.2,Gi0/1,\"Uplink, dist-1\",true,,,Acme,,2026-12-16T01:00:00Z,"
        "2026-12-16T01:00:00Z\r\n");
    EXPECT_EQ(Run({"00-11-22-33-44-66"}), 0);
    EXPECT_EQ(FOut.str(),
              "MAC address        Place    Where                                           Description     "
              "VLAN  IP  "
              "Name  First seen            Last seen\n"
              "00-11-22-33-44-66  current  behind uplink Gi0/1 of switch core (127.0.0.2)  Uplink, dist-1  "
              "                2026-12-16T01:00:00Z  2026-12-16T01:00:00Z\n");
}

// Each kind of text, and what the exit status and stderr say.
struct ExitCase {
    std::vector<std::string> args;
    int status;
    std::string out; // a piece of stdout
    std::string err; // a piece of stderr
};

class CliFindExitTest : public CliFindTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CliFindExitTest, StatusAndMessages) {
    const auto& c = GetParam();
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_NE(FOut.str().find(c.out), std::string::npos) << FOut.str();
    EXPECT_NE(FErr.str().find(c.err), std::string::npos) << FErr.str();
}

INSTANTIATE_TEST_SUITE_P(
    Find, CliFindExitTest,
    ::testing::Values(
        ExitCase{{"10.0.1.9"}, 0, "access-1 (127.0.0.3) port Fa0/7", ""},
        ExitCase{{"laptop"}, 0, "core (127.0.0.2) port Gi0/5", ""},
        // A piece of a port's description finds what was seen on that port.
        ExitCase{{"1.07 \"lund"}, 0, "access-1 (127.0.0.3) port Fa0/7  Desk 1.07 \"Lund\"", ""},
        ExitCase{{"DIST-1"}, 0, "behind uplink Gi0/1 of switch core (127.0.0.2)  Uplink, dist-1", ""},
        ExitCase{{"00-11-22"}, 0, "00-11-22-33-44-66", ""},
        ExitCase{{"printer"}, 1, "", "nothing found for 'printer'"},
        ExitCase{{"printer", "--format", "json"}, 1, "\"devices\": []", "nothing found"},
        ExitCase{{"00:11:zz"}, 2, "", "'00:11:zz' is not a MAC address"},
        ExitCase{{}, 2, "", "find needs a TEXT"}, ExitCase{{"a", "b"}, 2, "", "find takes one TEXT"},
        ExitCase{{"a", "--format", "xml"}, 2, "", "unknown format 'xml'"},
        ExitCase{{"a", "--bogus"}, 2, "", "unknown option '--bogus'"}),
    [](const auto& p) {
        std::string text;
        for (const auto& a : p.param.args)
            text += a + " ";
        return TestName(p.index, text);
    });

// find only reads: a store that is not there is said to be missing, with exit status 3, and
// nothing is created; a data link that is no regular file is refused without reading it.
struct StoreCase {
    const char* Name;
    // Sets up the folder and returns the --store argument.
    std::function<std::string(const std::string& dir)> Make;
    const char* Err; // a piece of stderr
};

class CliFindStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(CliFindStoreTest, FailsWithStatus3AndCreatesNothing) {
    const StoreCase& c = GetParam();
    dbtest::TTempDir dir;
    const std::string store = c.Make(dir / "");
    std::set<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(std::string(dir / "")))
        before.insert(e.path().filename().string());
    std::ostringstream out, err;
    EXPECT_EQ(RunFind({"laptop", "--store", store}, out, err), 3);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find(c.Err), std::string::npos) << err.str();
    std::set<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(std::string(dir / "")))
        after.insert(e.path().filename().string());
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, CliFindStoreTest,
    ::testing::Values(StoreCase{"MissingDataLink", [](const std::string& dir) { return dir + "none.udl"; },
                                "does not exist"},
                      StoreCase{"MissingDatabase",
                                [](const std::string& dir) {
                                    dbtest::WriteUdl(dir + "store.udl",
                                                     "Provider=SQLite;Data Source=store.db");
                                    return dir + "store.udl";
                                },
                                "store.db does not exist"},
                      StoreCase{"DevZero", [](const std::string&) { return std::string("/dev/zero"); },
                                "not a regular file"},
                      StoreCase{"Fifo",
                                [](const std::string& dir) {
                                    const std::string p = dir + "fifo.udl";
                                    mkfifo(p.c_str(), 0600);
                                    return p;
                                },
                                "not a regular file"},
                      StoreCase{"Folder", [](const std::string& dir) { return dir; },
                                "The store of sightings at "}),
    [](const auto& p) { return std::string(p.param.Name); });

// A store the data link opens read-only: writing names the store and says why.
TEST_F(CliFindTest, AReadOnlyStoreIsNamedInTheError) {
    const std::string udl = FDir / "read.udl";
    dbtest::WriteUdl(udl, "Provider=SQLite;Data Source=store.db;Mode=Read");
    TSightingStore store;
    try {
        store.Open(udl);
        store.BeginSweep({"127.0.0.2", "", First, 0});
        ADD_FAILURE() << "written";
    } catch (const std::exception& e) {
        EXPECT_EQ(store.ErrorText(e), "The store of sightings at " + FDir / "store.db" + " is read-only.");
    }
    // find reads it as it is.
    EXPECT_EQ(RunFind({"laptop", "--store", udl}, FOut, FErr), 0) << FErr.str();
}

} // namespace
