// What a Find text asks for: every common MAC notation, whole or as a prefix; IPv4; names; and
// the clear error for a broken MAC notation.
#include "store/FindText.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

namespace {

struct NotationCase {
    const char* text;
    TFindKind kind;
    int digits;         // MAC digits read; 0 for IP and name
    int64_t low;        // MAC range start
    const char* detail; // IP, name (lower case), or the error's text for kind Name with error
    bool error = false;
};

class NotationTest : public ::testing::TestWithParam<NotationCase> {};

TEST_P(NotationTest, Reads) {
    const auto& c = GetParam();
    if (c.error) {
        try {
            ParseFindText(c.text);
            FAIL() << "no error for " << c.text;
        } catch (const EFindText& e) {
            EXPECT_EQ(e.Message(), c.detail);
        }
        return;
    }
    const TFindQuery q = ParseFindText(c.text);
    EXPECT_EQ(q.Kind, c.kind);
    EXPECT_EQ(q.MacDigits, c.digits);
    if (c.digits) {
        EXPECT_EQ(q.MacLow, c.low);
        EXPECT_EQ(q.MacHigh, c.low + (int64_t{1} << (4 * (12 - c.digits))));
    }
    if (c.kind == TFindKind::Ip) {
        EXPECT_EQ(q.Ip, c.detail);
    }
    if (c.kind == TFindKind::Name || c.kind == TFindKind::MacOrName) {
        EXPECT_EQ(q.NameLower, c.detail);
    }
}

const int64_t Whole = 0xAABBCCDDEEFF;

INSTANTIATE_TEST_SUITE_P(
    FindText, NotationTest,
    ::testing::Values(
        NotationCase{"aa:bb:cc:dd:ee:ff", TFindKind::Mac, 12, Whole, ""},
        NotationCase{"AA-BB-CC-DD-EE-FF", TFindKind::Mac, 12, Whole, ""},
        NotationCase{"aabb.ccdd.eeff", TFindKind::Mac, 12, Whole, ""},
        NotationCase{"AABBCCDDEEFF", TFindKind::Mac, 12, Whole, ""},
        NotationCase{"  aa:Bb:cC:dd:ee:ff\t", TFindKind::Mac, 12, Whole, ""},
        NotationCase{"aa:bb:c", TFindKind::Mac, 5, 0xAABBC0000000, ""},
        NotationCase{"aa-bb-", TFindKind::Mac, 4, 0xAABB00000000, ""},
        NotationCase{"aabb.cc", TFindKind::Mac, 6, 0xAABBCC000000, ""},
        NotationCase{"0011.2233.4455", TFindKind::Mac, 12, 0x001122334455, ""},
        NotationCase{"ff:ff:ff:ff:ff:ff", TFindKind::Mac, 12, 0xFFFFFFFFFFFF, ""},
        NotationCase{"aabbcc", TFindKind::MacOrName, 6, 0xAABBCC000000, "aabbcc"},
        NotationCase{"CAFE", TFindKind::MacOrName, 4, 0xCAFE00000000, "cafe"},
        NotationCase{"10.20.0.5", TFindKind::Ip, 0, 0, "10.20.0.5"},
        NotationCase{"010.020.000.005", TFindKind::Ip, 0, 0, "10.20.0.5"},
        // IPv6 in any standard form: the stored (recommended) form is looked for.
        NotationCase{"2001:DB8::10", TFindKind::Ip, 0, 0, "2001:db8::10"},
        NotationCase{"2001:0db8:0000:0000:0000:0000:0000:0010", TFindKind::Ip, 0, 0, "2001:db8::10"},
        NotationCase{" [2001:db8::10] ", TFindKind::Ip, 0, 0, "2001:db8::10"},
        NotationCase{"::1", TFindKind::Ip, 0, 0, "::1"},
        NotationCase{"::ffff:10.0.0.1", TFindKind::Ip, 0, 0, "::ffff:10.0.0.1"},
        // Eight colon groups are no MAC: an IPv6 address.
        NotationCase{"aa:bb:cc:dd:ee:ff:00:11", TFindKind::Ip, 0, 0, "aa:bb:cc:dd:ee:ff:0:11"},
        NotationCase{"Printer-3", TFindKind::Name, 0, 0, "printer-3"},
        NotationCase{"core-sw1.example", TFindKind::Name, 0, 0, "core-sw1.example"},
        NotationCase{"deadbeefdeadbeef", TFindKind::Name, 0, 0, "deadbeefdeadbeef"},
        NotationCase{"10.20.0.256", TFindKind::Name, 0, 0,
                     "'10.20.0.256' is not an IPv4 address: its four numbers must be 0 to 255.", true},
        NotationCase{"aa:bb:cc:dd:ee:ff:00", TFindKind::Name, 0, 0,
                     "'aa:bb:cc:dd:ee:ff:00' is not a MAC address: it has more than 12 hex digits.", true},
        NotationCase{"aa:bbb:cc", TFindKind::Name, 0, 0,
                     "'aa:bbb:cc' is not a MAC address: groups of 2 hex digits are expected.", true},
        NotationCase{"aa:bb:zz", TFindKind::Name, 0, 0,
                     "'aa:bb:zz' is not a MAC address: 'z' is not a hex digit.", true},
        NotationCase{"aa:bb-cc", TFindKind::Name, 0, 0,
                     "'aa:bb-cc' is not a MAC address: its separators are mixed.", true},
        NotationCase{"aabb..ccdd", TFindKind::Name, 0, 0,
                     "'aabb..ccdd' is not a MAC address: groups of 4 hex digits are expected.", true},
        NotationCase{"   ", TFindKind::Name, 0, 0,
                     "Nothing to find: give a MAC address, an IP address or a name.", true}),
    [](const auto& p) { return TestName(p.index, p.param.text); });

} // namespace
