/*
 * Turns a text into an IPv4 address: dotted decimal passes unchanged, a well-formed host name goes
 * through the caller's resolver, and a text that yields no address raises EHostAddress.
 */
#include "shared/HostAddress.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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
            // Testing after each digit keeps value at 2559 or less, so a long run of digits cannot
            // overflow it.
            if (value > 255)
                return false;
        }
        // Catches an empty part, as in "1..2.3" or after the last dot of "1.2.3.".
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
        // The empty-label test comes first, so text[end - 1] stays inside the label; it also
        // rejects a trailing dot.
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

std::string CheckHostAddress(const std::string& text, const TResolveIPv4& resolve) {
    if (IsDottedDecimalIPv4(text))
        return text;
    if (!IsHostName(text))
        throw EHostAddress("'" + text + "' is not an IPv4 address");
    // A resolver answer that is not dotted decimal counts as no answer.
    if (resolve)
        if (const auto address = resolve(text); address && IsDottedDecimalIPv4(*address))
            return *address;
    throw EHostAddress("'" + text +
                       "' is not an IPv4 address, and no IPv4 address was found for that host name");
}
