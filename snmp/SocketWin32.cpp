// Winsock for TvtUDPSocket: the codes are Winsock's own.
#include "snmp/SocketPlatform.h"
#include "snmp/vtUDPLib.h"

#include <cstring>
#include <ws2tcpip.h>

int vtLastSocketError() {
    return WSAGetLastError();
}

namespace vtsocket {

bool Startup() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 0), &data) == 0;
}

void Cleanup() {
    WSACleanup();
}

TvtSocketHandle OpenUdp() {
    return ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
}

void Close(TvtSocketHandle s) {
    closesocket(s);
}

bool SetNonBlocking(TvtSocketHandle s, bool on) {
    u_long arg = on ? 1 : 0;
    return ioctlsocket(s, FIONBIO, &arg) == 0;
}

void ShutdownSend(TvtSocketHandle s) {
    ::shutdown(s, SD_SEND);
}

int GetIntOption(TvtSocketHandle s, int option) {
    int value = 0;
    int len = sizeof value;
    if (::getsockopt(s, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &len) != 0)
        return 0;
    return value;
}

void SetIntOption(TvtSocketHandle s, int option, int value) {
    ::setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

bool HostName(std::string& name) {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer) != 0)
        return false;
    name = buffer;
    return true;
}

std::string LocalAddress(const std::string& hostName) {
    const hostent* host = ::gethostbyname(hostName.c_str());
    if (!host || !host->h_addr_list || !host->h_addr_list[0])
        return {};
    in_addr a;
    std::memcpy(&a, host->h_addr_list[0], sizeof a);
    return DottedAddress(a);
}

int WaitFor(TvtSocketHandle s, bool forWrite, std::optional<int> waitMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{};
    if (waitMs) {
        tv.tv_sec = *waitMs / 1000;
        tv.tv_usec = (*waitMs % 1000) * 1000;
    }
    const int r =
        ::select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, waitMs ? &tv : nullptr);
    return r < 0 ? -1 : r == 0 ? 0 : 1;
}

long SendTo(TvtSocketHandle s, const void* bytes, int length, const sockaddr_in& to, bool& /*pendingReset*/) {
    // Winsock reports a port-unreachable on the next receive by itself.
    const int sent = ::sendto(s, static_cast<const char*>(bytes), length, 0,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == SOCKET_ERROR ? -1 : sent;
}

void DiscardErrors(TvtSocketHandle /*s*/) {}

long ReceiveFrom(TvtSocketHandle s, void* buffer, int size, sockaddr_in& from, int& error) {
    error = 0;
    int fromLen = sizeof from;
    const int n =
        ::recvfrom(s, static_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n == SOCKET_ERROR) {
        error = WSAGetLastError();
        return -1;
    }
    return n;
}

} // namespace vtsocket
