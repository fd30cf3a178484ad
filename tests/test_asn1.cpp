// BER encoding and decoding, OID texts, value texts, and whole SNMP messages as golden bytes.
#include "platform/Exceptions.h"
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"

#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// "2B 06 01" -> bytes
std::string Hex(const std::string& text) {
    // Characters that are not hex digits are skipped without touching the digit count, so blanks
    // are there for the reader only and "2 B" gives the same single byte as "2B". Both letter
    // cases are read.
    std::string out;
    int nibbles = 0, value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            continue;
        // For "2B" the value is first 2 and then 2 * 16 + 11 = 43, which is 0x2B.
        value = value * 16 + d;
        // A byte is written on its second digit only, so an odd digit left at the end of the text
        // is dropped.
        if (++nibbles == 2) {
            out += static_cast<char>(value);
            nibbles = value = 0;
        }
    }
    return out;
}

// Writes upper case digits with one blank between bytes and none at the ends. Expected texts are
// compared with this as strings, so one in lower case or with other spacing has to go through Hex
// first.
std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned because plain char may be signed: a byte such as 0x81 would
    // then be negative, and c >> 4 would index in front of the digit table.
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// ---- lengths -------------------------------------------------------------------------

struct LengthCase {
    std::size_t Length;
    // The length field alone, without tag or content, spelled as ToHex spells it.
    const char* Bytes;
};

class LengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(LengthTest, EncodesAndDecodes) {
    const auto& c = GetParam();
    EXPECT_EQ(ToHex(EncodeLength(c.Length)), c.Bytes);
    // The extra byte 0x55 lies behind the length field. For 300 the buffer is 82 01 2C 55 and the
    // position has to stop at 3, which shows that the decoder takes the bytes of its field and no
    // more.
    const std::string bytes = Hex(c.Bytes) + "\x55";
    std::size_t pos = 0;
    EXPECT_EQ(DecodeLength(bytes, pos), static_cast<std::int32_t>(c.Length));
    EXPECT_EQ(pos, bytes.size() - 1);
}

// Up to 127 the length is its own single byte. From 128 on, the first byte is 0x80 plus the number
// of length bytes, which follow with the highest first: 300 = 1 * 256 + 44 gives 82 01 2C. The
// cases sit on both sides of the steps at 127 and 255, where the field grows.
INSTANTIATE_TEST_SUITE_P(Ber, LengthTest,
                         testing::Values(LengthCase{0, "00"}, LengthCase{127, "7F"}, LengthCase{128, "81 80"},
                                         LengthCase{200, "81 C8"}, LengthCase{255, "81 FF"},
                                         LengthCase{256, "82 01 00"}, LengthCase{300, "82 01 2C"},
                                         LengthCase{65536, "83 01 00 00"}),
                         [](const auto& i) { return "Length" + std::to_string(i.param.Length); });

TEST(Ber, DecodeLengthSpecialForms) {
    std::size_t pos = 0;
    EXPECT_EQ(DecodeLength(Hex("80"), pos), 0); // count 0 gives 0
    EXPECT_EQ(pos, 1u);
    // The position is input and output at once, so it is set anew before each call; left alone,
    // the next read would start at 1.
    pos = 0;
    EXPECT_EQ(DecodeLength(Hex("82 01"), pos), -1); // length bytes cut short
    // The first byte announces two length bytes and one is there. The position stays behind the
    // bytes that were read and does not go back to the start when the result is -1.
    EXPECT_EQ(pos, 2u);
    pos = 5;
    EXPECT_EQ(DecodeLength(Hex("01"), pos), -1); // position past the end reads nothing
    EXPECT_EQ(pos, 5u);
}

TEST(Ber, EncodeTLVFramesContent) {
    // The content comes first and the tag second. Empty content still gets a length byte.
    EXPECT_EQ(ToHex(EncodeTLV("", 0x04)), "04 00");
    EXPECT_EQ(EncodeTLV(std::string(200, 'x'), 0x04).substr(0, 3), Hex("04 81 C8"));
    EXPECT_EQ(EncodeTLV(std::string(300, 'x'), 0x04).substr(0, 4), Hex("04 82 01 2C"));
    // One tag byte, three length bytes (82 01 2C) and 300 bytes of content make 304.
    EXPECT_EQ(EncodeTLV(std::string(300, 'x'), 0x04).size(), 304u);
}

// ---- integers -------------------------------------------------------------------------

