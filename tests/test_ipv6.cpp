// IPv6 end to end on ::1, inside a private network namespace (scripts/netns-run): the UDP socket
// against a plain IPv6 peer, a whole discovery of a switch reachable only over IPv6, and a sweep
// from an IPv4 switch to its IPv6-only neighbour. ::1 is the one IPv6 address there is, so the
// IPv6 switch's own IPv6-only neighbour (data/ipv6/core-v6.snmprec, port 4) is that switch again.
#include "discovery/SNMPThread.h"
#include "snmp/vtUDPLib.h"
#include "sweep/Sweep.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#include "tests/TestSockets.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <netinet/in.h>
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string DataDir = PL_IPV6_DATA;

TAgentRecords Records(const std::string& name) {
    return LoadSnmpRecFile(DataDir + "/" + name + ".snmprec");
}

// A plain IPv6 socket on [::1] standing in for the far end.
class Peer6 {
public:
    Peer6() {
        FSocket = ::socket(AF_INET6, SOCK_DGRAM, 0);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        if (FSocket == testsock::NoHandle || ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("bind [::1] failed");
        socklen_t len = sizeof a;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin6_port);
        testsock::SetReceiveTimeout(FSocket, 2000);
    }
    ~Peer6() { testsock::Close(FSocket); }
    Peer6(const Peer6&) = delete;
    Peer6& operator=(const Peer6&) = delete;
    int Port() const { return FPort; }
    std::string Receive() {
        char buf[2048];
        socklen_t len = sizeof FLast;
        const auto n = ::recvfrom(FSocket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&FLast), &len);
        return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
    }
    void Reply(const std::string& data) {
        ::sendto(FSocket, data.data(), static_cast<int>(data.size()), 0, reinterpret_cast<sockaddr*>(&FLast),
                 sizeof FLast);
    }

private:
    testsock::THandle FSocket = testsock::NoHandle;
    int FPort = 0;
    sockaddr_in6 FLast{};
};

// A free UDP port on [::1] with nothing behind it.
int ClosedPort6() {
    Peer6 gone;
    return gone.Port();
}

// --- the socket ----------------------------------------------------------------------------

// Every standard text of ::1 reaches the peer; the answer's sender reads back in the one form.
class Udp6Text : public testing::TestWithParam<const char*> {};

TEST_P(Udp6Text, ExchangeWithAPlainPeer) {
    Peer6 peer;
    TvtUDPSocket s;
    s.SetReceiveTimeout(2000);
    s.SendString(GetParam(), peer.Port(), "ping");
    EXPECT_EQ(peer.Receive(), "ping");
    peer.Reply(std::string("a\0b", 3));
    std::string from, bytes;
    int port = 0;
    s.ReceiveString(from, port, bytes);
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    EXPECT_EQ(from, "::1");
    EXPECT_EQ(port, peer.Port());
}

INSTANTIATE_TEST_SUITE_P(Texts, Udp6Text, testing::Values("::1", "0:0:0:0:0:0:0:1", "0000::0001"),
                         [](const auto& p) { return "Form" + std::to_string(p.index); });

TEST(Udp6, PortUnreachableIsImmediate10054) {
    const int closed = ClosedPort6();
    TvtUDPSocket s;
    s.SetReceiveTimeout(2000);
    s.SendString("::1", closed, "hello");
    char buf[16];
    std::string from;
    int port = 0;
    const auto start = Clock::now();
    try {
        s.ReceiveBuf(buf, sizeof buf, from, port);
        FAIL() << "no error";
    } catch (const EvtSocketError& e) {
        EXPECT_EQ(e.ErrCode, 10054);
    }
    EXPECT_LT(Clock::now() - start, 1000ms);
    // The error queue is drained: the next wait is an ordinary time-out.
    s.SetReceiveTimeout(100);
    EXPECT_THROW(s.ReceiveBuf(buf, sizeof buf, from, port), EvtTimeOutException);
}

