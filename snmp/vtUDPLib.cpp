#include "snmp/vtUDPLib.h"

#include "platform/Convert.h"

#include <chrono>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <ws2tcpip.h>
using socklen_t = int;
namespace {
constexpr TvtSocketHandle NoSocket = INVALID_SOCKET;
int CloseSocketHandle(TvtSocketHandle s) {
    return closesocket(s);
}
} // namespace
#else
#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
namespace {
constexpr TvtSocketHandle NoSocket = -1;
int CloseSocketHandle(TvtSocketHandle s) {
    return ::close(s);
}
} // namespace
#endif

TvtDebugMessageProc vtShowDebugMessage = [](const std::string& text) { std::cerr << text << '\n'; };

namespace {

const char* const SelectErrorText = "The select statement generated an error while waiting for data.";
const char* const TimeOutText = "Timed out while waiting for data.";

std::string BoolText(bool value) {
    return value ? "-1" : "0";
}

std::string DottedAddress(const in_addr& addr) {
    const auto* b = reinterpret_cast<const unsigned char*>(&addr);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

#ifndef _WIN32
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

// Reads and discards the socket's error queue. True when it held an ICMP port-unreachable.
bool DrainErrorQueue(TvtSocketHandle s) {
    bool portUnreachable = false;
    for (;;) {
        char control[512];
        char data[64];
        sockaddr_in offender{};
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
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR)
                continue;
            sock_extended_err ee{};
            std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
            if (ee.ee_errno == ECONNREFUSED ||
                (ee.ee_origin == SO_EE_ORIGIN_ICMP && ee.ee_type == ICMP_DEST_UNREACH &&
                 ee.ee_code == ICMP_PORT_UNREACH))
                portUnreachable = true;
        }
    }
    return portUnreachable;
}

// ICMP errors other than port-unreachable: the wait goes on, as it would without them.
bool IgnorableIcmpError(int e) {
    return e == EHOSTUNREACH || e == ENETUNREACH || e == EHOSTDOWN || e == ENONET || e == EPROTO ||
           e == EMSGSIZE;
}
#endif

} // namespace

int vtLastSocketError() {
#ifdef _WIN32
    return WSAGetLastError();
#else
    return WinsockCode(errno);
#endif
}

std::string WinsockErrorText(int code) {
    switch (code) {
    case 10004:
        return "The (blocking) call was canceled through WSACancelBlockingCall.";
    case 10013:
        return "The requested address is a broadcast address, but the appropriate flag was not set.";
    case 10014:
        return "A WSAEFault occured";
    case 10022:
        return "The socket is already bound to an address OR The socket has not been bound with bind, or an "
               "unknown flag was specified, or MSG_OOB was specified for a socket with SO_OOBINLINE enabled.";
    case 10024:
        return "No more socket descriptors are available.";
    case 10035:
        return "The socket is marked as nonblocking and the requested operation would block OR The socket is "
               "marked as nonblocking and SO_LINGER is set to a nonzero time-out value.";
    case 10036:
        return "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still "
               "processing a callback function.";
    case 10038:
        return "The descriptor is not a socket.";
    case 10040:
        return "The socket is message oriented, and the message is larger than the maximum supported by the "
               "underlying transport.";
    case 10041:
        return "The specified protocol is the wrong type for this socket.";
    case 10043:
        return "The specified protocol is not supported.";
    case 10044:
        return "The specified socket type is not supported in this address family.";
    case 10045:
        return "MSG_OOB was specified, but the socket is not stream style such as type SOCK_STREAM, "
               "out-of-band data is not supported in the communication domain associated with this socket, "
               "or the socket is unidirectional and supports only receive operations.";
    case 10047:
        return "The specified address family is not supported.";
    case 10048:
        return "The specified address is already in use. (See the SO_REUSEADDR socket option under "
               "setsockopt.)";
    case 10050:
        return "The network subsystem or the associated service provider has failed.";
    case 10052:
        return "The connection has been broken due to the remote host resetting.";
    case 10053:
        return "The virtual circuit was terminated due to a time-out or other failure. The application "
               "should "
               "close the socket as it is no longer usable.";
    case 10054:
        return "The virtual circuit was reset by the remote side executing a \"hard\" or \"abortive\" close. "
               "For UPD sockets, the remote host was unable to deliver a previously sent UDP datagram and "
               "responded with a \"Port Unreachable\" ICMP packet.";
    case 10055:
        return "No buffer space is available.";
    case 10057:
        return "The socket is not connected.";
    case 10058:
        return "The socket has been shut down; it is not possible to send on a socket after shutdown has "
               "been "
               "invoked with how set to SD_SEND or SD_BOTH.";
    case 10060:
        return "The connection has been dropped, because of a network failure or because the system on the "
               "other end went down without notice.";
    case 10065:
        return "The remote host cannot be reached from this host at this time.";
    case 10067:
        return "Limit on the number of tasks supported by the Windows Sockets implementation has been "
               "reached.";
    case 10091:
        return "Indicates that the underlying network subsystem is not ready for network communication.";
    case 10092:
        return "The version of Windows Sockets support requested is not provided by this particular Windows "
               "Sockets implementation.";
    case 10093:
        return "A successful WSAStartup must occur before using this function.";
    default:
        return "An unidentified error occured. ErrCode=" + std::to_string(code);
    }
}