struct IntCase {
    // Held in 64 bits so that the lowest case, -2147483648, can be written as a plain literal. The
    // listed values fit in 32 bits, so the cast before encoding loses nothing.
    std::int64_t Value;
    const char* Bytes;
};

class IntegerTest : public testing::TestWithParam<IntCase> {};

TEST_P(IntegerTest, EncodesShortestTwosComplementAndDecodesBack) {
    const auto& c = GetParam();
    const std::string content = EncodeInteger(static_cast<std::int32_t>(c.Value));
    EXPECT_EQ(ToHex(content), c.Bytes);
    std::size_t pos = 0;
    // Starts as 0 so that the 0x02 checked below can only have come from DecodeItem.
    std::uint8_t tag = 0;
    // EncodeInteger gives the content only, so EncodeTLV has to put tag and length around it
    // before DecodeItem can read it. DecodeItem returns numbers as decimal text, hence the
    // comparison with to_string.
    EXPECT_EQ(DecodeItem(EncodeTLV(content, 0x02), pos, tag), std::to_string(c.Value));
    EXPECT_EQ(tag, 0x02);
}

// The top bit of the first byte is the sign, which decides the byte count: 128 needs 00 80 because
// 80 alone reads as -128, and -129 needs FF 7F (65407 - 65536). Names such as "Value -1" hold a
// blank and a sign, which gtest does not accept in a test name, so they go through TestName.
INSTANTIATE_TEST_SUITE_P(Ber, IntegerTest,
                         testing::Values(IntCase{0, "00"}, IntCase{127, "7F"}, IntCase{128, "00 80"},
                                         IntCase{256, "01 00"}, IntCase{-1, "FF"}, IntCase{-128, "80"},
                                         IntCase{-129, "FF 7F"}, IntCase{-300, "FE D4"},
                                         IntCase{2147483647, "7F FF FF FF"},
                                         IntCase{-2147483648LL, "80 00 00 00"}),
                         [](const auto& i) { return TestName("Value " + std::to_string(i.param.Value)); });

struct UnsignedCase {
    std::uint32_t Value;
    const char* Bytes;
};

class UnsignedTest : public testing::TestWithParam<UnsignedCase> {};

TEST_P(UnsignedTest, EncodesWithoutLeadingZeroAndDecodesAsCounter) {
    const auto& c = GetParam();
    const std::string content = EncodeUnsigned(c.Value);
    EXPECT_EQ(ToHex(content), c.Bytes);
    // The same content has to read as the same unsigned number under each of the three tags; for
    // 4294967295 a signed reading of FF FF FF FF would give -1.
    for (std::uint8_t t : {asn1::Counter32, asn1::Gauge32, asn1::TimeTicks}) {
        std::size_t pos = 0;
        std::uint8_t tag = 0;
        EXPECT_EQ(DecodeItem(EncodeTLV(content, t), pos, tag), std::to_string(c.Value));
    }
}

// Here the top bit is part of the number, so 200 is the single byte C8, while EncodeInteger's rule
// gives 00 C8, as in the request-id 200 further down.
INSTANTIATE_TEST_SUITE_P(Ber, UnsignedTest,
                         testing::Values(UnsignedCase{0, "00"}, UnsignedCase{200, "C8"},
                                         UnsignedCase{65535, "FF FF"},
                                         UnsignedCase{2147483648u, "80 00 00 00"},
                                         UnsignedCase{4294967295u, "FF FF FF FF"}),
                         [](const auto& i) { return TestName("Value " + std::to_string(i.param.Value)); });

// ---- sub-identifiers and OIDs ------------------------------------------------------------

struct SubIdCase {
    // A signed 32-bit field could not hold the largest case, 4294967295.
    std::int64_t Value;
    const char* Bytes;
};

class SubIdTest : public testing::TestWithParam<SubIdCase> {};

TEST_P(SubIdTest, Base128BothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(ToHex(EncodeSubId(c.Value)), c.Bytes);
    // A byte that does not belong to the sub-identifier follows it. The decoder has to stop at the
    // first byte whose top bit is clear and leave the 0x05 unread.
    const std::string bytes = Hex(c.Bytes) + "\x05";
    std::size_t pos = 0;
    EXPECT_EQ(DecodeSubId(bytes, pos), c.Value);
    EXPECT_EQ(pos, bytes.size() - 1);
}