// One socket speaks both families: an IPv4 answer still arrives once IPv6 is in use.
TEST(Udp6, BothFamiliesFromOneSocket) {
    Peer6 peer6;
    const testsock::THandle v4 = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.62", &a.sin_addr);
    ASSERT_EQ(::bind(v4, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(v4, reinterpret_cast<sockaddr*>(&a), &len);
    TvtUDPSocket s;
    s.SetReceiveTimeout(2000);
    s.SendString("::1", peer6.Port(), "six");
    EXPECT_EQ(peer6.Receive(), "six");
    s.SendString("127.0.0.62", ntohs(a.sin_port), "four");
    char buf[64];
    sockaddr_in from4{};
    socklen_t fromLen = sizeof from4;
    const auto n = ::recvfrom(v4, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from4), &fromLen);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "four");
    ::sendto(v4, "back4", 5, 0, reinterpret_cast<sockaddr*>(&from4), fromLen);
    std::string from, bytes;
    int port = 0;
    s.ReceiveString(from, port, bytes);
    EXPECT_EQ(bytes, "back4");
    EXPECT_EQ(from, "127.0.0.62");
    peer6.Reply("back6");
    s.ReceiveString(from, port, bytes);
    EXPECT_EQ(bytes, "back6");
    EXPECT_EQ(from, "::1");
    testsock::Close(v4);
}

TEST(Udp6, PeerAddressComparesFamilyAddressAndPort) {
    TvtPeerAddress a, b, c, d;
    TvtUDPSocket::MakePeerAddress("::1", 161, a);
    TvtUDPSocket::MakePeerAddress("0:0::1", 161, b);
    TvtUDPSocket::MakePeerAddress("::1", 162, c);
    TvtUDPSocket::MakePeerAddress("127.0.0.1", 161, d);
    EXPECT_TRUE(a.SameAs(b));
    EXPECT_FALSE(a.SameAs(c));
    EXPECT_FALSE(a.SameAs(d));
    EXPECT_THROW(TvtUDPSocket::MakePeerAddress("::1::", 161, a), vt::EConvertError);
}

// --- a whole discovery -----------------------------------------------------------------------

struct TRun {
    TInterfaceList List;
    std::string ErrorMessage;
    const TInterfaceEntry* ByIfIndex(int32_t ifIndex) const {
        for (const auto& e : List.Items)
            if (e->IfIndex == ifIndex)
                return e.get();
        return nullptr;
    }
    vt::TStringList IpsOf(const std::string& mac) const {
        const auto found = List.ArpIps.find(TMacAddress::Parse(mac));
        return found == List.ArpIps.end() ? vt::TStringList{} : found->second;
    }
};

void Discover(TRun& run, const std::string& host, int port) {
    vt::TMessageQueue queue;
    TSNMPThread thread(queue);
    thread.Interfaces = &run.List;
    thread.HostAddress = host;
    thread.Settings.TimeoutMs = 300;
    thread.Settings.Retries = 1;
    thread.Settings.Port = port;
    thread.Resume();
    for (;;) {
        auto m = queue.Take(30s);
        ASSERT_TRUE(m) << "the run posted nothing for 30 s";
        if (m->Msg == vt::WM_DISCOVERY_DONE)
            break;
    }
    thread.WaitFor();
    run.ErrorMessage = thread.ErrorMessage;
}

