// portledger-cli's option parser and the escaping of its json and csv output.
#include "cli/CliFind.h"
#include "cli/CliFormat.h"
#include "cli/CliOptions.h"
#include "cli/CliSweep.h"
#include "platform/HostAddress.h"

#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct OptionCase {
    std::vector<std::string> Args;
    const char* Address;
    const char* Community;
    TCliFormat Format;
    bool Virtual;
    bool Log;
};

class CliOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(CliOptionsTest, Parses) {
    const OptionCase& c = GetParam();
    const TCliOptions o = ParseCliArguments(c.Args);
    EXPECT_EQ(o.Address, c.Address);
    EXPECT_EQ(o.Settings.Credentials.Community, c.Community);
    EXPECT_EQ(o.Format, c.Format);
    EXPECT_EQ(o.ShowVirtualPorts, c.Virtual);
    EXPECT_EQ(o.Settings.Logging, c.Log);
}

INSTANTIATE_TEST_SUITE_P(
    Args, CliOptionsTest,
    testing::Values(
        OptionCase{{"127.0.0.5"}, "127.0.0.5", "lantor", TCliFormat::Text, false, false},
        OptionCase{{"--format", "json", "--virtual", " 127.0.0.5 "},
                   "127.0.0.5",
                   "lantor",
                   TCliFormat::Json,
                   true,
                   false},
        OptionCase{{"--log", "--community", " public ", "--format", "csv", "10.0.0.1"},
                   "10.0.0.1",
                   "public",
                   TCliFormat::Csv,
                   false,
                   true},
        // An empty community is sent as it is.
        OptionCase{{"--community", "", "h"}, "h", "", TCliFormat::Text, false, false},
        OptionCase{
            {"--format", "csv", "--format", "text", "h"}, "h", "lantor", TCliFormat::Text, false, false}),
    [](const auto& i) {
        std::string args;
        for (const auto& a : i.param.Args)
            args += a + " ";
        return TestName(i.index, args);
    });

class CliUsageErrorTest : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliUsageErrorTest, Raises) {
    EXPECT_THROW(ParseCliArguments(GetParam()), ECliUsage);
}

INSTANTIATE_TEST_SUITE_P(Args, CliUsageErrorTest,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--format"},
                                         std::vector<std::string>{"--format", "xml", "h"},
                                         std::vector<std::string>{"-x", "h"},
                                         std::vector<std::string>{"a", "b"}, std::vector<std::string>{" "},
                                         std::vector<std::string>{"--timeout", "0", "h"},
                                         std::vector<std::string>{"--retries", "x", "h"},
                                         std::vector<std::string>{"--vlan-timeout", "0", "h"},
                                         std::vector<std::string>{"--no-per-vlan"},
                                         std::vector<std::string>{"h", "--arp-from"}),
                         [](const auto& i) {
                             std::string args;
                             for (const auto& a : i.param)
                                 args += a + " ";
                             return TestName(i.index, args);
                         });

TEST(CliOptions, ArpSourcesRepeatInTheirOrder) {
    EXPECT_EQ(
        ParseCliArguments({"--arp-from", " 10.0.0.254 ", "h", "--arp-from", "router-2"}).Settings.ArpSources,
        (std::vector<std::string>{"10.0.0.254", "router-2"}));
    EXPECT_TRUE(ParseCliArguments({"h"}).Settings.ArpSources.empty());
}

TEST(CliOptions, TestTimeouts) {
    const TCliOptions o = ParseCliArguments({"--timeout", "150", "--retries", "0", "h"});
    EXPECT_EQ(o.Settings.TimeoutMs, 150);
    EXPECT_EQ(o.Settings.Retries, 0);
    const TCliOptions d = ParseCliArguments({"h"});
    EXPECT_EQ(d.Settings.TimeoutMs, 0);
    EXPECT_EQ(d.Settings.Retries, -1);
    EXPECT_TRUE(ParseCliArguments({"--help"}).Help);
}

// The Blumenthal key extension is what net-snmp agents built with it use for AES-192 and AES-256:
// the help names both protocols and says so.
TEST(CliOptions, HelpNamesTheBlumenthalProtocols) {
    const std::string help = CliUsage();
    EXPECT_NE(help.find("AES-192-B"), std::string::npos) << help;
    EXPECT_NE(help.find("AES-256-B"), std::string::npos) << help;
    EXPECT_NE(help.find("net-snmp agents built with the Blumenthal key extension"), std::string::npos)
        << help;
}

TEST(CliOptions, PerVlanPass) {
    const struct {
        std::vector<std::string> Args;
        bool PerVlan;
        int VlanTimeoutMs;
    } cases[] = {{{"h"}, true, 2000},
                 {{"--no-per-vlan", "h"}, false, 2000},
                 {{"--vlan-timeout", "150", "h"}, true, 150},
                 {{"--vlan-timeout", "150", "--no-per-vlan", "h"}, false, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.front());
        const TCliOptions o = ParseCliArguments(c.Args);
        EXPECT_EQ(o.Settings.PerVlan, c.PerVlan);
        EXPECT_EQ(o.Settings.VlanTimeoutMs, c.VlanTimeoutMs);
        EXPECT_EQ(o.Address, "h");
    }
}

// The SNMP options: a passphrase is read from the environment given here, never from the
// arguments.
using TEnv = std::map<std::string, std::string>;

TGetEnvironment Environment(const TEnv& env) {
    return [env](const std::string& name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end())
            return std::nullopt;
        return it->second;
    };
}

const TEnv BothPassphrases = {{"PORTLEDGER_AUTH_PASSPHRASE", "auth-pass-1"},
                              {"PORTLEDGER_PRIV_PASSPHRASE", "priv-pass-2"}};

struct SnmpOptionCase {
    std::vector<std::string> Args;
    TEnv Env;
    TSnmpCredentials Want; // Community and MaxRepetitions included
};

TSnmpCredentials Credentials(TSnmpVersion version,
                             TSnmpSecurityLevel level = TSnmpSecurityLevel::NoAuthNoPriv,
                             TSnmpAuthProtocol auth = TSnmpAuthProtocol::None,
                             TSnmpPrivProtocol priv = TSnmpPrivProtocol::None, std::string user = "",
                             std::string authPass = "", std::string privPass = "", std::string context = "",
                             std::string community = "lantor", int repetitions = 25) {
    TSnmpCredentials c;
    c.Version = version;
    c.Level = level;
    c.AuthProtocol = auth;
    c.PrivProtocol = priv;
    c.User = std::move(user);
    c.AuthPassphrase = std::move(authPass);
    c.PrivPassphrase = std::move(privPass);
    c.Context = std::move(context);
    c.Community = std::move(community);
    c.MaxRepetitions = repetitions;
    return c;
}

class CliSnmpOptionsTest : public testing::TestWithParam<SnmpOptionCase> {};

TEST_P(CliSnmpOptionsTest, Parses) {
    const SnmpOptionCase& c = GetParam();
    const TSnmpCredentials got = ParseCliArguments(c.Args, Environment(c.Env)).Settings.Credentials;
    const TSnmpCredentials& want = c.Want;
    EXPECT_EQ(got.Version, want.Version);
    EXPECT_EQ(got.Community, want.Community);
    EXPECT_EQ(got.MaxRepetitions, want.MaxRepetitions);
    if (want.Version != TSnmpVersion::V3)
        return;
    EXPECT_EQ(got.User, want.User);
    EXPECT_EQ(got.Level, want.Level);
    EXPECT_EQ(got.AuthProtocol, want.AuthProtocol);
    EXPECT_EQ(got.PrivProtocol, want.PrivProtocol);
    EXPECT_EQ(got.AuthPassphrase, want.AuthPassphrase);
    EXPECT_EQ(got.PrivPassphrase, want.PrivPassphrase);
    EXPECT_EQ(got.Context, want.Context);
}

