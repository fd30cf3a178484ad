#include "platform/HostAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>

std::optional<std::string> ResolveIPv4(const std::string& name) {
    // The resolver needs Winsock started; the count it keeps makes a second start harmless.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    std::optional<std::string> address;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        if (found->ai_family == AF_INET && inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            address = text;
        freeaddrinfo(found);
    }
    WSACleanup();
    return address;
}
