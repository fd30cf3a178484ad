#include "discovery/Conversions.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "shared/vtUtils.h"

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

int IndexOfValue(const vt::TStringList& list, const std::string& text) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return static_cast<int>(i);
    return -1;
}

int GetEnterpriseNumber(const std::string& oid) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    return vt::StrToIntDef(vt::ListAt(parts, 6), -1);
}
