/*
 * Encodes and decodes SNMP PDUs and whole v2c messages in BER. Decoding works from the outside in:
 * each level opens a new TBerReader on the content its parent returned, and refuses bytes left
 * over after the last field. Those contents are views into the caller's bytes, which must stay
 * alive until the texts have been copied into the PDU. Encoding works from the inside out, because
 * a length can be written only once its content is complete.
 */
#include "snmp/SnmpPdu.h"

#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>

// Reads one element with a single-byte tag. The position, tag and content are set only after every
// check has passed, so a false result leaves all three as they were.
bool TBerReader::Read(std::uint8_t& tag, std::string_view& content) {
    std::size_t pos = FPos;
    // The min keeps the unsigned subtraction from wrapping if the position lies past the end.
    if (FData.size() - std::min(pos, FData.size()) < 2)
        return false;
    const auto t = static_cast<std::uint8_t>(FData[pos++]);
    const auto first = static_cast<std::uint8_t>(FData[pos++]);
    std::size_t length = first;
    if (first & 0x80) {
        // Long form: the low seven bits count the length octets that follow. 82 01 2C has two of
        // them and gives (1 << 8) | 0x2C = 300. A count of 0 is the indefinite form, which SNMP
        // does not use.
        const int count = first & 0x7F;
        if (count == 0 || count > 4 || FData.size() - pos < static_cast<std::size_t>(count))
            return false;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | static_cast<std::uint8_t>(FData[pos++]);
    }
    // Compared with what remains, not as pos + length, so that a huge length cannot overflow the
    // sum.
    if (length > FData.size() - pos)
        return false;
    tag = t;
    content = FData.substr(pos, length);
    FPos = pos + length;
    return true;
}

// On another tag the position goes back, so the caller can try the same element again; content has
// been overwritten by then.
bool TBerReader::Expect(std::uint8_t tag, std::string_view& content) {
    const std::size_t at = FPos;
    std::uint8_t t = 0;
    if (!Read(t, content))
        return false;
    if (t != tag) {
        FPos = at;
        return false;
    }
    return true;
}

bool TBerReader::ReadInteger(std::int64_t& value) {
    const std::size_t at = FPos;
    std::string_view content;
    // The position is also restored when the tag fits but the content is empty or longer than 8
    // octets.
    if (!Expect(asn1::Integer, content) || content.empty() || content.size() > 8) {
        FPos = at;
        return false;
    }
    // Starts with all ones for a negative number, so that short contents are sign-extended: FE
    // becomes -2, while 00 80 becomes 128.
    std::uint64_t v = (static_cast<std::uint8_t>(content[0]) & 0x80) ? ~std::uint64_t{0} : 0;
    for (char c : content)
        v = (v << 8) | static_cast<std::uint8_t>(c);
    value = static_cast<std::int64_t>(v);
    return true;
}

bool TBerReader::ReadOctets(std::string& value) {
    std::string_view content;
    if (!Expect(asn1::OctetString, content))
        return false;
    value.assign(content);
    return true;
}

bool IsSnmpException(std::uint8_t tag) {
    return tag == asn1::NoSuchObject || tag == asn1::NoSuchInstance || tag == asn1::EndOfMibView;
}

std::string SnmpValueText(std::uint8_t tag, std::string_view content) {
    // Counter64 is unsigned, so it is built here without sign extension; its largest value has 20
    // digits and fits the buffer. Empty content gives "0".
    if (tag == asn1::Counter64) {
        std::uint64_t v = 0;
        for (char c : content)
            v = (v << 8) | static_cast<std::uint8_t>(c);
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, res.ptr);
    }
    // Exceptions and constructed values (bit 0x20) have no text. An empty string can also be a
    // real value, so callers must look at the tag to tell them apart.
    if (IsSnmpException(tag) || (tag & 0x20))
        return {};
    // The v1 decoder's texts, so that a v2c walk gives the same values as a v1 walk.
    const std::string item = EncodeTLV(std::string(content), tag);
    std::size_t pos = 0;
    std::uint8_t t = 0;
    return DecodeItem(item, pos, t);
}