using V = TSnmpVersion;
using L = TSnmpSecurityLevel;
using A = TSnmpAuthProtocol;
using P = TSnmpPrivProtocol;

INSTANTIATE_TEST_SUITE_P(
    Args, CliSnmpOptionsTest,
    testing::Values(
        // v1 by default, also with the passphrases in the environment.
        SnmpOptionCase{{"h"}, BothPassphrases, Credentials(V::V1)},
        SnmpOptionCase{{"--snmp-version", "1", "--community", "c", "h"},
                       {},
                       Credentials(V::V1, {}, {}, {}, "", "", "", "", "c")},
        SnmpOptionCase{{"--snmp-version", "2C", "--max-repetitions", "10", "--community", " public ", "h"},
                       {},
                       Credentials(V::V2c, {}, {}, {}, "", "", "", "", "public", 10)},
        SnmpOptionCase{{"--snmp-version", "2c", "--max-repetitions", "0", "h"},
                       {},
                       Credentials(V::V2c, {}, {}, {}, "", "", "", "", "lantor", 0)},
        SnmpOptionCase{{"--snmp-version", "3", "--user", "ops", "h"},
                       BothPassphrases,
                       Credentials(V::V3, L::NoAuthNoPriv, A::None, P::None, "ops")},
        SnmpOptionCase{
            {"--snmp-version", "3", "--user", "ops", "--level", "AUTHNOPRIV", "--auth-protocol", "md5", "h"},
            BothPassphrases,
            Credentials(V::V3, L::AuthNoPriv, A::MD5, P::None, "ops", "auth-pass-1")},
        SnmpOptionCase{
            {"--snmp-version", "3", "--user", "ops", "--level", "authPriv", "h"},
            BothPassphrases,
            Credentials(V::V3, L::AuthPriv, A::SHA1, P::AES128, "ops", "auth-pass-1", "priv-pass-2")},
        SnmpOptionCase{{"--snmp-version", "3", "--user", "ops", "--level", "authpriv", "--auth-protocol",
                        "Sha-224", "--priv-protocol", "des", "--context", "vlan-5", "--max-repetitions", "50",
                        "h"},
                       BothPassphrases,
                       Credentials(V::V3, L::AuthPriv, A::SHA224, P::DES, "ops", "auth-pass-1", "priv-pass-2",
                                   "vlan-5", "lantor", 50)},
        SnmpOptionCase{
            {"--snmp-version", "3", "--user", "ops", "--level", "authpriv", "--auth-protocol", "SHA256",
             "--priv-protocol", "AES-192", "h"},
            BothPassphrases,
            Credentials(V::V3, L::AuthPriv, A::SHA256, P::AES192, "ops", "auth-pass-1", "priv-pass-2")},
        SnmpOptionCase{
            {"--snmp-version", "3", "--user", "ops", "--level", "authpriv", "--auth-protocol", "sha-384",
             "--priv-protocol", "aes256", "h"},
            BothPassphrases,
            Credentials(V::V3, L::AuthPriv, A::SHA384, P::AES256, "ops", "auth-pass-1", "priv-pass-2")},
        SnmpOptionCase{{"--snmp-version", "3", "--user", "ops", "--level", "authpriv", "--priv-protocol",
                        "AES-256-B", "h"},
                       BothPassphrases,
                       Credentials(V::V3, L::AuthPriv, A::SHA1, P::AES256Blumenthal, "ops", "auth-pass-1",
                                   "priv-pass-2")},
        SnmpOptionCase{
            {"--snmp-version", "3", "--user", "ops", "--level", "authpriv", "--auth-protocol", "SHA-512",
             "--priv-protocol", "Aes", "h"},
            // Exactly eight characters are enough.
            TEnv{{"PORTLEDGER_AUTH_PASSPHRASE", "12345678"}, {"PORTLEDGER_PRIV_PASSPHRASE", "abcdefgh"}},
            Credentials(V::V3, L::AuthPriv, A::SHA512, P::AES128, "ops", "12345678", "abcdefgh")}),
    [](const auto& i) {
        std::string args;
        for (const auto& a : i.param.Args)
            args += a + " ";
        return TestName(i.index, args);
    });

struct SnmpUsageCase {
    std::vector<std::string> Args;
    TEnv Env;
    const char* Says; // a part of the message
};

class CliSnmpUsageErrorTest : public testing::TestWithParam<SnmpUsageCase> {};

// A usage error names the problem and never the passphrase it read.
TEST_P(CliSnmpUsageErrorTest, Raises) {
    const SnmpUsageCase& c = GetParam();
    try {
        ParseCliArguments(c.Args, Environment(c.Env));
        FAIL() << "no usage error";
    } catch (const ECliUsage& e) {
        const std::string message = e.Message();
        EXPECT_NE(message.find(c.Says), std::string::npos) << message;
        for (const auto& [name, value] : c.Env)
            EXPECT_TRUE(value.empty() || message.find(value) == std::string::npos) << message;
    }
}

const TEnv ShortAuth = {{"PORTLEDGER_AUTH_PASSPHRASE", "1234567"},
                        {"PORTLEDGER_PRIV_PASSPHRASE", "priv-pass-2"}};
const TEnv ShortPriv = {{"PORTLEDGER_AUTH_PASSPHRASE", "auth-pass-1"},
                        {"PORTLEDGER_PRIV_PASSPHRASE", "7654321"}};
const TEnv OnlyAuth = {{"PORTLEDGER_AUTH_PASSPHRASE", "auth-pass-1"}};
const TEnv EmptyAuth = {{"PORTLEDGER_AUTH_PASSPHRASE", ""}};

