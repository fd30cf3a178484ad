#pragma once
// BER encoding as far as SNMP v1 needs it, OID text <-> content, and value texts.
// Byte strings are std::string (they may hold NUL bytes). Read positions are 0-based
// indexes into the message; every reader checks the bounds, so a short buffer is never
// read past.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Tags handled by the encoder and decoder.
namespace asn1 {
constexpr std::uint8_t Integer = 0x02;
constexpr std::uint8_t OctetString = 0x04;
constexpr std::uint8_t Null = 0x05;
constexpr std::uint8_t ObjectId = 0x06;
constexpr std::uint8_t Sequence = 0x30;
constexpr std::uint8_t IpAddress = 0x40;
constexpr std::uint8_t Counter32 = 0x41;
constexpr std::uint8_t Gauge32 = 0x42;
constexpr std::uint8_t TimeTicks = 0x43;
constexpr std::uint8_t Opaque = 0x44;
constexpr std::uint8_t GetRequest = 0xA0;
constexpr std::uint8_t GetNextRequest = 0xA1;
constexpr std::uint8_t GetResponse = 0xA2;
constexpr std::uint8_t SetRequest = 0xA3;
constexpr std::uint8_t Trap = 0xA4;
} // namespace asn1

// Short form below 128, else 0x80|n followed by n big-endian bytes without leading zeros.
std::string EncodeLength(std::size_t length);

// Reads a length at pos and moves pos past the length bytes. Returns -1 when the length
// bytes run past the end of the message (pos then stands at the end). Long forms of more
// than four bytes keep the low 32 bits.
std::int32_t DecodeLength(const std::string& message, std::size_t& pos);

// tag, EncodeLength(content.size()), content.
std::string EncodeTLV(const std::string& content, std::uint8_t tag);

// Shortest two's-complement big-endian form, 1 to 4 bytes.
std::string EncodeInteger(std::int32_t value);

// Big-endian unsigned in 1 to 4 bytes, no leading zero byte (Counter32, Gauge32, TimeTicks).
std::string EncodeUnsigned(std::uint32_t value);

// One sub-identifier in base 128, high groups first, 0x80 on all but the last byte.
std::string EncodeSubId(std::int64_t value);

// Reads one sub-identifier from content at pos, moving pos past it. Stops at the end of
// the content even when the last byte still has bit 0x80 set.
std::int64_t DecodeSubId(const std::string& content, std::size_t& pos);

// Removes the first arc (and the dot behind it) from oid and returns it. An empty or
// non-numeric arc raises vt::EConvertError.
std::int64_t NextArc(std::string& oid);

// OID text ("1.3.6.1") to OBJECT IDENTIFIER content. Raises vt::EConvertError for a text
// with fewer than two arcs, a leading dot or a non-numeric arc. A trailing dot is ignored.
std::string EncodeOID(const std::string& oid);

// OBJECT IDENTIFIER content to OID text; empty content gives "".
std::string DecodeOID(const std::string& content);

// Reads the item at pos and returns its text; tag is set to its tag (5 when there was no
// room for a tag and a length). Constructed items give "$" + two hex digits and leave pos
// on their first content byte. A truncated item gives "" and leaves pos after its length.
// Never raises.
std::string DecodeItem(const std::string& message, std::size_t& pos, std::uint8_t& tag);

// What makes the first item of bytes (an SNMP message, or a scoped PDU) break the encoding rules
// SNMP lives by, in words for an error message; "" when nothing does. Finds lengths that run past
// the message or the item around them, indefinite lengths, items nested deeper than
// MaxBerNesting, INTEGERs of more than 8 bytes, unsigned numbers of more than 9 and
// sub-identifiers of more than 32 bits. Bytes after the first item are not read. Reads without
// recursion, whatever the nesting.
constexpr int MaxBerNesting = 16;
std::string BerMalformation(std::string_view bytes);

// Compares two OID texts arc by arc as unsigned numbers: <0, 0 or >0. A text that is a
// prefix of the other is the smaller. Arcs that are not numbers compare as 0.
int CompareOID(const std::string& a, const std::string& b);
