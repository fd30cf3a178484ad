#pragma once
// The switch address a user types, checked before any packet is sent: a dotted-decimal IPv4
// address (four parts of decimal digits, each 0-255), an IPv6 literal (bare, or in brackets with
// an optional port: "[2001:db8::10]:1161"), or a host name that resolves to either (IPv4 first).
// Nothing else reaches the network: the SNMP layer reads only literal addresses, and a mistyped
// one must never turn into another host's.
#include "platform/Exceptions.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The typed text is neither: the message names it.
class EHostAddress : public vt::Exception {
public:
    using Exception::Exception;
};

// The address of a host name as text (dotted IPv4, or an IPv6 literal when the name has no IPv4
// address), or nothing when it has none.
using TResolveHost = std::function<std::optional<std::string>(const std::string& name)>;

using TIPv6Octets = std::array<uint8_t, 16>;

bool IsDottedDecimalIPv4(const std::string& text);
// Letters, digits, hyphens and underscores (which some networks' names hold) in dot-separated
// labels, no label starting or ending with a hyphen, and a last label that is not all digits, so
// that no number in any notation the resolver knows passes for a name.
bool IsHostName(const std::string& text);
// The system's resolver (getaddrinfo): the first IPv4 address, else the first IPv6 one.
std::optional<std::string> ResolveHost(const std::string& name);

// The 16 octets of an IPv6 literal in any of the standard text forms (hex groups of one to four
// digits, upper or lower case, one "::", an IPv4 tail in the last 32 bits); no brackets, no zone.
std::optional<TIPv6Octets> ParseIPv6(const std::string& text);
// The recommended text form (RFC 5952): lower case, no leading zeros, the longest run of two or
// more zero groups (the first of equal runs) as "::", an IPv4-mapped address with a dotted tail.
std::string IPv6Text(const TIPv6Octets& octets);
// IPv6Text of the 16 octets, or "" when there are not 16.
std::string IPv6OctetsText(const std::string& octets);
// The recommended form of an IPv6 literal, bare or in brackets; nothing for any other text.
std::optional<std::string> CanonicalIPv6(const std::string& text);
// True for an IPv6 literal already in its recommended form (as the program stores and sends it).
bool IsCanonicalIPv6(const std::string& text);
// A dotted IPv4 address or a canonical IPv6 literal: an address the program may be handed.
bool IsAddressLiteral(const std::string& text);

// Why no packet may go to address, as the words after "is" ("a multicast address"), or nothing
// when one may. Never: 0.0.0.0/8, 224.0.0.0/4, 240.0.0.0/4 (with 255.255.255.255), 169.254.0.0/16;
// ::, ::/96 and ::ffff:0:0/96 (IPv4 in disguise), fe80::/10 (no zone is taken), ff00::/8; and any
// text that is neither dotted-decimal IPv4 nor a canonical IPv6 literal. Loopback (127.0.0.0/8,
// ::1) only when loopbackChosen: the user typed a loopback address or allowed a loopback prefix.
std::optional<std::string> NoSendReason(const std::string& address, bool loopbackChosen);
// 127.0.0.0/8 or ::1.
bool IsLoopbackAddress(const std::string& address);

// Where a typed address points: the literal address to query and the port, when the text gave
// one ("[::1]:1161"); 0 otherwise.
struct THostTarget {
    std::string Address;
    int Port = 0;
};

// The address (and port) to query for text; throws EHostAddress when there is none, or when it
// is one no packet may go to (loopback passes: the user typed it).
THostTarget CheckHostTarget(const std::string& text, const TResolveHost& resolve = ResolveHost);
// CheckHostTarget for a place that takes no port: a text with one is refused.
std::string CheckHostAddress(const std::string& text, const TResolveHost& resolve = ResolveHost);