INSTANTIATE_TEST_SUITE_P(
    Args, CliSnmpUsageErrorTest,
    testing::Values(
        SnmpUsageCase{{"--snmp-version", "4", "h"}, {}, "unknown snmp-version '4'"},
        SnmpUsageCase{{"--snmp-version", "2", "h"}, {}, "unknown snmp-version"},
        SnmpUsageCase{{"--snmp-version", "3", "--user", "u", "--level", "auth", "h"}, {}, "unknown level"},
        SnmpUsageCase{{"--snmp-version", "3", "--user", "u", "--auth-protocol", "sha3", "h"},
                      {},
                      "unknown auth-protocol"},
        SnmpUsageCase{{"--snmp-version", "3", "--user", "u", "--priv-protocol", "3des", "h"},
                      {},
                      "unknown priv-protocol"},
        SnmpUsageCase{{"--user", "u", "h"}, {}, "--user needs --snmp-version 3"},
        SnmpUsageCase{
            {"--snmp-version", "2c", "--context", "c", "h"}, {}, "--context needs --snmp-version 3"},
        SnmpUsageCase{{"--level", "authPriv", "h"}, BothPassphrases, "--level needs --snmp-version 3"},
        SnmpUsageCase{{"--max-repetitions", "5", "h"}, {}, "--max-repetitions needs --snmp-version 2c or 3"},
        SnmpUsageCase{{"--snmp-version", "2c", "--max-repetitions", "-1", "h"}, {}, "needs a number"},
        SnmpUsageCase{{"--snmp-version", "3", "h"}, {}, "needs --user"},
        SnmpUsageCase{
            {"--snmp-version", "3", "--user", "u", "--community", "c", "h"}, {}, "--community is not used"},
        SnmpUsageCase{{"--snmp-version", "3", "--user", "u", "--level", "authNoPriv", "h"},
                      {},
                      "PORTLEDGER_AUTH_PASSPHRASE"},
        SnmpUsageCase{{"--snmp-version", "3", "--user", "u", "--level", "authNoPriv", "h"},
                      EmptyAuth,
                      "authentication passphrase is missing"},
        SnmpUsageCase{{"--snmp-version", "3", "--user", "u", "--level", "authNoPriv", "h"},
                      ShortAuth,
                      "at least 8 characters"},
        SnmpUsageCase{{"--snmp-version", "3", "--user", "u", "--level", "authPriv", "h"},
                      OnlyAuth,
                      "privacy passphrase is missing"},
        SnmpUsageCase{
            {"--snmp-version", "3", "--user", "u", "--level", "authPriv", "h"},
            ShortPriv,
            "privacy passphrase from the environment variable PORTLEDGER_PRIV_PASSPHRASE is too short"},
        SnmpUsageCase{{"--snmp-version", "3", "--user", "u", "--level", "authPriv", "--auth-passphrase-file",
                       "/nonexistent/pl", "h"},
                      BothPassphrases,
                      "--auth-passphrase-file: cannot read"}),
    [](const auto& i) {
        std::string args;
        for (const auto& a : i.param.Args)
            args += a + " ";
        return TestName(i.index, args);
    });

// A file's first line is the passphrase, its line end dropped; the file wins over the
// environment.
TEST(CliOptions, PassphraseFiles) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pl_cli_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string auth = (dir / "auth").string();
    const std::string priv = (dir / "priv").string();
    std::ofstream(auth, std::ios::binary) << "file-auth-pass\n";
    std::ofstream(priv, std::ios::binary) << "file priv pass\r\nsecond line\n";
    const TCliOptions o =
        ParseCliArguments({"--snmp-version", "3", "--user", "u", "--level", "authPriv",
                           "--auth-passphrase-file", auth, "--priv-passphrase-file", priv, "h"},
                          Environment(BothPassphrases));
    EXPECT_EQ(o.Settings.Credentials.AuthPassphrase, "file-auth-pass");
    EXPECT_EQ(o.Settings.Credentials.PrivPassphrase, "file priv pass");
    std::ofstream(auth, std::ios::binary) << "short\n";
    EXPECT_THROW(ParseCliArguments({"--snmp-version", "3", "--user", "u", "--level", "authNoPriv",
                                    "--auth-passphrase-file", auth, "h"},
                                   Environment(BothPassphrases)),
                 ECliUsage);
    std::filesystem::remove_all(dir);
}

// ---- the option table: bounds, commands, secrets from the environment and files ----------

enum class Cmd { Query, Sweep };

// Parses args for cmd with an empty environment; the sweep gets its --allow.
TCliOptions ParseFor(Cmd cmd, std::vector<std::string> args, const TGetEnvironment& env = Environment({})) {
    if (cmd == Cmd::Query)
        return ParseCliArguments(args, env);
    args.insert(args.end(), {"--allow", "127.0.0.0/8"});
    return ParseSweepArguments(args, env).Query;
}

struct BoundCase {
    Cmd Command;
    const char* Option;
    const char* Value;
    bool Accepted;
};

class CliBoundsTest : public testing::TestWithParam<BoundCase> {};

