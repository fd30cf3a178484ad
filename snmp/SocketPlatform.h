#pragma once
// The socket calls that differ between Winsock and BSD sockets, for TvtUDPSocket only.
// SocketWin32.cpp and SocketPosix.cpp each define them; CMake builds one of the two.
// Errors are Winsock codes on every platform (see vtLastSocketError).
#include "snmp/SocketTypes.h"

#include <optional>
#include <string>

namespace vtsocket {

// The text form of an IPv4 address, "a.b.c.d" (vtUDPLib.cpp).
std::string DottedAddress(const in_addr& addr);
// The text form of a peer's address: dotted IPv4, or IPv6 in its recommended form (vtUDPLib.cpp).
std::string PeerAddressText(const sockaddr_storage& addr);

// WSAStartup and WSACleanup; nothing to do elsewhere.
bool Startup();
void Cleanup();

// A UDP socket of family AF_INET or AF_INET6 (IPv6 only, no mapped IPv4), or NoSocketHandle. On
// Linux it also asks for ICMP errors (IP_RECVERR, IPV6_RECVERR), without which a port-unreachable
// is never seen on an unconnected socket.
TvtSocketHandle OpenUdp(int family);
void Close(TvtSocketHandle s);
bool SetNonBlocking(TvtSocketHandle s, bool on);
// A SOL_SOCKET option as int; 0 when it cannot be read.
int GetIntOption(TvtSocketHandle s, int option);
void SetIntOption(TvtSocketHandle s, int option, int value);
void ShutdownSend(TvtSocketHandle s);

// One socket until readable (or writable): 1 ready, 0 time-out, -1 error. No waitMs: no limit.
int WaitFor(TvtSocketHandle s, bool forWrite, std::optional<int> waitMs);
// Two sockets until one is readable, as WaitFor; ready is 0 for the first, 1 for the second.
int WaitForEither(TvtSocketHandle first, TvtSocketHandle second, std::optional<int> waitMs, int& ready);

// One sendto. A port-unreachable left from an earlier send (Linux) sets pendingReset and the
// datagram is sent anyway: Winsock reports it on the next receive instead. <0 on failure.
long SendTo(TvtSocketHandle s, const void* bytes, int length, const sockaddr_storage& to, int toLength,
            bool& pendingReset);

// Forgets the ICMP errors queued on the socket (Linux; nothing elsewhere).
void DiscardErrors(TvtSocketHandle s);

// Reads one datagram from a socket that WaitFor found readable. Returns its length, or -1 with
// error set to the Winsock code of the failure (10054 for a port-unreachable, 10040 for a
// datagram larger than size), or -1 with error 0 when there was nothing to read after all and
// the wait goes on. With oneRefusal, a port-unreachable is taken from the queued ones alone and
// from holds where its datagram went when the system says (Linux), else its family is unset;
// without, one stands for all that are queued.
long ReceiveFrom(TvtSocketHandle s, void* buffer, int size, sockaddr_storage& from, int& error,
                 bool oneRefusal);

// Whether a port-unreachable can be told to name the destination it refused (TakeRefusal).
bool NamesRefusals();

// Reads the queued ICMP errors up to the first port-unreachable and puts the destination it
// refused in refused (Linux); true when there was one. Elsewhere nothing is queued: false.
bool TakeRefusal(TvtSocketHandle s, sockaddr_storage& refused);

} // namespace vtsocket
