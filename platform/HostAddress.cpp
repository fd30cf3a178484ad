#include "platform/HostAddress.h"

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

std::optional<std::string> NoSendReason(const std::string& address, bool loopbackChosen) {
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

bool IsLoopbackIPv4(const std::string& address) {
    const auto value = DottedValue(address);
    return value && *value >> 24 == 127;
}

std::string CheckHostAddress(const std::string& text, const TResolveIPv4& resolve) {
    std::string address;
    if (IsDottedDecimalIPv4(text))
        address = text;
    else if (!IsHostName(text))
        throw EHostAddress("'" + text + "' is not an IPv4 address");
    else if (const auto found = resolve ? resolve(text) : std::nullopt; found && IsDottedDecimalIPv4(*found))
        address = *found;
    else
        throw EHostAddress("'" + text +
                           "' is not an IPv4 address, and no IPv4 address was found for that host name");
    if (const auto why = NoSendReason(address, true))
        throw EHostAddress("'" + text + "' " + (address == text ? "" : "resolves to " + address + ", ") +
                           (address == text ? "is " : "") + *why + ": nothing was sent.");
    return address;
}
