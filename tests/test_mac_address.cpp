// The MAC value type: every notation its parser reads, whole or as the start of an address,
// the error for each kind of broken text, and the one display form.
#include "platform/MacAddress.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

// Checks the MAC parser and value type against tables of texts and numbers. ParseMacPrefix turns 1
// to 12 hex digits into a range of 48-bit numbers, while TMacAddress accepts only all 12: TryParse
// answers anything else with no value and Parse raises an error. Messages are compared whole, so a
// change of wording in the parser has to be repeated here. The remaining tests cover the display
// form, raw octets, order and hash.
struct TParseCase {
    const char* Text;
    int Digits;        // 12 for a whole address; 0 when the text is broken
    uint64_t Low;      // the range's start
    const char* Error; // the message for a broken text
};

class MacPrefixTest : public ::testing::TestWithParam<TParseCase> {};

TEST_P(MacPrefixTest, Reads) {
    const auto& c = GetParam();
    if (c.Digits == 0) {
        try {
            ParseMacPrefix(c.Text);
            FAIL() << "no error for " << c.Text;
        } catch (const EMacAddress& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
        // The same broken text must give no value here, and no exception.
        EXPECT_FALSE(TMacAddress::TryParse(c.Text));
        return;
    }
    const TMacPrefix p = ParseMacPrefix(c.Text);
    EXPECT_EQ(p.Digits, c.Digits);
    EXPECT_EQ(p.Low, c.Low);
    // High is the first number past the range. Each missing digit is 4 bits: "aa:bb:c" has 5
    // digits, so 7 are missing and the range spans 2^28, from 0xAABBC0000000 up to but not
    // including 0xAABBD0000000. A whole address gives Low + 1. The 64-bit one is needed because
    // the shift reaches 44 for a single digit.
    EXPECT_EQ(p.High, c.Low + (uint64_t{1} << (4 * (12 - c.Digits))));
    const auto whole = TMacAddress::TryParse(c.Text);
    EXPECT_EQ(whole.has_value(), c.Digits == 12);
    if (whole) {
        EXPECT_EQ(whole->Number(), c.Low);
    }
}

const uint64_t Whole = 0xAABBCCDDEEFF;

// Colons and dashes separate groups of 2 digits, dots groups of 4. The last group may be short or
// missing after its separator, as in "aa:bb:c" and "aa-bb-", but an empty group at the start or in
// the middle is an error. Letter case may be mixed, separators may not.
INSTANTIATE_TEST_SUITE_P(
    Notations, MacPrefixTest,
    ::testing::Values(
        TParseCase{"aa:bb:cc:dd:ee:ff", 12, Whole, ""}, TParseCase{"AA-BB-CC-DD-EE-FF", 12, Whole, ""},
        TParseCase{"aabb.ccdd.eeff", 12, Whole, ""}, TParseCase{"AABBCCDDEEFF", 12, Whole, ""},
        TParseCase{"aA:Bb:cC:dD:eE:Ff", 12, Whole, ""}, TParseCase{"00:00:00:00:00:00", 12, 0, ""},
        TParseCase{"ff-ff-ff-ff-ff-ff", 12, 0xFFFFFFFFFFFF, ""},
        TParseCase{"0011.2233.4455", 12, 0x001122334455, ""}, TParseCase{"aa:bb:c", 5, 0xAABBC0000000, ""},
        TParseCase{"aa-bb-", 4, 0xAABB00000000, ""}, TParseCase{"aabb.cc", 6, 0xAABBCC000000, ""},
        TParseCase{"aabb.", 4, 0xAABB00000000, ""}, TParseCase{"cafe", 4, 0xCAFE00000000, ""},
        TParseCase{"a", 1, 0xA00000000000, ""},
        TParseCase{"aa:bb:cc:dd:ee:ff:00", 0, 0,
                   "'aa:bb:cc:dd:ee:ff:00' is not a MAC address: it has more than 12 hex digits."},
        TParseCase{"aabbccddeeff0", 0, 0,
                   "'aabbccddeeff0' is not a MAC address: it has more than 12 hex digits."},
        TParseCase{"aa:bbb:cc", 0, 0,
                   "'aa:bbb:cc' is not a MAC address: groups of 2 hex digits are expected."},
        TParseCase{"a:b:c:d:e:f", 0, 0,
                   "'a:b:c:d:e:f' is not a MAC address: groups of 2 hex digits are expected."},
        TParseCase{"aabb..ccdd", 0, 0,
                   "'aabb..ccdd' is not a MAC address: groups of 4 hex digits are expected."},
        TParseCase{":aa", 0, 0, "':aa' is not a MAC address: groups of 2 hex digits are expected."},
        TParseCase{"aa:bb:zz", 0, 0, "'aa:bb:zz' is not a MAC address: 'z' is not a hex digit."},
        TParseCase{"aa bb", 0, 0, "'aa bb' is not a MAC address: ' ' is not a hex digit."},
        TParseCase{"aa:bb-cc", 0, 0, "'aa:bb-cc' is not a MAC address: its separators are mixed."},
        TParseCase{"aabb.cc-dd", 0, 0, "'aabb.cc-dd' is not a MAC address: its separators are mixed."},
        TParseCase{"", 0, 0, "'' is not a MAC address: it has no hex digits."}),
    [](const auto& p) { return TestName(p.index, p.param.Text); });

struct TWholeCase {
    const char* Text;
    const char* Error;
};

class MacWholeTest : public ::testing::TestWithParam<TWholeCase> {};

// The start of an address is no address.
TEST_P(MacWholeTest, RaisesForAPrefix) {
    // The exception is caught by hand because its message is compared as well as its type.
    try {
        TMacAddress::Parse(GetParam().Text);
        FAIL() << "no error for " << GetParam().Text;
    } catch (const EMacAddress& e) {
        EXPECT_EQ(e.Message(), GetParam().Error);
    }
}

// The message counts digits and not characters: "AA-BB-CC-DD-EE-" has 10.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, MacWholeTest,
    ::testing::Values(TWholeCase{"aa:bb:cc", "'aa:bb:cc' is not a MAC address: it has 6 hex digits, not 12."},
                      TWholeCase{"AA-BB-CC-DD-EE-", "'AA-BB-CC-DD-EE-' is not a MAC address: it has 10 hex "
                                                    "digits, not 12."},
                      TWholeCase{"aabbccddeef",
                                 "'aabbccddeef' is not a MAC address: it has 11 hex digits, not 12."}),
    [](const auto& p) { return TestName(p.index, p.param.Text); });