// Each byte carries seven bits, highest group first, and its top bit says that another byte
// follows. 8802 = 68 * 128 + 98 gives C4 (0x80 + 68) and 62 (98). 32 set bits fill four groups of
// seven and leave four bits, hence the leading 8F.
INSTANTIATE_TEST_SUITE_P(Ber, SubIdTest,
                         testing::Values(SubIdCase{0, "00"}, SubIdCase{127, "7F"}, SubIdCase{128, "81 00"},
                                         SubIdCase{8802, "C4 62"}, SubIdCase{4294967295LL, "8F FF FF FF 7F"}),
                         [](const auto& i) { return TestName("Value " + std::to_string(i.param.Value)); });

TEST(Ber, NextArcTakesFirstArc) {
    std::string oid = "1.3.6";
    // NextArc cuts the arc and the dot behind it off the string it is given, so repeated calls
    // walk through the OID and leave an empty string after the last arc.
    EXPECT_EQ(NextArc(oid), 1);
    EXPECT_EQ(oid, "3.6");
    EXPECT_EQ(NextArc(oid), 3);
    EXPECT_EQ(NextArc(oid), 6);
    EXPECT_EQ(oid, "");
    std::string bad = "x.1";
    EXPECT_THROW(NextArc(bad), vt::EConvertError);
}

struct OidCase {
    const char* Text;
    const char* Bytes;
};

class OidTest : public testing::TestWithParam<OidCase> {};

