#include "discovery/Conversions.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/vtUtils.h"

#include <algorithm>
#include <cstdio>

std::string MacBytesToText(const std::string& octets) {
    if (octets.empty())
        return {};
    try {
        unsigned char buffer[6] = {0, 0, 0, 0, 0, 0};
        const std::size_t n = octets.size() < 6 ? octets.size() : 6;
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<unsigned char>(octets[i]);
        std::string text;
        text.reserve(3 * n);
        for (std::size_t i = 0; i < n; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", buffer[i]);
            if (i > 0)
                text += '-';
            text += hex;
        }
        return text;
    } catch (const std::exception& e) {
        throw vt::Exception(std::string("Exception while converting Mac Address") + e.what());
    }
}

std::string OidToMacText(const std::string& oid, int first) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    std::string text;
    for (std::size_t i = static_cast<std::size_t>(first); i < parts.size(); ++i) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(vt::StrToInt(parts[i])));
        if (!text.empty())
            text += '-';
        text += hex;
    }
    return text;
}

std::optional<TMacAddress> OidToMac(const std::string& oid, int first) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    if (first < 0 || parts.size() != static_cast<std::size_t>(first) + 6)
        return std::nullopt;
    uint64_t value = 0;
    for (std::size_t i = static_cast<std::size_t>(first); i < parts.size(); ++i) {
        const int32_t octet = vt::StrToInt(parts[i]);
        if (octet < 0 || octet > 255)
            return std::nullopt;
        value = (value << 8) | static_cast<uint64_t>(octet);
    }
    return TMacAddress::FromNumber(value);
}

std::string IpBytesToText(const std::string& octets) {
    // More than four octets is no IPv4 address (an IPv6 cache address, say): no address.
    if (octets.empty() || octets.size() > 4)
        return {};
    unsigned char buffer[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < octets.size(); ++i)
        buffer[i] = static_cast<unsigned char>(octets[i]);
    std::string text;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(buffer[i]);
    }
    return text;
}

std::string HexOctetsText(const std::string& octets) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(octets.size() * 3);
    for (const char c : octets) {
        const auto b = static_cast<unsigned char>(c);
        if (!text.empty())
            text += '-';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string IdentifierText(const std::string& bytes) {
    const bool binary = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
    return binary ? HexOctetsText(bytes) : bytes;
}

namespace {

// IANA address family 1 (IPv4) or 2 (IPv6) in its usual text; "" for anything else.
std::string NetworkAddressText(const std::string& octets) {
    if (octets.empty())
        return {};
    const auto family = static_cast<unsigned char>(octets[0]);
    const std::string address = octets.substr(1);
    if (family == 1 && address.size() == 4)
        return IpBytesToText(address);
    if (family == 2 && address.size() == 16) {
        char text[48];
        const auto* b = reinterpret_cast<const unsigned char*>(address.data());
        std::snprintf(text, sizeof text, "%x:%x:%x:%x:%x:%x:%x:%x", (b[0] << 8) | b[1], (b[2] << 8) | b[3],
                      (b[4] << 8) | b[5], (b[6] << 8) | b[7], (b[8] << 8) | b[9], (b[10] << 8) | b[11],
                      (b[12] << 8) | b[13], (b[14] << 8) | b[15]);
        return text;
    }
    return {};
}

} // namespace

std::string LldpIdText(int subtype, const std::string& octets, bool portId) {
    const int macSubtype = portId ? 3 : 4;
    const int addressSubtype = portId ? 4 : 5;
    if (subtype == macSubtype && octets.size() == 6)
        return MacBytesToText(octets);
    if (subtype == addressSubtype) {
        std::string address = NetworkAddressText(octets);
        if (!address.empty())
            return address;
    }
    return IdentifierText(octets);
}

int IndexOfValue(const vt::TStringList& list, const std::string& text) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return static_cast<int>(i);
    return -1;
}

int GetEnterpriseNumber(const std::string& oid) {
    if (oid.rfind("1.3.6.1.4.1.", 0) != 0)
        return 0;
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    if (parts.size() < 7)
        return 0;
    return vt::StrToIntDef(parts[6], -1);
}
