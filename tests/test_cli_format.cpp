// portledger-cli's option parser and the escaping of its json and csv output.
#include "portledger/CliFormat.h"
#include "portledger/CliOptions.h"

#include "tests/TestNames.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(o.Community, c.Community);
    EXPECT_EQ(o.Format, c.Format);
    EXPECT_EQ(o.ShowVirtualPorts, c.Virtual);
    EXPECT_EQ(o.Logging, c.Log);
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
                                         std::vector<std::string>{"--retries", "x", "h"}),
                         [](const auto& i) {
                             std::string args;
                             for (const auto& a : i.param)
                                 args += a + " ";
                             return TestName(i.index, args);
                         });

TEST(CliOptions, TestTimeouts) {
    const TCliOptions o = ParseCliArguments({"--timeout", "150", "--retries", "0", "h"});
    EXPECT_EQ(o.TimeoutMs, 150);
    EXPECT_EQ(o.Retries, 0);
    const TCliOptions d = ParseCliArguments({"h"});
    EXPECT_EQ(d.TimeoutMs, 0);
    EXPECT_EQ(d.Retries, -1);
    EXPECT_TRUE(ParseCliArguments({"--help"}).Help);
}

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

INSTANTIATE_TEST_SUITE_P(Texts, EscapeTest,
                         testing::Values(EscapeCase{"plain", "\"plain\"", "plain"},
                                         EscapeCase{"", "\"\"", ""},
                                         EscapeCase{"a \"b\"", "\"a \\\"b\\\"\"", "\"a \"\"b\"\"\""},
                                         EscapeCase{"a,b", "\"a,b\"", "\"a,b\""},
                                         EscapeCase{"back\\slash", "\"back\\\\slash\"", "back\\slash"},
                                         EscapeCase{"l1\r\nl2", "\"l1\\r\\nl2\"", "\"l1\r\nl2\""},
                                         EscapeCase{"t\tb", "\"t\\tb\"", "t\tb"},
                                         EscapeCase{std::string("n\0\x1f\x7f", 4),
                                                    "\"n\\u0000\\u001f\\u007f\"",
                                                    std::string("n\0\x1f\x7f", 4)},
                                         EscapeCase{"B\xC3\xBCro", "\"B\xC3\xBCro\"", "B\xC3\xBCro"}),
                         [](const auto& i) { return TestName(i.index, i.param.In); });

TEST(CliFormat, JsonDecodesLatin1CellsAndKeepsFieldOrder) {
    TTreeRow row;
    row.Port = "3";
    row.Vlan = "F\xF6rs\xE4ljning"; // Latin-1
    row.DeviceName = "Several devices (2)";
    row.Children = {{"pc", "AA-00-00-00-00-01"}, {"", "AA-00-00-00-00-02"}};
    row.Lldp = true;
    const std::string json = FormatJson("h", "", {row});
    EXPECT_EQ(json,
              "{\"host\": \"h\", \"error\": \"\", \"rows\": [\n"
              "  {\"port\": \"3\", \"interfaceName\": \"\", \"vlan\": \"F\xC3\xB6rs\xC3\xA4ljning\", "
              "\"interfaceIndex\": \"\", "
              "\"switchMacAddress\": \"\", \"type\": \"\", \"speed\": \"\", \"duplex\": \"\", "
              "\"adminStatus\": \"\", "
              "\"operStatus\": \"\", \"deviceName\": \"Several devices (2)\", \"deviceMacAddress\": \"\", "
              "\"ip\": \"\", "
              "\"devicePort\": \"\", \"cdp\": false, \"lldp\": true, \"children\": [{\"deviceName\": \"pc\", "
              "\"deviceMacAddress\": \"AA-00-00-00-00-01\"}, {\"deviceName\": \"\", \"deviceMacAddress\": "
              "\"AA-00-00-00-00-02\"}]}\n]}\n");
    EXPECT_EQ(FormatJson("h", "Error\r\nx", {}),
              "{\"host\": \"h\", \"error\": \"Error\\r\\nx\", \"rows\": []}\n");
}

} // namespace