TEST_P(OidTest, EncodesAndDecodes) {
    const auto& c = GetParam();
    EXPECT_EQ(ToHex(EncodeOID(c.Text)), c.Bytes);
    EXPECT_EQ(DecodeOID(Hex(c.Bytes)), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Ber, OidTest,
                         testing::Values(OidCase{"1.3.6.1.2.1.1.2", "2B 06 01 02 01 01 02"},
                                         OidCase{"1.3.6.1.2.1.2.2.1.2", "2B 06 01 02 01 02 02 01 02"},
                                         OidCase{"1.0.8802.1.1.2.1.4.1.1.5",
                                                 "28 C4 62 01 01 02 01 04 01 01 05"},
                                         OidCase{"2.999.3", "88 37 03"}, OidCase{"1.3.6.1", "2B 06 01"},
                                         OidCase{"0.39", "27"}, OidCase{"1.39", "4F"}, OidCase{"2.0", "50"}),
                         [](const auto& i) { return TestName(i.param.Text); });

TEST(Ber, OidTextEdgeCases) {
    // One dot at the end is accepted and adds no arc.
    EXPECT_EQ(EncodeOID("1.3.6.1.2.1.1.2."), EncodeOID("1.3.6.1.2.1.1.2"));
    // A leading dot, a single arc, no text, an empty arc in the middle and a letter are each
    // refused. The text is streamed into the message because the loop would otherwise not show
    // which one failed.
    for (const char* bad : {".1.3.6", "1", "", "1..3", "1.3.a"})
        EXPECT_THROW(EncodeOID(bad), vt::EConvertError) << bad;
    // Empty content decodes to an empty text, although encoding that text throws, so this case
    // does not go both ways.
    EXPECT_EQ(DecodeOID(""), "");
    // A last sub-identifier with its continuation bit still set ends at the content's end.
    EXPECT_EQ(DecodeOID(Hex("2B 06 81")), "1.3.6.1");
}

TEST(Ber, CompareOIDNumericArcOrder) {
    // Arcs compare as numbers: 9 comes before 10, where a comparison of the texts would put "10"
    // first.
    EXPECT_LT(CompareOID("1.3.6.1.2.1.2.2.1.1.9", "1.3.6.1.2.1.2.2.1.1.10"), 0);
    EXPECT_GT(CompareOID("1.3.6.1.2.1.2.2.1.10.1", "1.3.6.1.2.1.2.2.1.2.1"), 0);
    EXPECT_EQ(CompareOID("1.3.6.1", "1.3.6.1"), 0);
    // When one OID is the beginning of the other, the shorter one comes first. For unequal OIDs
    // only the sign of the result is checked, not its size.
    EXPECT_LT(CompareOID("1.3.6", "1.3.6.0"), 0);
    EXPECT_GT(CompareOID("1.3.6.0", "1.3.6"), 0);
    EXPECT_LT(CompareOID("", "1"), 0);
}

// ---- DecodeItem ------------------------------------------------------------------------

struct ItemCase {
    const char* Name;
    const char* Bytes;
    // Where reading begins. The AfterNull case starts at 2, in the middle of its buffer, to read
    // the item behind the NULL.
    std::size_t Start;
    // A std::string because content may hold NUL bytes; the OctetMac text begins with one and
    // would be empty as a C string.
    std::string Text;
    std::uint8_t Tag;
    // For a plain item this is the byte behind its content. For a constructed item it is the byte
    // behind the header, so that the next call reads the first item inside.
    std::size_t PosAfter;
};

class DecodeItemTest : public testing::TestWithParam<ItemCase> {};

TEST_P(DecodeItemTest, TextTagAndPosition) {
    const auto& c = GetParam();
    const std::string bytes = Hex(c.Bytes);
    std::size_t pos = c.Start;
    // Starts as 0, so the 0x05 expected where fewer than two bytes are left has to be set by
    // DecodeItem itself.
    std::uint8_t tag = 0;
    EXPECT_EQ(DecodeItem(bytes, pos, tag), c.Text);
    EXPECT_EQ(tag, c.Tag);
    EXPECT_EQ(pos, c.PosAfter);
}

// Constructed items come back as "$" and the tag in hex, with the position at their content. An
// empty text can mean an empty string, a NULL, a skipped type or a cut item, so tag and position
// are checked with it. A length beyond the buffer leaves the position behind the length field: 04
// 10 41 42 43 stops at 2. Of a nine-byte integer the last eight bytes count, so 01 00 ... 05 reads
// as 5.
INSTANTIATE_TEST_SUITE_P(
    Ber, DecodeItemTest,
    testing::Values(
        ItemCase{"IntegerNeg129", "02 02 FF 7F", 0, "-129", 0x02, 4},
        ItemCase{"IntegerNeg128", "02 01 80", 0, "-128", 0x02, 3},
        ItemCase{"IntegerEmpty", "02 00", 0, "0", 0x02, 2},
        ItemCase{"IntegerLongKeepsLastEight", "02 09 01 00 00 00 00 00 00 00 05", 0, "5", 0x02, 11},
        ItemCase{"CounterLeadingZero", "41 05 00 FF FF FF FF", 0, "4294967295", 0x41, 7},
        ItemCase{"TimeTicks", "43 02 01 00", 0, "256", 0x43, 4},
        ItemCase{"Gauge", "42 01 C8", 0, "200", 0x42, 3},
        ItemCase{"OctetMac", "04 06 00 1A 2B 3C 4D 5E", 0, std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6), 0x04,
                 8},
        ItemCase{"OctetEmpty", "04 00", 0, "", 0x04, 2}, ItemCase{"Opaque", "44 02 41 42", 0, "AB", 0x44, 4},
        ItemCase{"Oid", "06 03 2B 06 01", 0, "1.3.6.1", 0x06, 5},
        ItemCase{"IpAddress", "40 04 C0 A8 01 0A", 0, "192.168.1.10", 0x40, 6},
        ItemCase{"NullSkipped", "05 00 02 01 07", 0, "", 0x05, 2},
        ItemCase{"AfterNull", "05 00 02 01 07", 2, "7", 0x02, 5},
        ItemCase{"Counter64Skipped", "46 02 01 02", 0, "", 0x46, 4},
        ItemCase{"NoSuchObjectSkipped", "80 00", 0, "", 0x80, 2},
        ItemCase{"SequenceStaysInside", "30 0B 02 01 00 04 06 61 62 63 64 65 66", 0, "$30", 0x30, 2},
        ItemCase{"PduHeader", "A2 03 02 01 00", 0, "$A2", 0xA2, 2},
        ItemCase{"OneByteLeft", "02 01 05 30", 3, "", 0x05, 3},
        ItemCase{"NothingLeft", "02 01 05", 3, "", 0x05, 3},
        ItemCase{"TruncatedContent", "04 10 41 42 43", 0, "", 0x04, 2},
        ItemCase{"TruncatedSequence", "30 10 02 01 00", 0, "", 0x30, 2},
        ItemCase{"TruncatedLongLength", "04 84 00 00", 0, "", 0x04, 4},
        ItemCase{"HugeLength", "04 84 FF FF FF FF 00", 0, "", 0x04, 6}),
    [](const testing::TestParamInfo<ItemCase>& p) { return std::string(p.param.Name); });

// ---- value texts and IpAddress -----------------------------------------------------------

struct IpCase {
    const char* Text;
    const char* Bytes;
};

class IpAddressTest : public testing::TestWithParam<IpCase> {};

TEST_P(IpAddressTest, FourBytes) {
    EXPECT_EQ(ToHex(EncodeIpAddress(GetParam().Text)), GetParam().Bytes);
}

