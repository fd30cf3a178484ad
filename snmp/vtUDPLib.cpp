#include "snmp/vtUDPLib.h"

#include "platform/Convert.h"
#include "platform/HostAddress.h"
#include "snmp/SocketPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

const char* const SelectErrorText = "The select statement generated an error while waiting for data.";

} // namespace

const char* const vtTimeOutText = "Timed out while waiting for data.";

std::string vtsocket::DottedAddress(const in_addr& addr) {
    const auto* b = reinterpret_cast<const unsigned char*>(&addr);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

std::string vtsocket::PeerAddressText(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET6) {
        TIPv6Octets octets{};
        std::memcpy(octets.data(), &reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_addr, 16);
        return IPv6Text(octets);
    }
    return DottedAddress(reinterpret_cast<const sockaddr_in*>(&addr)->sin_addr);
}

bool TvtPeerAddress::SameAs(const TvtPeerAddress& other) const {
    if (Family() != other.Family())
        return false;
    if (Family() == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&Storage);
        const auto* b = reinterpret_cast<const sockaddr_in6*>(&other.Storage);
        return std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof a->sin6_addr) == 0 &&
               a->sin6_port == b->sin6_port;
    }
    const auto* a = reinterpret_cast<const sockaddr_in*>(&Storage);
    const auto* b = reinterpret_cast<const sockaddr_in*>(&other.Storage);
    return std::memcmp(&a->sin_addr, &b->sin_addr, sizeof a->sin_addr) == 0 && a->sin_port == b->sin_port;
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
    case 10051:
        return "The network cannot be reached from this host at this time.";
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

TvtUDPSocket::TvtUDPSocket(int port) : FPort(port & 0xFFFF), FSocketHandle(NoSocketHandle) {
    FSendWait = 5000;
    FRecvWait = 5000;
    FStarted = vtsocket::Startup();
    if (!FStarted)
        throw vt::Exception("Exception while performing WSAStartup in Startup().\r\n" +
                            WinsockErrorText(vtLastSocketError()));
    FSocketHandle = vtsocket::OpenUdp(AF_INET);
    if (FSocketHandle == NoSocketHandle) {
        const int code = vtLastSocketError();
        vtsocket::Cleanup();
        throw vt::Exception("Exception while creating socket resource.\r\n" + WinsockErrorText(code));
    }
    // Non-blocking: every wait is WaitFor's, with its own time-out. (The text keeps its old wording.)
    if (!vtsocket::SetNonBlocking(FSocketHandle, true)) {
        const int code = vtLastSocketError();
        CloseSocket();
        vtsocket::Cleanup();
        throw vt::Exception("Error while performing WSAAsyncSelect in StartEvents().\r\n" +
                            WinsockErrorText(code));
    }
}

TvtUDPSocket::~TvtUDPSocket() {
    FRecvWait.reset();
    FSendWait.reset();
    // Failures while tearing down are not reported: the socket is closed in any case.
    Stop();
    CloseSocket();
    if (FStarted)
        vtsocket::Cleanup();
}

void TvtUDPSocket::Stop() {
    if (FSocketHandle != NoSocketHandle)
        vtsocket::ShutdownSend(FSocketHandle);
    if (FSocket6 != NoSocketHandle)
        vtsocket::ShutdownSend(FSocket6);
}

void TvtUDPSocket::CloseSocket() {
    if (FSocketHandle != NoSocketHandle) {
        vtsocket::Close(FSocketHandle);
        FSocketHandle = NoSocketHandle;
    }
    if (FSocket6 != NoSocketHandle) {
        vtsocket::Close(FSocket6);
        FSocket6 = NoSocketHandle;
    }
}

