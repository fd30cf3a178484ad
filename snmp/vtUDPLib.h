#pragma once
// A UDP datagram socket as a component: send a byte string to a dotted IPv4 address, wait
// for one datagram with a time-out. BSD sockets with Winsock error numbering (Winsock itself
// under _WIN32), so that callers and messages see the same codes on every platform.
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
    bool WaitReadable(int waitMs) const { return WaitFor(false, waitMs) > 0; }

private:
    void Stop();
    // poll/select for one socket: 1 ready, 0 time-out, -1 error.
    int WaitFor(bool forWrite, std::optional<int> waitMs) const;
    void CloseSocket();

    int FPort;
    TvtSocketHandle FSocketHandle;
    std::optional<int> FRecvWait;
    std::optional<int> FSendWait;
    bool FStarted = false;
    bool FPendingReset = false; // a port-unreachable seen by a send, reported by the next receive
    const std::atomic<bool>* FStop = nullptr;
    std::vector<char> FRecvBuffer; // reused receive buffer of RecvBufSize bytes
};