// core-v6 answers only on [::1]; edge-v4, its neighbour on port 3, on 127.0.0.61, same port.
TEST(Discovery6, SwitchReachableOnlyOverIpv6) {
    TTestAgent core("::1", 0, "lantor", Records("core-v6"));
    core.Start();
    TTestAgent edge("127.0.0.61", core.Port(), "lantor", Records("edge-v4"));
    edge.Start();
    TRun run;
    Discover(run, "::1", core.Port());
    ASSERT_EQ(run.ErrorMessage, "");
    ASSERT_EQ(run.List.Items.size(), 4u);
    // Learnt devices: IPv4 first, then IPv6 in its recommended form.
    EXPECT_EQ(run.IpsOf("00-50-56-06-00-21"), (vt::TStringList{"10.6.0.33", "2001:db8:6::21"}));
    EXPECT_EQ(run.IpsOf("00-50-56-06-00-22"), (vt::TStringList{"2001:db8:6::22"}));
    // A neighbour with both: IPv4, asked over IPv4.
    const TInterfaceEntry* port3 = run.ByIfIndex(3);
    ASSERT_TRUE(port3 && port3->RemotePort);
    EXPECT_EQ(port3->RemotePort->IpAddress, "127.0.0.61");
    EXPECT_EQ(port3->RemotePort->MacAddress, "02-00-04-00-00-04");
    // An IPv6-only neighbour: asked over IPv6 (here the switch itself, port 4's MAC).
    const TInterfaceEntry* port4 = run.ByIfIndex(4);
    ASSERT_TRUE(port4 && port4->RemotePort);
    EXPECT_EQ(port4->RemotePort->IpAddress, "::1");
    EXPECT_EQ(port4->RemotePort->MacAddress, "02-00-06-00-00-04");
    EXPECT_GT(edge.RequestCount(), 0u);
}

// --- a sweep ---------------------------------------------------------------------------------

struct TSweepCase {
    const char* Name;
    std::vector<std::string> Allow;
    std::set<std::string> Swept;
    TNeighbourState CoreState; // of edge-v4's uplink neighbour
};

class Sweep6 : public testing::TestWithParam<TSweepCase> {};

// From edge-v4 on 127.0.0.61:161 to core-v6, which gives only ::1, when the prefixes allow it.
TEST_P(Sweep6, ReachesTheIpv6OnlyNeighbourInsideThePrefixes) {
    const auto& c = GetParam();
    TTestAgent core("::1", 161, "lantor", Records("core-v6"));
    core.Start();
    TTestAgent edge("127.0.0.61", 161, "lantor", Records("edge-v4"));
    edge.Start();
    TSweepOptions o;
    o.Seed = "127.0.0.61";
    for (const auto& prefix : c.Allow)
        o.Allowed.Add(ParseAllowedPrefix(prefix));
    o.HopLimit = 2;
    o.Parallel = 2;
    o.Query.TimeoutMs = 300;
    o.Query.Retries = 1;
    // Each switch's trace log in a folder named by its address: "-" for ":" in an IPv6 one.
    const std::filesystem::path logs =
        std::filesystem::temp_directory_path() / ("pl-ipv6-" + std::to_string(::getpid()) + "-" + c.Name);
    o.Query.Logging = true;
    o.Query.LogDirectory = logs.string();
    const TSweepResult result = TSweep(o).Run(nullptr);
    std::set<std::string> swept;
    for (const auto& s : result.Switches) {
        swept.insert(s.Swept.Address);
        EXPECT_EQ(s.Swept.Error, "") << s.Swept.Address;
    }
    EXPECT_EQ(swept, c.Swept);
    const TSweepSwitch& seed = result.Switches.front();
    ASSERT_EQ(seed.Swept.Address, "127.0.0.61");
    bool seen = false;
    for (const auto& n : seed.Neighbours)
        if (n.Name == "core-v6") {
            seen = true;
            EXPECT_EQ(n.Address, "::1");
            EXPECT_EQ(n.State, c.CoreState);
        }
    EXPECT_TRUE(seen);
    // Outside the prefixes no packet goes to ::1 at all, not even the neighbour's MAC question.
    EXPECT_EQ(core.RequestCount() > 0, c.Swept.count("::1") > 0);
    EXPECT_TRUE(std::filesystem::exists(logs / "127.0.0.61" / "Portledger.log"));
    EXPECT_EQ(std::filesystem::exists(logs / "--1" / "Portledger.log"), c.Swept.count("::1") > 0);
    std::filesystem::remove_all(logs);
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, Sweep6,
    testing::Values(
        TSweepCase{"Ipv6Allowed", {"127.0.0.0/8", "::1"}, {"127.0.0.61", "::1"}, TNeighbourState::Swept},
        TSweepCase{"Ipv4Only", {"127.0.0.0/8"}, {"127.0.0.61"}, TNeighbourState::Outside}),
    [](const auto& p) { return std::string(p.param.Name); });

} // namespace
