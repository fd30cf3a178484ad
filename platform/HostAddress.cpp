#include "platform/HostAddress.h"

#include "platform/Convert.h"

#include <cstdint>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The 32-bit value of a dotted-decimal IPv4 address, or nothing for any other text.
std::optional<uint32_t> DottedValue(const std::string& text) {
    if (!IsDottedDecimalIPv4(text))
        return std::nullopt;
    uint32_t value = 0, part = 0;
    for (const char c : text) {
        if (c == '.') {
            value = (value << 8) | part;
            part = 0;
        } else {
            part = part * 10 + static_cast<uint32_t>(c - '0');
        }
    }
    return (value << 8) | part;
}

// Why no packet may go to an IPv6 address, or nothing.
std::optional<std::string> NoSendReasonIPv6(const TIPv6Octets& a, bool loopbackChosen) {
    const auto zeroUpTo = [&a](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != 0)
                return false;
        return true;
    };
    if (zeroUpTo(16))
        return "the unspecified address (::)";
    if (zeroUpTo(15) && a[15] == 1)
        return loopbackChosen ? std::nullopt : std::optional<std::string>("a loopback address");
    if (zeroUpTo(12))
        return "an IPv4-compatible address (::/96): type the IPv4 address";
    if (zeroUpTo(10) && a[10] == 0xFF && a[11] == 0xFF)
        return "an IPv4-mapped address (::ffff:0:0/96): type the IPv4 address";
    if (a[0] == 0xFF)
        return "a multicast address (ff00::/8)";
    if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80)
        return "a link-local address (fe80::/10) without a zone";
    return std::nullopt;
}

// The literal inside "[...]" and the port after "]:", when text has that form.
bool SplitBracketed(const std::string& text, std::string& inner, std::optional<int>& port) {
    if (text.empty() || text[0] != '[')
        return false;
    const auto close = text.find(']');
    if (close == std::string::npos)
        return false;
    inner = text.substr(1, close - 1);
    port.reset();
    if (close + 1 == text.size())
        return true;
    if (text[close + 1] != ':' || close + 2 == text.size() || text.size() - close - 2 > 5)
        return false;
    int value = 0;
    for (std::size_t i = close + 2; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

} // namespace

bool IsDottedDecimalIPv4(const std::string& text) {
    int parts = 0;
    std::size_t i = 0;
    for (;;) {
        int value = 0;
        std::size_t digits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
            value = value * 10 + (text[i] - '0');
            if (value > 255)
                return false;
        }
        if (digits == 0)
            return false;
        ++parts;
        if (i == text.size())
            return parts == 4;
        if (text[i] != '.' || parts == 4)
            return false;
        ++i;
    }
}

bool IsHostName(const std::string& text) {
    if (text.empty() || text.size() > 253)
        return false;
    std::size_t start = 0;
    bool lastLabelHasLetter = false;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::size_t end = dot == std::string::npos ? text.size() : dot;
        if (end == start || end - start > 63 || text[start] == '-' || text[end - 1] == '-')
            return false;
        lastLabelHasLetter = false;
        for (std::size_t i = start; i < end; ++i) {
            const char c = text[i];
            if (!IsLetter(c) && !IsDigit(c) && c != '-' && c != '_')
                return false;
            lastLabelHasLetter = lastLabelHasLetter || !IsDigit(c);
        }
        if (dot == std::string::npos)
            return lastLabelHasLetter;
        start = dot + 1;
    }
}

std::optional<TIPv6Octets> ParseIPv6(const std::string& text) {
    // Groups before and after the "::" (when there is one), then put together.
    uint16_t head[8], tail[8];
    std::size_t heads = 0, tails = 0;
    bool gap = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (n < 2)
        return std::nullopt;
    if (text.compare(0, 2, "::") == 0) {
        gap = true;
        i = 2;
    } else if (text[0] == ':') {
        return std::nullopt;
    }
    while (i < n) {
        // An IPv4 tail: digits and dots up to the end.
        const std::size_t end = text.find(':', i);
        const std::string group = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        uint16_t* groups = gap ? tail : head;
        std::size_t& count = gap ? tails : heads;
        if (end == std::string::npos && group.find('.') != std::string::npos) {
            if (!IsDottedDecimalIPv4(group) || heads + tails + 2 > (gap ? 7u : 8u))
                return std::nullopt;
            const uint32_t v = DottedValue(group).value_or(0);
            groups[count++] = static_cast<uint16_t>(v >> 16);
            groups[count++] = static_cast<uint16_t>(v & 0xFFFF);
            break;
        }
        if (group.empty() || group.size() > 4 || heads + tails >= 8)
            return std::nullopt;
        uint16_t value = 0;
        for (const char c : group) {
            const int h = vt::HexDigitValue(c);
            if (h < 0)
                return std::nullopt;
            value = static_cast<uint16_t>((value << 4) | h);
        }
        groups[count++] = value;
        if (end == std::string::npos)
            break;
        i = end + 1;
        if (i < n && text[i] == ':') {
            if (gap)
                return std::nullopt;
            gap = true;
            ++i;
        } else if (i == n) {
            return std::nullopt; // a single trailing colon
        }
    }
    const std::size_t total = heads + tails;
    if (gap ? total > 7 : total != 8)
        return std::nullopt;
    TIPv6Octets out{};
    for (std::size_t g = 0; g < heads; ++g) {
        out[2 * g] = static_cast<uint8_t>(head[g] >> 8);
        out[2 * g + 1] = static_cast<uint8_t>(head[g] & 0xFF);
    }
    for (std::size_t g = 0; g < tails; ++g) {
        const std::size_t at = 8 - tails + g;
        out[2 * at] = static_cast<uint8_t>(tail[g] >> 8);
        out[2 * at + 1] = static_cast<uint8_t>(tail[g] & 0xFF);
    }
    return out;
}

