// Feeds arbitrary datagrams to the SNMP message decoder and to the item reader. A message read
// whole goes round decode -> encode -> decode: the community, PDU type, request-id and value
// tags survive, and from the first encoding on the round trip changes nothing (the decoder
// keeps integers, error fields and unknown values only as far as the encoder can write them,
// so the first encoding may differ from the input).
#include "platform/Exceptions.h"
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The encoding of a decoded record; false when a name is no OID text.
bool Encoded(TvtSNMPInfo& info, std::string& bytes) {
    try {
        bytes = info.Encode();
        return true;
    } catch (const vt::Exception&) {
        return false;
    }
}

void RoundTrip(TvtSNMPInfo& first) {
    // The decoder steps into a PDU only when it is constructed; a primitive one is read past
    // whole, and its encoding then holds no fields to read back.
    if (!(first.PDUType & 0x20))
        return;
    for (const auto& value : first.Values)
        if (value.Tag & 0x20)
            return; // the decoder steps into constructed values, the encoder writes them as text
    std::string once;
    if (!Encoded(first, once))
        return;
    TvtSNMPInfo second;
    Check(second.Decode(once));
    Check(second.Community == first.Community);
    Check(second.PDUType == first.PDUType);
    Check(second.RequestID == first.RequestID);
    Check(second.Values.size() == first.Values.size());
    for (std::size_t i = 0; i < first.Values.size(); ++i) // tag 0 is written as OCTET STRING
        Check(second.Values[i].Tag == (first.Values[i].Tag == 0 ? asn1::OctetString : first.Values[i].Tag));
    // Names are taken from whatever item stands in their place (an IpAddress can spell an OID
    // text), so they are compared from the first encoding on.
    std::string twice;
    Check(Encoded(second, twice));
    Check(twice == once);
    TvtSNMPInfo third;
    Check(third.Decode(twice));
    Check(third.Names == second.Names);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    TvtSNMPInfo info;
    const bool whole = info.Decode(bytes);
    if (info.Names.size() != info.Values.size())
        __builtin_trap();
    if (whole)
        RoundTrip(info);
    else
        try { // names that are no OID text raise the conversion error
            (void)info.Encode();
        } catch (const vt::Exception&) {
        }

    // Item by item from the start, stepping over what does not fit.
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t before = pos;
        std::uint8_t tag = 0;
        const std::string text = DecodeItem(bytes, pos, tag);
        if (pos > bytes.size())
            __builtin_trap();
        if (pos == before)
            ++pos;
        if (tag == asn1::ObjectId && !text.empty())
            (void)CompareOID(text, "1.3.6.1.2.1");
    }
    return 0;
}