namespace {

// Refuses a number outside 32 bits instead of cutting it, and leaves value unchanged then.
bool ReadInt32(TBerReader& reader, std::int32_t& value) {
    std::int64_t v = 0;
    if (!reader.ReadInteger(v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

} // namespace

// Each variable is a sequence of OID and value, and the value's tag decides how its text is
// encoded. Without variables the list is still written, as an empty sequence.
std::string EncodeSnmpPdu(const TSnmpPdu& pdu) {
    std::string list;
    for (const auto& vb : pdu.VarBinds)
        list += EncodeTLV(EncodeTLV(EncodeOID(vb.Oid), asn1::ObjectId) +
                              EncodeTLV(EncodeValue(vb.Text, vb.Tag), vb.Tag),
                          asn1::Sequence);
    return EncodeTLV(EncodeTLV(EncodeInteger(pdu.RequestID), asn1::Integer) +
                         EncodeTLV(EncodeInteger(pdu.ErrorStatus), asn1::Integer) +
                         EncodeTLV(EncodeInteger(pdu.ErrorIndex), asn1::Integer) +
                         EncodeTLV(list, asn1::Sequence),
                     pdu.Type);
}

bool DecodeSnmpPdu(std::uint8_t tag, std::string_view content, TSnmpPdu& pdu) {
    // The top three bits must say context class and constructed: 0xA2 passes, 0x30 (masked to
    // 0x20) does not.
    if ((tag & 0xE0) != 0xA0)
        return false;
    // Cleared first, so variables from an earlier decode do not remain. A later failure leaves pdu
    // partly filled; use it only after true.
    pdu = {};
    pdu.Type = tag;
    TBerReader reader(content);
    std::string_view list;
    if (!ReadInt32(reader, pdu.RequestID) || !ReadInt32(reader, pdu.ErrorStatus) ||
        !ReadInt32(reader, pdu.ErrorIndex) || !reader.Expect(asn1::Sequence, list) || !reader.AtEnd())
        return false;
    TBerReader items(list);
    while (!items.AtEnd()) {
        std::string_view pair, name, value;
        std::uint8_t valueTag = 0;
        if (!items.Expect(asn1::Sequence, pair))
            return false;
        TBerReader fields(pair);
        // The value may have any tag here, but exactly two fields must fill the pair.
        if (!fields.Expect(asn1::ObjectId, name) || name.empty() || !fields.Read(valueTag, value) ||
            !fields.AtEnd())
            return false;
        pdu.VarBinds.push_back({DecodeOID(std::string(name)), valueTag, SnmpValueText(valueTag, value)});
    }
    return true;
}

std::string EncodeV2cMessage(const std::string& community, const TSnmpPdu& pdu) {
    return EncodeTLV(EncodeTLV(EncodeInteger(SnmpMessageVersion2c), asn1::Integer) +
                         EncodeTLV(community, asn1::OctetString) + EncodeSnmpPdu(pdu),
                     asn1::Sequence);
}

// The version is checked before the community is read, so a message of another version leaves
// community unchanged. A failure further on may already have replaced it.
bool DecodeV2cMessage(std::string_view bytes, std::string& community, TSnmpPdu& pdu) {
    TBerReader outer(bytes);
    std::string_view message, pduContent;
    if (!outer.Expect(asn1::Sequence, message) || !outer.AtEnd())
        return false;
    TBerReader reader(message);
    std::int64_t version = -1;
    std::uint8_t tag = 0;
    if (!reader.ReadInteger(version) || version != SnmpMessageVersion2c || !reader.ReadOctets(community) ||
        !reader.Read(tag, pduContent) || !reader.AtEnd())
        return false;
    return DecodeSnmpPdu(tag, pduContent, pdu);
}

// The status is the index into the table, so the order of the names must stay: 0 is "noError", 18
// "inconsistentName". A number outside the table comes back as digits, 42 as "42".
std::string SnmpErrorStatusText(int status) {
    static const char* const Names[] = {"noError",
                                        "tooBig",
                                        "noSuchName",
                                        "badValue",
                                        "readOnly",
                                        "genErr",
                                        "noAccess",
                                        "wrongType",
                                        "wrongLength",
                                        "wrongEncoding",
                                        "wrongValue",
                                        "noCreation",
                                        "inconsistentValue",
                                        "resourceUnavailable",
                                        "commitFailed",
                                        "undoFailed",
                                        "authorizationError",
                                        "notWritable",
                                        "inconsistentName"};
    if (status >= 0 && status < static_cast<int>(std::size(Names)))
        return Names[status];
    return std::to_string(status);
}
