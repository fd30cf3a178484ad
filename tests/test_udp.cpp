// The UDP socket component: properties, time-outs, Winsock codes and texts, against plain
// loopback peers.
#include "platform/Exceptions.h"
#include "snmp/vtUDPLib.h"

#include "tests/TestNames.h"
#include "tests/TestSockets.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time can't disturb the limits checked below.
// The cast cuts off fractions: 149.9 ms counts as 149.
long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A plain socket bound on a loopback address, standing in for the far end.
class Peer {
public:
    // The port is left at zero, so the system picks a free one at bind; getsockname can tell which
    // only after that. Tests therefore ask Port() and don't rely on fixed numbers.
    explicit Peer(const char* address = "127.0.0.1") : FAddress(address) {
        FSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("bind failed");
        socklen_t len = sizeof a;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        // Bounds the wait in Receive, so that a datagram that never arrives makes a test fail and
        // not hang.
        testsock::SetReceiveTimeout(FSocket, 2000);
    }
    ~Peer() { Close(); }
    // May be called more than once: the handle is reset after closing, so the destructor does
    // nothing after an explicit Close.
    void Close() {
        if (FSocket != testsock::NoHandle)
            testsock::Close(FSocket);
        FSocket = testsock::NoHandle;
    }
    int Port() const { return FPort; }
    const std::string& Address() const { return FAddress; }

    // Waits for one datagram and remembers its sender.
    std::string Receive() {
        // Larger than any UDP payload over IPv4 (65507 bytes), so nothing is cut off here.
        char buf[65536];
        // recvfrom overwrites the length, so it has to be set again before each call.
        socklen_t len = sizeof FLast;
        const auto n = ::recvfrom(FSocket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&FLast), &len);
        // An error or a time-out gives an empty string, which a test can't tell from an empty
        // datagram. Building by length keeps zero bytes in the data.
        return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
    }
    // Goes to the sender stored by the last Receive, so a test must let the component send
    // something and receive it here first. Several replies may follow one Receive.
    void Reply(const std::string& data) {
        ::sendto(FSocket, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&FLast), sizeof FLast);
    }

private:
    std::string FAddress;
    testsock::THandle FSocket = testsock::NoHandle;
    int FPort = 0;
    sockaddr_in FLast{};
};

// A loopback port with nothing bound to it.
int ClosedPort(const char* address) {
    // Binds a peer only to learn a free port number. The return value is read before the peer is
    // destroyed, and its destructor then closes the socket, leaving the port unbound.
    Peer p(address);
    return p.Port();
}

// ---- Winsock texts ----------------------------------------------------------------------

struct TextCase {
    int Code;
    const char* Text;
};

class WinsockTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(WinsockTextTest, TableText) {
    EXPECT_EQ(WinsockErrorText(GetParam().Code), GetParam().Text);
}

// Texts are compared to the letter, so the spelling here has to stay the same as in the component.
// The last two rows show a code without a text of its own: 11001 gives the general sentence with
// the number at its end.
INSTANTIATE_TEST_SUITE_P(
    Udp, WinsockTextTest,
    testing::Values(
        TextCase{
            10054,
            "The virtual circuit was reset by the remote side executing a \"hard\" or \"abortive\" close. "
            "For UPD sockets, the remote host was unable to deliver a previously sent UDP datagram and "
            "responded with a \"Port Unreachable\" ICMP packet."},
        TextCase{10040,
                 "The socket is message oriented, and the message is larger than the maximum supported by "
                 "the underlying transport."},
        TextCase{10014, "A WSAEFault occured"},
        TextCase{10004, "The (blocking) call was canceled through WSACancelBlockingCall."},
        TextCase{10093, "A successful WSAStartup must occur before using this function."},
        TextCase{10048, "The specified address is already in use. (See the SO_REUSEADDR socket option under "
                        "setsockopt.)"},
        TextCase{11001, "An unidentified error occured. ErrCode=11001"},
        TextCase{10061, "An unidentified error occured. ErrCode=10061"}),
    [](const auto& i) { return "Error" + std::to_string(i.param.Code); });

// The system's unreachable errors reach the user as Winsock codes with texts of their own.
struct UnreachableCase {
    const char* Name;
    int Errno;
    int Code;
    const char* Text;
};