// The result has four bytes whatever the text holds. Missing parts become 0, a fifth part is
// ignored, a part that is no number becomes 0, and of a larger number the low eight bits stay: 300
// - 256 = 44 = 2C.
INSTANTIATE_TEST_SUITE_P(Ber, IpAddressTest,
                         testing::Values(IpCase{"192.168.1.10", "C0 A8 01 0A"}, IpCase{"10.1", "0A 01 00 00"},
                                         IpCase{"1.2.3.4.5", "01 02 03 00"}, IpCase{"a.b.c.d", "00 00 00 00"},
                                         IpCase{"1.2.3.300", "01 02 03 2C"}, IpCase{"", "00 00 00 00"}),
                         [](const auto& i) { return TestName(i.param.Text); });

struct ValueCase {
    const char* Text;
    int Tag;
    // Content bytes only; EncodeValue adds neither tag nor length.
    const char* Bytes;
};

class EncodeValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(EncodeValueTest, ContentByTag) {
    EXPECT_EQ(ToHex(EncodeValue(GetParam().Text, GetParam().Tag)), GetParam().Bytes);
}

// The tag selects how the text is read. Text that does not parse as a signed 32-bit number gives
// 0, for "abc" as for "2147483648", which is one too large. "-1" under an unsigned tag becomes
// 4294967295, and a NULL drops its text.
INSTANTIATE_TEST_SUITE_P(
    Ber, EncodeValueTest,
    testing::Values(ValueCase{"-129", 0x02, "FF 7F"}, ValueCase{"abc", 0x02, "00"},
                    ValueCase{"whatever", 0x05, ""}, ValueCase{"1.3.6.1", 0x06, "2B 06 01"},
                    ValueCase{"10.1", 0x40, "0A 01 00 00"}, ValueCase{"200", 0x41, "C8"},
                    ValueCase{"-1", 0x42, "FF FF FF FF"}, ValueCase{"2147483648", 0x43, "00"},
                    ValueCase{"AB", 0x04, "41 42"}, ValueCase{"AB", 0x44, "41 42"}),
    [](const auto& i) { return TestName("Tag" + std::to_string(i.param.Tag) + " " + i.param.Text); });

// ---- whole messages ---------------------------------------------------------------------

// A GetNext for sysObjectID as the client builds it: only the request-id item and the
// lengths that depend on it change with the request-id.
struct RequestCase {
    std::int32_t RequestID;
    const char* Community;
    const char* Bytes;
};

class GetNextGoldenTest : public testing::TestWithParam<RequestCase> {};

TEST_P(GetNextGoldenTest, EncodesByteForByteAndDecodesBack) {
    const auto& c = GetParam();
    TvtSNMPInfo info;
    info.Community = c.Community;
    info.PDUType = asn1::GetNextRequest;
    info.RequestID = c.RequestID;
    // The empty value under the OCTET STRING tag is the 04 00 that ends each expected message.
    info.AddVarBind("1.3.6.1.2.1.1.2", "", asn1::OctetString);
    const std::string bytes = info.Encode();
    // The expected bytes go through Hex and back so that both sides have one spelling; a mismatch
    // then shows as readable hex.
    EXPECT_EQ(ToHex(bytes), ToHex(Hex(c.Bytes)));

    // A fresh object, so that the values checked below can only come from the decoded bytes.
    TvtSNMPInfo back;
    EXPECT_TRUE(back.Decode(bytes));
    EXPECT_EQ(back.Community, c.Community);
    EXPECT_EQ(back.PDUType, asn1::GetNextRequest);
    EXPECT_EQ(back.RequestID, c.RequestID);
    // Asserted and not just expected, because the next lines index the first entry.
    ASSERT_EQ(back.Names.size(), 1u);
    EXPECT_EQ(back.Names[0], "1.3.6.1.2.1.1.2");
    EXPECT_EQ(back.Values[0].Tag, asn1::OctetString);
    EXPECT_EQ(back.Encode(), bytes);
}

