#include "store/FindText.h"

#include "platform/HostAddress.h"
#include "platform/vtUtils.h"

#include <vector>

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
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

// "a.b.c.d" with four decimal numbers 0..255: the address without leading zeros.
bool Ipv4(const std::string& text, std::string& out) {
    vt::TStringList parts;
    SplitAtChar(text, '.', parts);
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

// A MAC notation or the start of one, as a query for that range of addresses.
TFindQuery MacQuery(const std::string& text) {
    TMacPrefix prefix;
    try {
        prefix = ParseMacPrefix(text);
    } catch (const EMacAddress& e) {
        throw EFindText(e.Message());
    }
    TFindQuery q;
    q.Kind = TFindKind::Mac;
    q.MacDigits = prefix.Digits;
    q.MacLow = static_cast<int64_t>(prefix.Low);
    q.MacHigh = static_cast<int64_t>(prefix.High);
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
    // No MAC notation has eight groups or a "::": an IPv6 literal is one, in the stored form.
    if (const auto ipv6 = CanonicalIPv6(text)) {
        q.Kind = TFindKind::Ip;
        q.Ip = *ipv6;
        return q;
    }
    const bool colon = text.find(':') != std::string::npos;
    const bool dash = text.find('-') != std::string::npos;
    const bool dot = text.find('.') != std::string::npos;
    if (colon + dash + dot > 1) {
        if (colon)                 // a name never holds ':'; "-" and "." may be in names
            return MacQuery(text); // raises: mixed separators
    } else if (colon) {
        return MacQuery(text);
    } else if (dash || dot) {
        // Only hex groups make it a MAC: "core-sw1" and "host.example" are names.
        const char separator = dash ? '-' : '.';
        vt::TStringList groups;
        SplitAtChar(text, separator, groups);
        bool decimal = dot && groups.size() == 4;
        for (const auto& g : groups)
            decimal = decimal && !g.empty() && g.find_first_not_of("0123456789") == std::string::npos;
        if (decimal)
            throw EFindText("'" + text + "' is not an IPv4 address: its four numbers must be 0 to 255.");
        bool hexGroups = true;
        for (const auto& g : groups)
            hexGroups = hexGroups && (g.empty() || AllHex(g));
        if (hexGroups)
            return MacQuery(text);
    } else if (AllHex(text) && text.size() <= 12) {
        q = MacQuery(text);
        q.Kind = text.size() == 12 ? TFindKind::Mac : TFindKind::MacOrName;
        q.NameLower = AsciiLower(text);
        return q;
    }
    q.Kind = TFindKind::Name;
    q.NameLower = AsciiLower(text);
    return q;
}
