// Feeds arbitrary datagrams to the v2c and v3 decoders: the message, the USM header, the
// scoped PDU (plain and after each cipher), the exceptions and Counter64.
#include "platform/Exceptions.h"
#include "snmp/SnmpPdu.h"
#include "snmp/Usm.h"
#include "snmp/UsmMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void CheckPdu(const TSnmpPdu& pdu) {
    for (const auto& vb : pdu.VarBinds)
        if (vb.Oid.empty() || (IsSnmpException(vb.Tag) && !vb.Text.empty()))
            __builtin_trap();
}

void ScopedPdu(const std::string& bytes) {
    std::string engine, context;
    TSnmpPdu pdu;
    if (DecodeScopedPdu(bytes, engine, context, pdu))
        CheckPdu(pdu);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string community;
    TSnmpPdu pdu;
    if (DecodeV2cMessage(bytes, community, pdu))
        CheckPdu(pdu);

    TSnmpV3Message m;
    if (!DecodeV3Message(bytes, m))
        return 0;
    if (m.AuthOffset + m.Usm.AuthParams.size() > bytes.size() ||
        bytes.compare(m.AuthOffset, m.Usm.AuthParams.size(), m.Usm.AuthParams) != 0)
        __builtin_trap();
    // Re-encoding what was read and reading it again gives the same fields.
    TSnmpV3Message again = m;
    const std::string encoded = EncodeV3Message(again);
    TSnmpV3Message back;
    if (!DecodeV3Message(encoded, back) || back.MsgID != m.MsgID || back.Flags != m.Flags ||
        back.Usm.EngineId != m.Usm.EngineId || back.Usm.UserName != m.Usm.UserName ||
        back.Usm.AuthParams != m.Usm.AuthParams || back.Data != m.Data)
        __builtin_trap();
    if (!(m.Flags & usmflag::Priv)) {
        ScopedPdu(m.Data);
        return 0;
    }
    const std::string key(32, '\x5a');
    for (auto priv : {TSnmpPrivProtocol::DES, TSnmpPrivProtocol::AES128, TSnmpPrivProtocol::AES256}) {
        std::string plain;
        if (UsmDecrypt(priv, key, m.Usm.Boots, m.Usm.Time, m.Usm.PrivParams, m.Data, plain))
            ScopedPdu(plain);
    }
    return 0;
}
