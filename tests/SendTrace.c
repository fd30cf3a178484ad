// A record of every datagram a program sends, for tests that must prove where packets went.
// Preloaded (LD_PRELOAD); while PL_SEND_TRACE names a file, each IPv4 or IPv6 datagram appends one
// line "ADDRESS:PORT" (IPv6 as "[ADDRESS]:PORT") to it before the real call sends it. The variable is
// read on every call, so a test may set it after the program started.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Lets a test check that the shim is in place rather than trusting an empty trace.
int pl_send_trace_loaded(void) {
    return 1;
}

static void* RealFunction(const char* name) {
    void* real = dlsym(RTLD_NEXT, name);
    if (!real) {
        static const char text[] = "SendTrace: no real function to call\n";
        (void)!write(2, text, sizeof text - 1);
        abort();
    }
    return real;
}

static int IsDatagramSocket(int fd) {
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
}

// Appends the line for one destination; an address that is not IPv4 or IPv6 (a local socket)
// is not traced. errno is kept, so the caller sees only the real call's.
static void Trace(int fd, const struct sockaddr* to, socklen_t toLength) {
    const char* path = getenv("PL_SEND_TRACE");
    if (!path || !*path)
        return;
    const int savedErrno = errno;
    struct sockaddr_storage peer;
    if (!to) {
        socklen_t length = sizeof peer;
        if (getpeername(fd, (struct sockaddr*)&peer, &length) != 0) {
            errno = savedErrno;
            return;
        }
        to = (const struct sockaddr*)&peer;
        toLength = length;
    }
    if (!IsDatagramSocket(fd)) {
        errno = savedErrno;
        return;
    }
    char address[INET6_ADDRSTRLEN] = "";
    char line[INET6_ADDRSTRLEN + 16];
    int lineLength = -1;
    if (to->sa_family == AF_INET && toLength >= (socklen_t)sizeof(struct sockaddr_in)) {
        const struct sockaddr_in* in = (const struct sockaddr_in*)to;
        inet_ntop(AF_INET, &in->sin_addr, address, sizeof address);
        lineLength = snprintf(line, sizeof line, "%s:%u\n", address, ntohs(in->sin_port));
    } else if (to->sa_family == AF_INET6 && toLength >= (socklen_t)sizeof(struct sockaddr_in6)) {
        const struct sockaddr_in6* in6 = (const struct sockaddr_in6*)to;
        inet_ntop(AF_INET6, &in6->sin6_addr, address, sizeof address);
        lineLength = snprintf(line, sizeof line, "[%s]:%u\n", address, ntohs(in6->sin6_port));
    }
    if (lineLength > 0) {
        // One write per line on an O_APPEND file: lines from several threads do not interleave.
        const int out = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (out >= 0) {
            (void)!write(out, line, (size_t)lineLength);
            close(out);
        }
    }
    errno = savedErrno;
}

ssize_t sendto(int fd, const void* buffer, size_t length, int flags, const struct sockaddr* to,
               socklen_t toLength) {
    static ssize_t (*real)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t))RealFunction(
            "sendto");
    Trace(fd, to, toLength);
    return real(fd, buffer, length, flags, to, toLength);
}

ssize_t send(int fd, const void* buffer, size_t length, int flags) {
    static ssize_t (*real)(int, const void*, size_t, int);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t, int))RealFunction("send");
    Trace(fd, NULL, 0);
    return real(fd, buffer, length, flags);
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags) {
    static ssize_t (*real)(int, const struct msghdr*, int);
    if (!real)
        real = (ssize_t(*)(int, const struct msghdr*, int))RealFunction("sendmsg");
    Trace(fd, (const struct sockaddr*)message->msg_name, message->msg_namelen);
    return real(fd, message, flags);
}

int sendmmsg(int fd, struct mmsghdr* messages, unsigned int count, int flags) {
    static int (*real)(int, struct mmsghdr*, unsigned int, int);
    if (!real)
        real = (int (*)(int, struct mmsghdr*, unsigned int, int))RealFunction("sendmmsg");
    for (unsigned int i = 0; i < count; ++i)
        Trace(fd, (const struct sockaddr*)messages[i].msg_hdr.msg_name, messages[i].msg_hdr.msg_namelen);
    return real(fd, messages, count, flags);
}
