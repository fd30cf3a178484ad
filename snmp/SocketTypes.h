#pragma once
// The platform's socket handle, IPv4 and IPv6 address types and socket option names: Winsock on
// Windows, BSD sockets elsewhere. The only place where the socket headers are chosen.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using TvtSocketHandle = SOCKET;
constexpr TvtSocketHandle NoSocketHandle = INVALID_SOCKET;
#else
#include <netinet/in.h>
#include <sys/socket.h>
using TvtSocketHandle = int;
constexpr TvtSocketHandle NoSocketHandle = -1;
#endif
