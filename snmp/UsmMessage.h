#pragma once
// The SNMPv3 message (RFC 3412) with USM security parameters (RFC 3414) and the scoped PDU.
#include "snmp/SnmpPdu.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace usmflag {
constexpr std::uint8_t Auth = 0x01;
constexpr std::uint8_t Priv = 0x02;
constexpr std::uint8_t Reportable = 0x04;
} // namespace usmflag

constexpr int UsmSecurityModel = 3;
constexpr std::int32_t UsmMaxMessageSize = 65507;

struct TUsmSecurityParameters {
    std::string EngineId;
    std::uint32_t Boots = 0;
    std::uint32_t Time = 0;
    std::string UserName;
    std::string AuthParams; // the digest; zeros while it is computed
    std::string PrivParams; // the salt
};

struct TSnmpV3Message {
    std::int32_t MsgID = 0;
    std::int32_t MaxSize = UsmMaxMessageSize;
    std::uint8_t Flags = 0;
    std::int32_t SecurityModel = UsmSecurityModel;
    TUsmSecurityParameters Usm;
    // msgData: the encoded scoped PDU, or with the Priv flag the encrypted one.
    std::string Data;
    // Where the digest's octets lie in the whole message (set by encoding and decoding).
    std::size_t AuthOffset = 0;
};

std::string EncodeScopedPdu(const std::string& contextEngineId, const std::string& contextName,
                            const TSnmpPdu& pdu);
// Octets after the scoped PDU (DES padding) are ignored.
bool DecodeScopedPdu(std::string_view bytes, std::string& contextEngineId, std::string& contextName,
                     TSnmpPdu& pdu);

// Encodes and sets message.AuthOffset.
std::string EncodeV3Message(TSnmpV3Message& message);
// False unless it is a whole v3 message with USM parameters.
bool DecodeV3Message(std::string_view bytes, TSnmpV3Message& message);
