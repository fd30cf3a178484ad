// Start parameters: the parser on command-line texts, lookups, the canonical form, and the
// command line rebuilt from argv.
#include "platform/ProcessInfo.h"
#include "platform/TextList.h"
#include "platform/vtParameters.h"

#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Join(const vt::TStringList& entries) {
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += (i ? "|" : "") + (entries[i].empty() ? std::string("(empty)") : entries[i]);
    return out;
}

struct CommandLineCase {
    const char* Line;
    const char* Entries; // joined by "|", empty entry "(empty)", "" for none
};

class ReadCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ReadCommandLineTest, GivesTheSlashParameters) {
    TvtParameters params;
    params.ReadCommandLine(GetParam().Line);
    EXPECT_EQ(Join(params.Entries()), GetParam().Entries);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadCommandLineTest,
    testing::Values(
        CommandLineCase{"\"C:\\Apps\\prog.exe\" /IP=192.168.0.1 /AUTORUN", "IP=192.168.0.1|AUTORUN"},
        CommandLineCase{"prog.exe /UDL=\"C:\\Data\\Stock db.udl\" /SCRIPT=C:\\Data\\update.sql",
                        "UDL=C:\\Data\\Stock db.udl|SCRIPT=C:\\Data\\update.sql"},
        CommandLineCase{"prog.exe /X=\"a/b\"", "X=a/b"}, CommandLineCase{"prog.exe /X=a/b", "X=a|b"},
        CommandLineCase{"prog.exe /A=\"x /B=2", "A=x /B=2"}, CommandLineCase{"prog.exe", ""},
        CommandLineCase{"prog.exe foo bar /A=1", "A=1"}, CommandLineCase{"prog.exe //A=1", "(empty)|A=1"},
        CommandLineCase{"prog.exe /A=1 //B", "A=1|(empty)|B"},
        // Line breaks inside the text end an entry like a slash.
        CommandLineCase{"prog.exe /A=1\r\nB=2\rC\nD", "A=1|B=2|C|D"},
        // Leading and trailing control characters are trimmed from every entry.
        CommandLineCase{"  prog.exe /A=1\t /B \x01", "A=1|B"}, CommandLineCase{"", ""}),
    [](const auto& i) { return TestName(i.index, i.param.Line); });

struct LookupCase {
    const char* Line;
    const char* Name;
    bool Has;
    const char* Value;
};

class LookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, HasAndGet) {
    TvtParameters params;
    params.ReadCommandLine(GetParam().Line);
    EXPECT_EQ(params.HasParameter(GetParam().Name), GetParam().Has);
    EXPECT_EQ(params.GetParameter(GetParam().Name), GetParam().Value);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, LookupTest,
    testing::Values(LookupCase{"\"C:\\Apps\\prog.exe\" /IP=192.168.0.1 /AUTORUN", "IP", true, "192.168.0.1"},
                    LookupCase{"\"C:\\Apps\\prog.exe\" /IP=192.168.0.1 /AUTORUN", "ip", true, "192.168.0.1"},
                    LookupCase{"\"C:\\Apps\\prog.exe\" /IP=192.168.0.1 /AUTORUN", "AUTORUN", true, ""},
                    LookupCase{"\"C:\\Apps\\prog.exe\" /IP=192.168.0.1 /AUTORUN", "autorun", true, ""},
                    LookupCase{"prog /autorun", "AUTORUN", true, ""},
                    LookupCase{"prog /AUTORUN=0", "AUTORUN", true, "0"},
                    LookupCase{"prog /A=1 /A=2", "A", true, "1"},
                    LookupCase{"prog /IP = 10.0.0.1", "IP", false, ""},
                    LookupCase{"prog /A=x=y=", "A", true, "x=y="}, LookupCase{"prog /A=", "A", true, ""},
                    LookupCase{"prog /AB=1", "A", false, ""}, LookupCase{"prog /A=1", "AB", false, ""},
                    // The program path entry is gone, even when it looks like a parameter.
                    LookupCase{"IP=1.2.3.4 /X", "IP", false, ""},
                    LookupCase{"prog /UDL=\"/home/me/x.udl\"", "UDL", true, "/home/me/x.udl"},
                    LookupCase{"prog", "IP", false, ""}),
    [](const auto& i) { return TestName(i.index, std::string(i.param.Line) + " " + i.param.Name); });

struct CanonicalCase {
    const char* Line;
    const char* Canonical;
};

class CanonicalTest : public testing::TestWithParam<CanonicalCase> {};

TEST_P(CanonicalTest, ReadsBack) {
    TvtParameters params;
    params.ReadCommandLine(GetParam().Line);
    EXPECT_EQ(params.GetParameterString(), GetParam().Canonical);
}

