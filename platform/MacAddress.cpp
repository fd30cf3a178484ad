#include "platform/MacAddress.h"

#include "platform/Convert.h"
#include "platform/vtUtils.h"

#include <vector>

namespace {

[[noreturn]] void Bad(const std::string& text, const std::string& why) {
    throw EMacAddress("'" + text + "' is not a MAC address: " + why + ".");
}

} // namespace

TMacPrefix ParseMacPrefix(const std::string& text) {
    const bool colon = text.find(':') != std::string::npos;
    const bool dash = text.find('-') != std::string::npos;
    const bool dot = text.find('.') != std::string::npos;
    if (colon + dash + dot > 1)
        Bad(text, "its separators are mixed");
    const char separator = colon ? ':' : dash ? '-' : '.';
    const std::size_t width = dot ? 4 : 2;
    std::vector<std::string> groups;
    if (colon || dash || dot) {
        SplitAtChar(text, separator, groups);
        if (groups.size() > 1 && groups.back().empty())
            groups.pop_back(); // "aa:bb:" is the prefix aa:bb
    } else {
        groups = {text};
    }
    std::string digits;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& g = groups[i];
        for (char c : g)
            if (vt::HexDigitValue(c) < 0)
                Bad(text, std::string("'") + c + "' is not a hex digit");
        const bool last = i + 1 == groups.size();
        const bool separated = groups.size() > 1 || colon || dash || dot;
        if (separated && (g.empty() || g.size() > width || (!last && g.size() != width)))
            Bad(text, "groups of " + std::to_string(width) + " hex digits are expected");
        digits += g;
    }
    if (digits.empty())
        Bad(text, "it has no hex digits");
    if (digits.size() > 12)
        Bad(text, "it has more than 12 hex digits");
    TMacPrefix prefix;
    prefix.Digits = static_cast<int>(digits.size());
    uint64_t value = 0;
    for (char c : digits)
        value = value * 16 + static_cast<uint64_t>(vt::HexDigitValue(c));
    const int shift = 4 * (12 - prefix.Digits);
    prefix.Low = value << shift;
    prefix.High = (value + 1) << shift;
    return prefix;
}

std::optional<TMacAddress> TMacAddress::FromOctets(const std::string& octets) {
    if (octets.size() < 6)
        return std::nullopt;
    uint64_t value = 0;
    for (std::size_t i = 0; i < 6; ++i)
        value = (value << 8) | static_cast<unsigned char>(octets[i]);
    return FromNumber(value);
}

TMacAddress TMacAddress::Parse(const std::string& text) {
    const TMacPrefix prefix = ParseMacPrefix(text);
    if (prefix.Digits != 12)
        Bad(text, "it has " + std::to_string(prefix.Digits) + " hex digits, not 12");
    return FromNumber(prefix.Low);
}

std::optional<TMacAddress> TMacAddress::TryParse(const std::string& text) {
    try {
        return Parse(text);
    } catch (const EMacAddress&) {
        return std::nullopt;
    }
}

std::string TMacAddress::Text() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(17);
    for (int i = 5; i >= 0; --i) {
        const auto byte = static_cast<unsigned>((FValue >> (8 * i)) & 0xFF);
        out += digits[byte >> 4];
        out += digits[byte & 15];
        if (i)
            out += '-';
    }
    return out;
}
