#pragma once
// The switch address a user types, checked before any packet is sent: a dotted-decimal IPv4
// address (four parts of decimal digits, each 0-255), or a host name that resolves to an IPv4
// address. Nothing else reaches the network: the SNMP layer reads only dotted addresses, and
// a mistyped one must never turn into another host's.
#include "platform/Exceptions.h"

#include <functional>
#include <optional>
#include <string>

// The typed text is neither: the message names it.
class EHostAddress : public vt::Exception {
public:
    using Exception::Exception;
};

// The first IPv4 address of a host name in dotted form, or nothing when it has none.
using TResolveIPv4 = std::function<std::optional<std::string>(const std::string& name)>;

bool IsDottedDecimalIPv4(const std::string& text);
// Letters, digits, hyphens and underscores (which some networks' names hold) in dot-separated
// labels, no label starting or ending with a hyphen, and a last label that is not all digits, so
// that no number in any notation the resolver knows passes for a name.
bool IsHostName(const std::string& text);
// The system's resolver (getaddrinfo, IPv4 only).
std::optional<std::string> ResolveIPv4(const std::string& name);

// Why no packet may go to address, as the words after "is" ("a multicast address"), or nothing
// when one may. Never: 0.0.0.0/8, 224.0.0.0/4, 240.0.0.0/4 (with 255.255.255.255), 169.254.0.0/16,
// and any text that is not dotted-decimal IPv4. Loopback (127.0.0.0/8) only when loopbackChosen:
// the user typed a loopback address or allowed a loopback prefix.
std::optional<std::string> NoSendReason(const std::string& address, bool loopbackChosen);
bool IsLoopbackIPv4(const std::string& address);

// The dotted IPv4 address to query for text; throws EHostAddress when there is none, or when it
// is one no packet may go to (loopback passes: the user typed it).
std::string CheckHostAddress(const std::string& text, const TResolveIPv4& resolve = ResolveIPv4);