// A longer request-id moves two lengths, that of the PDU and that of the outer sequence. With one
// byte they are 18 and 25 for a six-letter community; 200 takes two bytes (00 C8), which makes
// them 19 and 26.
INSTANTIATE_TEST_SUITE_P(
    Snmp, GetNextGoldenTest,
    testing::Values(
        // request-id 0 gives exactly the one-byte form: 30 (1F+n) ... A1 18 ...
        RequestCase{
            0, "public",
            "30 25 02 01 00 04 06 70 75 62 6C 69 63 A1 18 02 01 00 02 01 00 02 01 00 30 0D 30 0B 06 07 "
            "2B 06 01 02 01 01 02 04 00"},
        RequestCase{
            0x1A2B3C4D, "cisco-ios-c3750",
            "30 31 02 01 00 04 0F 63 69 73 63 6F 2D 69 6F 73 2D 63 33 37 35 30 A1 1B 02 04 1A 2B 3C 4D "
            "02 01 00 02 01 00 30 0D 30 0B 06 07 2B 06 01 02 01 01 02 04 00"},
        RequestCase{
            -2, "lantor",
            "30 25 02 01 00 04 06 6C 61 6E 74 6F 72 A1 18 02 01 FE 02 01 00 02 01 00 30 0D 30 0B 06 07 "
            "2B 06 01 02 01 01 02 04 00"},
        RequestCase{
            200, "lantor",
            "30 26 02 01 00 04 06 6C 61 6E 74 6F 72 A1 19 02 02 00 C8 02 01 00 02 01 00 30 0D 30 0B 06 "
            "07 2B 06 01 02 01 01 02 04 00"}),
    [](const auto& i) {
        // The request-id is part of the name because "lantor" occurs twice and gtest needs
        // distinct names within a suite.
        return TestName(std::string(i.param.Community) + " " + std::to_string(i.param.RequestID));
    });

// GetResponses captured from snmpsim serving a Catalyst 3750 recording.
struct ResponseCase {
    const char* Name;
    const char* Bytes;
    std::int32_t RequestID;
    std::int32_t ErrorStatus;
    std::int32_t ErrorIndex;
    const char* Oid;
    // For an OCTET STRING these are the raw bytes, for an OBJECT IDENTIFIER the dotted text.
    std::string Value;
    int Tag;
};

class GetResponseGoldenTest : public testing::TestWithParam<ResponseCase> {};

TEST_P(GetResponseGoldenTest, DecodesAndReencodes) {
    const auto& c = GetParam();
    const std::string bytes = Hex(c.Bytes);
    TvtSNMPInfo info;
    EXPECT_TRUE(info.Decode(bytes));
    EXPECT_EQ(info.Version, 0);
    EXPECT_EQ(info.Community, "cisco-ios-c3750");
    EXPECT_EQ(info.PDUType, asn1::GetResponse);
    EXPECT_EQ(info.RequestID, c.RequestID);
    EXPECT_EQ(info.ErrorStatus, c.ErrorStatus);
    EXPECT_EQ(info.ErrorIndex, c.ErrorIndex);
    ASSERT_EQ(info.Names.size(), 1u);
    EXPECT_EQ(info.Names[0], c.Oid);
    EXPECT_EQ(info.Values[0].Text, c.Value);
    EXPECT_EQ(info.Values[0].Tag, c.Tag);
    // Encoding the decoded message again has to give the captured bytes, so decoding may lose
    // nothing that the message carries.
    EXPECT_EQ(ToHex(info.Encode()), ToHex(bytes));
    EXPECT_EQ(BerMalformation(bytes), "");
}

// The last arc of the sysObjectID value is 84 04 = 4 * 128 + 4 = 516. The third answer carries
// error status 2 with index 1, which counts variable bindings from 1, and still names the OID that
// was asked for.
INSTANTIATE_TEST_SUITE_P(
    Snmp, GetResponseGoldenTest,
    testing::Values(
        ResponseCase{
            "SysObjectID",
            "30 3b 02 01 00 04 0f 63 69 73 63 6f 2d 69 6f 73 2d 63 33 37 35 30 a2 25 02 04 1a 2b 3c 4d "
            "02 01 00 02 01 00 30 17 30 15 06 08 2b 06 01 02 01 01 02 00 06 09 2b 06 01 04 01 09 01 84 04",
            0x1A2B3C4D, 0, 0, "1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.9.1.516", asn1::ObjectId},
        ResponseCase{
            "IfPhysAddress",
            "30 3a 02 01 00 04 0f 63 69 73 63 6f 2d 69 6f 73 2d 63 33 37 35 30 a2 24 02 04 1a 2b 3c 4e "
            "02 01 00 02 01 00 30 16 30 14 06 0a 2b 06 01 02 01 02 02 01 06 01 04 06 f4 7f 35 93 af c0",
            0x1A2B3C4E, 0, 0, "1.3.6.1.2.1.2.2.1.6.1", std::string("\xF4\x7F\x35\x93\xAF\xC0", 6),
            asn1::OctetString},
        ResponseCase{
            "NoSuchNamePastEnd",
            "30 30 02 01 00 04 0f 63 69 73 63 6f 2d 69 6f 73 2d 63 33 37 35 30 a2 1a 02 04 1a 2b 3c 4f "
            "02 01 02 02 01 01 30 0c 30 0a 06 06 2b 06 01 06 03 63 04 00",
            0x1A2B3C4F, 2, 1, "1.3.6.1.6.3.99", "", asn1::OctetString}),
    [](const testing::TestParamInfo<ResponseCase>& p) { return std::string(p.param.Name); });

