#pragma once
// A UDP datagram socket as a component: send a byte string to a dotted IPv4 address or an IPv6
// literal, wait for one datagram with a time-out. IPv6 goes through a second socket, opened at
// the first IPv6 send, so that an IPv4-only run stays as it was. BSD sockets with Winsock error numbering
// (Winsock itself under _WIN32), so that callers and messages see the same codes on every platform.
#include "platform/Exceptions.h"
#include "snmp/SocketTypes.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

// Winsock codes that the client tells apart.
constexpr int WSAEMSGSIZE_CODE = 10040;
constexpr int WSAECONNRESET_CODE = 10054;

// No datagram arrived within the receive time-out.
class EvtTimeOutException : public vt::Exception {
public:
    using vt::Exception::Exception;
};

// The message of a receive that timed out.
extern const char* const vtTimeOutText;

// A socket call failed; ErrCode is the Winsock error code.
class EvtSocketError : public vt::Exception {
public:
    EvtSocketError(int code, std::string message) : vt::Exception(std::move(message)), ErrCode(code) {}
    int ErrCode;
    // A port-unreachable (10054) whose datagram the system names: where it went. Empty: unknown.
    std::string Refused;
    int RefusedPort = 0;
};

// The stop flag given to the socket was set: no request goes out, and a wait ends.
class EvtCancelled : public vt::Exception {
public:
    EvtCancelled() : vt::Exception("Cancelled") {}
};

// The text for a Winsock error code.
std::string WinsockErrorText(int code);

// The last socket error as a Winsock code (errno mapped on POSIX).
int vtLastSocketError();

// A peer's socket address, IPv4 or IPv6.
struct TvtPeerAddress {
    sockaddr_storage Storage{};
    int Length = 0;
    int Family() const { return Storage.ss_family; }
    // Same family, address and port.
    bool SameAs(const TvtPeerAddress& other) const;
};

class TvtUDPSocket {
public:
    explicit TvtUDPSocket(int port = 0);
    virtual ~TvtUDPSocket();
    TvtUDPSocket(const TvtUDPSocket&) = delete;
    TvtUDPSocket& operator=(const TvtUDPSocket&) = delete;

    // Properties. Port: the port given at construction, 16 bits; the SNMP client sends to it.
    int Port() const { return FPort; }
    void SetPort(int value) { FPort = value & 0xFFFF; }
    // The receive buffer (SO_RCVBUF): ReceiveString takes datagrams up to this size.
    int RecvBufSize() const;
    void SetRecvBufSize(int value);
    int ReceiveTimeout() const { return FRecvWait ? *FRecvWait : -1; }
    void SetReceiveTimeout(int value);
    int SendTimeout() const { return FSendWait ? *FSendWait : -1; }
    void SetSendTimeout(int value);

    // A flag another thread may set to stop this socket's user: once it is set, a send or a
    // wait raises EvtCancelled (a wait within StopPollMs). nullptr: no flag. Not owned.
    void SetStopFlag(const std::atomic<bool>* flag) { FStop = flag; }
    static constexpr int StopPollMs = 50;

    // Dotted IPv4 text (four decimal parts, low eight bits each) and port; no name
    // resolution, a non-numeric part raises vt::EConvertError.
    static void MakeAddress(const std::string& text, int port, sockaddr_in& address);
    // An IPv6 literal (any standard form, no brackets) when text holds a colon, else MakeAddress;
    // a text that is no IPv6 literal raises vt::EConvertError.
    static void MakePeerAddress(const std::string& text, int port, TvtPeerAddress& address);

    void SendBuf(const std::string& host, int port, const void* bytes, int length);
    void SendString(const std::string& host, int port, const std::string& bytes);
    // Waits for one datagram up to the receive time-out (or waitMs when given: absent means
    // the receive time-out, negative means no limit).
    int ReceiveBuf(void* buffer, int size, std::string& address, int& port);
    int ReceiveBuf(void* buffer, int size, std::string& address, int& port, std::optional<int> waitMs);
    void ReceiveString(std::string& address, int& port, std::string& bytes);
    void ReceiveString(std::string& address, int& port, std::string& bytes, std::optional<int> waitMs);
    // Discards the datagrams already waiting; never waits for one, so that a time-out costs only
    // its own wait.
    void DrainInput();
    // Waits until a datagram (or a socket error) is waiting, up to waitMs; never reads. True when
    // one is.
    bool WaitReadable(int waitMs) { return WaitFor(false, waitMs) > 0; }
    // For several requests in flight to several hosts: each port-unreachable is reported on its
    // own, naming the destination it refused where the system says (EvtSocketError::Refused).
    // Off, the first one reported stands for all that came with it.
    void NameRefusals(bool on) { FNamedRefusals = on; }
    // Whether this system names them (Linux does; Winsock does not).
    static bool RefusalsNamed();

private:
    void Stop();
    // poll/select for the socket (both, when reading with an IPv6 one open): 1 ready, 0
    // time-out, -1 error. A read-ready socket is left in FReadySocket.
    int WaitFor(bool forWrite, std::optional<int> waitMs);
    void CloseSocket();
    // The IPv6 socket, opened on first use with the options set so far.
    TvtSocketHandle Socket6();

    int FPort;
    TvtSocketHandle FSocketHandle;
    // Atomic: a send may open it while another thread waits on the sockets (walks at once).
    std::atomic<TvtSocketHandle> FSocket6{NoSocketHandle};
    TvtSocketHandle FReadySocket = NoSocketHandle;
    std::optional<int> FRecvBufSet; // SO_RCVBUF as set, for the IPv6 socket too
    std::optional<int> FRecvWait;
    std::optional<int> FSendWait;
    bool FStarted = false;
    bool FPendingReset = false; // a port-unreachable seen by a send, reported by the next receive
    bool FNamedRefusals = false;
    const std::atomic<bool>* FStop = nullptr;
    std::vector<char> FRecvBuffer; // reused receive buffer of RecvBufSize bytes
};
