// The test agent's .snmprec reader on arbitrary text: it fails only with ESnmpRecError; the
// records come out in strictly increasing arc order with arcs that match their OID text; every
// record can be served (its name encodes as an OID and decodes back to its arcs); and the
// records written back as hex lines read back as the same records.
#include "snmp/vtASN1util.h"
#include "tools/TestAgent.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string ArcText(const std::vector<std::uint64_t>& arcs) {
    std::string text;
    for (std::size_t i = 0; i < arcs.size(); ++i)
        text += (i ? "." : "") + std::to_string(arcs[i]);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TAgentRecords records;
    try {
        records = ParseSnmpRec(text, "fuzz");
    } catch (const ESnmpRecError&) {
        return 0;
    }
    std::string written;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TAgentRecord& r = records[i];
        Check(r.Arcs.size() >= 2);
        Check((r.Tag & 0x20) == 0);
        if (i > 0)
            Check(CompareArcs(records[i - 1].Arcs, r.Arcs) < 0);
        // The agent answers with EncodeOID of the text: it must give the record's own name.
        Check(DecodeOID(EncodeOID(r.Oid)) == ArcText(r.Arcs));
        (void)RecordText(r);
        written += ArcText(r.Arcs) + "|" + std::to_string(r.Tag) + "x|" + Hex(r.Content) + "\n";
    }
    const TAgentRecords again = ParseSnmpRec(written, "written");
    Check(again.size() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        Check(again[i].Arcs == records[i].Arcs);
        Check(again[i].Tag == records[i].Tag);
        Check(again[i].Content == records[i].Content);
    }
    return 0;
}
