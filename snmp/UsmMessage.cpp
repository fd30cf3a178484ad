/*
 * Converts SNMPv3 messages and their scoped PDUs to and from BER. Encoding builds the inner fields
 * first and wraps them outwards, since each outer length depends on what it encloses; decoding
 * opens one TBerReader per nesting level and gives up at the first field that does not fit. No
 * encryption or digest is computed here: Data is carried in the form the Priv flag states, and
 * AuthOffset tells the caller where to find the digest in the whole message.
 */
#include "snmp/UsmMessage.h"

#include "snmp/vtASN1util.h"

#include <cstdint>

namespace {

// The value must fit in 32 signed bits, because the cast keeps no more than that.
std::string Int(std::int64_t value) {
    return EncodeTLV(EncodeInteger(static_cast<std::int32_t>(value)), asn1::Integer);
}

// Unsigned 31-bit values (boots, time) and the ids; larger ones do not belong in a message.
bool ReadNonNegative(TBerReader& reader, std::int64_t limit, std::int64_t& value) {
    return reader.ReadInteger(value) && value >= 0 && value <= limit;
}

// Must agree with what EncodeTLV puts before a content: 2 octets for a content of 100, but 3 for
// 200, whose length takes the long form 81 C8.
std::size_t HeaderSize(std::size_t contentLength) {
    return 1 + EncodeLength(contentLength).size();
}

} // namespace

std::string EncodeScopedPdu(const std::string& contextEngineId, const std::string& contextName,
                            const TSnmpPdu& pdu) {
    return EncodeTLV(EncodeTLV(contextEngineId, asn1::OctetString) +
                         EncodeTLV(contextName, asn1::OctetString) + EncodeSnmpPdu(pdu),
                     asn1::Sequence);
}

bool DecodeScopedPdu(std::string_view bytes, std::string& contextEngineId, std::string& contextName,
                     TSnmpPdu& pdu) {
    TBerReader outer(bytes);
    std::string_view scoped, pduContent;
    std::uint8_t tag = 0;
    if (!outer.Expect(asn1::Sequence, scoped))
        return false;
    // This reader has to end right after the PDU, so extra octets are tolerated behind the
    // SEQUENCE but not inside it.
    TBerReader reader(scoped);
    return reader.ReadOctets(contextEngineId) && reader.ReadOctets(contextName) &&
           reader.Read(tag, pduContent) && reader.AtEnd() && DecodeSnmpPdu(tag, pduContent, pdu);
}

std::string EncodeV3Message(TSnmpV3Message& message) {
    const TUsmSecurityParameters& usm = message.Usm;
    const std::string global =
        EncodeTLV(Int(message.MsgID) + Int(message.MaxSize) +
                      EncodeTLV(std::string(1, static_cast<char>(message.Flags)), asn1::OctetString) +
                      Int(message.SecurityModel),
                  asn1::Sequence);
    // Kept apart from the rest because its size is one of the terms of AuthOffset.
    const std::string beforeAuth = EncodeTLV(usm.EngineId, asn1::OctetString) + Int(usm.Boots) +
                                   Int(usm.Time) + EncodeTLV(usm.UserName, asn1::OctetString);
    const std::string usmContent = beforeAuth + EncodeTLV(usm.AuthParams, asn1::OctetString) +
                                   EncodeTLV(usm.PrivParams, asn1::OctetString);
    const std::string usmSeq = EncodeTLV(usmContent, asn1::Sequence);
    const std::string data =
        (message.Flags & usmflag::Priv) ? EncodeTLV(message.Data, asn1::OctetString) : message.Data;
    const std::string version = Int(SnmpMessageVersion3);
    const std::string body = version + global + EncodeTLV(usmSeq, asn1::OctetString) + data;
    // Sums all headers and fields in front of the digest's content. With MsgID 1, the default
    // MaxSize, empty engine id and user, zero Boots and Time, a 12-octet digest, no salt and short
    // data, that is 2 + 3 + 16 + 2 + 2 + 10 + 2 = 37. A field added before the digest has to be
    // added here too.
    message.AuthOffset = HeaderSize(body.size()) + version.size() + global.size() +
                         HeaderSize(usmSeq.size()) + HeaderSize(usmContent.size()) + beforeAuth.size() +
                         HeaderSize(usm.AuthParams.size());
    return EncodeTLV(body, asn1::Sequence);
}

bool DecodeV3Message(std::string_view bytes, TSnmpV3Message& message) {
    // Clears what an earlier decode left. After a false return the message may be partly filled.
    message = {};
    TBerReader outer(bytes);
    std::string_view body, global, secParams, usmSeq, flags, authParams;
    if (!outer.Expect(asn1::Sequence, body) || !outer.AtEnd())
        return false;
    TBerReader reader(body);
    std::int64_t version = 0, msgID = 0, maxSize = 0, model = 0, boots = 0, time = 0;
    if (!reader.ReadInteger(version) || version != SnmpMessageVersion3 ||
        !reader.Expect(asn1::Sequence, global))
        return false;
    TBerReader g(global);
    // The flags must be exactly one octet, as flags[0] is read below. Another security model is
    // refused here, before its parameters could be read as USM fields.
    if (!ReadNonNegative(g, INT32_MAX, msgID) || !ReadNonNegative(g, INT32_MAX, maxSize) ||
        !g.Expect(asn1::OctetString, flags) || flags.size() != 1 || !ReadNonNegative(g, INT32_MAX, model) ||
        !g.AtEnd() || model != UsmSecurityModel)
        return false;
    if (!reader.Expect(asn1::OctetString, secParams))
        return false;
    TBerReader s(secParams);
    if (!s.Expect(asn1::Sequence, usmSeq) || !s.AtEnd())
        return false;
    TBerReader u(usmSeq);
    TUsmSecurityParameters& usm = message.Usm;
    if (!u.ReadOctets(usm.EngineId) || !ReadNonNegative(u, INT32_MAX, boots) ||
        !ReadNonNegative(u, INT32_MAX, time) || !u.ReadOctets(usm.UserName) ||
        !u.Expect(asn1::OctetString, authParams) || !u.ReadOctets(usm.PrivParams) || !u.AtEnd())
        return false;
    usm.Boots = static_cast<std::uint32_t>(boots);
    usm.Time = static_cast<std::uint32_t>(time);
    usm.AuthParams.assign(authParams);
    // Works because authParams is a view into bytes; measured from a copied string, the difference
    // would mean nothing.
    message.AuthOffset = static_cast<std::size_t>(authParams.data() - bytes.data());
    message.MsgID = static_cast<std::int32_t>(msgID);
    message.MaxSize = static_cast<std::int32_t>(maxSize);
    message.Flags = static_cast<std::uint8_t>(flags[0]);
    message.SecurityModel = static_cast<std::int32_t>(model);
    std::uint8_t tag = 0;
    std::string_view data;
    // A plain scoped PDU stays encoded as it came; an encrypted one is the OCTET STRING's content.
    const std::size_t begin = reader.Position();
    if (!reader.Read(tag, data) || !reader.AtEnd())
        return false;
    // The flag and the tag have to agree: a message flagged Priv whose data is a bare SEQUENCE is
    // refused, and so is the reverse.
    if (message.Flags & usmflag::Priv) {
        if (tag != asn1::OctetString)
            return false;
        message.Data.assign(data);
    } else {
        if (tag != asn1::Sequence)
            return false;
        // Read has stripped the tag and length from data, so the item is cut from body instead;
        // AtEnd has shown that nothing follows it.
        message.Data.assign(body.substr(begin));
    }
    return true;
}
