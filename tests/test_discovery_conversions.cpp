// The texts the discovery stages make from SNMP values and object identifiers.
#include "discovery/Conversions.h"
#include "platform/Exceptions.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

namespace {

// Takes ints so that values such as 0xFF can be listed without a narrowing error. A zero octet is
// kept, where a string literal passed as const char* would end at it.
std::string Bytes(std::initializer_list<int> octets) {
    std::string s;
    for (int o : octets)
        s.push_back(static_cast<char>(o));
    return s;
}

struct TMacCase {
    std::string Octets;
    std::string Text;
};
// Fewer than six octets are converted as they are, down to an empty text for an empty value; the
// digits are upper case and each octet has two.
class MacBytesToTextTest : public testing::TestWithParam<TMacCase> {};
TEST_P(MacBytesToTextTest, Converts) {
    EXPECT_EQ(MacBytesToText(GetParam().Octets), GetParam().Text);
}
INSTANTIATE_TEST_SUITE_P(Cases, MacBytesToTextTest,
                         testing::Values(TMacCase{"", ""}, TMacCase{Bytes({0x07}), "07"},
                                         TMacCase{Bytes({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
                                                  "00-1A-2B-3C-4D-5E"},
                                         TMacCase{Bytes({0xff, 0xfe, 0x00}), "FF-FE-00"},
                                         // Longer than six octets: the first six, nothing beyond the buffer.
                                         TMacCase{Bytes({1, 2, 3, 4, 5, 6, 7, 8}), "01-02-03-04-05-06"}),
                         [](const auto& i) { return TestName(i.param.Text); });

struct TOidMacCase {
    std::string Oid;
    // Zero-based index of the component that holds the first MAC octet.
    int First;
    std::string Text;
};
class OidToMacTextTest : public testing::TestWithParam<TOidMacCase> {};
TEST_P(OidToMacTextTest, Converts) {
    EXPECT_EQ(OidToMacText(GetParam().Oid, GetParam().First), GetParam().Text);
}
// The prefix 1.3.6.1.2.1.17.4.3.1.2 has 11 components, at indexes 0 to 10, so the MAC starts at
// 11. In the longer OID it starts at 14, after the component 100. Decimal 26 becomes 1A. A
// component above 255 is not refused: 300 comes out as 12C. The start index is part of the test
// name because two cases share the same MAC text.
INSTANTIATE_TEST_SUITE_P(
    Cases, OidToMacTextTest,
    testing::Values(TOidMacCase{"1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.94", 11, "00-1A-2B-3C-4D-5E"},
                    TOidMacCase{"1.3.6.1.2.1.17.7.1.2.2.1.2.100.0.26.43.60.77.94", 14, "00-1A-2B-3C-4D-5E"},
                    TOidMacCase{"1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.300", 11, "00-1A-2B-3C-4D-12C"}),
    [](const auto& i) { return TestName(i.param.Text + " at " + std::to_string(i.param.First)); });

TEST(OidToMacText, NonNumericComponentRaises) {
    // The component after the 0 is empty here and a letter in the next call; neither may be read
    // as zero.
    EXPECT_THROW(OidToMacText("1.3.6.1.2.1.17.4.3.1.2.0..43.60.77.94", 11), vt::EConvertError);
    EXPECT_THROW(OidToMacText("1.3.6.1.2.1.17.4.3.1.2.0.x.43.60.77.94", 11), vt::EConvertError);
}

struct TIpCase {
    std::string Octets;
    std::string Text;
};
class IpBytesToTextTest : public testing::TestWithParam<TIpCase> {};
TEST_P(IpBytesToTextTest, Converts) {
    EXPECT_EQ(IpBytesToText(GetParam().Octets), GetParam().Text);
}
// The octets are written in decimal: 0xC0 is 192 and 0xA8 is 168. A short value gives a short
// text, while sixteen octets give none. The index goes into the test name because the empty text
// occurs twice.
INSTANTIATE_TEST_SUITE_P(Cases, IpBytesToTextTest,
                         testing::Values(TIpCase{"", ""},
                                         TIpCase{Bytes({0xC0, 0xA8, 0x01, 0x14}), "192.168.1.20"},
                                         TIpCase{Bytes({0x0A, 0x00, 0x00, 0x01}), "10.0.0.1"},
                                         TIpCase{Bytes({0x7F, 0x00}), "127.0"},
                                         // An IPv6 cache address is no IPv4 address to ask.
                                         TIpCase{std::string(15, '\0') + Bytes({1}), ""}),
                         [](const auto& i) { return TestName(i.index, i.param.Text); });

struct TEnterpriseCase {
    std::string Oid;
    int Number;
};
class EnterpriseNumberTest : public testing::TestWithParam<TEnterpriseCase> {};
TEST_P(EnterpriseNumberTest, SeventhComponent) {
    EXPECT_EQ(GetEnterpriseNumber(GetParam().Oid), GetParam().Number);
}
INSTANTIATE_TEST_SUITE_P(Cases, EnterpriseNumberTest,
                         testing::Values(TEnterpriseCase{"1.3.6.1.4.1.9.1.516", 9},
                                         TEnterpriseCase{"1.3.6.1.4.1.11.2.3.7.11.50", 11},
                                         TEnterpriseCase{"1.3.6.1.4.1.4526.100.2.2", 4526},
                                         TEnterpriseCase{"1.3.6.1.4.1.abc.1", -1},
                                         TEnterpriseCase{"1.3.6.1.4.1.", -1},
                                         // Enterprise unknown: short, or not under 1.3.6.1.4.1.
                                         TEnterpriseCase{"1.3.6.1.4.1", 0},
                                         TEnterpriseCase{"1.3.6.1.4.19849", 0},
                                         TEnterpriseCase{"1.3.6.1.2.1.1.2.0", 0}, TEnterpriseCase{"", 0}),
                         [](const auto& i) { return TestName(i.index, i.param.Oid); });

struct TIdentifierCase {
    std::string Name;
    std::string Bytes;
    std::string Text;
};
class IdentifierTextTest : public testing::TestWithParam<TIdentifierCase> {};
TEST_P(IdentifierTextTest, ControlBytesMakeHex) {
    EXPECT_EQ(IdentifierText(GetParam().Bytes), GetParam().Text);
}
// A single byte below 0x20, or 0x7F, turns the whole value into hex, the readable letters
// included: "sw1" with a newline becomes 73-77-31-0A. A space, 0x20, is still text. Unlike
// MacBytesToText this does not stop after six octets.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifierTextTest,
    testing::Values(
        TIdentifierCase{"empty", "", ""},
        TIdentifierCase{"plain text", "core-sw1.example", "core-sw1.example"},
        TIdentifierCase{"space and punctuation", "Gi1/0/1 (uplink)~", "Gi1/0/1 (uplink)~"},
        // High bytes alone are text: Latin-1 or UTF-8 names stay for the display to decode.
        TIdentifierCase{"latin1 text", "Z\xFCrich", "Z\xFCrich"},
        TIdentifierCase{"utf8 text", "Z\xC3\xBCrich", "Z\xC3\xBCrich"},
        // The binary CDP device id of an HP 6120XG neighbour: 0x1A is a control byte.
        TIdentifierCase{"cdp mac id", Bytes({0xE8, 0x39, 0x35, 0x1A, 0xCA, 0x99}), "E8-39-35-1A-CA-99"},
        TIdentifierCase{"nul", Bytes({'a', 0x00}), "61-00"},
        TIdentifierCase{"unit separator", Bytes({0x1F}), "1F"},
        TIdentifierCase{"del", Bytes({'x', 0x7F}), "78-7F"},
        TIdentifierCase{"trailing newline", "sw1\n", "73-77-31-0A"},
        TIdentifierCase{"longer than a mac", Bytes({0, 1, 2, 3, 4, 5, 6, 7}), "00-01-02-03-04-05-06-07"}),
    [](const auto& i) { return TestName(i.param.Name); });

struct TLldpIdCase {
    std::string Name;
    int Subtype;
    // Chooses the numbering that Subtype is read with, since chassis and port ids number their
    // kinds differently.
    bool PortId;
    std::string Octets;
    std::string Text;
};
class LldpIdTextTest : public testing::TestWithParam<TLldpIdCase> {};
TEST_P(LldpIdTextTest, BySubtype) {
    EXPECT_EQ(LldpIdText(GetParam().Subtype, GetParam().Octets, GetParam().PortId), GetParam().Text);
}
const std::string Mac = Bytes({0x00, 0x1C, 0x73, 0x0A, 0x20, 0x7F});
// An address starts with an octet for its family, here 1 for IPv4 and below 2 for IPv6, followed
// by 4 or 16 octets of address.
const std::string Ipv4 = Bytes({1, 127, 0, 0, 33});
const std::string Ipv6 =
    Bytes({2, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x1C, 0x73, 0xFF, 0xFE, 0x0A, 0x20, 0x7F});
// A value that does not fit its subtype falls back to the rule of IdentifierText: "abc" is too
// short for a MAC and stays text, and the unknown address family 6 is shown in hex with its family
// octet. IPv6 groups lose their leading zeros, so 02 1C becomes 21c, but runs of zero groups are
// not shortened to "::". With subtype 4 a port's "ABCDEF" is read as an address, and since 0x41 is
// no known family it stays text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LldpIdTextTest,
    testing::Values(TLldpIdCase{"chassis component", 1, false, "chassis-1", "chassis-1"},
                    TLldpIdCase{"chassis interface alias", 2, false, "uplink", "uplink"},
                    TLldpIdCase{"chassis port component", 3, false, Bytes({0x01, 0x02}), "01-02"},
                    TLldpIdCase{"chassis mac", 4, false, Mac, "00-1C-73-0A-20-7F"},
                    // A MAC whose octets all print is still shown as a MAC.
                    TLldpIdCase{"chassis printable mac", 4, false, "ABCDEF", "41-42-43-44-45-46"},
                    TLldpIdCase{"chassis mac of wrong length", 4, false, "abc", "abc"},
                    TLldpIdCase{"chassis ipv4", 5, false, Ipv4, "127.0.0.33"},
                    TLldpIdCase{"chassis ipv6", 5, false, Ipv6, "fe80:0:0:0:21c:73ff:fe0a:207f"},
                    TLldpIdCase{"chassis unknown family", 5, false, Bytes({6, 1, 2}), "06-01-02"},
                    TLldpIdCase{"chassis interface name", 6, false, "Ethernet1", "Ethernet1"},
                    TLldpIdCase{"chassis local", 7, false, "serial 42", "serial 42"},
                    TLldpIdCase{"chassis local binary", 7, false, Bytes({0x00, 0xFF}), "00-FF"},
                    TLldpIdCase{"chassis no subtype", 0, false, Mac, "00-1C-73-0A-20-7F"},
                    // Port ids number their MAC and address subtypes one lower.
                    TLldpIdCase{"port mac", 3, true, "ABCDEF", "41-42-43-44-45-46"},
                    TLldpIdCase{"port ipv4", 4, true, Ipv4, "127.0.0.33"},
                    TLldpIdCase{"port interface name", 5, true, "Ethernet1", "Ethernet1"},
                    TLldpIdCase{"port mac subtype of a chassis", 4, true, "ABCDEF", "ABCDEF"},
                    TLldpIdCase{"port local", 7, true, "17", "17"}),
    [](const auto& i) { return TestName(i.param.Name); });

TEST(IndexOfValue, FirstExactMatchOrMinusOne) {
    // "10" is listed twice, so that the lower index, 1, shows that the search stops at the first
    // match. "1" in front of it would be found by a prefix comparison, and "ab" by one that
    // ignores case.
    const vt::TStringList list{"1", "10", "Ab", "10"};
    EXPECT_EQ(IndexOfValue(list, "10"), 1);
    EXPECT_EQ(IndexOfValue(list, "Ab"), 2);
    EXPECT_EQ(IndexOfValue(list, "ab"), -1);
    EXPECT_EQ(IndexOfValue(list, "20"), -1);
    EXPECT_EQ(IndexOfValue({}, "1"), -1);
}

} // namespace
