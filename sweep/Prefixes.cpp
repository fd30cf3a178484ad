#include "sweep/Prefixes.h"

#include "platform/HostAddress.h"

#include <charconv>

namespace {

uint32_t Mask(int length) {
    return length == 0 ? 0u : ~0u << (32 - length);
}

} // namespace

bool TIpv4Prefix::Contains(uint32_t address) const {
    return (address & Mask(Length)) == Network;
}

std::string TIpv4Prefix::Text() const {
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

TIpv4Prefix ParsePrefix(const std::string& text) {
    const auto slash = text.find('/');
    const std::string address = text.substr(0, slash);
    const auto network = ParseIpv4(address);
    if (!network)
        throw EPrefix("\"" + text + "\" is no IPv4 prefix (a.b.c.d/n)");
    int length = 32;
    if (slash != std::string::npos) {
        const std::string bits = text.substr(slash + 1);
        const auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), length);
        if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size() || length < 0 ||
            length > 32)
            throw EPrefix("\"" + text + "\" has no prefix length from 0 to 32");
    }
    if ((*network & ~Mask(length)) != 0)
        throw EPrefix("\"" + text + "\" has host bits set below /" + std::to_string(length));
    return {*network, length};
}

TIpv4Prefix ParseAllowedPrefix(const std::string& text) {
    const TIpv4Prefix prefix = ParsePrefix(text);
    if (prefix.Length < 8)
        throw EPrefix("\"" + text + "\" is wider than /8: a sweep may be allowed prefixes from /8 to /32");
    return prefix;
}

bool TAllowedPrefixes::Contains(const std::string& address) const {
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
