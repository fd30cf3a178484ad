// The send trace itself: every way of sending a datagram leaves one line naming where it went, and
// nothing else does. The program runs itself again with the shim preloaded when it is not.
#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A socket bound to an ephemeral port on a loopback address: a destination that can be sent to.
struct Receiver {
    int family;
    int type;
    int fd = -1;
    sockaddr_storage address{};
    socklen_t length = 0;

    Receiver(int family_, int type_) : family(family_), type(type_) {
        fd = socket(family, type, 0);
        if (fd < 0)
            return;
        if (family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&address);
            in->sin_family = AF_INET;
            in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        } else {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        }
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (type == SOCK_STREAM && listen(fd, 1) != 0)) {
            close(fd);
            fd = -1;
        }
    }
    ~Receiver() {
        if (fd >= 0)
            close(fd);
    }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&address); }
    std::string Line() const {
        char text[INET6_ADDRSTRLEN] = "";
        if (family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            return std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
        }
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
    }
};

enum class Way { SendTo, SendConnected, SendMsgNamed, SendMsgConnected, SendMmsgTwo };

struct TraceCase {
    const char* name;
    int family;
    int type;
    Way way;
    bool traceSet;
    int expectedLines; // each naming the receiver
};

const TraceCase kCases[] = {
    {"sendto IPv4", AF_INET, SOCK_DGRAM, Way::SendTo, true, 1},
    {"sendto IPv6", AF_INET6, SOCK_DGRAM, Way::SendTo, true, 1},
    {"send on a connected socket", AF_INET, SOCK_DGRAM, Way::SendConnected, true, 1},
    {"sendmsg with an address", AF_INET, SOCK_DGRAM, Way::SendMsgNamed, true, 1},
    {"sendmsg on a connected socket", AF_INET6, SOCK_DGRAM, Way::SendMsgConnected, true, 1},
    {"sendmmsg of two datagrams", AF_INET, SOCK_DGRAM, Way::SendMmsgTwo, true, 2},
    {"no trace file named", AF_INET, SOCK_DGRAM, Way::SendTo, false, 0},
    {"a stream is no datagram", AF_INET, SOCK_STREAM, Way::SendConnected, true, 0},
};

void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << c.name;
}

class SendTrace : public testing::TestWithParam<TraceCase> {};

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_P(SendTrace, OneLinePerDatagramNamingItsDestination) {
    const TraceCase& c = GetParam();
    Receiver receiver(c.family, c.type);
    if (receiver.fd < 0)
        GTEST_SKIP() << "no loopback socket of this family here";
    const int sender = socket(c.family, c.type, 0);
    ASSERT_GE(sender, 0);

    const auto trace = std::filesystem::temp_directory_path() /
                       ("sendtrace-" + std::to_string(getpid()) + "-" + TestName(c.name));
    std::filesystem::remove(trace);
    if (c.way == Way::SendConnected || c.way == Way::SendMsgConnected) {
        ASSERT_EQ(connect(sender, receiver.Address(), receiver.length), 0) << std::strerror(errno);
    }
    if (c.traceSet)
        setenv("PL_SEND_TRACE", trace.c_str(), 1);
    else
        unsetenv("PL_SEND_TRACE");

    char payload[] = "datagram";
    iovec io{payload, sizeof payload};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    ssize_t sent = -1;
    switch (c.way) {
    case Way::SendTo:
        sent = sendto(sender, payload, sizeof payload, 0, receiver.Address(), receiver.length);
        break;
    case Way::SendConnected:
        sent = send(sender, payload, sizeof payload, MSG_NOSIGNAL);
        break;
    case Way::SendMsgNamed:
        message.msg_name = const_cast<sockaddr*>(receiver.Address());
        message.msg_namelen = receiver.length;
        sent = sendmsg(sender, &message, 0);
        break;
    case Way::SendMsgConnected:
        sent = sendmsg(sender, &message, 0);
        break;
    case Way::SendMmsgTwo: {
        mmsghdr messages[2]{};
        for (auto& m : messages) {
            m.msg_hdr = message;
            m.msg_hdr.msg_name = const_cast<sockaddr*>(receiver.Address());
            m.msg_hdr.msg_namelen = receiver.length;
        }
        sent = sendmmsg(sender, messages, 2, 0) == 2 ? 1 : -1;
        break;
    }
    }
    unsetenv("PL_SEND_TRACE");
    close(sender);
    EXPECT_GT(sent, 0) << std::strerror(errno);

    const std::vector<std::string> expected(static_cast<std::size_t>(c.expectedLines), receiver.Line());
    EXPECT_EQ(ReadLines(trace), expected);
    std::filesystem::remove(trace);
}

INSTANTIATE_TEST_SUITE_P(Ways, SendTrace, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TraceCase>& p) { return TestName(p.param.name); });

// A failed send still leaves its line (the packet was asked for) and the caller sees the real errno.
TEST(SendTraceErrors, AFailedSendKeepsItsErrno) {
    const auto trace =
        std::filesystem::temp_directory_path() / ("sendtrace-" + std::to_string(getpid()) + "-err");
    std::filesystem::remove(trace);
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    setenv("PL_SEND_TRACE", trace.c_str(), 1);
    errno = 0;
    // Larger than any UDP datagram.
    std::vector<char> tooLarge(70000);
    const ssize_t sent =
        sendto(sender, tooLarge.data(), tooLarge.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const int sendErrno = errno;
    unsetenv("PL_SEND_TRACE");
    close(sender);
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(sendErrno, EMSGSIZE);
    EXPECT_EQ(ReadLines(trace), std::vector<std::string>{"127.0.0.1:9"});
    std::filesystem::remove(trace);
}

} // namespace

int main(int argc, char** argv) {
    // Without the shim every trace would be empty and the "nothing traced" cases would pass for nothing.
    if (!dlsym(RTLD_DEFAULT, "pl_send_trace_loaded")) {
        if (getenv("PL_SENDTRACE_REEXEC")) {
            std::fprintf(stderr, "the send trace shim %s did not load\n", PL_SENDTRACE_LIB);
            return 1;
        }
        setenv("PL_SENDTRACE_REEXEC", "1", 1);
        setenv("LD_PRELOAD", PL_SENDTRACE_LIB, 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