// Each number option takes its range, ends included, and refuses the numbers just outside it
// with a message that gives the range.
TEST_P(CliBoundsTest, RangeIsChecked) {
    const BoundCase& c = GetParam();
    std::vector<std::string> args{c.Option, c.Value, "h"};
    if (std::string(c.Option) == "--max-repetitions")
        args.insert(args.begin(), {"--snmp-version", "2c"});
    if (c.Command == Cmd::Sweep) {
        std::vector<std::string> sweep = args;
        sweep.insert(sweep.end(), {"--allow", "127.0.0.0/8"});
        if (c.Accepted) {
            EXPECT_NO_THROW(ParseSweepArguments(sweep, Environment({})));
            return;
        }
        try {
            ParseSweepArguments(sweep, Environment({}));
            FAIL() << "accepted";
        } catch (const ECliUsage& e) {
            EXPECT_NE(e.Message().find(std::string(c.Option) + " needs a number from "), std::string::npos)
                << e.Message();
        }
        return;
    }
    if (c.Accepted) {
        EXPECT_NO_THROW(ParseCliArguments(args, Environment({})));
        return;
    }
    try {
        ParseCliArguments(args, Environment({}));
        FAIL() << "accepted";
    } catch (const ECliUsage& e) {
        EXPECT_NE(e.Message().find(std::string(c.Option) + " needs a number from "), std::string::npos)
            << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CliBoundsTest,
    testing::Values(
        BoundCase{Cmd::Query, "--timeout", "99", false}, BoundCase{Cmd::Query, "--timeout", "100", true},
        BoundCase{Cmd::Query, "--timeout", "60000", true}, BoundCase{Cmd::Query, "--timeout", "60001", false},
        BoundCase{Cmd::Query, "--retries", "-1", false}, BoundCase{Cmd::Query, "--retries", "0", true},
        BoundCase{Cmd::Query, "--retries", "10", true}, BoundCase{Cmd::Query, "--retries", "11", false},
        BoundCase{Cmd::Query, "--vlan-timeout", "99", false},
        BoundCase{Cmd::Query, "--vlan-timeout", "60000", true},
        BoundCase{Cmd::Query, "--vlan-timeout", "60001", false},
        BoundCase{Cmd::Query, "--max-repetitions", "0", true},
        BoundCase{Cmd::Query, "--max-repetitions", "-1", false},
        BoundCase{Cmd::Query, "--timeout", "99999999999", false},
        BoundCase{Cmd::Sweep, "--timeout", "60001", false}, BoundCase{Cmd::Sweep, "--retries", "11", false},
        BoundCase{Cmd::Sweep, "--parallel", "0", false}, BoundCase{Cmd::Sweep, "--parallel", "1", true},
        BoundCase{Cmd::Sweep, "--parallel", "64", true}, BoundCase{Cmd::Sweep, "--parallel", "65", false},
        BoundCase{Cmd::Sweep, "--parallel", "100000", false}, BoundCase{Cmd::Sweep, "--hops", "-1", false},
        BoundCase{Cmd::Sweep, "--hops", "32", true}, BoundCase{Cmd::Sweep, "--hops", "33", false},
        BoundCase{Cmd::Sweep, "--keep-days", "0", false}, BoundCase{Cmd::Sweep, "--keep-days", "1", true},
        BoundCase{Cmd::Sweep, "--keep-days", "36500", true},
        BoundCase{Cmd::Sweep, "--keep-days", "36501", false}),
    [](const auto& i) {
        return TestName(i.index, std::string(i.param.Command == Cmd::Sweep ? "sweep " : "query ") +
                                     i.param.Option + " " + i.param.Value);
    });

// A sweep takes every query setting, as a query does: none is parsed and then dropped.
TEST(CliOptions, SweepTakesTheQuerySettings) {
    const std::vector<std::string> args{"--arp-from",
                                        " 127.0.0.41 ",
                                        "--vlan-timeout",
                                        "300",
                                        "--no-per-vlan",
                                        "--timeout",
                                        "250",
                                        "--retries",
                                        "1",
                                        "--log",
                                        "--community",
                                        " c1 ",
                                        "--snmp-version",
                                        "2c",
                                        "--max-repetitions",
                                        "7",
                                        "h"};
    for (const Cmd cmd : {Cmd::Query, Cmd::Sweep}) {
        SCOPED_TRACE(cmd == Cmd::Sweep ? "sweep" : "query");
        const TQuerySettings s = ParseFor(cmd, args).Settings;
        EXPECT_EQ(s.ArpSources, (vt::TStringList{"127.0.0.41"}));
        EXPECT_EQ(s.VlanTimeoutMs, 300);
        EXPECT_FALSE(s.PerVlan);
        EXPECT_EQ(s.TimeoutMs, 250);
        EXPECT_EQ(s.Retries, 1);
        EXPECT_TRUE(s.Logging);
        EXPECT_EQ(s.Credentials.Community, "c1");
        EXPECT_EQ(s.Credentials.Version, TSnmpVersion::V2c);
        EXPECT_EQ(s.Credentials.MaxRepetitions, 7);
    }
}

// Each command takes the options of its rows; another command's option names that command.
TEST(CliOptions, EachCommandTakesItsOwnOptions) {
    const struct {
        std::vector<std::string> Args;
        const char* Says;
    } refused[] = {{{"--allow", "127.0.0.0/8", "h"}, "--allow is not used with a query"},
                   {{"--store", "x.udl", "h"}, "--store is not used with a query"},
                   {{"--parallel", "2", "h"}, "--parallel is not used with a query"},
                   {{"--bogus", "h"}, "unknown option '--bogus'"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Args.front());
        try {
            ParseCliArguments(c.Args, Environment({}));
            ADD_FAILURE() << "accepted";
        } catch (const ECliUsage& e) {
            EXPECT_EQ(e.Message(), c.Says);
        }
    }
    try {
        ParseSweepArguments({"--virtual", "h", "--allow", "127.0.0.0/8"}, Environment({}));
        ADD_FAILURE() << "accepted";
    } catch (const ECliUsage& e) {
        EXPECT_EQ(e.Message(), "--virtual is not used with sweep");
    }
    try {
        ParseFindArguments({"x", "--community", "c"});
        ADD_FAILURE() << "accepted";
    } catch (const ECliUsage& e) {
        EXPECT_EQ(e.Message(), "--community is not used with find");
    }
    const TFindOptions find = ParseFindArguments({"--format", "csv", "aa-bb", "--store", "s.udl"});
    EXPECT_EQ(find.Text, "aa-bb");
    EXPECT_EQ(find.StoreUdl, "s.udl");
    EXPECT_EQ(find.Format, TCliFormat::Csv);
}

// The usage of each command lists every option it takes, and no other.
TEST(CliOptions, UsageListsEachOptionOfItsCommand) {
    const struct {
        TCliCommand Command;
        std::string Usage;
    } commands[] = {{CliQuery, CliUsage()}, {CliSweep, SweepUsage()}, {CliFind, FindUsage()}};
    for (const auto& c : commands) {
        const std::vector<std::string> names = CliOptionNames(c.Command);
        for (const std::string& name : CliOptionNames(TCliCommand(CliQuery | CliSweep | CliFind))) {
            if (name == "--help")
                continue;
            const bool listed = c.Usage.find("\n  " + name + " ") != std::string::npos ||
                                c.Usage.find("\n  " + name + "\n") != std::string::npos;
            const bool taken = std::find(names.begin(), names.end(), name) != names.end();
            EXPECT_EQ(listed, taken) << name << " in\n" << c.Usage;
        }
    }
    EXPECT_NE(
        CliUsage().find("Other users of this system can\n                     see a program's arguments"),
        std::string::npos);
    EXPECT_NE(SweepUsage().find("(1 to 64, default 8)"), std::string::npos);
    EXPECT_NE(SweepUsage().find("(1 to 36500, default 400)"), std::string::npos);
}

TEST(CliOptions, KeepDaysIsFourHundredUnlessGiven) {
    const std::vector<std::string> sweep = {"h", "--allow", "127.0.0.0/8"};
    EXPECT_EQ(ParseSweepArguments(sweep, Environment({})).KeepDays, 400);
    std::vector<std::string> given = sweep;
    given.insert(given.end(), {"--keep-days", "30"});
    EXPECT_EQ(ParseSweepArguments(given, Environment({})).KeepDays, 30);
    try {
        ParseCliArguments({"--keep-days", "30", "h"}, Environment({}));
        FAIL() << "a query took --keep-days";
    } catch (const ECliUsage& e) {
        EXPECT_EQ(e.Message(), "--keep-days is not used with a query");
    }
}

struct CommunityCase {
    std::vector<std::string> Args;
    TEnv Env;
    const char* File; // the --community-file's bytes, nullptr: none written
    const char* Community;
};

class CliCommunityTest : public testing::TestWithParam<CommunityCase> {};

// The community comes from --community, else --community-file, else PORTLEDGER_COMMUNITY, else
// the default; trimmed as the window trims its box.
TEST_P(CliCommunityTest, Source) {
    const CommunityCase& c = GetParam();
    const std::string file = testing::TempDir() + "pl_community_" + std::to_string(getpid());
    if (c.File)
        std::ofstream(file, std::ios::binary) << c.File;
    std::vector<std::string> args;
    for (const auto& a : c.Args)
        args.push_back(a == "FILE" ? file : a);
    for (const Cmd cmd : {Cmd::Query, Cmd::Sweep})
        EXPECT_EQ(ParseFor(cmd, args, Environment(c.Env)).Settings.Credentials.Community, c.Community);
    std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CliCommunityTest,
    testing::Values(
        CommunityCase{{"h"}, {}, nullptr, "lantor"},
        CommunityCase{{"h"}, {{"PORTLEDGER_COMMUNITY", " from-env "}}, nullptr, "from-env"},
        CommunityCase{{"h"}, {{"PORTLEDGER_COMMUNITY", ""}}, nullptr, ""},
        CommunityCase{{"--community", "arg", "h"}, {{"PORTLEDGER_COMMUNITY", "env"}}, nullptr, "arg"},
        CommunityCase{{"--community-file", "FILE", "h"},
                      {{"PORTLEDGER_COMMUNITY", "env"}},
                      " from-file \r\nsecond\n",
                      "from-file"},
        CommunityCase{{"--community-file", "FILE", "h"}, {}, "", ""},
        CommunityCase{{"--community", "arg", "--community-file", "FILE", "h"}, {}, "file\n", "file"},
        CommunityCase{{"--snmp-version", "2c", "h"}, {{"PORTLEDGER_COMMUNITY", "env"}}, nullptr, "env"}),
    [](const auto& i) { return TestName(i.index, i.param.Args.front()); });

TEST(CliOptions, CommunityFileIsRefusedWithV3AndNeverQuotedInAnError) {
    const std::string file = testing::TempDir() + "pl_community_v3_" + std::to_string(getpid());
    std::ofstream(file, std::ios::binary) << "s3cret-community\n";
    try {
        ParseCliArguments({"--snmp-version", "3", "--user", "u", "--community-file", file, "h"},
                          Environment({}));
        ADD_FAILURE() << "accepted";
    } catch (const ECliUsage& e) {
        EXPECT_EQ(e.Message(), "--community-file is not used with --snmp-version 3");
    }
    // Under v3 the variable is not used, as the passphrase variables are not under v1.
    const TCliOptions o = ParseCliArguments({"--snmp-version", "3", "--user", "u", "h"},
                                            Environment({{"PORTLEDGER_COMMUNITY", "s3cret-community"}}));
    EXPECT_EQ(o.Settings.Credentials.Community, "lantor");
    std::filesystem::remove(file);
}

struct FileCase {
    const char* Name;
    std::function<std::string(const std::string& dir)> Make; // returns the path
    const char* Says;
};

class CliSecretFileTest : public testing::TestWithParam<FileCase> {};

// A secret's file must be a regular file of at most 1 MiB: a device, a FIFO or a folder gives a
// clear error at once (reading /dev/zero would never end; a FIFO without a writer would hang).
TEST_P(CliSecretFileTest, RefusedClearly) {
    const FileCase& c = GetParam();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pl_cli_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = c.Make(dir.string());
    const struct {
        std::vector<std::string> Args;
        const char* Option;
    } uses[] = {
        {{"--community-file", path, "h"}, "--community-file"},
        {{"--snmp-version", "3", "--user", "u", "--level", "authNoPriv", "--auth-passphrase-file", path, "h"},
         "--auth-passphrase-file"},
        {{"--snmp-version", "3", "--user", "u", "--level", "authPriv", "--priv-passphrase-file", path, "h"},
         "--priv-passphrase-file"}};
    for (const auto& use : uses) {
        SCOPED_TRACE(use.Option);
        try {
            ParseCliArguments(use.Args, Environment(BothPassphrases));
            ADD_FAILURE() << "accepted";
        } catch (const ECliUsage& e) {
            EXPECT_EQ(e.Message(), std::string(use.Option) + ": cannot read '" + path + "': " + c.Says);
        }
    }
    std::filesystem::remove_all(dir);
}

std::vector<FileCase> SecretFileCases() {
    std::vector<FileCase> cases{
        {"Folder", [](const std::string& dir) { return dir; }, "not a regular file"},
        {"OverOneMiB",
         [](const std::string& dir) {
             const std::string p = dir + "/big";
             std::ofstream(p, std::ios::binary) << std::string(1024 * 1024 + 1, 'x');
             return p;
         },
         "larger than 1 MiB"},
        {"Missing", [](const std::string& dir) { return dir + "/none"; }, "No such file or directory"}};
#ifndef _WIN32
    cases.push_back(
        {"DevZero", [](const std::string&) { return std::string("/dev/zero"); }, "not a regular file"});
    cases.push_back({"Fifo",
                     [](const std::string& dir) {
                         const std::string p = dir + "/fifo";
                         mkfifo(p.c_str(), 0600);
                         return p;
                     },
                     "not a regular file"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, CliSecretFileTest, testing::ValuesIn(SecretFileCases()),
                         [](const auto& i) { return std::string(i.param.Name); });

struct EscapeCase {
    std::string In;
    std::string Json;
    std::string Csv;
};

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, Escapes) {
    EXPECT_EQ(JsonString(GetParam().In), GetParam().Json);
    EXPECT_EQ(CsvField(GetParam().In), GetParam().Csv);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    testing::Values(
        EscapeCase{"plain", "\"plain\"", "plain"}, EscapeCase{"", "\"\"", ""},
        EscapeCase{"a \"b\"", "\"a \\\"b\\\"\"", "\"a \"\"b\"\"\""}, EscapeCase{"a,b", "\"a,b\"", "\"a,b\""},
        EscapeCase{"back\\slash", "\"back\\\\slash\"", "back\\slash"},
        EscapeCase{"l1\r\nl2", "\"l1\\r\\nl2\"", "\"l1\r\nl2\""}, EscapeCase{"t\tb", "\"t\\tb\"", "t\tb"},
        EscapeCase{std::string("n\0\x1f\x7f", 4), "\"n\\u0000\\u001f\\u007f\"",
                   std::string("n\0\x1f\x7f", 4)},
        EscapeCase{"B\xC3\xBCro", "\"B\xC3\xBCro\"", "B\xC3\xBCro"},
        // A spreadsheet would run these as formulas: shown as text.
        EscapeCase{"=HYPERLINK(\"http://x\")", "\"=HYPERLINK(\\\"http://x\\\")\"",
                   "\"'=HYPERLINK(\"\"http://x\"\")\""},
        EscapeCase{"+1+cmd", "\"+1+cmd\"", "'+1+cmd"}, EscapeCase{"-2+3", "\"-2+3\"", "'-2+3"},
        EscapeCase{"@SUM(A1)", "\"@SUM(A1)\"", "'@SUM(A1)"}, EscapeCase{"\t=1", "\"\\t=1\"", "'\t=1"},
        EscapeCase{"\r=1", "\"\\r=1\"", "\"'\r=1\""}, EscapeCase{"=a,b", "\"=a,b\"", "\"'=a,b\""},
        // Plain numbers and a lone sign in the middle are data.
        EscapeCase{"-5", "\"-5\"", "-5"}, EscapeCase{"-0.25", "\"-0.25\"", "-0.25"},
        EscapeCase{"a=b", "\"a=b\"", "a=b"}),
    [](const auto& i) { return TestName(i.index, i.param.In); });

// An agent's texts that a spreadsheet would run as formulas come out as text in the CSV of a
// query, of a sweep and of find.
TEST(CliFormat, CsvOfEachCommandShowsFormulasAsText) {
    TTreeRow row;
    row.Port = "1";
    row.InterfaceName = "=HYPERLINK(\"http://x\",\"y\")";
    row.DeviceName = "@cmd";
    const std::string query = FormatCsv({row});
    EXPECT_NE(query.find(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","), std::string::npos) << query;
    EXPECT_NE(query.find(",'@cmd,"), std::string::npos) << query;

    TSweepResult sweep;
    sweep.Switches.emplace_back();
    sweep.Switches[0].Swept.Address = "127.0.0.2";
    sweep.Switches[0].Swept.Name = "=1+1";
    TSighting seen;
    seen.MacAddress = TMacAddress::Parse("00-11-22-33-44-55");
    seen.Port = "-Gi0/1";
    seen.DeviceName = "+cmd";
    sweep.Switches[0].Swept.Sightings.push_back(seen);
    const std::string swept = FormatSweepCsv(sweep);
    EXPECT_NE(swept.find("\n127.0.0.2,'=1+1,'-Gi0/1,00-11-22-33-44-55,,,'+cmd,,edge\n"), std::string::npos)
        << swept;

    TFindResult found;
    found.Devices.push_back({"00-11-22-33-44-55", {TFoundPlace{}}});
    found.Devices[0].Places[0].SwitchName = "=evil()";
    found.Devices[0].Places[0].DeviceName = "\tx";
    const std::string find = FormatFindCsv(found);
    EXPECT_NE(find.find(",'=evil(),"), std::string::npos) << find;
    EXPECT_NE(find.find(",'\tx,"), std::string::npos) << find;
}

// A neighbour that names itself and its port by the raw octets of a MAC: every format shows
// them in hex form and carries no control character.
TEST(CliFormat, BinaryNeighbourIdsComeOutInHexForm) {
    TInterfaceEntries entries;
    entries.push_back(std::make_unique<TInterfaceEntry>());
    entries.back()->BridgePort = 8;
    entries.back()->RemotePort = std::make_unique<TRemotePortEntry>();
    entries.back()->RemotePort->DeviceName = entries.back()->RemotePort->PortName =
        "\xE8\x39\x35\x1A\xCA\x99";
    entries.back()->RemotePort->IsCDP = true;
    const auto rows = BuildTreeRows(entries, false, {});
    for (const TCliFormat format : {TCliFormat::Json, TCliFormat::Csv, TCliFormat::Text}) {
        const std::string out = FormatRows(format, "h", "", rows);
        SCOPED_TRACE(out);
        std::size_t at = out.find("E8-39-35-1A-CA-99");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(out.find("E8-39-35-1A-CA-99", at + 1), std::string::npos);
        EXPECT_EQ(out.find("\\u00"), std::string::npos);
        EXPECT_FALSE(std::any_of(out.begin(), out.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r') || c == 0x7F;
        }));
    }
}

TEST(CliFormat, JsonDecodesLatin1CellsAndKeepsFieldOrder) {
    TTreeRow row;
    row.Port = "3";
    row.Vlan = "F\xF6rs\xE4ljning"; // Latin-1
    row.Description = "K\xFC"
                      "che \"Nord\""; // Latin-1, with quotes
    row.DeviceName = "Several devices (2)";
    row.Children = {{"pc", "AA-00-00-00-00-01", "(locally administered)", "10.0.0.1, 10.0.0.2"},
                    {"", "00-00-0C-00-00-02", "Cisco Systems, Inc", ""}};
    row.Lldp = true;
    const std::string json = FormatJson("h", "", {row});
    EXPECT_EQ(json,
              "{\"host\": \"h\", \"error\": \"\", \"rows\": [\n"
              "  {\"port\": \"3\", \"interfaceName\": \"\", "
              "\"portDescription\": \"K\xC3\xBC"
              "che \\\"Nord\\\"\", \"vlan\": \"F\xC3\xB6rs\xC3\xA4ljning\", "
              "\"interfaceIndex\": \"\", "
              "\"switchMacAddress\": \"\", \"type\": \"\", \"speed\": \"\", \"duplex\": \"\", "
              "\"adminStatus\": \"\", "
              "\"operStatus\": \"\", \"lastChange\": null, \"deviceName\": \"Several devices (2)\", "
              "\"deviceMacAddress\": \"\", "
              "\"deviceVendor\": \"\", \"ip\": \"\", "
              "\"devicePort\": \"\", \"cdp\": false, \"lldp\": true, \"children\": [{\"deviceName\": \"pc\", "
              "\"deviceMacAddress\": \"AA-00-00-00-00-01\", \"deviceVendor\": \"(locally administered)\", "
              "\"ip\": \"10.0.0.1, 10.0.0.2\"}, "
              "{\"deviceName\": \"\", \"deviceMacAddress\": \"00-00-0C-00-00-02\", "
              "\"deviceVendor\": \"Cisco Systems, Inc\", \"ip\": \"\"}]}\n]}\n");
    EXPECT_EQ(FormatJson("h", "Error\r\nx", {}),
              "{\"host\": \"h\", \"error\": \"Error\\r\\nx\", \"rows\": []}\n");
}

// Typed switch addresses: which pass, what they resolve to, and the error of the others.
struct AddressCase {
    const char* Name;
    std::string Text;
    const char* Address; // nullptr: refused with Error
    const char* Error;
};

class HostAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(HostAddressTest, AcceptsOnlyDottedDecimalOrAResolvingNameThatMayBeSentTo) {
    const AddressCase& c = GetParam();
    // Only well-formed names may reach the resolver; this one knows two of them.
    std::vector<std::string> asked;
    const TResolveHost resolve = [&asked](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "sw-core.example")
            return "127.0.0.21";
        if (name == "mcast.example")
            return "224.0.0.251";
        if (name == "v6only.example")
            return "2001:db8::5";
        if (name == "v6mcast.example")
            return "ff05::2";
        if (name == "both.example")
            return "127.0.0.22"; // the resolver puts IPv4 first
        return std::nullopt;
    };
    if (c.Address) {
        EXPECT_EQ(CheckHostAddress(c.Text, resolve), c.Address);
        return;
    }
    try {
        CheckHostAddress(c.Text, resolve);
        ADD_FAILURE() << "accepted";
    } catch (const EHostAddress& e) {
        EXPECT_EQ(std::string(e.what()), c.Error);
    }
    if (!IsHostName(c.Text)) {
        EXPECT_TRUE(asked.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HostAddressTest,
    testing::Values(
        AddressCase{"Loopback", "127.0.0.1", "127.0.0.1", ""},
        AddressCase{"AllParts255", "255.255.255.255", nullptr,
                    "'255.255.255.255' is the broadcast address: nothing was sent."},
        AddressCase{"Zeros", "0.0.0.0", nullptr,
                    "'0.0.0.0' is an address of this host (0.0.0.0/8): nothing was sent."},
        AddressCase{"NameThatResolves", "sw-core.example", "127.0.0.21", ""},
        // Well-formed, but no packet may go there.
        AddressCase{"ThisNetwork", "0.1.2.3", nullptr,
                    "'0.1.2.3' is an address of this host (0.0.0.0/8): nothing was sent."},
        AddressCase{"MulticastLow", "224.0.0.5", nullptr,
                    "'224.0.0.5' is a multicast address: nothing was sent."},
        AddressCase{"MulticastHigh", "239.255.255.255", nullptr,
                    "'239.255.255.255' is a multicast address: nothing was sent."},
        AddressCase{"Reserved", "240.0.0.1", nullptr,
                    "'240.0.0.1' is a reserved address (240.0.0.0/4): nothing was sent."},
        AddressCase{"ReservedBelowBroadcast", "255.255.255.254", nullptr,
                    "'255.255.255.254' is a reserved address (240.0.0.0/4): nothing was sent."},
        AddressCase{"LinkLocal", "169.254.10.1", nullptr,
                    "'169.254.10.1' is a link-local address (169.254.0.0/16): nothing was sent."},
        AddressCase{"NameThatResolvesToMulticast", "mcast.example", nullptr,
                    "'mcast.example' resolves to 224.0.0.251, a multicast address: nothing was sent."},
        // The neighbours of the special ranges are ordinary addresses.
        AddressCase{"BelowMulticast", "223.255.255.255", "223.255.255.255", ""},
        AddressCase{"AboveThisNetwork", "1.0.0.0", "1.0.0.0", ""},
        AddressCase{"BesideLinkLocal", "169.253.255.255", "169.253.255.255", ""},
        AddressCase{"LoopbackTop", "127.255.255.255", "127.255.255.255", ""},
        AddressCase{"PartAbove255", "999.1.1.1", nullptr, "'999.1.1.1' is not an IPv4 or IPv6 address"},
        AddressCase{"LastPartAbove255", "127.0.0.300", nullptr,
                    "'127.0.0.300' is not an IPv4 or IPv6 address"},
        AddressCase{"ThreeParts", "1.2.3", nullptr, "'1.2.3' is not an IPv4 or IPv6 address"},
        AddressCase{"FiveParts", "1.2.3.4.5", nullptr, "'1.2.3.4.5' is not an IPv4 or IPv6 address"},
        AddressCase{"LeadingBlank", " 1.2.3.4", nullptr, "' 1.2.3.4' is not an IPv4 or IPv6 address"},
        AddressCase{"TrailingDot", "1.2.3.4.", nullptr, "'1.2.3.4.' is not an IPv4 or IPv6 address"},
        AddressCase{"EmptyPart", "1..2.3", nullptr, "'1..2.3' is not an IPv4 or IPv6 address"},
        AddressCase{"MinusSign", "-1.2.3.4", nullptr, "'-1.2.3.4' is not an IPv4 or IPv6 address"},
        AddressCase{"HexPart", "0x7f.0.0.1", nullptr, "'0x7f.0.0.1' is not an IPv4 or IPv6 address"},
        AddressCase{"OneNumber", "2130706433", nullptr, "'2130706433' is not an IPv4 or IPv6 address"},
        AddressCase{"Empty", "", nullptr, "'' is not an IPv4 or IPv6 address"},
        AddressCase{"Blank", "sw core", nullptr, "'sw core' is not an IPv4 or IPv6 address"},
        AddressCase{"HyphenAtLabelEnd", "sw-.example", nullptr,
                    "'sw-.example' is not an IPv4 or IPv6 address"},
        AddressCase{"UnderscoreName", "sw_core.example", nullptr,
                    "'sw_core.example' is not an IPv4 or IPv6 address, and no IPv4 or IPv6 address was found "
                    "for that host "
                    "name"},
        AddressCase{"NameThatDoesNotResolve", "not-an-ip", nullptr,
                    "'not-an-ip' is not an IPv4 or IPv6 address, and no IPv4 or IPv6 address was found for "
                    "that host name"},
        // IPv6: any standard form, kept in the recommended one; special ranges refused.
        AddressCase{"V6Loopback", "::1", "::1", ""},
        AddressCase{"V6LoopbackFull", "0:0:0:0:0:0:0:1", "::1", ""},
        AddressCase{"V6Bracketed", "[2001:DB8::10]", "2001:db8::10", ""},
        AddressCase{"V6LeadingZeros", "2001:0db8:0000:0000:0000:0000:0000:0010", "2001:db8::10", ""},
        AddressCase{"V6NameThatResolves", "v6only.example", "2001:db8::5", ""},
        AddressCase{"V6NameWithBothPrefersV4", "both.example", "127.0.0.22", ""},
        AddressCase{"V6Unspecified", "::", nullptr,
                    "'::' is the unspecified address (::): nothing was sent."},
        AddressCase{"V6Multicast", "ff02::1", nullptr,
                    "'ff02::1' is a multicast address (ff00::/8): nothing was sent."},
        AddressCase{"V6LinkLocal", "FE80::1", nullptr,
                    "'FE80::1' is a link-local address (fe80::/10) without a zone: nothing was sent."},
        AddressCase{"V6LinkLocalZone", "fe80::1%eth0", nullptr,
                    "'fe80::1%eth0' is not an IPv4 or IPv6 address"},
        AddressCase{
            "V6Mapped", "::ffff:10.0.0.1", nullptr,
            "'::ffff:10.0.0.1' is an IPv4-mapped address (::ffff:0:0/96): type the IPv4 address: nothing "
            "was sent."},
        AddressCase{
            "V6Compatible", "::10.0.0.1", nullptr,
            "'::10.0.0.1' is an IPv4-compatible address (::/96): type the IPv4 address: nothing was sent."},
        AddressCase{
            "V6NameResolvesToMulticast", "v6mcast.example", nullptr,
            "'v6mcast.example' resolves to ff05::2, a multicast address (ff00::/8): nothing was sent."},
        AddressCase{"V6TwoGaps", "2001::db8::1", nullptr, "'2001::db8::1' is not an IPv4 or IPv6 address"},
        AddressCase{"V6NineGroups", "1:2:3:4:5:6:7:8:9", nullptr,
                    "'1:2:3:4:5:6:7:8:9' is not an IPv4 or IPv6 address"},
        AddressCase{"V6GroupTooLong", "2001:0db80::1", nullptr,
                    "'2001:0db80::1' is not an IPv4 or IPv6 address"},
        AddressCase{"V6NotHex", "2001:db8::g", nullptr, "'2001:db8::g' is not an IPv4 or IPv6 address"},
        AddressCase{"V6TrailingColon", "2001:db8:1:2:3:4:5:", nullptr,
                    "'2001:db8:1:2:3:4:5:' is not an IPv4 or IPv6 address"},
        // Without brackets a port reads as the last group: ::1:1161 lies in ::/96.
        AddressCase{
            "V6PortWithoutBrackets", "::1:1161", nullptr,
            "'::1:1161' is an IPv4-compatible address (::/96): type the IPv4 address: nothing was sent."},
        AddressCase{"V6BracketedPort", "[::1]:1161", nullptr,
                    "'[::1]:1161' names a port: give the address alone here"},
        AddressCase{
            "V6BracketsAroundV4", "[127.0.0.1]", nullptr,
            "'[127.0.0.1]' is not an IPv4 or IPv6 address (brackets hold an IPv6 address, and a port follows "
            "as [address]:port)"}),
    [](const testing::TestParamInfo<AddressCase>& p) { return std::string(p.param.Name); });

// Where a typed address with brackets points: the address and the port, or the refusal.
struct TargetCase {
    const char* Name;
    std::string Text;
    const char* Address; // nullptr: refused
    int Port;
};

class HostTargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(HostTargetTest, BracketsGiveAPort) {
    const TargetCase& c = GetParam();
    if (!c.Address) {
        EXPECT_THROW(CheckHostTarget(c.Text, nullptr), EHostAddress);
        return;
    }
    const THostTarget t = CheckHostTarget(c.Text, nullptr);
    EXPECT_EQ(t.Address, c.Address);
    EXPECT_EQ(t.Port, c.Port);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HostTargetTest,
    testing::Values(
        TargetCase{"Bare", "2001:db8::10", "2001:db8::10", 0},
        TargetCase{"Brackets", "[2001:db8::10]", "2001:db8::10", 0},
        TargetCase{"BracketsPort", "[2001:db8::10]:1161", "2001:db8::10", 1161},
        TargetCase{"PortHighest", "[::1]:65535", "::1", 65535}, TargetCase{"V4", "127.0.0.1", "127.0.0.1", 0},
        TargetCase{"PortZero", "[::1]:0", nullptr, 0},
        TargetCase{"PortAbove65535", "[::1]:65536", nullptr, 0},
        TargetCase{"PortLong", "[::1]:000161", nullptr, 0}, TargetCase{"PortEmpty", "[::1]:", nullptr, 0},
        TargetCase{"PortNotANumber", "[::1]:snmp", nullptr, 0}, TargetCase{"NoClose", "[::1", nullptr, 0},
        TargetCase{"JunkAfter", "[::1]x", nullptr, 0}, TargetCase{"V4Port", "127.0.0.1:161", nullptr, 0}),
    [](const testing::TestParamInfo<TargetCase>& p) { return std::string(p.param.Name); });

// The recommended text form: the octets of every standard form, and back.
struct Ipv6TextCase {
    const char* Typed;
    const char* Canonical; // nullptr: no IPv6 literal
};

class Ipv6TextTest : public testing::TestWithParam<Ipv6TextCase> {};

TEST_P(Ipv6TextTest, RecommendedForm) {
    const Ipv6TextCase& c = GetParam();
    const auto canonical = CanonicalIPv6(c.Typed);
    if (!c.Canonical) {
        EXPECT_FALSE(canonical) << *canonical;
        return;
    }
    ASSERT_TRUE(canonical);
    EXPECT_EQ(*canonical, c.Canonical);
    EXPECT_TRUE(IsCanonicalIPv6(c.Canonical));
    EXPECT_EQ(IsCanonicalIPv6(c.Typed), std::string(c.Typed) == c.Canonical);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Ipv6TextTest,
    testing::Values(Ipv6TextCase{"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
                    // One zero group stays a 0; of two equal runs the first is shortened.
                    Ipv6TextCase{"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
                    Ipv6TextCase{"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},
                    Ipv6TextCase{"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
                    Ipv6TextCase{"0:0:0:0:0:0:0:0", "::"}, Ipv6TextCase{"1:0:0:0:0:0:0:0", "1::"},
                    Ipv6TextCase{"[fe80::0001]", "fe80::1"},
                    Ipv6TextCase{"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
                    Ipv6TextCase{"0:0:0:0:0:ffff:c000:0201", "::ffff:192.0.2.1"},
                    Ipv6TextCase{"64:ff9b::192.0.2.33", "64:ff9b::c000:221"},
                    Ipv6TextCase{"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
                    Ipv6TextCase{"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
                    Ipv6TextCase{"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
                    Ipv6TextCase{"1:2:3:4:5:6:7:1.2.3.4", nullptr}, Ipv6TextCase{"1::2:3:4:5:6:7:8", nullptr},
                    Ipv6TextCase{":1::2", nullptr}, Ipv6TextCase{"1::2:", nullptr},
                    Ipv6TextCase{"::1.2.3", nullptr}, Ipv6TextCase{"[::1", nullptr},
                    Ipv6TextCase{"127.0.0.1", nullptr}, Ipv6TextCase{"", nullptr},
                    Ipv6TextCase{":", nullptr}),
    [](const testing::TestParamInfo<Ipv6TextCase>& p) { return "Case" + std::to_string(p.index); });

// Neighbours' addresses: what may be asked, loopback only when chosen.
TEST(HostAddress, NoSendReasonForIpv6MirrorsIpv4Loopback) {
    EXPECT_EQ(NoSendReason("::1", false).value_or(""), "a loopback address");
    EXPECT_FALSE(NoSendReason("::1", true));
    EXPECT_FALSE(NoSendReason("2001:db8::10", false));
    // Only the canonical text is an address here: neighbours' texts are made that way.
    EXPECT_EQ(NoSendReason("2001:DB8::10", true).value_or(""), "not an IPv4 or IPv6 address");
    EXPECT_TRUE(IsLoopbackAddress("::1"));
    EXPECT_TRUE(IsLoopbackAddress("127.0.0.9"));
    EXPECT_FALSE(IsLoopbackAddress("::2"));
}

TEST(HostAddress, LocalhostResolvesThroughTheSystem) {
    EXPECT_EQ(CheckHostAddress("localhost"), "127.0.0.1");
}

} // namespace

// Every subcommand is in --help's command list, each once and in the table's order.
TEST(CliOptions, HelpListsEverySubcommand) {
    const std::string help = CliUsage();
    const std::size_t start = help.find("Commands:\n");
    ASSERT_NE(start, std::string::npos) << help;
    std::vector<std::string> listed;
    for (std::size_t at = start + 10; at < help.size() && help.compare(at, 2, "  ") == 0;) {
        const std::size_t end = help.find('\n', at);
        listed.push_back(help.substr(at + 2, help.find(' ', at + 2) - at - 2));
        at = end + 1;
    }
    std::vector<std::string> names;
    for (const TCliSubcommand& command : CliSubcommands())
        names.push_back(command.Name);
    EXPECT_EQ(listed, names);
    EXPECT_EQ(names, (std::vector<std::string>{"sweep", "find", "free", "map", "help", "version"}));
}

// A subcommand's word where an address or seed stands is a usage error from the parser, so the
// program never reaches the name lookup with it; the same word with any other text is a host.
struct SubcommandWordCase {
    const char* Name;
    bool Sweep;
    std::vector<std::string> Args;
    bool Refused;
};

class CliSubcommandWordTest : public testing::TestWithParam<SubcommandWordCase> {};

TEST_P(CliSubcommandWordTest, IsNeverAnAddress) {
    const SubcommandWordCase& c = GetParam();
    const auto parse = [&c] {
        if (c.Sweep)
            return ParseSweepArguments(c.Args, Environment({})).Query.Address;
        return ParseCliArguments(c.Args, Environment({})).Address;
    };
    if (!c.Refused) {
        EXPECT_FALSE(parse().empty());
        return;
    }
    try {
        parse();
        FAIL() << "no usage error";
    } catch (const ECliUsage& e) {
        EXPECT_NE(e.Message().find("is a command, not an address"), std::string::npos) << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Words, CliSubcommandWordTest,
    testing::Values(SubcommandWordCase{"help_after_option", false, {"--timeout", "150", "help"}, true},
                    SubcommandWordCase{"version_blanks", false, {" version "}, true},
                    SubcommandWordCase{"find_after_option", false, {"--log", "find"}, true},
                    SubcommandWordCase{"sweep_word", false, {"--virtual", "sweep"}, true},
                    SubcommandWordCase{"sweep_seed_help", true, {"help", "--allow", "10.0.0.0/8"}, true},
                    SubcommandWordCase{"sweep_seed_find", true, {"--allow", "10.0.0.0/8", "find"}, true},
                    SubcommandWordCase{"host_helpdesk", false, {"helpdesk"}, false},
                    SubcommandWordCase{"host_upper_case", false, {"HELP"}, false}),
    [](const auto& i) { return std::string(i.param.Name); });

// A failed query on stderr: the plain sentence leads, the run's own text is one detail line, and
// a refusal at once is said alone.
struct FailureCase {
    const char* Name;
    std::string Error;
    std::string Advice;
    bool Refused;
    std::string Expected;
};

class CliFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(CliFailureTest, Says) {
    const FailureCase& c = GetParam();
    EXPECT_EQ(FormatFailure("sw1", c.Error, c.Advice, c.Refused), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailureTest,
    testing::Values(
        FailureCase{"refused", "Error, setting for number of retries reached.",
                    "127.0.0.1 refused the request at once: nothing listens on UDP port 161 there.", true,
                    "portledger-cli: 127.0.0.1 refused the request at once: nothing listens on UDP port 161 "
                    "there.\n"},
        FailureCase{"no_answer",
                    "Error, setting for number of retries reached.\r\nDue to previous exception: Timed out "
                    "while waiting for data.",
                    "No answer from 127.0.0.10 after 3 tries of 5 s: check the address, the community, and "
                    "that the switch allows SNMP from this host.",
                    false,
                    "portledger-cli: No answer from 127.0.0.10 after 3 tries of 5 s: check the address, the "
                    "community, and that the switch allows SNMP from this host.\n"
                    "portledger-cli: detail: Error, setting for number of retries reached. Due to previous "
                    "exception: Timed out while waiting for data.\n"},
        FailureCase{"error_only", "tooBig at 1.3.6.1", "", false, "portledger-cli: tooBig at 1.3.6.1\n"},
        FailureCase{"nothing_found", "", "", false, "portledger-cli: no interfaces found at sw1\n"}),
    [](const auto& i) { return std::string(i.param.Name); });
