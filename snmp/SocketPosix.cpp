// BSD sockets for TvtUDPSocket, with errno mapped to Winsock codes. Linux reports an ICMP
// port-unreachable on an unconnected socket only through its error queue (IP_RECVERR, and
// IPV6_RECVERR for ICMPv6).
#include "snmp/SocketPlatform.h"
#include "snmp/vtUDPLib.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/icmp6.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// errno to its Winsock counterpart; values without one stay as they are.
int WinsockCode(int e) {
    switch (e) {
    case EINTR:
        return 10004;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    case EAGAIN:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
    case EBADF:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    default:
        return e;
    }
}

// Reads the socket's error queue up to its first ICMP port-unreachable, or all of it when
// untilRefused is null; what it reads is gone. True when it read a port-unreachable; untilRefused
// then holds the address the refused datagram went to.
bool DrainErrorQueue(TvtSocketHandle s, sockaddr_storage* untilRefused = nullptr) {
    bool portUnreachable = false;
    while (!(portUnreachable && untilRefused)) {
        char control[512];
        char data[64];
        sockaddr_storage offender{};
        iovec iov{data, sizeof data};
        msghdr msg{};
        msg.msg_name = &offender;
        msg.msg_namelen = sizeof offender;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        if (::recvmsg(s, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            break;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            const bool v4 = c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR;
            const bool v6 = c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR;
            if (!v4 && !v6)
                continue;
            sock_extended_err ee{};
            std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
            if (ee.ee_errno == ECONNREFUSED ||
                (v4 && ee.ee_origin == SO_EE_ORIGIN_ICMP && ee.ee_type == ICMP_DEST_UNREACH &&
                 ee.ee_code == ICMP_PORT_UNREACH) ||
                (v6 && ee.ee_origin == SO_EE_ORIGIN_ICMP6 && ee.ee_type == ICMP6_DST_UNREACH &&
                 ee.ee_code == ICMP6_DST_UNREACH_NOPORT)) {
                // The error's name is the original datagram's destination.
                if (untilRefused && !portUnreachable)
                    *untilRefused = offender;
                portUnreachable = true;
            }
        }
    }
    return portUnreachable;
}

// ICMP errors other than port-unreachable: the wait goes on, as it would without them.
bool IgnorableIcmpError(int e) {
    return e == EHOSTUNREACH || e == ENETUNREACH || e == EHOSTDOWN || e == ENONET || e == EPROTO ||
           e == EMSGSIZE;
}

} // namespace

int vtLastSocketError() {
    return WinsockCode(errno);
}

namespace vtsocket {

bool Startup() {
    return true;
}

void Cleanup() {}

TvtSocketHandle OpenUdp(int family) {
    const TvtSocketHandle s = ::socket(family, SOCK_DGRAM, IPPROTO_UDP);
    if (s == NoSocketHandle)
        return s;
    int on = 1;
    if (family == AF_INET6) {
        // IPv4 goes through its own socket: a mapped address never leaves through this one.
        ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        ::setsockopt(s, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    } else {
        ::setsockopt(s, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    }
    return s;
}

void Close(TvtSocketHandle s) {
    ::close(s);
}

bool SetNonBlocking(TvtSocketHandle s, bool on) {
    int arg = on ? 1 : 0;
    return ::ioctl(s, FIONBIO, &arg) == 0;
}

void ShutdownSend(TvtSocketHandle s) {
    ::shutdown(s, SHUT_WR);
}

int GetIntOption(TvtSocketHandle s, int option) {
    int value = 0;
    socklen_t len = sizeof value;
    if (::getsockopt(s, SOL_SOCKET, option, &value, &len) != 0)
        return 0;
    return value;
}

void SetIntOption(TvtSocketHandle s, int option, int value) {
    ::setsockopt(s, SOL_SOCKET, option, &value, sizeof value);
}

int WaitFor(TvtSocketHandle s, bool forWrite, std::optional<int> waitMs) {
    pollfd p{s, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    for (;;) {
        const int r = ::poll(&p, 1, waitMs ? *waitMs : -1);
        if (r < 0 && errno == EINTR)
            continue; // a signal is not a socket failure
        return r < 0 ? -1 : r == 0 ? 0 : 1;
    }
}

int WaitForEither(TvtSocketHandle first, TvtSocketHandle second, std::optional<int> waitMs, int& ready) {
    pollfd p[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    for (;;) {
        const int r = ::poll(p, 2, waitMs ? *waitMs : -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return r < 0 ? -1 : 0;
        ready = p[0].revents != 0 ? 0 : 1;
        return 1;
    }
}

long SendTo(TvtSocketHandle s, const void* bytes, int length, const sockaddr_storage& to, int toLength,
            bool& pendingReset) {
    auto send = [&] {
        return ::sendto(s, bytes, static_cast<std::size_t>(length), 0, reinterpret_cast<const sockaddr*>(&to),
                        static_cast<socklen_t>(toLength));
    };
    auto sent = send();
    if (sent < 0 && errno == ECONNREFUSED) {
        pendingReset = true;
        sent = send();
    }
    return static_cast<long>(sent);
}

void DiscardErrors(TvtSocketHandle s) {
    DrainErrorQueue(s);
}

bool NamesRefusals() {
    return true;
}

bool TakeRefusal(TvtSocketHandle s, sockaddr_storage& refused) {
    return DrainErrorQueue(s, &refused);
}

long ReceiveFrom(TvtSocketHandle s, void* buffer, int size, sockaddr_storage& from, int& error,
                 bool oneRefusal) {
    error = 0;
    socklen_t fromLen = sizeof from;
    const auto n = ::recvfrom(s, buffer, static_cast<std::size_t>(size), MSG_TRUNC | MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
        const int e = errno;
        // One port-unreachable at a time when asked, with the address it refused in from.
        from = sockaddr_storage{};
        sockaddr_storage* named = oneRefusal ? &from : nullptr;
        if (e == ECONNREFUSED) {
            DrainErrorQueue(s, named);
            error = WSAECONNRESET_CODE;
            return -1;
        }
        if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR || IgnorableIcmpError(e)) {
            // Woken by the error queue, or by nothing: report a port-unreachable, wait on otherwise.
            if (DrainErrorQueue(s, named))
                error = WSAECONNRESET_CODE;
            return -1;
        }
        error = WinsockCode(e);
        return -1;
    }
    if (n > size) {
        error = WSAEMSGSIZE_CODE;
        return -1;
    }
    return static_cast<long>(n);
}

} // namespace vtsocket
