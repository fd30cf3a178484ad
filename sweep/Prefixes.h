#pragma once
// The IPv4 and IPv6 prefixes a sweep may send to ("10.20.0.0/16", "2001:db8:1::/48"). Every
// address a sweep queries, switch or neighbour, is checked against them first.
#include "platform/Exceptions.h"
#include "platform/HostAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A prefix text that cannot be used; the message names it.
class EPrefix : public vt::Exception {
public:
    using vt::Exception::Exception;
};

struct TIpv4Prefix {
    uint32_t Network = 0; // host bits cleared
    int Length = 0;       // 0-32 (0-128 for IPv6)
    // An IPv6 prefix: Network6 holds it, host bits cleared.
    bool IPv6 = false;
    TIPv6Octets Network6{};

    bool Contains(uint32_t address) const;
    bool Contains(const TIPv6Octets& address) const;
    std::string Text() const;
};

// 32-bit value of a dotted-decimal IPv4 address, or nothing for any other text.
std::optional<uint32_t> ParseIpv4(const std::string& text);
// "a.b.c.d/n", or "a.b.c.d" for /32; an IPv6 literal in any standard form with "/n" (0-128), or
// alone for /128. Host bits set below the length are refused, so that a typo such as
// 10.20.1.0/16 does not silently widen to another network.
TIpv4Prefix ParsePrefix(const std::string& text);
// ParsePrefix for a prefix a sweep is allowed to send to: none wider than /8 (IPv4) or /32
// (IPv6), so that a typo or a 0.0.0.0/0 cannot let a sweep loose on every address there is.
TIpv4Prefix ParseAllowedPrefix(const std::string& text);

class TAllowedPrefixes {
public:
    TAllowedPrefixes() = default;
    explicit TAllowedPrefixes(std::vector<TIpv4Prefix> prefixes) : FPrefixes(std::move(prefixes)) {}

    void Add(const TIpv4Prefix& prefix) { FPrefixes.push_back(prefix); }
    // True for a dotted IPv4 address or a canonical IPv6 literal inside one of the prefixes;
    // false for anything else.
    bool Contains(const std::string& address) const;
    bool Empty() const { return FPrefixes.empty(); }
    // "10.20.0.0/16 127.0.0.0/8 2001:db8:1::/48"
    std::string Text() const;

private:
    std::vector<TIpv4Prefix> FPrefixes;
};