class UnreachableTextTest : public testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableTextTest, ErrnoMapsToItsCodeAndText) {
    // Sets errno by hand, so no unreachable network is needed. The next statement has to read it
    // at once, before another call can change it.
    errno = GetParam().Errno;
    const int code = vtLastSocketError();
    EXPECT_EQ(code, GetParam().Code);
    EXPECT_EQ(WinsockErrorText(code), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Udp, UnreachableTextTest,
    testing::Values(UnreachableCase{"Network", ENETUNREACH, 10051,
                                    "The network cannot be reached from this host at this time."},
                    UnreachableCase{"Host", EHOSTUNREACH, 10065,
                                    "The remote host cannot be reached from this host at this time."}),
    [](const testing::TestParamInfo<UnreachableCase>& p) { return std::string(p.param.Name); });

// ---- properties -------------------------------------------------------------------------

TEST(Udp, TimeOutsAfterConstructionAndAssignment) {
    // Both time-outs start at 5000 and the constructor argument becomes the port. A receive
    // time-out of -1 reads back unchanged, and a send time-out of -5 reads back as -1.
    TvtUDPSocket s(161);
    EXPECT_EQ(s.ReceiveTimeout(), 5000);
    EXPECT_EQ(s.SendTimeout(), 5000);
    EXPECT_EQ(s.Port(), 161);
    s.SetReceiveTimeout(2500);
    EXPECT_EQ(s.ReceiveTimeout(), 2500);
    s.SetReceiveTimeout(-1);
    EXPECT_EQ(s.ReceiveTimeout(), -1);
    s.SetReceiveTimeout(1000);
    EXPECT_EQ(s.ReceiveTimeout(), 1000);
    s.SetSendTimeout(-5);
    EXPECT_EQ(s.SendTimeout(), -1);
}

TEST(Udp, MakeAddressTakesLowBytesAndRefusesNames) {
    sockaddr_in a{};
    // Only the low byte of each number is kept: 300 is 0x12C, so the last byte is 0x2C, or 44.
    TvtUDPSocket::MakeAddress("192.168.1.300", 161, a);
    // The address is in network order, so byte 0 is the first number of the text on any machine.
    const auto* b = reinterpret_cast<const unsigned char*>(&a.sin_addr);
    EXPECT_EQ(b[0], 0xC0);
    EXPECT_EQ(b[1], 0xA8);
    EXPECT_EQ(b[2], 0x01);
    EXPECT_EQ(b[3], 0x2C);
    EXPECT_EQ(ntohs(a.sin_port), 161);
    EXPECT_EQ(a.sin_family, AF_INET);
    // Names aren't looked up, not even localhost, and an empty part between two dots is refused as
    // well.
    EXPECT_THROW(TvtUDPSocket::MakeAddress("localhost", 161, a), vt::EConvertError);
    EXPECT_THROW(TvtUDPSocket::MakeAddress("10..0.1", 161, a), vt::EConvertError);
}

TEST(Udp, PortIsTheOneGivenOrAssigned) {
    TvtUDPSocket s(161);
    EXPECT_EQ(s.Port(), 161);
    s.SetPort(16100);
    EXPECT_EQ(s.Port(), 16100);
}

TEST(Udp, ReceiveBufferSizeReadsBack) {
    TvtUDPSocket s(161);
    // The system may round the size up (Linux doubles it), never down.
    s.SetRecvBufSize(32768);
    EXPECT_GE(s.RecvBufSize(), 32768);
    s.SetRecvBufSize(65536);
    EXPECT_GE(s.RecvBufSize(), 65536);
}

// ---- sending and receiving --------------------------------------------------------------

TEST(Udp, ReceiveGivesBytesSenderAndPort) {
    Peer peer("127.0.0.3");
    TvtUDPSocket s;
    s.SetReceiveTimeout(2000);
    // This send also gives the peer the address to which its replies go.
    s.SendString(peer.Address(), peer.Port(), "ping");
    EXPECT_EQ(peer.Receive(), "ping");
    peer.Reply("0123456789");
    char buf[100];
    std::string from;
    int port = 0;
    EXPECT_EQ(s.ReceiveBuf(buf, sizeof buf, from, port), 10);
    // Takes exactly the ten bytes received, since the rest of the buffer was never filled.
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(from, "127.0.0.3");
    EXPECT_EQ(port, peer.Port());
    // A datagram with a zero byte comes through whole.
    peer.Reply(std::string("a\0b", 3));
    std::string bytes;
    s.ReceiveString(from, port, bytes);
    EXPECT_EQ(bytes, std::string("a\0b", 3));
}

// The peer stays bound but doesn't answer. With a closed port the wait would end in a
// port-unreachable error and not in a time-out.
TEST(Udp, NothingArrivingTimesOutAfterReceiveTimeout) {
    Peer peer;
    TvtUDPSocket s;
    s.SetReceiveTimeout(150);
    s.SendString(peer.Address(), peer.Port(), "x");
    char buf[16];
    std::string from;
    int port = 0;
    const auto start = Clock::now();
    try {
        s.ReceiveBuf(buf, sizeof buf, from, port);
        FAIL() << "no time-out";
    } catch (const EvtTimeOutException& e) {
        EXPECT_STREQ(e.what(), "Timed out while waiting for data.");
    }
    // Allows 10 ms less than the 150 set, for timer granularity and the cut-off fraction; the
    // upper limit is wide so that a busy machine still passes.
    EXPECT_GE(ElapsedMs(start), 140);
    EXPECT_LT(ElapsedMs(start), 2000);
}

TEST(Udp, PortUnreachableIsImmediate10054) {
    const int closed = ClosedPort("127.0.0.4");
    TvtUDPSocket s;
    s.SetReceiveTimeout(2000);
    // The send itself succeeds. The refusal comes back as an ICMP message and shows up only in the
    // receive that follows.
    s.SendString("127.0.0.4", closed, "hello");
    char buf[16];
    std::string from;
    int port = 0;
    const auto start = Clock::now();
    try {
        s.ReceiveBuf(buf, sizeof buf, from, port);
        FAIL() << "no error";
    } catch (const EvtSocketError& e) {
        EXPECT_EQ(e.ErrCode, 10054);
        // The exception has a message of its own here, not the table text for 10054; the code is
        // carried separately in ErrCode.
        EXPECT_STREQ(e.what(), "The select statement generated an error while waiting for data.");
    }
    // Well under the 2000 ms time-out, which proves that the error ended the wait.
    EXPECT_LT(ElapsedMs(start), 1000);
    // The error queue is drained: the next wait is an ordinary time-out, not another error.
    s.SetReceiveTimeout(100);
    EXPECT_THROW(s.ReceiveBuf(buf, sizeof buf, from, port), EvtTimeOutException);
}

TEST(Udp, PortUnreachableSeenBySendIsReportedByNextReceive) {
    const int closed = ClosedPort("127.0.0.4");
    Peer peer("127.0.0.5");
    TvtUDPSocket s;
    s.SetReceiveTimeout(1000);
    s.SendString("127.0.0.4", closed, "lost");
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let the ICMP arrive
    // The refusal of the first datagram is already pending on this socket, yet it must neither
    // make this send fail nor keep the datagram from leaving.
    EXPECT_NO_THROW(s.SendString(peer.Address(), peer.Port(), "second"));
    EXPECT_EQ(peer.Receive(), "second");
    peer.Reply("answer");
    std::string from, bytes;
    int port = 0;
    // The answer may already be waiting, but the pending error is reported first.
    try {
        s.ReceiveString(from, port, bytes);
        FAIL() << "the port-unreachable was lost";
    } catch (const EvtSocketError& e) {
        EXPECT_EQ(e.ErrCode, 10054);
    }
    // Reporting the error costs no data: the next call delivers the answer.
    s.ReceiveString(from, port, bytes);
    EXPECT_EQ(bytes, "answer");
}

TEST(Udp, DatagramLargerThanBufferIs10040) {
    Peer peer("127.0.0.6");
    TvtUDPSocket s;
    s.SetReceiveTimeout(2000);
    s.SendString(peer.Address(), peer.Port(), "q");
    peer.Receive();
    // 500 bytes for a buffer of 100: this must raise 10040 and not return a shortened datagram.
    peer.Reply(std::string(500, 'z'));
    char buf[100];
    std::string from;
    int port = 0;
    try {
        s.ReceiveBuf(buf, sizeof buf, from, port);
        FAIL() << "no error";
    } catch (const EvtSocketError& e) {
        EXPECT_EQ(e.ErrCode, 10040);
    }
    // ReceiveString sizes its buffer by RecvBufSize.
    s.SetRecvBufSize(256);
    // Read back because the system may change the size asked for; the datagrams below are measured
    // by the real value.
    const int size = s.RecvBufSize();
    ASSERT_GT(size, 0);
    // One byte more than size still has to fit into a single UDP datagram, or the peer couldn't
    // send it.
    ASSERT_LT(size, 60000);
    // Tests both sides of the limit: size + 1 bytes raise 10040, and exactly size bytes arrive
    // whole. The refused datagram is used up, as the next receive gives the following one.
    peer.Reply(std::string(static_cast<std::size_t>(size) + 1, 'y'));
    std::string bytes;
    try {
        s.ReceiveString(from, port, bytes);
        FAIL() << "no error";
    } catch (const EvtSocketError& e) {
        EXPECT_EQ(e.ErrCode, 10040);
    }
    peer.Reply(std::string(static_cast<std::size_t>(size), 'w'));
    s.ReceiveString(from, port, bytes);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(size));
}

