#include "store/FindText.h"

#include <vector>

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

bool AllHex(const std::string& text) {
    for (char c : text)
        if (!IsHex(c))
            return false;
    return !text.empty();
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// "a.b.c.d" with four decimal numbers 0..255: the address without leading zeros.
bool Ipv4(const std::string& text, std::string& out) {
    const auto parts = Split(text, '.');
    if (parts.size() != 4)
        return false;
    out.clear();
    for (const auto& p : parts) {
        if (p.empty() || p.size() > 3)
            return false;
        int value = 0;
        for (char c : p) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255)
            return false;
        out += (out.empty() ? "" : ".") + std::to_string(value);
    }
    return true;
}

[[noreturn]] void Bad(const std::string& text, const std::string& why) {
    throw EFindText("'" + text + "' is not a MAC address: " + why + ".");
}

// The hex digits of a separated MAC notation: groups of `width` digits joined by `separator`,
// the last group may be shorter (a prefix) or empty after a trailing separator.
std::string SeparatedDigits(const std::string& text, char separator, std::size_t width) {
    auto groups = Split(text, separator);
    if (groups.size() > 1 && groups.back().empty())
        groups.pop_back(); // "aa:bb:" is the prefix aa:bb
    std::string digits;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& g = groups[i];
        for (char c : g)
            if (!IsHex(c))
                Bad(text, std::string("'") + c + "' is not a hex digit");
        const bool last = i + 1 == groups.size();
        if (g.empty() || g.size() > width || (!last && g.size() != width))
            Bad(text, "groups of " + std::to_string(width) + " hex digits are expected");
        digits += g;
    }
    return digits;
}

TFindQuery MacQuery(const std::string& text, const std::string& digits) {
    if (digits.size() > 12)
        Bad(text, "it has more than 12 hex digits");
    TFindQuery q;
    q.Kind = TFindKind::Mac;
    q.MacDigits = static_cast<int>(digits.size());
    int64_t value = 0;
    for (char c : digits)
        value = value * 16 + HexValue(c);
    const int shift = 4 * (12 - q.MacDigits);
    q.MacLow = value << shift;
    q.MacHigh = (value + 1) << shift;
    return q;
}

} // namespace

std::string AsciiLower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

TFindQuery ParseFindText(const std::string& raw) {
    const std::string text = Trimmed(raw);
    if (text.empty())
        throw EFindText("Nothing to find: give a MAC address, an IP address or a name.");
    TFindQuery q;
    if (Ipv4(text, q.Ip)) {
        q.Kind = TFindKind::Ip;
        return q;
    }
    const bool colon = text.find(':') != std::string::npos;
    const bool dash = text.find('-') != std::string::npos;
    const bool dot = text.find('.') != std::string::npos;
    if (colon + dash + dot > 1) {
        if (colon) // a name never holds ':'; "-" and "." may be in names
            Bad(text, "its separators are mixed");
    } else if (colon) {
        return MacQuery(text, SeparatedDigits(text, ':', 2));
    } else if (dash || dot) {
        // Only hex groups make it a MAC: "core-sw1" and "host.example" are names.
        const char separator = dash ? '-' : '.';
        const auto groups = Split(text, separator);
        bool decimal = dot && groups.size() == 4;
        for (const auto& g : groups)
            decimal = decimal && !g.empty() && g.find_first_not_of("0123456789") == std::string::npos;
        if (decimal)
            throw EFindText("'" + text + "' is not an IPv4 address: its four numbers must be 0 to 255.");
        bool hexGroups = true;
        for (const auto& g : groups)
            hexGroups = hexGroups && (g.empty() || AllHex(g));
        if (hexGroups)
            return MacQuery(text, SeparatedDigits(text, separator, dash ? 2 : 4));
    } else if (AllHex(text) && text.size() <= 12) {
        q = MacQuery(text, text);
        q.Kind = text.size() == 12 ? TFindKind::Mac : TFindKind::MacOrName;
        q.NameLower = AsciiLower(text);
        return q;
    }
    q.Kind = TFindKind::Name;
    q.NameLower = AsciiLower(text);
    return q;
}

int64_t MacNumber(const std::string& text) {
    try {
        const TFindQuery q = ParseFindText(text);
        if ((q.Kind == TFindKind::Mac || q.Kind == TFindKind::MacOrName) && q.MacDigits == 12)
            return q.MacLow;
    } catch (const EFindText&) {
    }
    return -1;
}

std::string MacText(int64_t mac) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 5; i >= 0; --i) {
        const int byte = static_cast<int>((mac >> (8 * i)) & 0xFF);
        out += digits[byte >> 4];
        out += digits[byte & 15];
        if (i)
            out += '-';
    }
    return out;
}
