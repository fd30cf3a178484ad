// BSD sockets for the test agent.
#include "tools/AgentSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace agentsock {

bool ParseIPv4(const std::string& text, in_addr& addr) {
    return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

TvtSocketHandle BindUdp(const in_addr& addr, int port, const std::string& addressText, std::string& error) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return NoSocketHandle;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = addr;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error = "Cannot bind " + addressText + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(s);
        return NoSocketHandle;
    }
    return s;
}

TvtSocketHandle BindUdp6Loopback(int port, std::string& error) {
    const int s = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return NoSocketHandle;
    }
    int on = 1;
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    sa.sin6_port = htons(static_cast<std::uint16_t>(port));
    if (bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error = "Cannot bind [::1]:" + std::to_string(port) + ": " + std::strerror(errno);
        close(s);
        return NoSocketHandle;
    }
    return s;
}

int BoundPort(TvtSocketHandle s) {
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&sa)->sin6_port
                                          : reinterpret_cast<const sockaddr_in*>(&sa)->sin_port);
}

void Close(TvtSocketHandle s) {
    if (s != NoSocketHandle)
        close(s);
}

bool TWaker::Open(std::string& error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    FRead = fds[0];
    FWrite = fds[1];
    return true;
}

void TWaker::Wake() {
    const char byte = 0;
    [[maybe_unused]] auto n = write(FWrite, &byte, 1);
}

void TWaker::Close() {
    agentsock::Close(FRead);
    agentsock::Close(FWrite);
    FRead = FWrite = NoSocketHandle;
}

bool WaitReadable(TvtSocketHandle s, TWaker& waker, int timeoutMs) {
    pollfd fds[2] = {{s, POLLIN, 0}, {waker.FRead, POLLIN, 0}};
    return poll(fds, 2, timeoutMs) > 0 && (fds[0].revents & POLLIN);
}

long ReceiveFrom(TvtSocketHandle s, std::string& buffer, sockaddr_storage& peer, unsigned& peerLen) {
    socklen_t len = sizeof peer;
    const auto n = recvfrom(s, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&peer), &len);
    peerLen = static_cast<unsigned>(len);
    return static_cast<long>(n);
}

void SendTo(TvtSocketHandle s, const std::string& data, const void* peer, unsigned peerLen) {
    sendto(s, data.data(), data.size(), 0, static_cast<const sockaddr*>(peer), peerLen);
}

} // namespace agentsock