TvtUDPSocket::TvtUDPSocket(int port) : FSocketHandle(NoSocket) {
    FSendWait = 5000;
    FRecvWait = 5000;
    if (!Startup())
        throw vt::Exception("Exception while performing WSAStartup in Startup().\r\n" +
                            WinsockErrorText(vtLastSocketError()));
    if (!CreateSocket()) {
        const int code = vtLastSocketError();
#ifdef _WIN32
        WSACleanup();
#endif
        throw vt::Exception("Exception while creating socket resource.\r\n" + WinsockErrorText(code));
    }
    std::string hostName, address;
    try {
        GetLocalHost(hostName, address);
        MakeAddress(address, port, FLocalAddress);
        if (!StartEvents())
            throw vt::Exception("Error while performing WSAAsyncSelect in StartEvents().\r\n" +
                                WinsockErrorText(vtLastSocketError()));
    } catch (...) {
        CloseSocket();
#ifdef _WIN32
        WSACleanup();
#endif
        throw;
    }
}

TvtUDPSocket::~TvtUDPSocket() {
    FRecvWait.reset();
    FSendWait.reset();
    // Failures while tearing down are not reported: the socket is closed in any case.
    Stop();
    CloseSocket();
#ifdef _WIN32
    if (FStarted)
        WSACleanup();
#endif
}

void TvtUDPSocket::Debug(const std::string& text) const {
    if (FShowDebugOutput && vtShowDebugMessage)
        vtShowDebugMessage(text);
}

bool TvtUDPSocket::Startup() {
#ifdef _WIN32
    WSADATA data;
    FStarted = WSAStartup(MAKEWORD(2, 0), &data) == 0;
#else
    FStarted = true;
#endif
    return FStarted;
}

bool TvtUDPSocket::CreateSocket() {
    FSocketHandle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (FSocketHandle == NoSocket)
        return false;
#ifndef _WIN32
    // Without it Linux never reports an ICMP port-unreachable on an unconnected socket.
    int on = 1;
    ::setsockopt(FSocketHandle, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
#endif
    return true;
}

bool TvtUDPSocket::StartEvents() {
    // The notification path is ProcessNotifications; like WSAAsyncSelect this makes the
    // socket non-blocking.
#ifdef _WIN32
    u_long on = 1;
    return ioctlsocket(FSocketHandle, FIONBIO, &on) == 0;
#else
    int on = 1;
    return ::ioctl(FSocketHandle, FIONBIO, &on) == 0;
#endif
}

bool TvtUDPSocket::Stop() {
    if (FSocketHandle == NoSocket)
        return true;
#ifdef _WIN32
    ::shutdown(FSocketHandle, SD_SEND);
#else
    ::shutdown(FSocketHandle, SHUT_WR);
#endif
    return true;
}

void TvtUDPSocket::CloseSocket() {
    if (FSocketHandle != NoSocket) {
        CloseSocketHandle(FSocketHandle);
        FSocketHandle = NoSocket;
    }
}

void TvtUDPSocket::GetLocalHost(std::string& hostName, std::string& address) {
    char name[256] = {};
    if (::gethostname(name, sizeof name) != 0)
        throw vt::Exception("Error while resolving local ip.\r\n" + WinsockErrorText(vtLastSocketError()));
    hostName = name;
    address = "127.0.0.1";
#ifdef _WIN32
    if (const hostent* host = ::gethostbyname(name); host && host->h_addr_list && host->h_addr_list[0]) {
        in_addr a;
        std::memcpy(&a, host->h_addr_list[0], sizeof a);
        address = DottedAddress(a);
    }
#else
    // The first IPv4 address of an interface that is up: no resolver query leaves the host.
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        std::string loopback;
        for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
                continue;
            sockaddr_in sin;
            std::memcpy(&sin, i->ifa_addr, sizeof sin);
            if (i->ifa_flags & IFF_LOOPBACK) {
                if (loopback.empty())
                    loopback = DottedAddress(sin.sin_addr);
            } else {
                address = DottedAddress(sin.sin_addr);
                loopback.clear();
                break;
            }
        }
        if (!loopback.empty())
            address = loopback;
        ::freeifaddrs(list);
    }
#endif
}

