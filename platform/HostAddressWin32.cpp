#include "platform/HostAddress.h"

#include <cstring>
#include <winsock2.h>
#include <ws2tcpip.h>

std::optional<std::string> ResolveHost(const std::string& name) {
    // The resolver needs Winsock started; the count it keeps makes a second start harmless.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // IPv4 first, whatever order the resolver gives.
    std::optional<std::string> v4, v6;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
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
        freeaddrinfo(found);
    }
    WSACleanup();
    return v4 ? v4 : v6;
}
