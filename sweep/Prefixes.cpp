#include "sweep/Prefixes.h"

#include "platform/HostAddress.h"

#include <algorithm>
#include <charconv>

namespace {

uint32_t Mask(int length) {
    return length == 0 ? 0u : ~0u << (32 - length);
}

// address with the bits below length cleared.
TIPv6Octets Masked6(TIPv6Octets address, int length) {
    for (int i = 0; i < 16; ++i) {
        const int bits = std::clamp(length - 8 * i, 0, 8);
        address[static_cast<std::size_t>(i)] &= static_cast<uint8_t>(0xFF00u >> bits);
    }
    return address;
}

} // namespace

bool TIpv4Prefix::Contains(uint32_t address) const {
    return !IPv6 && (address & Mask(Length)) == Network;
}

bool TIpv4Prefix::Contains(const TIPv6Octets& address) const {
    return IPv6 && Masked6(address, Length) == Network6;
}

std::string TIpv4Prefix::Text() const {
    if (IPv6)
        return IPv6Text(Network6) + "/" + std::to_string(Length);
    return std::to_string(Network >> 24) + "." + std::to_string((Network >> 16) & 255) + "." +
           std::to_string((Network >> 8) & 255) + "." + std::to_string(Network & 255) + "/" +
           std::to_string(Length);
}

std::optional<uint32_t> ParseIpv4(const std::string& text) {
    if (!IsDottedDecimalIPv4(text))
        return std::nullopt;
    uint32_t value = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        unsigned octet = 0;
        const auto [next, ec] = std::from_chars(p, end, octet);
        if (ec != std::errc() || octet > 255)
            return std::nullopt;
        value = (value << 8) | octet;
        p = next < end ? next + 1 : next;
    }
    return value;
}

namespace {

// The length after the slash, 0 to most; the whole text when it is not one.
int PrefixLength(const std::string& text, std::size_t slash, int most) {
    int length = most;
    if (slash != std::string::npos) {
        const std::string bits = text.substr(slash + 1);
        const auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), length);
        if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size() || length < 0 ||
            length > most)
            throw EPrefix("\"" + text + "\" has no prefix length from 0 to " + std::to_string(most));
    }
    return length;
}

TIpv4Prefix ParsePrefix6(const std::string& text, std::size_t slash) {
    const auto network = ParseIPv6(text.substr(0, slash));
    if (!network)
        throw EPrefix("\"" + text + "\" is no IPv6 prefix (2001:db8::/n)");
    TIpv4Prefix prefix;
    prefix.IPv6 = true;
    prefix.Length = PrefixLength(text, slash, 128);
    if (Masked6(*network, prefix.Length) != *network)
        throw EPrefix("\"" + text + "\" has host bits set below /" + std::to_string(prefix.Length));
    prefix.Network6 = *network;
    return prefix;
}

} // namespace

TIpv4Prefix ParsePrefix(const std::string& text) {
    const auto slash = text.find('/');
    const std::string address = text.substr(0, slash);
    if (address.find(':') != std::string::npos)
        return ParsePrefix6(text, slash);
    const auto network = ParseIpv4(address);
    if (!network)
        throw EPrefix("\"" + text + "\" is no IPv4 prefix (a.b.c.d/n)");
    const int length = PrefixLength(text, slash, 32);
    if ((*network & ~Mask(length)) != 0)
        throw EPrefix("\"" + text + "\" has host bits set below /" + std::to_string(length));
    TIpv4Prefix prefix;
    prefix.Network = *network;
    prefix.Length = length;
    return prefix;
}

TIpv4Prefix ParseAllowedPrefix(const std::string& text) {
    const TIpv4Prefix prefix = ParsePrefix(text);
    if (prefix.IPv6 && prefix.Length < 32)
        throw EPrefix("\"" + text +
                      "\" is wider than /32: a sweep may be allowed IPv6 prefixes from /32 to /128");
    if (!prefix.IPv6 && prefix.Length < 8)
        throw EPrefix("\"" + text + "\" is wider than /8: a sweep may be allowed prefixes from /8 to /32");
    return prefix;
}

bool TAllowedPrefixes::Contains(const std::string& address) const {
    if (address.find(':') != std::string::npos) {
        // Only the canonical text: the one form the program hands on.
        if (!IsCanonicalIPv6(address))
            return false;
        const TIPv6Octets octets = *ParseIPv6(address);
        for (const auto& p : FPrefixes)
            if (p.Contains(octets))
                return true;
        return false;
    }
    const auto value = ParseIpv4(address);
    if (!value)
        return false;
    for (const auto& p : FPrefixes)
        if (p.Contains(*value))
            return true;
    return false;
}

std::string TAllowedPrefixes::Text() const {
    std::string text;
    for (const auto& p : FPrefixes)
        text += (text.empty() ? "" : " ") + p.Text();
    return text;
}