TEST(MacAddress, DisplayFormIsUpperCaseHexPairsJoinedByDashes) {
    const struct {
        uint64_t Number;
        const char* Text;
    } cases[] = {{0, "00-00-00-00-00-00"},
                 {0x00A0C914C829, "00-A0-C9-14-C8-29"},
                 {0xFFFFFFFFFFFF, "FF-FF-FF-FF-FF-FF"},
                 {0x0102030405060708, "03-04-05-06-07-08"}}; // beyond 48 bits: cut
    for (const auto& c : cases) {
        const TMacAddress mac = TMacAddress::FromNumber(c.Number);
        EXPECT_EQ(mac.Text(), c.Text);
        // Reading the text back must give an equal address, also for the cut number, so the extra
        // bits may not survive inside the value.
        EXPECT_EQ(TMacAddress::Parse(mac.Text()), mac) << c.Text;
    }
}

TEST(MacAddress, FromOctetsTakesTheFirstSix) {
    // The length is given because the first octet is zero: without it the string would end there
    // and be empty.
    const std::string six("\x00\x1A\x2B\x3C\x4D\x5E", 6);
    EXPECT_EQ(TMacAddress::FromOctets(six)->Text(), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(TMacAddress::FromOctets(six + "\xFF\xFF")->Text(), "00-1A-2B-3C-4D-5E");
    // Fewer than six octets give no value; they are not padded with zeros.
    EXPECT_FALSE(TMacAddress::FromOctets(six.substr(0, 5)));
    EXPECT_FALSE(TMacAddress::FromOctets(""));
}

// Order and hash follow the number: the text order of the display form, and equal addresses
// from different notations are one key.
TEST(MacAddress, OrdersAndHashesByValue) {
    EXPECT_LT(TMacAddress::Parse("00-00-00-00-00-0F"), TMacAddress::Parse("00-00-00-00-00-A0"));
    // The first octet weighs most: 09 sorts before 0A although all the octets after it are larger.
    EXPECT_LT(TMacAddress::Parse("09-FF-FF-FF-FF-FF"), TMacAddress::Parse("0A-00-00-00-00-00"));
    std::unordered_set<TMacAddress> set{TMacAddress::Parse("aa:bb:cc:dd:ee:ff"),
                                        TMacAddress::Parse("aabb.ccdd.eeff")};
    // One entry remains only if equal addresses also have equal hashes, so equality and hash must
    // change together.
    EXPECT_EQ(set.size(), 1u);
}

} // namespace
