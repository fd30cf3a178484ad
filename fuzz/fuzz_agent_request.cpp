// The test agent's request decoder on arbitrary datagrams. What it accepts, echoed in a
// GetResponse as the agent does on an error, decodes again to the same request; and the SNMP
// client reads that answer completely, with one name per varbind and the same community and
// request-id.
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"
#include "tools/TestAgent.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::int32_t SignedValue(const std::string& content) {
    std::uint32_t v = static_cast<signed char>(content[0]) < 0 ? 0xFFFFFFFFu : 0;
    for (unsigned char b : content)
        v = v << 8 | b;
    return static_cast<std::int32_t>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    TAgentRequest request;
    if (!DecodeAgentRequest(datagram, request))
        return 0;
    Check(!request.RequestIdContent.empty() && request.RequestIdContent.size() <= 4);
    Check(request.PDUType >= 0xA0 && request.PDUType <= (request.Version == 1 ? 0xA5 : 0xA4));

    std::string varBinds;
    bool primitive = true;
    for (const auto& vb : request.VarBinds) {
        Check(!vb.NameContent.empty() && !vb.Arcs.empty());
        varBinds += EncodeTLV(EncodeTLV(vb.NameContent, 0x06) + EncodeTLV(vb.Content, vb.Tag), 0x30);
        primitive = primitive && (vb.Tag & 0x20) == 0;
    }
    const std::string answer =
        EncodeAgentResponse(request.Community, request.RequestIdContent, 2, 1, varBinds);

    TAgentRequest echoed;
    Check(DecodeAgentRequest(answer, echoed));
    Check(echoed.Community == request.Community);
    Check(echoed.PDUType == 0xA2);
    Check(echoed.RequestIdContent == request.RequestIdContent);
    Check(echoed.VarBinds.size() == request.VarBinds.size());
    for (std::size_t i = 0; i < request.VarBinds.size(); ++i) {
        Check(echoed.VarBinds[i].NameContent == request.VarBinds[i].NameContent);
        Check(echoed.VarBinds[i].Arcs == request.VarBinds[i].Arcs);
        Check(echoed.VarBinds[i].Tag == request.VarBinds[i].Tag);
        Check(echoed.VarBinds[i].Content == request.VarBinds[i].Content);
    }

    // The client steps into constructed values, so only answers of plain values line up.
    if (!primitive)
        return 0;
    TvtSNMPInfo info;
    Check(info.Decode(answer));
    Check(info.Community == request.Community);
    Check(info.PDUType == 0xA2);
    Check(info.RequestID == SignedValue(request.RequestIdContent));
    Check(info.ErrorStatus == 2 && info.ErrorIndex == 1);
    Check(info.Names.size() == request.VarBinds.size());
    for (std::size_t i = 0; i < request.VarBinds.size(); ++i)
        Check(info.Names[i] == DecodeOID(request.VarBinds[i].NameContent));
    return 0;
}
