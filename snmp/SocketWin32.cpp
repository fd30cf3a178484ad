// Winsock 2 for TvtUDPSocket: the codes are Winsock's own. An unconnected UDP socket reports an
// ICMP port-unreachable of an earlier send as WSAECONNRESET on its next receive (SIO_UDP_CONNRESET
// left on), and a datagram larger than the buffer as WSAEMSGSIZE: the client relies on both.
#include "snmp/SocketPlatform.h"
#include "snmp/vtUDPLib.h"

#include <mswsock.h>
#include <ws2tcpip.h>

namespace {

// WSAStartup returns its failure instead of setting the last error.
int StartupError = 0;

} // namespace

int vtLastSocketError() {
    return StartupError != 0 ? StartupError : WSAGetLastError();
}

namespace vtsocket {

bool Startup() {
    WSADATA data;
    StartupError = WSAStartup(MAKEWORD(2, 2), &data);
    return StartupError == 0;
}

void Cleanup() {
    WSACleanup();
}

TvtSocketHandle OpenUdp(int family) {
    const TvtSocketHandle s = ::socket(family, SOCK_DGRAM, IPPROTO_UDP);
    if (s == NoSocketHandle)
        return s;
    if (family == AF_INET6) {
        // The default on Windows, said out loud: IPv4 goes through its own socket.
        DWORD on = 1;
        ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on), sizeof on);
    }
    // The default already, said out loud: the port-unreachable is how a refused request is seen.
    BOOL report = TRUE;
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    return s;
}

void Close(TvtSocketHandle s) {
    ::closesocket(s);
}

bool SetNonBlocking(TvtSocketHandle s, bool on) {
    u_long arg = on ? 1 : 0;
    return ::ioctlsocket(s, FIONBIO, &arg) == 0;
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

int WaitFor(TvtSocketHandle s, bool forWrite, std::optional<int> waitMs) {
    WSAPOLLFD p{s, static_cast<SHORT>(forWrite ? POLLWRNORM : POLLRDNORM), 0};
    const int r = ::WSAPoll(&p, 1, waitMs ? *waitMs : -1);
    if (r == SOCKET_ERROR)
        return -1;
    // A pending port-unreachable shows as POLLERR or POLLHUP: the receive reports it.
    return r == 0 ? 0 : 1;
}

int WaitForEither(TvtSocketHandle first, TvtSocketHandle second, std::optional<int> waitMs, int& ready) {
    WSAPOLLFD p[2] = {{first, POLLRDNORM, 0}, {second, POLLRDNORM, 0}};
    const int r = ::WSAPoll(p, 2, waitMs ? *waitMs : -1);
    if (r == SOCKET_ERROR)
        return -1;
    if (r == 0)
        return 0;
    ready = p[0].revents != 0 ? 0 : 1;
    return 1;
}

long SendTo(TvtSocketHandle s, const void* bytes, int length, const sockaddr_storage& to, int toLength,
            bool& /*pendingReset*/) {
    // Winsock keeps a port-unreachable for the next receive by itself.
    const int sent = ::sendto(s, static_cast<const char*>(bytes), length, 0,
                              reinterpret_cast<const sockaddr*>(&to), toLength);
    return sent == SOCKET_ERROR ? -1 : sent;
}

void DiscardErrors(TvtSocketHandle /*s*/) {}

bool NamesRefusals() {
    return false;
}

bool TakeRefusal(TvtSocketHandle, sockaddr_storage&) {
    return false;
}

long ReceiveFrom(TvtSocketHandle s, void* buffer, int size, sockaddr_storage& from, int& error, bool) {
    error = 0;
    int fromLen = sizeof from;
    const int n =
        ::recvfrom(s, static_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n != SOCKET_ERROR)
        return n;
    const int e = ::WSAGetLastError();
    // Winsock does not say which datagram a WSAECONNRESET refused.
    from = sockaddr_storage{};
    // Nothing after all (the socket is non-blocking): the wait goes on. WSAEMSGSIZE (10040) and
    // WSAECONNRESET (10054) are the codes the caller tells apart, as they are.
    if (e != WSAEWOULDBLOCK && e != WSAEINTR)
        error = e;
    return -1;
}

} // namespace vtsocket