void TvtUDPSocket::MakeAddress(const std::string& text, int port, sockaddr_in& address) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    std::size_t start = 0, index = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        const std::string part =
            text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const int value = vt::StrToInt(part);
        if (index < 4)
            bytes[index] = static_cast<unsigned char>(value & 0xFF);
        ++index;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFF));
    std::memcpy(&address.sin_addr, bytes, 4);
}

std::string TvtUDPSocket::IP() const {
    return DottedAddress(FLocalAddress.sin_addr);
}

void TvtUDPSocket::SetIP(const std::string& value) {
    Debug("Setting IP = " + value);
    MakeAddress(value, Port(), FLocalAddress);
}

int TvtUDPSocket::Port() const {
    return ntohs(FLocalAddress.sin_port);
}

void TvtUDPSocket::SetPort(int value) {
    Debug("Setting Port = " + std::to_string(value));
    MakeAddress(IP(), value, FLocalAddress);
}

int TvtUDPSocket::GetIntOption(int option) const {
    int value = 0;
    socklen_t len = sizeof value;
    if (::getsockopt(FSocketHandle, SOL_SOCKET, option, reinterpret_cast<char*>(&value), &len) != 0)
        return 0;
    return value;
}

void TvtUDPSocket::SetIntOption(int option, int value) {
    ::setsockopt(FSocketHandle, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

bool TvtUDPSocket::AllowTransmitBroadcast() const {
    return GetIntOption(SO_BROADCAST) != 0;
}

void TvtUDPSocket::SetAllowTransmitBroadcast(bool value) {
    Debug("Setting AllowBroadcast = " + BoolText(value));
    SetIntOption(SO_BROADCAST, value ? 1 : 0);
}

bool TvtUDPSocket::AllowReuseAddress() const {
    return GetIntOption(SO_REUSEADDR) != 0;
}

void TvtUDPSocket::SetAllowReuseAddress(bool value) {
    Debug("Setting AllowReuseAddress = " + BoolText(value));
    SetIntOption(SO_REUSEADDR, value ? 1 : 0);
}

int TvtUDPSocket::RecvBufSize() const {
    return GetIntOption(SO_RCVBUF);
}

void TvtUDPSocket::SetRecvBufSize(int value) {
    Debug("Setting Receive Buffer Size = " + std::to_string(value));
    SetIntOption(SO_RCVBUF, value);
}

int TvtUDPSocket::SendBufSize() const {
    return GetIntOption(SO_SNDBUF);
}

void TvtUDPSocket::SetSendBufSize(int value) {
    Debug("Setting Send Buffer Size = " + std::to_string(value));
    SetIntOption(SO_SNDBUF, value);
}

void TvtUDPSocket::SetBlocking(bool value) {
    Debug("Setting Blocking = " + BoolText(value));
#ifdef _WIN32
    u_long arg = value ? 0 : 1;
    ioctlsocket(FSocketHandle, FIONBIO, &arg);
#else
    int arg = value ? 0 : 1;
    ::ioctl(FSocketHandle, FIONBIO, &arg);
#endif
}

void TvtUDPSocket::SetReceiveTimeout(int value) {
    Debug("Setting Recv Timeout = " + std::to_string(value));
    if (value < 0)
        FRecvWait.reset();
    else
        FRecvWait = value;
}

void TvtUDPSocket::SetSendTimeout(int value) {
    if (value < 0)
        FSendWait.reset();
    else
        FSendWait = value;
}

int TvtUDPSocket::WaitFor(bool forWrite, std::optional<int> waitMs) const {
#ifdef _WIN32
    fd_set set;
    FD_ZERO(&set);
    FD_SET(FSocketHandle, &set);
    timeval tv{};
    if (waitMs) {
        tv.tv_sec = *waitMs / 1000;
        tv.tv_usec = (*waitMs % 1000) * 1000;
    }
    const int r =
        ::select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, waitMs ? &tv : nullptr);
    return r < 0 ? -1 : r == 0 ? 0 : 1;
#else
    pollfd p{FSocketHandle, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    for (;;) {
        const int r = ::poll(&p, 1, waitMs ? *waitMs : -1);
        if (r < 0 && errno == EINTR)
            continue; // a signal is not a socket failure
        return r < 0 ? -1 : r == 0 ? 0 : 1;
    }
#endif
}

void TvtUDPSocket::SendBuf(const std::string& host, int port, const void* bytes, int length) {
    sockaddr_in to;
    MakeAddress(host, port, to);
    WaitFor(true, FSendWait);
    auto send = [&] {
        return ::sendto(FSocketHandle, static_cast<const char*>(bytes), static_cast<std::size_t>(length), 0,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    auto sent = send();
#ifndef _WIN32
    if (sent < 0 && errno == ECONNREFUSED) {
        // A port-unreachable still pending from an earlier send: Winsock reports it on the
        // next receive, so keep it for that and send anyway.
        FPendingReset = true;
        sent = send();
    }
#endif
    if (sent < 0)
        throw vt::Exception("Error while performing sendto().\r\n" + WinsockErrorText(vtLastSocketError()));
}

void TvtUDPSocket::SendString(const std::string& host, int port, const std::string& bytes) {
    SendBuf(host, port, bytes.data(), static_cast<int>(bytes.size()));
}

int TvtUDPSocket::ReceiveBuf(void* buffer, int size, std::string& address, int& port) {
    return ReceiveBuf(buffer, size, address, port, FRecvWait);
}

int TvtUDPSocket::ReceiveBuf(void* buffer, int size, std::string& address, int& port,
                             std::optional<int> waitMs) {
    using Clock = std::chrono::steady_clock;
    if (waitMs && *waitMs < 0)
        waitMs.reset();
#ifndef _WIN32
    if (FPendingReset) {
        FPendingReset = false;
        DrainErrorQueue(FSocketHandle);
        throw EvtSocketError(WSAECONNRESET_CODE, SelectErrorText);
    }
#endif
    const auto deadline =
        waitMs ? Clock::now() + std::chrono::milliseconds(*waitMs) : Clock::time_point::max();
    for (;;) {
        std::optional<int> remaining;
        if (waitMs) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            remaining = left > 0 ? static_cast<int>(left) : 0;
        }
        const int ready = WaitFor(false, remaining);
        if (ready < 0)
            throw EvtSocketError(vtLastSocketError(), SelectErrorText);
        if (ready == 0)
            throw EvtTimeOutException(TimeOutText);
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
#ifdef _WIN32
        const int n = ::recvfrom(FSocketHandle, static_cast<char*>(buffer), size, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n == SOCKET_ERROR)
            throw EvtSocketError(vtLastSocketError(), SelectErrorText);
#else
        const auto n = ::recvfrom(FSocketHandle, buffer, static_cast<std::size_t>(size),
                                  MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            const int e = errno;
            if (e == ECONNREFUSED) {
                DrainErrorQueue(FSocketHandle);
                throw EvtSocketError(WSAECONNRESET_CODE, SelectErrorText);
            }
            if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR || IgnorableIcmpError(e)) {
                // Woken by the error queue, or by nothing: report a port-unreachable, wait on otherwise.
                if (DrainErrorQueue(FSocketHandle))
                    throw EvtSocketError(WSAECONNRESET_CODE, SelectErrorText);
                if (waitMs && Clock::now() >= deadline)
                    throw EvtTimeOutException(TimeOutText);
                continue;
            }
            throw EvtSocketError(WinsockCode(e), SelectErrorText);
        }
        if (n > size)
            throw EvtSocketError(WSAEMSGSIZE_CODE, SelectErrorText);
#endif
        address = DottedAddress(from.sin_addr);
        port = ntohs(from.sin_port);
        return static_cast<int>(n);
    }
}

void TvtUDPSocket::ReceiveString(std::string& address, int& port, std::string& bytes) {
    ReceiveString(address, port, bytes, FRecvWait);
}

void TvtUDPSocket::ReceiveString(std::string& address, int& port, std::string& bytes,
                                 std::optional<int> waitMs) {
    const int size = RecvBufSize();
    if (FRecvBuffer.size() < static_cast<std::size_t>(size))
        FRecvBuffer.resize(static_cast<std::size_t>(size));
    const int n = ReceiveBuf(FRecvBuffer.data(), size, address, port, waitMs);
    bytes.assign(FRecvBuffer.data(), static_cast<std::size_t>(n));
}

void TvtUDPSocket::DrainInput() {
    std::vector<char> buffer(65536);
    int size = RecvBufSize();
    if (size > static_cast<int>(buffer.size()) || size <= 0)
        size = static_cast<int>(buffer.size());
    std::string address;
    int port = 0;
    try {
        ReceiveBuf(buffer.data(), size, address, port);
    } catch (const EvtTimeOutException&) {
        return;
    }
    for (;;) {
        try {
            if (ReceiveBuf(buffer.data(), size, address, port, 0) <= 0)
                break;
        } catch (const vt::Exception&) {
            break;
        }
    }
}

std::intptr_t TvtUDPSocket::WndProc(unsigned message) {
    switch (message) {
    case WM_SOCKET_READ:
        if (FOnReadyToRead)
            FOnReadyToRead(this);
        return 0;
    case WM_SOCKET_CLOSE:
        DrainInput();
        CloseSocket();
        return 0;
    default:
        return 0;
    }
}

bool TvtUDPSocket::ProcessNotifications(int waitMs) {
    if (FSocketHandle == NoSocket || WaitFor(false, waitMs) != 1)
        return false;
    WndProc(WM_SOCKET_READ);
    return true;
}