TEST(Udp, DrainInputDiscardsWaitingDatagrams) {
    Peer peer("127.0.0.7");
    TvtUDPSocket s;
    s.SetReceiveTimeout(150);
    s.SendString(peer.Address(), peer.Port(), "q");
    peer.Receive();
    for (int i = 0; i < 3; ++i)
        peer.Reply("stale" + std::to_string(i));
    // Gives the three replies time to reach the socket, so that DrainInput really has something to
    // discard.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.DrainInput();
    char buf[64];
    std::string from;
    int port = 0;
    // A time-out shows that none of the three is left; a single remaining one would be returned
    // here.
    EXPECT_THROW(s.ReceiveBuf(buf, sizeof buf, from, port), EvtTimeOutException);
    // With nothing waiting it returns quietly at once: it never waits for a datagram, however long
    // the receive time-out (waiting it would take 5 s).
    s.SetReceiveTimeout(5000);
    const auto start = Clock::now();
    EXPECT_NO_THROW(s.DrainInput());
    // Half the receive time-out, so a drain that waited for it would clearly exceed the limit.
    EXPECT_LT(ElapsedMs(start), 2500);
}

// SendString refuses a host name with the same exception type as MakeAddress, so callers have to
// pass a numeric address.
TEST(Udp, SendToBadAddressTextRaisesConversionError) {
    TvtUDPSocket s;
    EXPECT_THROW(s.SendString("switch.local", 161, "x"), vt::EConvertError);
}

} // namespace
