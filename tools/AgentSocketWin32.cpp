// Winsock for the test agent. A client that has gone away makes Winsock report the ICMP
// port-unreachable of an answer on the agent's next receive; SIO_UDP_CONNRESET turns that off,
// as a server socket wants.
#include "tools/AgentSocket.h"

#include "snmp/vtUDPLib.h"

#include <mswsock.h>
#include <ws2tcpip.h>

namespace agentsock {

namespace {

bool WinsockStarted() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

void NoConnReset(TvtSocketHandle s) {
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
}

} // namespace

bool ParseIPv4(const std::string& text, in_addr& addr) {
    return WinsockStarted() && inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

TvtSocketHandle BindUdp(const in_addr& addr, int port, const std::string& addressText, std::string& error) {
    if (!WinsockStarted()) {
        error = "WSAStartup failed";
        return NoSocketHandle;
    }
    const TvtSocketHandle s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == NoSocketHandle) {
        error = "socket: " + WinsockErrorText(WSAGetLastError());
        return NoSocketHandle;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = addr;
    sa.sin_port = htons(static_cast<u_short>(port));
    if (bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error = "Cannot bind " + addressText + ":" + std::to_string(port) + ": " +
                WinsockErrorText(WSAGetLastError());
        closesocket(s);
        return NoSocketHandle;
    }
    NoConnReset(s);
    return s;
}

TvtSocketHandle BindUdp6Loopback(int port, std::string& error) {
    if (!WinsockStarted()) {
        error = "WSAStartup failed";
        return NoSocketHandle;
    }
    const TvtSocketHandle s = socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
    if (s == NoSocketHandle) {
        error = "socket: " + WinsockErrorText(WSAGetLastError());
        return NoSocketHandle;
    }
    DWORD on = 1;
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr.s6_addr[15] = 1; // ::1
    sa.sin6_port = htons(static_cast<u_short>(port));
    if (bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error = "Cannot bind [::1]:" + std::to_string(port) + ": " + WinsockErrorText(WSAGetLastError());
        closesocket(s);
        return NoSocketHandle;
    }
    NoConnReset(s);
    return s;
}

int BoundPort(TvtSocketHandle s) {
    sockaddr_storage sa{};
    int len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&sa)->sin6_port
                                          : reinterpret_cast<const sockaddr_in*>(&sa)->sin_port);
}

void Close(TvtSocketHandle s) {
    if (s != NoSocketHandle)
        closesocket(s);
}

bool TWaker::Open(std::string& error) {
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    FRead = BindUdp(loopback, 0, "127.0.0.1", error);
    if (FRead == NoSocketHandle)
        return false;
    FWrite = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (FWrite == NoSocketHandle) {
        error = "socket: " + WinsockErrorText(WSAGetLastError());
        Close();
        return false;
    }
    return true;
}

void TWaker::Wake() {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<u_short>(BoundPort(FRead)));
    const char byte = 0;
    sendto(FWrite, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void TWaker::Close() {
    agentsock::Close(FRead);
    agentsock::Close(FWrite);
    FRead = FWrite = NoSocketHandle;
}

bool WaitReadable(TvtSocketHandle s, TWaker& waker, int timeoutMs) {
    WSAPOLLFD fds[2] = {{s, POLLRDNORM, 0}, {waker.FRead, POLLRDNORM, 0}};
    return WSAPoll(fds, 2, timeoutMs) > 0 && (fds[0].revents & POLLRDNORM);
}

long ReceiveFrom(TvtSocketHandle s, std::string& buffer, sockaddr_storage& peer, unsigned& peerLen) {
    int len = sizeof peer;
    const int n = recvfrom(s, buffer.data(), static_cast<int>(buffer.size()), 0,
                           reinterpret_cast<sockaddr*>(&peer), &len);
    peerLen = static_cast<unsigned>(len);
    return n == SOCKET_ERROR ? -1 : n;
}

void SendTo(TvtSocketHandle s, const std::string& data, const void* peer, unsigned peerLen) {
    sendto(s, data.data(), static_cast<int>(data.size()), 0, static_cast<const sockaddr*>(peer),
           static_cast<int>(peerLen));
}

} // namespace agentsock
