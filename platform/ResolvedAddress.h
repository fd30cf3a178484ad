#pragma once
// What ResolveHost gives from the resolver's answer, for both systems' resolvers: the first IPv4
// address, whatever order the resolver gives, else the first IPv6 one. Include it after the
// system's own addrinfo and inet_ntop declarations (netdb.h and arpa/inet.h, or ws2tcpip.h).
#include "platform/HostAddress.h"

#include <cstring>
#include <optional>
#include <string>

inline std::optional<std::string> PreferredAddress(const addrinfo* found) {
    std::optional<std::string> v4, v6;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && !v4) {
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                v4 = text;
        } else if (a->ai_family == AF_INET6 && !v6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            TIPv6Octets octets{};
            std::memcpy(octets.data(), &in6->sin6_addr, 16);
            v6 = IPv6Text(octets);
        }
    }
    return v4 ? v4 : v6;
}
