// The net-snmp runner that the agent and interop tests compare against: what it reads from the
// tools' output, and that the machine's and the user's net-snmp state change nothing.
#include "tests/NetSnmpTool.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TParseCase {
    const char* Name;
    std::string Out, Err;
    std::vector<std::pair<std::string, std::string>> Rows;
    bool EndOfMib;
    bool Failed; // the parser reports a line it cannot read
};

const TParseCase ParseCases[] = {
    {"DataLines",
     ".1.3.6.1.2.1.1.3.0 = Timeticks: (42) 0:00:00.42\n.1.3.6.1.2.1.2.2.1.1.2 = INTEGER: 2\n",
     "",
     {{"1.3.6.1.2.1.1.3.0", "42"}, {"1.3.6.1.2.1.2.2.1.1.2", "2"}},
     false,
     false},
    {"ChatterOnStderrIsIgnored",
     ".1.3.6.1.2.1.2.2.1.1.2 = INTEGER: 2\n",
     "Created directory: /var/lib/snmp\nCreated directory: /var/lib/snmp/cert_indexes\n",
     {{"1.3.6.1.2.1.2.2.1.1.2", "2"}},
     false,
     false},
    {"NoSuchNameOnStderrEndsTheWalk",
     ".1.3.6.1.2.1.2.2.1.1.2 = INTEGER: 2\n",
     "Created directory: /var/lib/snmp/cert_indexes\nError in packet.\n"
     "Reason: (noSuchName) There is no such variable name in this MIB.\nFailed object: "
     ".1.3.6.1.2.1.2.2.1.1.2\n\n",
     {{"1.3.6.1.2.1.2.2.1.1.2", "2"}},
     true,
     false},
    {"OtherPacketErrorIsNoEnd",
     "",
     "Error in packet\nReason: (genError) A general failure occured\nFailed object: .1.3.6.1.2.1.1.1.0\n",
     {},
     false,
     false},
    {"NoSuchNameOutsideAnErrorIsNoEnd", "", "Reason: (noSuchName)\n", {}, false, false},
    {"EndOfMibOnStdout",
     ".1.3.6.1.2.1.1.2.0 = OID: .1.3.6.1.4.1.9.1.516\nEnd of MIB\n",
     "",
     {{"1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.9.1.516"}},
     true,
     false},
    {"HexStringWrapsOverLines",
     ".1.3.6.1.2.1.2.2.1.2.9 = Hex-STRING: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n41 42 \n",
     "",
     {{"1.3.6.1.2.1.2.2.1.2.9", std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                                            "AB",
                                            18)}},
     false,
     false},
    {"StrayLineOnStdoutFails", "Created directory: /var/lib/snmp/cert_indexes\n", "", {}, false, true},
    {"UnknownValueTypeFails",
     ".1.3.6.1.2.1.1.1.0 = Wrong Type: 5\n",
     "",
     {{"1.3.6.1.2.1.1.1.0", ""}},
     false,
     true},
};

class ParseNetSnmpOutputTest : public testing::TestWithParam<TParseCase> {};

TEST_P(ParseNetSnmpOutputTest, ReadsDataFromStdoutAndOnlyNoSuchNameFromStderr) {
    const TParseCase& c = GetParam();
    TNetSnmpResult result;
    ParseNetSnmpOutput(c.Out, c.Err, result);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : result.Rows)
        rows.emplace_back(row.Oid, row.Value);
    EXPECT_EQ(rows, c.Rows);
    EXPECT_EQ(result.EndOfMib, c.EndOfMib);
    EXPECT_EQ(!result.Error.empty(), c.Failed) << result.Error;
    EXPECT_EQ(result.Output, c.Out + c.Err);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseNetSnmpOutputTest, testing::ValuesIn(ParseCases),
                         [](const auto& i) { return std::string(i.param.Name); });

// Sets an environment variable for one test and restores it afterwards.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

// A user's ~/.snmp/snmp.conf and a machine's configuration path that would change every printed
// value ("quickPrinting" drops the type names), and a persistent directory that cannot be made.
TEST(NetSnmpToolEnvironment, UserAndMachineConfigurationChangeNothing) {
    // A folder of this run's own: another user's or run's leftovers in /tmp must not matter.
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "netsnmp-home.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path home = pattern;
    struct TRemove {
        std::filesystem::path Path;
        ~TRemove() { std::filesystem::remove_all(Path); }
    } removeHome{home};
    std::filesystem::create_directories(home / ".snmp");
    for (const auto& conf : {home / ".snmp" / "snmp.conf", home / "snmp.conf"})
        std::ofstream(conf) << "quickPrinting yes\nprintNumericOids no\n";
    std::ofstream(home / "not-a-dir") << "x";
    TScopedEnv homeEnv("HOME", home.string());
    TScopedEnv confEnv("SNMPCONFPATH", home.string());
    TScopedEnv persistEnv("SNMP_PERSISTENT_DIR", (home / "not-a-dir" / "snmp").string());

    TTestAgent agent("127.0.0.62", 0, "public",
                     ParseSnmpRec("1.3.6.1.2.1.2.2.1.1.2|2|2\n1.3.6.1.2.1.2.2.1.2.2|4|Gi0/2\n"));
    agent.Start();
    const TNetSnmpResult walk =
        NetSnmpWalk(agent.Address() + ":" + std::to_string(agent.Port()), "public", "1.3.6.1.2.1.2.2.1");
    ASSERT_EQ(walk.Error, "") << walk.Output;
    ASSERT_EQ(walk.Rows.size(), 2u) << walk.Output;
    EXPECT_EQ(walk.Rows[0].Oid, "1.3.6.1.2.1.2.2.1.1.2");
    EXPECT_EQ(walk.Rows[0].Value, "2");
    EXPECT_EQ(walk.Rows[1].Value, "Gi0/2");
    EXPECT_TRUE(walk.EndOfMib) << walk.Output;
}

} // namespace
