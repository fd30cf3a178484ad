#pragma once
// The test agent's socket calls: BSD sockets or Winsock (AgentSocketPosix.cpp, AgentSocketWin32.cpp).
#include "snmp/SocketTypes.h"

#include <string>

namespace agentsock {

// "a.b.c.d" to an address; false for anything else.
bool ParseIPv4(const std::string& text, in_addr& addr);

// A UDP socket bound to addr:port (port 0: a free one), or NoSocketHandle with error set.
TvtSocketHandle BindUdp(const in_addr& addr, int port, const std::string& addressText, std::string& error);
// The same on [::1]:port (IPv6 only).
TvtSocketHandle BindUdp6Loopback(int port, std::string& error);
int BoundPort(TvtSocketHandle s);
void Close(TvtSocketHandle s);

// Lets another thread end a WaitReadable early.
class TWaker {
public:
    TWaker() = default;
    TWaker(const TWaker&) = delete;
    TWaker& operator=(const TWaker&) = delete;
    ~TWaker() { Close(); }
    bool Open(std::string& error);
    void Wake();
    void Close();
    bool IsOpen() const { return FRead != NoSocketHandle; }

private:
    friend bool WaitReadable(TvtSocketHandle s, TWaker& waker, int timeoutMs);
    // A pipe on POSIX; on Windows a loopback UDP socket that Wake sends a byte to.
    TvtSocketHandle FRead = NoSocketHandle;
    TvtSocketHandle FWrite = NoSocketHandle;
};

// True when s is readable; false after a Wake, a time-out (ms, -1: none) or an error.
bool WaitReadable(TvtSocketHandle s, TWaker& waker, int timeoutMs);

// One datagram into buffer; its length, or -1.
// One datagram into buffer; its length, or -1. peerLen: the length of the sender's address.
long ReceiveFrom(TvtSocketHandle s, std::string& buffer, sockaddr_storage& peer, unsigned& peerLen);
void SendTo(TvtSocketHandle s, const std::string& data, const void* peer, unsigned peerLen);

} // namespace agentsock
