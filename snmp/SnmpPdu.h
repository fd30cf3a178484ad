#pragma once
// SNMP v2 PDUs (RFC 3416) and the v2c message around them: GetNext and GetBulk requests,
// responses with the exception values, Counter64. The v1 record in vtSNMPLib is left as it is;
// this codec serves v2c and, inside the scoped PDU, v3.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asn1 {
constexpr std::uint8_t Counter64 = 0x46;
constexpr std::uint8_t GetBulkRequest = 0xA5;
constexpr std::uint8_t Report = 0xA8;
constexpr std::uint8_t NoSuchObject = 0x80;
constexpr std::uint8_t NoSuchInstance = 0x81;
constexpr std::uint8_t EndOfMibView = 0x82;
} // namespace asn1

// SNMPv2-PDU version numbers in the message.
constexpr int SnmpMessageVersion2c = 1;
constexpr int SnmpMessageVersion3 = 3;

// Reads BER items one after the other from a byte string. Every read checks that the whole
// item lies inside the data; a failed read returns false and leaves the reader where it was.
class TBerReader {
public:
    explicit TBerReader(std::string_view data) : FData(data) {}
    bool AtEnd() const { return FPos >= FData.size(); }
    std::size_t Position() const { return FPos; }
    // Any item: its tag and content (a view into the data).
    bool Read(std::uint8_t& tag, std::string_view& content);
    // An item that must carry this tag.
    bool Expect(std::uint8_t tag, std::string_view& content);
    bool ReadInteger(std::int64_t& value);
    bool ReadOctets(std::string& value);

private:
    std::string_view FData;
    std::size_t FPos = 0;
};

// True for the v2 exception tags: noSuchObject, noSuchInstance, endOfMibView.
bool IsSnmpException(std::uint8_t tag);

struct TSnmpVarBind {
    std::string Oid;
    std::uint8_t Tag = 0x05; // NULL in requests
    std::string Text;        // the value as a walk gives it (see SnmpValueText)
};

struct TSnmpPdu {
    std::uint8_t Type = 0xA1;
    std::int32_t RequestID = 0;
    std::int32_t ErrorStatus = 0; // non-repeaters in a GetBulk
    std::int32_t ErrorIndex = 0;  // max-repetitions in a GetBulk
    std::vector<TSnmpVarBind> VarBinds;
};

// The value text the v1 walk gives for the v1 tags; Counter64 in decimal; "" for the
// exceptions and for tags it does not know.
std::string SnmpValueText(std::uint8_t tag, std::string_view content);

// Values are encoded from their text as the v1 record does (requests carry NULL).
std::string EncodeSnmpPdu(const TSnmpPdu& pdu);
// False for anything that is not a whole, well-formed PDU.
bool DecodeSnmpPdu(std::uint8_t tag, std::string_view content, TSnmpPdu& pdu);

std::string EncodeV2cMessage(const std::string& community, const TSnmpPdu& pdu);
// False unless it is a whole v2c message.
bool DecodeV2cMessage(std::string_view bytes, std::string& community, TSnmpPdu& pdu);

// The name of any v1 or v2 error-status ("tooBig" ... "inconsistentName"), or its number.
std::string SnmpErrorStatusText(int status);
