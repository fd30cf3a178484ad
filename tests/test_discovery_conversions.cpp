// The texts the discovery stages make from SNMP values and object identifiers.
#include "discovery/Conversions.h"
#include "platform/Exceptions.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

namespace {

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
    int First;
    std::string Text;
};
class OidToMacTextTest : public testing::TestWithParam<TOidMacCase> {};
TEST_P(OidToMacTextTest, Converts) {
    EXPECT_EQ(OidToMacText(GetParam().Oid, GetParam().First), GetParam().Text);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, OidToMacTextTest,
    testing::Values(TOidMacCase{"1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.94", 11, "00-1A-2B-3C-4D-5E"},
                    TOidMacCase{"1.3.6.1.2.1.17.7.1.2.2.1.2.100.0.26.43.60.77.94", 14, "00-1A-2B-3C-4D-5E"},
                    TOidMacCase{"1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.300", 11, "00-1A-2B-3C-4D-12C"}),
    [](const auto& i) { return TestName(i.param.Text + " at " + std::to_string(i.param.First)); });

TEST(OidToMacText, NonNumericComponentRaises) {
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
                                         TEnterpriseCase{"1.3.6.1.4.1.", -1}),
                         [](const auto& i) { return TestName(i.param.Oid); });

TEST(GetEnterpriseNumber, FewerThanSevenComponentsRaises) {
    EXPECT_THROW(GetEnterpriseNumber("1.3.6.1.4.1"), vt::EListError);
}

TEST(IndexOfValue, FirstExactMatchOrMinusOne) {
    const vt::TStringList list{"1", "10", "Ab", "10"};
    EXPECT_EQ(IndexOfValue(list, "10"), 1);
    EXPECT_EQ(IndexOfValue(list, "Ab"), 2);
    EXPECT_EQ(IndexOfValue(list, "ab"), -1);
    EXPECT_EQ(IndexOfValue(list, "20"), -1);
    EXPECT_EQ(IndexOfValue({}, "1"), -1);
}

} // namespace