TvtSocketHandle TvtUDPSocket::Socket6() {
    if (FSocket6 != NoSocketHandle)
        return FSocket6;
    const TvtSocketHandle s = vtsocket::OpenUdp(AF_INET6);
    if (s == NoSocketHandle)
        throw vt::Exception("Exception while creating socket resource.\r\n" +
                            WinsockErrorText(vtLastSocketError()));
    if (!vtsocket::SetNonBlocking(s, true)) {
        const int code = vtLastSocketError();
        vtsocket::Close(s);
        throw vt::Exception("Error while performing WSAAsyncSelect in StartEvents().\r\n" +
                            WinsockErrorText(code));
    }
    if (FRecvBufSet)
        vtsocket::SetIntOption(s, SO_RCVBUF, *FRecvBufSet);
    FSocket6 = s;
    return s;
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

void TvtUDPSocket::MakePeerAddress(const std::string& text, int port, TvtPeerAddress& address) {
    address = TvtPeerAddress{};
    if (text.find(':') == std::string::npos) {
        sockaddr_in in;
        MakeAddress(text, port, in);
        std::memcpy(&address.Storage, &in, sizeof in);
        address.Length = sizeof in;
        return;
    }
    const auto octets = ParseIPv6(text);
    if (!octets)
        throw vt::EConvertError("'" + text + "' is not a valid IPv6 address");
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(static_cast<std::uint16_t>(port & 0xFFFF));
    std::memcpy(&in6.sin6_addr, octets->data(), 16);
    std::memcpy(&address.Storage, &in6, sizeof in6);
    address.Length = sizeof in6;
}

int TvtUDPSocket::RecvBufSize() const {
    return vtsocket::GetIntOption(FSocketHandle, SO_RCVBUF);
}

void TvtUDPSocket::SetRecvBufSize(int value) {
    vtsocket::SetIntOption(FSocketHandle, SO_RCVBUF, value);
    FRecvBufSet = value;
    if (FSocket6 != NoSocketHandle)
        vtsocket::SetIntOption(FSocket6, SO_RCVBUF, value);
}

void TvtUDPSocket::SetReceiveTimeout(int value) {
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

int TvtUDPSocket::WaitFor(bool forWrite, std::optional<int> waitMs) {
    FReadySocket = FSocketHandle;
    const TvtSocketHandle six = FSocket6;
    if (forWrite || six == NoSocketHandle)
        return vtsocket::WaitFor(FSocketHandle, forWrite, waitMs);
    int ready = 0;
    const int r = vtsocket::WaitForEither(FSocketHandle, six, waitMs, ready);
    if (r > 0 && ready == 1)
        FReadySocket = six;
    return r;
}

void TvtUDPSocket::SendBuf(const std::string& host, int port, const void* bytes, int length) {
    if (FStop && FStop->load())
        throw EvtCancelled();
    TvtPeerAddress to;
    MakePeerAddress(host, port, to);
    const TvtSocketHandle s = to.Family() == AF_INET6 ? Socket6() : FSocketHandle;
    vtsocket::WaitFor(s, true, FSendWait);
    const long sent = vtsocket::SendTo(s, bytes, length, to.Storage, to.Length, FPendingReset);
    if (sent < 0)
        throw vt::Exception("Error while performing sendto().\r\n" + WinsockErrorText(vtLastSocketError()));
}

void TvtUDPSocket::SendString(const std::string& host, int port, const std::string& bytes) {
    SendBuf(host, port, bytes.data(), static_cast<int>(bytes.size()));
}

namespace {

int PortOf(const sockaddr_storage& a) {
    return ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port
                                         : reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
}

// A port-unreachable, with the destination it refused when that is known.
[[noreturn]] void ThrowRefused(const sockaddr_storage& refused) {
    EvtSocketError e(WSAECONNRESET_CODE, SelectErrorText);
    if (refused.ss_family == AF_INET || refused.ss_family == AF_INET6) {
        e.Refused = vtsocket::PeerAddressText(refused);
        e.RefusedPort = PortOf(refused);
    }
    throw e;
}

} // namespace

bool TvtUDPSocket::RefusalsNamed() {
    return vtsocket::NamesRefusals();
}

int TvtUDPSocket::ReceiveBuf(void* buffer, int size, std::string& address, int& port) {
    return ReceiveBuf(buffer, size, address, port, FRecvWait);
}

int TvtUDPSocket::ReceiveBuf(void* buffer, int size, std::string& address, int& port,
                             std::optional<int> waitMs) {
    using Clock = std::chrono::steady_clock;
    if (waitMs && *waitMs < 0)
        waitMs.reset();
    if (FPendingReset) {
        FPendingReset = false;
        if (FNamedRefusals) {
            // The send took the error; its name is still queued.
            sockaddr_storage refused{};
            for (const TvtSocketHandle s : {FSocketHandle, FSocket6.load()})
                if (s != NoSocketHandle && refused.ss_family == 0)
                    vtsocket::TakeRefusal(s, refused);
            ThrowRefused(refused);
        }
        vtsocket::DiscardErrors(FSocketHandle);
        if (FSocket6 != NoSocketHandle)
            vtsocket::DiscardErrors(FSocket6);
        throw EvtSocketError(WSAECONNRESET_CODE, SelectErrorText);
    }
    const auto deadline =
        waitMs ? Clock::now() + std::chrono::milliseconds(*waitMs) : Clock::time_point::max();
    for (;;) {
        std::optional<int> remaining;
        if (waitMs) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            remaining = left > 0 ? static_cast<int>(left) : 0;
        }
        // With a stop flag the wait goes in short slices, so that a stop ends it soon.
        int ready = 0;
        if (FStop) {
            for (;;) {
                if (FStop->load())
                    throw EvtCancelled();
                const int slice = remaining ? std::min(*remaining, StopPollMs) : StopPollMs;
                ready = WaitFor(false, slice);
                if (ready != 0)
                    break;
                if (remaining) {
                    const auto left =
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                            .count();
                    if (left <= 0)
                        break;
                    remaining = static_cast<int>(left);
                }
            }
        } else {
            ready = WaitFor(false, remaining);
        }
        if (ready < 0)
            throw EvtSocketError(vtLastSocketError(), SelectErrorText);
        if (ready == 0)
            throw EvtTimeOutException(vtTimeOutText);
        sockaddr_storage from{};
        int error = 0;
        const long n = vtsocket::ReceiveFrom(FReadySocket, buffer, size, from, error, FNamedRefusals);
        if (n < 0) {
            if (error == WSAECONNRESET_CODE)
                ThrowRefused(from);
            if (error != 0)
                throw EvtSocketError(error, SelectErrorText);
            if (waitMs && Clock::now() >= deadline)
                throw EvtTimeOutException(vtTimeOutText);
            continue;
        }
        address = vtsocket::PeerAddressText(from);
        port = PortOf(from);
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
    for (;;) {
        try {
            if (ReceiveBuf(buffer.data(), size, address, port, 0) <= 0)
                break;
        } catch (const vt::Exception&) {
            break;
        }
    }
}