INSTANTIATE_TEST_SUITE_P(Canonical, CanonicalTest,
                         testing::Values(CanonicalCase{"prog /IP=10.1.2.3 /AUTORUN", "/IP=10.1.2.3 /AUTORUN"},
                                         CanonicalCase{"prog", ""}, CanonicalCase{"prog //A=1", "/A=1"},
                                         CanonicalCase{"prog /A=1 //B", "/A=1 / /B"},
                                         // Quotes are not put back.
                                         CanonicalCase{"prog /X=\"a/b\"", "/X=a/b"}),
                         [](const auto& i) { return TestName(i.index, i.param.Line); });

TEST(Parameters, WritingKeepsTheFirstEntryAndReadsBack) {
    TvtParameters params;
    params.SetParameterString("/A=1 /B");
    EXPECT_EQ(Join(params.Entries()), "(empty)|A=1|B");
    EXPECT_EQ(params.GetParameterString(), "/A=1 /B");
    params.SetParameterString("C");
    EXPECT_EQ(Join(params.Entries()), "C");
    EXPECT_TRUE(params.HasParameter("c"));
}

TEST(Parameters, EmptyBeforeReading) {
    TvtParameters params;
    EXPECT_TRUE(params.Entries().empty());
    EXPECT_EQ(params.GetParameterString(), "");
    EXPECT_FALSE(params.HasParameter(""));
}

// argv rebuilt into one text, then parsed: every argument comes through as one parameter.
struct ArgvCase {
    std::vector<std::string> Argv;
    const char* Line;
    const char* Entries;
};

class ArgvTest : public testing::TestWithParam<ArgvCase> {};

TEST_P(ArgvTest, RebuildsAndParses) {
    const std::string line = vt::BuildCommandLine(GetParam().Argv);
    EXPECT_EQ(line, GetParam().Line);
    TvtParameters params;
    params.ReadCommandLine(line);
    EXPECT_EQ(Join(params.Entries()), GetParam().Entries);
}

INSTANTIATE_TEST_SUITE_P(
    Argv, ArgvTest,
    testing::Values(ArgvCase{{"/usr/bin/batchrun", "/UDL=/home/me/x.udl", "/SCRIPT=/tmp/a b.sql"},
                             "\"/usr/bin/batchrun\" /\"UDL=/home/me/x.udl\" /\"SCRIPT=/tmp/a b.sql\"",
                             "UDL=/home/me/x.udl|SCRIPT=/tmp/a b.sql"},
                    ArgvCase{{"/opt/my app/portledger", "/IP=127.0.0.5", "/AUTORUN"},
                             "\"/opt/my app/portledger\" /IP=127.0.0.5 /AUTORUN",
                             "IP=127.0.0.5|AUTORUN"},
                    // A Windows path the shell has unquoted.
                    ArgvCase{{"prog", "/UDL=C:\\Data\\Stock db.udl"},
                             "\"prog\" /\"UDL=C:\\Data\\Stock db.udl\"",
                             "UDL=C:\\Data\\Stock db.udl"},
                    // A Windows path still in its quotes: the quotes are the parser's.
                    ArgvCase{{"prog", "/UDL=\"C:\\Data\\Stock db.udl\"", "/X=\"a/b\""},
                             "\"prog\" /UDL=\"C:\\Data\\Stock db.udl\" /X=\"a/b\"",
                             "UDL=C:\\Data\\Stock db.udl|X=a/b"},
                    // A plain argument holding a slash starts no parameter.
                    ArgvCase{{"prog", "some/file", "/A=1"}, "\"prog\" \"some/file\" /A=1", "A=1"},
                    ArgvCase{{"prog", "two words", "", "/B"}, "\"prog\" \"two words\" \"\" /B", "B"},
                    ArgvCase{{"/bin/prog"}, "\"/bin/prog\"", ""}),
    [](const auto& i) { return TestName(i.index, i.param.Entries); });

TEST(Parameters, ReadCommandLineUsesTheProcessArguments) {
    std::string a0 = "ignored", a1 = "/UDL=/home/me/x.udl", a2 = "/AUTORUN";
    char* argv[] = {a0.data(), a1.data(), a2.data()};
    vt::SetProcessArguments(3, argv);
    const std::string line = vt::GetCommandLine();
    // The program path is the executable's own, quoted.
    EXPECT_EQ(line.rfind("\"" + vt::ExecutablePath() + "\"", 0), 0u) << line;
    TvtParameters params;
    params.ReadCommandLine();
    EXPECT_EQ(Join(params.Entries()), "UDL=/home/me/x.udl|AUTORUN");
    EXPECT_EQ(params.GetParameter("udl"), "/home/me/x.udl");
}

} // namespace
