// Feeds arbitrary datagrams to the SNMP message decoder and to the item reader.
#include "platform/Exceptions.h"
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    TvtSNMPInfo info;
    info.Decode(bytes);
    if (info.Names.size() != info.Values.size())
        __builtin_trap();
    // Encoding what was read: names that are no OID text raise the conversion error.
    try {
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