TEST(Snmp, DecodeOfCutMessagesEndsAndReportsIncomplete) {
    const std::string whole =
        Hex("30 3b 02 01 00 04 0f 63 69 73 63 6f 2d 69 6f 73 2d 63 33 37 35 30 a2 25 02 04 1a 2b 3c 4d "
            "02 01 00 02 01 00 30 17 30 15 06 08 2b 06 01 02 01 01 02 00 06 09 2b 06 01 04 01 09 01 84 04");
    // Tries each length from 0 to one byte short of the whole. The only variable binding ends with
    // the last byte, so no cut message holds it complete and Names has to stay empty.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        TvtSNMPInfo info;
        EXPECT_FALSE(info.Decode(whole.substr(0, n))) << n;
        EXPECT_TRUE(info.Names.empty()) << n;
    }
    // An outer length that promises more than the datagram holds.
    std::string longer = whole;
    // The outer length was 3B = 59, exactly the bytes that follow it; 3C asks for one more.
    longer[1] = 0x3C;
    TvtSNMPInfo info;
    EXPECT_FALSE(info.Decode(longer));
}

TEST(Snmp, VarBindsPadAndOverwrite) {
    TvtSNMPInfo info;
    // Names is filled directly, without AddVarBind, so Values is still empty and PadValues has to
    // add two entries with tag 0.
    info.Names = {"1.3.6.1.1", "1.3.6.1.2"};
    info.PadValues();
    ASSERT_EQ(info.Values.size(), 2u);
    EXPECT_EQ(info.Values[1].Tag, 0);
    // Now there are four values for two names. The next name gets index 2, so its value has to
    // land there too and not at the end.
    info.Values.push_back({"kept", 0x02});
    info.Values.push_back({"x", 0x04});
    info.AddVarBind("1.3.6.1.3", "7", 0x41); // overwrites the entry at index 2
    // "kept" was replaced in place and "x" stays at index 3, so the count does not change.
    EXPECT_EQ(info.Values.size(), 4u);
    EXPECT_EQ(info.Values[2].Text, "7");
    EXPECT_EQ(info.Values[2].Tag, 0x41);
}

// Ten bindings of 19 bytes each make a list of 190 bytes. This takes the lengths around it past
// 127 and into the two-byte form, which the shorter golden messages do not reach.
TEST(Snmp, EncodeTenVarBindsRoundTrip) {
    TvtSNMPInfo info;
    info.Community = "lantor";
    info.PDUType = asn1::GetResponse;
    info.RequestID = 123456;
    for (int i = 1; i <= 10; ++i)
        info.AddVarBind("1.3.6.1.2.1.2.2.1.10." + std::to_string(i), std::to_string(i * 1000000),
                        asn1::Counter32);
    TvtSNMPInfo back;
    ASSERT_TRUE(back.Decode(info.Encode()));
    ASSERT_EQ(back.Names.size(), 10u);
    EXPECT_EQ(back.Names[9], "1.3.6.1.2.1.2.2.1.10.10");
    EXPECT_EQ(back.Values[9].Text, "10000000");
    EXPECT_EQ(back.Values[9].Tag, asn1::Counter32);
    EXPECT_EQ(back.RequestID, 123456);
}

// ---- what breaks the encoding rules --------------------------------------------------------

std::string NestedSequences(int depth, const std::string& inner = {}) {
    // Built from the inside out, each turn wrapping what is there so far: depth 1 gives 30 00,
    // depth 2 gives 30 02 30 00, and depth 0 returns the inner bytes unchanged.
    std::string m = inner;
    for (int i = 0; i < depth; ++i)
        m = EncodeTLV(m, asn1::Sequence);
    return m;
}

struct MalformationCase {
    const char* Name;
    // A std::string, since the messages hold NUL bytes and some are computed by EncodeTLV or
    // NestedSequences.
    std::string Bytes;
    std::string What; // "" for well-formed
};

