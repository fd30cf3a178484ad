// portledger-cli's option parser and the escaping of its json and csv output.
#include "portledger/CliFormat.h"
#include "portledger/CliOptions.h"
#include "shared/HostAddress.h"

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

// Typed switch addresses: which pass, what they resolve to, and the error of the others.
struct AddressCase {
    const char* Name;
    std::string Text;
    const char* Address; // nullptr: refused with Error
    const char* Error;
};

class HostAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(HostAddressTest, AcceptsOnlyDottedDecimalOrAResolvingName) {
    const AddressCase& c = GetParam();
    // Only well-formed names may reach the resolver; this one knows two of them.
    std::vector<std::string> asked;
    const TResolveIPv4 resolve = [&asked](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "sw-core.example")
            return "127.0.0.21";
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
        AddressCase{"AllParts255", "255.255.255.255", "255.255.255.255", ""},
        AddressCase{"Zeros", "0.0.0.0", "0.0.0.0", ""},
        AddressCase{"NameThatResolves", "sw-core.example", "127.0.0.21", ""},
        AddressCase{"PartAbove255", "999.1.1.1", nullptr, "'999.1.1.1' is not an IPv4 address"},
        AddressCase{"LastPartAbove255", "127.0.0.300", nullptr, "'127.0.0.300' is not an IPv4 address"},
        AddressCase{"ThreeParts", "1.2.3", nullptr, "'1.2.3' is not an IPv4 address"},
        AddressCase{"FiveParts", "1.2.3.4.5", nullptr, "'1.2.3.4.5' is not an IPv4 address"},
        AddressCase{"LeadingBlank", " 1.2.3.4", nullptr, "' 1.2.3.4' is not an IPv4 address"},
        AddressCase{"TrailingDot", "1.2.3.4.", nullptr, "'1.2.3.4.' is not an IPv4 address"},
        AddressCase{"EmptyPart", "1..2.3", nullptr, "'1..2.3' is not an IPv4 address"},
        AddressCase{"MinusSign", "-1.2.3.4", nullptr, "'-1.2.3.4' is not an IPv4 address"},
        AddressCase{"HexPart", "0x7f.0.0.1", nullptr, "'0x7f.0.0.1' is not an IPv4 address"},
        AddressCase{"OneNumber", "2130706433", nullptr, "'2130706433' is not an IPv4 address"},
        AddressCase{"Empty", "", nullptr, "'' is not an IPv4 address"},
        AddressCase{"Blank", "sw core", nullptr, "'sw core' is not an IPv4 address"},
        AddressCase{"HyphenAtLabelEnd", "sw-.example", nullptr, "'sw-.example' is not an IPv4 address"},
        AddressCase{"UnderscoreName", "sw_core.example", nullptr,
                    "'sw_core.example' is not an IPv4 address, and no IPv4 address was found for that host "
                    "name"},
        AddressCase{"NameThatDoesNotResolve", "not-an-ip", nullptr,
                    "'not-an-ip' is not an IPv4 address, and no IPv4 address was found for that host name"}),
    [](const testing::TestParamInfo<AddressCase>& p) { return std::string(p.param.Name); });

TEST(HostAddress, LocalhostResolvesThroughTheSystem) {
    EXPECT_EQ(CheckHostAddress("localhost"), "127.0.0.1");
}

} // namespace
