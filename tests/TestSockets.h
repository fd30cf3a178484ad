#pragma once
// Plain UDP sockets for test fixtures with the BSD calls on both platforms; on Windows Winsock,
// started here before the first socket.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testsock {

// The loopback address a test's agent binds: its own 127.0.0.N, unless PL_TEST_AGENT_HOST names
// another loopback address. Wine binds a socket asked for 127.0.0.N to every address, so an agent
// there answers from 127.0.0.1: the Windows tests set that (tests/windows/tests.cmake).
inline std::string AgentHost(const char* own) {
    const char* host = std::getenv("PL_TEST_AGENT_HOST");
    if (!host || !*host)
        return own;
    if (std::string(host).rfind("127.", 0) != 0)
        throw std::invalid_argument("PL_TEST_AGENT_HOST must be a 127.0.0.0/8 address");
    return host;
}

#ifdef _WIN32
using THandle = SOCKET;
inline constexpr THandle NoHandle = INVALID_SOCKET;

inline const bool Started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();

inline void Close(SOCKET s) {
    closesocket(s);
}
inline int Poll(pollfd* fds, unsigned n, int timeoutMs) {
    return WSAPoll(fds, n, timeoutMs);
}
inline void SetReceiveTimeout(SOCKET s, int ms) {
    const DWORD value = static_cast<DWORD>(ms);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}
#else
using THandle = int;
inline constexpr THandle NoHandle = -1;

inline void Close(int s) {
    ::close(s);
}
inline int Poll(pollfd* fds, unsigned n, int timeoutMs) {
    return ::poll(fds, n, timeoutMs);
}
inline void SetReceiveTimeout(int s, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}
#endif

} // namespace testsock
