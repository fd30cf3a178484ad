#include "platform/HostAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/ResolvedAddress.h"

std::optional<std::string> ResolveHost(const std::string& name) {
    // The resolver needs Winsock started; the count it keeps makes a second start harmless.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    std::optional<std::string> address;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
        address = PreferredAddress(found);
        freeaddrinfo(found);
    }
    WSACleanup();
    return address;
}