std::string IPv6Text(const TIPv6Octets& octets) {
    uint16_t groups[8];
    for (std::size_t g = 0; g < 8; ++g)
        groups[g] = static_cast<uint16_t>((octets[2 * g] << 8) | octets[2 * g + 1]);
    const bool mapped = groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0 &&
                        groups[4] == 0 && groups[5] == 0xFFFF;
    const std::size_t hexGroups = mapped ? 6 : 8;
    // The longest run of zero groups, two or more long; the first of equal runs.
    std::size_t bestAt = 8, bestLength = 0;
    for (std::size_t g = 0; g < hexGroups;) {
        if (groups[g] != 0) {
            ++g;
            continue;
        }
        std::size_t end = g;
        while (end < hexGroups && groups[end] == 0)
            ++end;
        if (end - g > bestLength) {
            bestAt = g;
            bestLength = end - g;
        }
        g = end;
    }
    if (bestLength < 2)
        bestAt = 8;
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t g = 0; g < hexGroups; ++g) {
        if (g == bestAt) {
            text += "::";
            g += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':')
            text += ':';
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int d = (groups[g] >> shift) & 0xF;
            if (d != 0 || started || shift == 0) {
                text += digits[d];
                started = true;
            }
        }
    }
    if (mapped) {
        if (text.back() != ':')
            text += ':';
        text += std::to_string(octets[12]) + "." + std::to_string(octets[13]) + "." +
                std::to_string(octets[14]) + "." + std::to_string(octets[15]);
    }
    return text;
}

std::string IPv6OctetsText(const std::string& octets) {
    if (octets.size() != 16)
        return {};
    TIPv6Octets bytes{};
    for (std::size_t i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(octets[i]);
    return IPv6Text(bytes);
}

std::optional<std::string> CanonicalIPv6(const std::string& text) {
    std::string inner = text;
    if (!text.empty() && text.front() == '[') {
        if (text.size() < 2 || text.back() != ']')
            return std::nullopt;
        inner = text.substr(1, text.size() - 2);
    }
    const auto octets = ParseIPv6(inner);
    if (!octets)
        return std::nullopt;
    return IPv6Text(*octets);
}

bool IsCanonicalIPv6(const std::string& text) {
    const auto octets = ParseIPv6(text);
    return octets && IPv6Text(*octets) == text;
}

bool IsAddressLiteral(const std::string& text) {
    return IsDottedDecimalIPv4(text) || IsCanonicalIPv6(text);
}

std::optional<std::string> NoSendReason(const std::string& address, bool loopbackChosen) {
    if (address.find(':') != std::string::npos) {
        if (!IsCanonicalIPv6(address))
            return "not an IPv4 or IPv6 address";
        return NoSendReasonIPv6(*ParseIPv6(address), loopbackChosen);
    }
    const auto value = DottedValue(address);
    if (!value)
        return "not an IPv4 address";
    const uint32_t a = *value;
    if (a >> 24 == 0)
        return "an address of this host (0.0.0.0/8)";
    if (a == 0xFFFFFFFFu)
        return "the broadcast address";
    if (a >> 28 == 0xE)
        return "a multicast address";
    if (a >> 28 == 0xF)
        return "a reserved address (240.0.0.0/4)";
    if (a >> 16 == 0xA9FE)
        return "a link-local address (169.254.0.0/16)";
    if (a >> 24 == 127 && !loopbackChosen)
        return "a loopback address";
    return std::nullopt;
}

bool IsLoopbackAddress(const std::string& address) {
    if (address.find(':') != std::string::npos)
        return address == "::1";
    const auto value = DottedValue(address);
    return value && *value >> 24 == 127;
}

THostTarget CheckHostTarget(const std::string& text, const TResolveHost& resolve) {
    const char* const notAnAddress = "' is not an IPv4 or IPv6 address";
    THostTarget target;
    std::string inner;
    std::optional<int> port;
    const char* const bracketHint = " (brackets hold an IPv6 address, and a port follows as [address]:port)";
    if (!text.empty() && text[0] == '[') {
        const auto canonical = SplitBracketed(text, inner, port) ? CanonicalIPv6(inner) : std::nullopt;
        if (!canonical)
            throw EHostAddress("'" + text + notAnAddress + bracketHint);
        target.Address = *canonical;
        target.Port = port.value_or(0);
    } else if (IsDottedDecimalIPv4(text)) {
        target.Address = text;
    } else if (const auto canonical = CanonicalIPv6(text)) {
        target.Address = *canonical;
    } else if (!IsHostName(text)) {
        throw EHostAddress("'" + text + notAnAddress);
    } else if (const auto found = resolve ? resolve(text) : std::nullopt;
               found && (IsDottedDecimalIPv4(*found) || CanonicalIPv6(*found))) {
        target.Address = IsDottedDecimalIPv4(*found) ? *found : *CanonicalIPv6(*found);
    } else {
        throw EHostAddress("'" + text + notAnAddress +
                           ", and no IPv4 or IPv6 address was found for that host name");
    }
    const bool typed = target.Address == text;
    if (const auto why = NoSendReason(target.Address, true))
        throw EHostAddress("'" + text + "' " +
                           (typed || !IsHostName(text) ? "is " : "resolves to " + target.Address + ", ") +
                           *why + ": nothing was sent.");
    return target;
}

std::string CheckHostAddress(const std::string& text, const TResolveHost& resolve) {
    const THostTarget target = CheckHostTarget(text, resolve);
    if (target.Port != 0)
        throw EHostAddress("'" + text + "' names a port: give the address alone here");
    return target.Address;
}