class BerMalformationTest : public testing::TestWithParam<MalformationCase> {};

TEST_P(BerMalformationTest, NamesWhatIsWrong) {
    EXPECT_EQ(BerMalformation(GetParam().Bytes), GetParam().What);
}

// Byte positions in the texts count from 0. A length is held against the item around it, not the
// buffer: in 30 05 30 03 02 02 00 00 the INTEGER wants two bytes and its sequence has one left,
// though another byte follows. The limits are tested from both sides: 16 levels pass and 17 do
// not, and 8F FF FF FF 7F is 2^32 - 1 while 90 80 80 80 00 is 2^32.
INSTANTIATE_TEST_SUITE_P(
    Snmp, BerMalformationTest,
    testing::Values(
        // Well-formed: nine-byte unsigned numbers (Counter64 2^64-1), v2 exceptions, an
        // OCTET STRING holding BER, a 32-bit sub-identifier, padding after the message.
        MalformationCase{
            "Counter64AndExceptions",
            EncodeTLV(EncodeTLV(Hex("06 02 2b 06 46 09 00 ff ff ff ff ff ff ff ff"), asn1::Sequence) +
                          EncodeTLV(Hex("06 01 2b 80 00"), asn1::Sequence) +
                          EncodeTLV(Hex("06 01 2b 82 00"), asn1::Sequence),
                      asn1::Sequence),
            ""},
        MalformationCase{"OctetStringIsNotRead", Hex("30 06 04 04 30 84 ff ff"), ""},
        MalformationCase{"LargestSubIdentifier", Hex("30 08 06 06 2b 8f ff ff ff 7f"), ""},
        MalformationCase{"EightByteInteger", Hex("30 0a 02 08 80 00 00 00 00 00 00 00"), ""},
        MalformationCase{"SixteenLevels", NestedSequences(16), ""},
        MalformationCase{"BytesAfterTheMessage", Hex("30 03 02 01 00 ff ff"), ""},
        // Broken.
        MalformationCase{"LengthFFFFFFFF", Hex("30 84 ff ff ff ff 02 01 00"),
                         "length 4294967295 runs past the end of the message"},
        MalformationCase{"InnerLengthPastItsItem", Hex("30 05 30 03 02 02 00 00"),
                         "length 2 runs past the end of the item around it"},
        MalformationCase{"LengthFieldCutShort", Hex("30 82 01"),
                         "the length at byte 1 runs past the end of the message"},
        MalformationCase{"NineByteLengthField", Hex("30 89 00 00 00 00 00 00 00 00 01 00"),
                         "a length of 9 bytes at byte 1"},
        MalformationCase{"IndefiniteLength", Hex("30 80 02 01 00 00 00"), "an indefinite length at byte 1"},
        MalformationCase{"Truncated", Hex("30 07 02 01 00 04 03 61"),
                         "length 7 runs past the end of the message"},
        MalformationCase{"LoneTagInside", Hex("30 01 02"),
                         "an item at byte 2 runs past the end of the item around it"},
        MalformationCase{"Empty", "", "an item at byte 0 runs past the end of the message"},
        MalformationCase{"SeventeenLevels", NestedSequences(17), "items nested more than 16 deep"},
        MalformationCase{"FiveThousandLevels", NestedSequences(5000), "items nested more than 16 deep"},
        MalformationCase{"SubIdentifierOf33Bits", Hex("30 08 06 06 2b 90 80 80 80 00"),
                         "a sub-identifier longer than 32 bits"},
        MalformationCase{"SubIdentifierOf64Bits", Hex("30 0e 06 0c 2b 06 81 ff ff ff ff ff ff ff ff 7f"),
                         "a sub-identifier longer than 32 bits"},
        MalformationCase{"OidEndsInsideASubIdentifier", Hex("30 04 06 02 2b 86"),
                         "an OBJECT IDENTIFIER that ends inside a sub-identifier"},
        MalformationCase{"IntegerOf200Bytes",
                         EncodeTLV(EncodeTLV(std::string(200, '\x01'), asn1::Integer), asn1::Sequence),
                         "an INTEGER of 200 bytes"},
        MalformationCase{"CounterOf10Bytes", Hex("30 0c 41 0a 00 00 00 00 00 00 00 00 00 01"),
                         "an unsigned number of 10 bytes"}),
    [](const testing::TestParamInfo<MalformationCase>& p) { return std::string(p.param.Name); });

} // namespace
