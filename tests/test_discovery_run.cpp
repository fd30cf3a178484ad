// Whole discovery runs against in-process agents on 127.0.0.N:161, over real UDP. Runs inside a
// private network namespace (scripts/netns-run), where only loopback exists. The stages' own
// cases run from in-memory tables in test_discovery_stages.cpp.
#include "discovery/SNMPThread.h"
#include "discovery/SnmpWalker.h"
#include "platform/TextList.h"
#include "tests/DiscoveryFixtures.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Retries = "Error, setting for number of retries reached.";

std::size_t RowsUnder(const TAgentRecords& records, const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& r : records)
        n += r.Oid.rfind(prefix + ".", 0) == 0;
    return n;
}

struct TTempDir {
    fs::path Path;
    TTempDir() {
        Path = fs::temp_directory_path() /
               ("pl-run-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Path);
    }
    ~TTempDir() { fs::remove_all(Path); }
};

// What one run left behind.
struct TRun {
    TInterfaceList List;
    std::vector<vt::TPostedMessage> Messages;
    std::string ErrorMessage;
    std::string ErrorAdvice;
    vt::TStringList LogLines;
    int32_t ProgressCount = -1;

    std::vector<intptr_t> Percents() const {
        std::vector<intptr_t> p;
        for (const auto& m : Messages)
            if (m.Msg == vt::WM_DISCOVERY_PROGRESS)
                p.push_back(m.WParam);
        return p;
    }
    int Count(uint32_t msg) const {
        int n = 0;
        for (const auto& m : Messages)
            n += m.Msg == msg;
        return n;
    }
    const TInterfaceEntry* ByIfIndex(int32_t ifIndex) const {
        for (const auto& e : List.Items)
            if (e->IfIndex == ifIndex)
                return e.get();
        return nullptr;
    }
    bool Logged(const std::string& line) const {
        return std::find(LogLines.begin(), LogLines.end(), line) != LogLines.end();
    }
};

using TSetup = std::function<void(TSNMPThread&)>;
using TOnMessage = std::function<void(const vt::TPostedMessage&)>;

// Runs one discovery and collects every message up to WM_DISCOVERY_DONE and for a short
// quiet time after it, so that a second DONE would be seen.
void Discover(TRun& run, const std::string& host, const TSetup& setup = {},
              const TOnMessage& onMessage = {}) {
    vt::TMessageQueue queue;
    TSNMPThread thread(queue);
    thread.Interfaces = &run.List;
    thread.HostAddress = host;
    thread.Settings.TimeoutMs = 150;
    thread.Settings.Retries = 1;
    if (setup)
        setup(thread);
    thread.Resume();
    for (;;) {
        auto m = queue.Take(30s);
        ASSERT_TRUE(m) << "the run posted nothing for 30 s";
        run.Messages.push_back(*m);
        if (onMessage)
            onMessage(*m);
        if (m->Msg == vt::WM_DISCOVERY_DONE)
            break;
    }
    while (auto m = queue.Take(100ms))
        run.Messages.push_back(*m);
    thread.WaitFor();
    run.ErrorMessage = thread.ErrorMessage;
    run.ErrorAdvice = thread.ErrorAdvice;
    run.LogLines = thread.LogLines;
    run.ProgressCount = thread.ProgressCount();
}

const std::vector<intptr_t> AllPercents{5,  10, 14, 19, 24, 29, 33, 38, 43, 48, 52,
                                        57, 62, 67, 71, 76, 81, 86, 90, 95, 100};

// Agents: the switches on .10 to .12, neighbours on .21, .22, .23 and .32. Nothing answers
// on .31 or .99.
class DiscoveryRun : public testing::Test {
protected:
    std::vector<std::unique_ptr<TTestAgent>> Agents;

    TTestAgent& Serve(const std::string& address, TAgentRecords records,
                      const std::string& community = "lantor") {
        Agents.push_back(std::make_unique<TTestAgent>(address, 161, community, std::move(records)));
        Agents.back()->Start();
        return *Agents.back();
    }
    void ServeNeighbours() {
        for (const char* a : {"127.0.0.21", "127.0.0.22", "127.0.0.23", "127.0.0.32"})
            Serve(a, Records("neighbour.snmprec"));
    }
    TTestAgent& Agent(const std::string& address) {
        for (auto& a : Agents)
            if (a->Address() == address)
                return *a;
        throw std::runtime_error("no agent on " + address);
    }
};

// --- the Q-BRIDGE switch: every field of the model --------------------------------------

struct TExpectedInterface {
    int32_t IfIndex;
    std::string IfDescr;
    int32_t BridgePort;
    int32_t VlanId;
    std::string VlanName;
    std::string MacAddress;
    int32_t IfType;
    int64_t IfSpeed;
    int32_t AdminStatus, OperStatus, Duplex;
    vt::TStringList Devices;
};

struct TExpectedNeighbour {
    int32_t IfIndex;
    std::string DeviceName, PortName, IpAddress, MacAddress;
    bool IsCDP, IsLLDP;
};

void ExpectInterfaces(const TRun& run, const std::vector<TExpectedInterface>& expected) {
    ASSERT_EQ(run.List.Items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TInterfaceEntry& e = *run.List.Items[i];
        const TExpectedInterface& x = expected[i];
        SCOPED_TRACE("interface " + std::to_string(x.IfIndex));
        EXPECT_EQ(e.IfIndex, x.IfIndex);
        EXPECT_EQ(e.IfDescr, x.IfDescr);
        EXPECT_EQ(e.BridgePort, x.BridgePort);
        EXPECT_EQ(e.VlanId, x.VlanId);
        EXPECT_EQ(e.VlanName, x.VlanName);
        EXPECT_EQ(e.MacAddress, x.MacAddress);
        EXPECT_EQ(e.IfType, x.IfType);
        EXPECT_EQ(e.IfSpeed, x.IfSpeed);
        EXPECT_EQ(e.AdminStatus, x.AdminStatus);
        EXPECT_EQ(e.OperStatus, x.OperStatus);
        EXPECT_EQ(e.Duplex, x.Duplex);
        EXPECT_EQ(e.Devices, x.Devices);
    }
}

void ExpectNeighbours(const TRun& run, const std::vector<TExpectedNeighbour>& expected) {
    std::size_t attached = 0;
    for (const auto& e : run.List.Items)
        attached += e->RemotePort != nullptr;
    EXPECT_EQ(attached, expected.size());
    for (const auto& x : expected) {
        SCOPED_TRACE("neighbour on " + std::to_string(x.IfIndex));
        const TInterfaceEntry* e = run.ByIfIndex(x.IfIndex);
        ASSERT_TRUE(e && e->RemotePort);
        const TRemotePortEntry& r = *e->RemotePort;
        EXPECT_EQ(r.DeviceName, x.DeviceName);
        EXPECT_EQ(r.PortName, x.PortName);
        EXPECT_EQ(r.IpAddress, x.IpAddress);
        EXPECT_EQ(r.MacAddress, x.MacAddress);
        EXPECT_EQ(r.IsCDP, x.IsCDP);
        EXPECT_EQ(r.IsLLDP, x.IsLLDP);
    }
}

TEST_F(DiscoveryRun, QBridgeSwitchFillsTheWholeModel) {
    Serve("127.0.0.10", Records("qbridge.snmprec"));
    ServeNeighbours();
    TRun run;
    Discover(run, "127.0.0.10");
    EXPECT_EQ(run.ErrorMessage, "");
    EXPECT_EQ(run.ErrorAdvice, "");
    // Saturated ifSpeed: 10103 and 10104 take ifHighSpeed; 1100 has no ifHighSpeed row and
    // keeps the saturation value; 10105 (3 Gbit/s) fits ifSpeed and keeps it.
    ExpectInterfaces(
        run,
        {{1100, "Vlan100", -1, -1, "", "00-1A-2B-00-00-64", 53, 4294967295, 1, 1, 0, {}},
         {10101, "Port 1", 1, 10, "users", "00-1A-2B-00-00-01", 6, 100000000, 1, 1, 3, {"00-1A-2B-3C-4D-5E"}},
         {10102,
          "Port 2",
          2,
          10,
          "users",
          "00-1A-2B-00-00-02",
          6,
          1000000000,
          1,
          1,
          2,
          {"00-50-56-01-02-03", "00-50-56-01-02-04", "00-50-56-01-02-06"}},
         {10103,
          "Port 3",
          3,
          20,
          "servers",
          "00-1A-2B-00-00-03",
          6,
          10000000000,
          1,
          2,
          3,
          {"00-50-56-01-02-03", "00-50-56-01-02-07"}},
         {10104, "Port 4", 4, 30, "", "00-1A-2B-00-00-04", 6, 2500000000, 2, 2, 1, {}},
         {10105, "Port 5", 5, 1, "default", "", 6, 3000000000, 1, 6, 0, {}}});
    // 10101: CDP without address, passed over. 10102: CDP, answered on .21; LLDP also reports
    // the port: the CDP entry stays and takes the LLDP management address. 10103: LLDP,
    // answered on .22 ("ETH0" finds "eth0"). 10104: LLDP with an IPv4-mapped IPv6 address only:
    // shown, never asked.
    ExpectNeighbours(run, {{10101, "phone-1", "Port 1", "", "", true, false},
                           {10102, "core-a", "gi0/24", "127.0.0.24", "00-0A-0B-00-00-18", true, true},
                           {10103, "server-1", "ETH0", "127.0.0.22", "00-0A-0B-00-00-E0", false, true},
                           {10104, "server-2", "eth1", "::ffff:127.0.0.23", "", false, true}});
    // The IPv6 address's last octets (127.0.0.23) must not be taken for an IPv4 address.
    EXPECT_EQ(Agent("127.0.0.23").RequestCount(), 0u);
}

TEST_F(DiscoveryRun, CompleteRunPostsAllStepsReadyAndOneDoneLast) {
    Serve("127.0.0.10", Records("qbridge.snmprec"));
    ServeNeighbours();
    TRun run;
    Discover(run, "127.0.0.10");
    EXPECT_EQ(run.Percents(), AllPercents);
    ASSERT_FALSE(run.Messages.empty());
    EXPECT_EQ(run.Messages.back().Msg, vt::WM_DISCOVERY_DONE);
    EXPECT_EQ(run.Count(vt::WM_DISCOVERY_DONE), 1);
    EXPECT_EQ(run.Count(vt::WM_INTERFACES_READY), 1);
    for (std::size_t i = 0; i < run.Messages.size(); ++i)
        if (run.Messages[i].Msg == vt::WM_INTERFACES_READY) {
            ASSERT_TRUE(i > 0 && i + 1 < run.Messages.size());
            EXPECT_EQ(run.Messages[i - 1].WParam, 48);
            EXPECT_EQ(run.Messages[i + 1].WParam, 52);
        }
    for (const auto& m : run.Messages)
        EXPECT_EQ(m.LParam, 0);
    EXPECT_EQ(run.ProgressCount, 0);
}

// --- the trace log ---------------------------------------------------------------------

TEST_F(DiscoveryRun, LogFileHoldsEveryWalkOfTheRunWithCrLf) {
    Serve("127.0.0.10", Records("qbridge.snmprec"));
    ServeNeighbours();
    TTempDir dir;
    std::ofstream(dir.Path / "Portledger.log") << "an older run\r\n";
    TRun run;
    Discover(run, "127.0.0.10", [&](TSNMPThread& t) {
        t.Settings.Logging = true;
        t.Settings.LogDirectory = dir.Path.string();
    });
    EXPECT_EQ(ReadFile((dir.Path / "Portledger.log").string()), vt::JoinLines(run.LogLines, "\r\n"));

    vt::TStringList headers;
    for (const auto& line : run.LogLines)
        if (line.rfind("Property: ", 0) == 0 || line.rfind("Error in function:", 0) == 0)
            headers.push_back(line);
    EXPECT_EQ(headers, (vt::TStringList{
                           "Property: ifIndex  OID: 1.3.6.1.2.1.2.2.1.1",
                           "Property: ifDescr  OID: 1.3.6.1.2.1.2.2.1.2",
                           "Property: ifPhysAddress  OID: 1.3.6.1.2.1.2.2.1.6",
                           "Property: ifType  OID: 1.3.6.1.2.1.2.2.1.3",
                           "Property: ifSpeed  OID: 1.3.6.1.2.1.2.2.1.5",
                           "Property: ifHighSpeed  OID: 1.3.6.1.2.1.31.1.1.1.15",
                           "Property: ifAdminStatus  OID: 1.3.6.1.2.1.2.2.1.7",
                           "Property: ifOperStatus  OID: 1.3.6.1.2.1.2.2.1.8",
                           "Property: ifAlias  OID: 1.3.6.1.2.1.31.1.1.1.18",
                           "Property: ifLastChange  OID: 1.3.6.1.2.1.2.2.1.9",
                           "Property: sysUpTime  OID: 1.3.6.1.2.1.1.3",
                           "Property: dot1dBasePort  OID: 1.3.6.1.2.1.17.1.4.1.1",
                           "Property: dot1dBasePortIfIndex  OID: 1.3.6.1.2.1.17.1.4.1.2",
                           "Property: dot3StatsDuplexStatus  OID: 1.3.6.1.2.1.10.7.2.1.19",
                           "Property: dot1qPvid  OID: 1.3.6.1.2.1.17.7.1.4.5.1.1",
                           "Property: dot1qVlanStaticName  OID: 1.3.6.1.2.1.17.7.1.4.3.1.1",
                           "Property: dot1dTpFdbPort  OID: 1.3.6.1.2.1.17.4.3.1.2",
                           "Property: dot1qTpFdbPort  OID: 1.3.6.1.2.1.17.7.1.2.2.1.2",
                           "Property: cdpCacheAddress  OID: 1.3.6.1.4.1.9.9.23.1.2.1.1.4",
                           "Property: cdpCacheDeviceId  OID: 1.3.6.1.4.1.9.9.23.1.2.1.1.6",
                           "Property: cdpCacheDevicePort  OID: 1.3.6.1.4.1.9.9.23.1.2.1.1.7",
                           "Property: ifDescr  OID: 1.3.6.1.2.1.2.2.1.2",
                           "Property: ifPhysAddress  OID: 1.3.6.1.2.1.2.2.1.6",
                           "Property: lldpRemPortId  OID: 1.0.8802.1.1.2.1.4.1.1.7",
                           "Property: lldpRemPortDesc  OID: 1.0.8802.1.1.2.1.4.1.1.8",
                           "Property: lldpRemSysName  OID: 1.0.8802.1.1.2.1.4.1.1.9",
                           "Property: lldpRemChassisIdSubtype  OID: 1.0.8802.1.1.2.1.4.1.1.4",
                           "Property: lldpRemChassisId  OID: 1.0.8802.1.1.2.1.4.1.1.5",
                           "Property: lldpRemPortIdSubtype  OID: 1.0.8802.1.1.2.1.4.1.1.6",
                           "Property: lldpRemIndex  OID: 1.0.8802.1.1.2.1.4.2.1.3",
                           "Property: ifDescr  OID: 1.3.6.1.2.1.2.2.1.2",
                           "Property: ifPhysAddress  OID: 1.3.6.1.2.1.2.2.1.6",
                           "Property: ipNetToMediaPhysAddress  OID: 1.3.6.1.2.1.4.22.1.2",
                           "Property: ipNetToPhysicalPhysAddress  OID: 1.3.6.1.2.1.4.35.1.4",
                       }));

    const vt::TStringList operStatus{"Property: ifOperStatus  OID: 1.3.6.1.2.1.2.2.1.8",
                                     "Replies: 6",
                                     "1.3.6.1.2.1.2.2.1.8.1100 : 1",
                                     "1.3.6.1.2.1.2.2.1.8.10101 : 1",
                                     "1.3.6.1.2.1.2.2.1.8.10102 : 1",
                                     "1.3.6.1.2.1.2.2.1.8.10103 : 2",
                                     "1.3.6.1.2.1.2.2.1.8.10104 : 2",
                                     "1.3.6.1.2.1.2.2.1.8.10105 : 6",
                                     ""};
    EXPECT_NE(std::search(run.LogLines.begin(), run.LogLines.end(), operStatus.begin(), operStatus.end()),
              run.LogLines.end());
}

// A Q-BRIDGE forwarding table given out of numeric order: the run reads every row and the trace
// log says once which column came out of order.
TEST_F(DiscoveryRun, ForwardingTableOutOfOrderGivesEveryDeviceAndOneNote) {
    TTestAgent& agent = Serve("127.0.0.10", Records("qbridge.snmprec"));
    ServeNeighbours();
    TTempDir dir;
    const auto logging = [&](TSNMPThread& t) {
        t.Settings.Logging = true;
        t.Settings.LogDirectory = dir.Path.string();
    };
    const auto notes = [](const TRun& run) {
        vt::TStringList found;
        for (const auto& line : run.LogLines)
            if (line.find("out of order") != std::string::npos)
                found.push_back(line);
        return found;
    };
    const auto devices = [](const TRun& run) {
        std::map<int32_t, std::vector<std::string>> byIfIndex;
        for (const auto& e : run.List.Items) {
            std::vector<std::string> d(e->Devices.begin(), e->Devices.end());
            std::sort(d.begin(), d.end());
            byIfIndex[e->IfIndex] = d;
        }
        return byIfIndex;
    };
    TRun plain;
    Discover(plain, "127.0.0.10", logging);
    ASSERT_EQ(plain.ErrorMessage, "");
    EXPECT_EQ(notes(plain), vt::TStringList{});

    const std::string q = "1.3.6.1.2.1.17.7.1.2.2.1.2";
    const std::string r1 = q + ".1.0.26.43.60.77.94", r2 = q + ".10.0.80.86.1.2.3",
                      r3 = q + ".10.0.80.86.1.2.6", r4 = q + ".20.0.80.86.1.2.3",
                      r5 = q + ".100.0.26.43.60.77.94", r6 = q + ".100.0.80.86.1.2.7";
    agent.SetSuccessors({{q, r4}, {r4, r1}, {r1, r5}, {r5, r2}, {r2, r3}, {r3, r6}});
    TRun reordered;
    Discover(reordered, "127.0.0.10", logging);
    EXPECT_EQ(reordered.ErrorMessage, "");
    EXPECT_EQ(devices(reordered), devices(plain));
    EXPECT_EQ(notes(reordered), vt::TStringList{"The agent gave 2 rows of " + q +
                                                " out of order; the walk went on past them."});
    // The rows stay in the agent's order.
    const vt::TStringList block{"Property: dot1qTpFdbPort  OID: " + q,
                                "Replies: 6",
                                r4 + " : 3",
                                r1 + " : 1",
                                r5 + " : 1",
                                r2 + " : 2",
                                r3 + " : 2",
                                r6 + " : 3"};
    EXPECT_NE(std::search(reordered.LogLines.begin(), reordered.LogLines.end(), block.begin(), block.end()),
              reordered.LogLines.end());
}

// An answer that cannot be read is reported as such, not as no answer at all.
TEST_F(DiscoveryRun, MalformedAnswerEndsTheRunSayingSo) {
    TTestAgent& agent = Serve("127.0.0.10", Records("qbridge.snmprec"));
    TFaultRule rule;
    rule.Fault = TAgentFault::Malformed;
    rule.Payload = std::string("\x30\x84\xFF\xFF\xFF\xFF\x02\x01\x00", 9);
    agent.SetFault(rule);
    TRun run;
    Discover(run, "127.0.0.10");
    EXPECT_EQ(run.ErrorMessage,
              "Malformed answer from 127.0.0.10: length 4294967295 runs past the end of the message");
    EXPECT_EQ(run.ErrorAdvice, "");
    EXPECT_EQ(agent.RequestCount(), 1u);
}

// A sysObjectID outside 1.3.6.1.4.1, as a real device gives: the generic way, to the end.
TEST_F(DiscoveryRun, SysObjectIdOutsideTheEnterprisesGoesTheGenericWay) {
    Serve("127.0.0.10", Records("qbridge.snmprec", {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.19849"}));
    TRun run;
    Discover(run, "127.0.0.10");
    EXPECT_EQ(run.ErrorMessage, "");
    EXPECT_EQ(run.Percents(), AllPercents);
    ASSERT_NE(run.ByIfIndex(10102), nullptr);
    EXPECT_EQ(run.ByIfIndex(10102)->VlanId, 10);
}

TEST_F(DiscoveryRun, LoggingOffWritesNoFile) {
    Serve("127.0.0.10", Records("qbridge.snmprec"));
    TTempDir dir;
    TRun run;
    Discover(run, "127.0.0.10", [&](TSNMPThread& t) { t.Settings.LogDirectory = dir.Path.string(); });
    EXPECT_EQ(run.Percents().size(), 21u);
    EXPECT_TRUE(run.LogLines.empty());
    EXPECT_FALSE(fs::exists(dir.Path / "Portledger.log"));
}

// --- runs that end early ---------------------------------------------------------------

struct TDeadCase {
    const char* Name;
    bool Silent; // an agent that never answers, else nothing listening at all
    std::string ErrorStart;
    std::string Advice;
    TSnmpVersion Version = TSnmpVersion::V1;
};

void PrintTo(const TDeadCase& c, std::ostream* os) {
    *os << c.Name;
}

class DeadHost : public DiscoveryRun, public testing::WithParamInterface<TDeadCase> {};

TEST_P(DeadHost, EndsWithTheRetryMessageNoProgressAndOneDone) {
    if (GetParam().Silent)
        Serve("127.0.0.10", Records("qbridge.snmprec")).SetFault(TAgentFault::Silent);
    TTempDir dir;
    TRun run;
    Discover(run, "127.0.0.10", [&](TSNMPThread& t) {
        t.Settings.Logging = true;
        t.Settings.LogDirectory = dir.Path.string();
        t.Settings.Credentials.Version = GetParam().Version;
        t.Settings.Credentials.User = "nobody";
    });
    EXPECT_EQ(run.ErrorMessage.rfind(GetParam().ErrorStart, 0), 0u) << run.ErrorMessage;
    EXPECT_EQ(run.ErrorAdvice, GetParam().Advice);
    ASSERT_EQ(run.Messages.size(), 1u);
    EXPECT_EQ(run.Messages[0].Msg, vt::WM_DISCOVERY_DONE);
    EXPECT_TRUE(run.List.Items.empty());
    EXPECT_EQ(ReadFile((dir.Path / "Portledger.log").string()),
              "Error in function:  Execute\r\nError message:  " + run.ErrorMessage +
                  "\r\nLast OID:  unknown\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeadHost,
    testing::Values(TDeadCase{"Silent", true, Retries + "\r\nDue to previous exception: ",
                              "No answer from 127.0.0.10 after 2 tries of 0.15 s: check the "
                              "address, the community, and that the switch allows SNMP "
                              "from this host."},
                    TDeadCase{"NothingListening", false, Retries,
                              "127.0.0.10 refused the request at once: nothing listens on "
                              "UDP port 161 there."},
                    TDeadCase{"SilentV2c", true, Retries + "\r\nDue to previous exception: ",
                              "No answer from 127.0.0.10 after 2 tries of 0.15 s: check the "
                              "address, the community, and that the switch allows SNMP "
                              "from this host.",
                              TSnmpVersion::V2c},
                    TDeadCase{"SilentV3", true, Retries + "\r\nDue to previous exception: ",
                              "No answer from 127.0.0.10 after 2 tries of 0.15 s: check the "
                              "address, the user name and its passphrases, and that the switch "
                              "allows SNMP from this host.",
                              TSnmpVersion::V3},
                    TDeadCase{"NothingListeningV3", false, Retries,
                              "127.0.0.10 refused the request at once: nothing listens on "
                              "UDP port 161 there.",
                              TSnmpVersion::V3}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST_F(DiscoveryRun, EmptyCommunityIsSentAsIs) {
    Serve("127.0.0.12", Records("vendor11.snmprec"), "");
    TRun run;
    Discover(run, "127.0.0.12", [](TSNMPThread& t) { t.Settings.Credentials.Community = ""; });
    EXPECT_EQ(run.ErrorMessage, "");
    EXPECT_EQ(run.List.Items.size(), 3u);
}

// --- the vendor-9 switch ---------------------------------------------------------------

TEST_F(DiscoveryRun, VendorSwitchTakesVlansByTheRowIndexAndStopsCdpAtASilentNeighbour) {
    Serve("127.0.0.11", Records("vendor9.snmprec"));
    ServeNeighbours();
    TRun run;
    Discover(run, "127.0.0.11", [](TSNMPThread& t) { t.Settings.Logging = true; });
    EXPECT_EQ(run.ErrorMessage, "");
    EXPECT_EQ(run.Percents(), AllPercents);
    // VLAN numbers come from the name rows' index, not from column 18 (the VLAN's ifIndex);
    // VLAN 30 has no row: its number and no name.
    const std::map<int32_t, std::pair<int32_t, std::string>> vlans{
        {10101, {20, "voice"}}, {10102, {10, "users"}}, {10103, {30, ""}}, {10104, {1, "default"}}};
    for (const auto& [ifIndex, vlan] : vlans) {
        SCOPED_TRACE(ifIndex);
        ASSERT_NE(run.ByIfIndex(ifIndex), nullptr);
        EXPECT_EQ(run.ByIfIndex(ifIndex)->VlanId, vlan.first);
        EXPECT_EQ(run.ByIfIndex(ifIndex)->VlanName, vlan.second);
    }
    EXPECT_EQ(run.ByIfIndex(10103)->Devices, vt::TStringList{"00-01-02-03-04-05"});
    // Nothing answers on .31: the stage stops there, so .32's port gets no MAC (with requests in
    // flight .32 was asked alongside; what it answered is not used).
    ExpectNeighbours(run, {{10101, "silent-neighbour", "Gi0/1", "127.0.0.31", "", true, false},
                           {10102, "answering-neighbour", "Gi0/24", "127.0.0.32", "", true, false}});
    const auto at =
        std::find(run.LogLines.begin(), run.LogLines.end(), "Error in function:  GetCDPCachedInfo");
    ASSERT_LT(at + 2, run.LogLines.end());
    EXPECT_EQ(at[1].rfind("Error message:  " + Retries, 0), 0u);
    EXPECT_EQ(at[2], "Last OID:  unknown");
}

// --- forwarding tables per VLAN ----------------------------------------------------------

class PerVlanRun : public DiscoveryRun, public testing::WithParamInterface<TSnmpVersion> {};

// The agent answers "lantor@10" and "lantor@20" from the fixture's sibling files; VLAN 20's
// instance numbers its bridge ports on its own.
TEST_P(PerVlanRun, PutsEachVlansMacsOnItsPorts) {
    TTestAgent& agent = Serve("127.0.0.13", Records("vendor9-vlans.snmprec"));
    EXPECT_EQ(ServeCommunitySiblings(agent, DataDir + "/vendor9-vlans.snmprec"),
              (vt::TStringList{"@10", "@20"}));
    TRun run;
    Discover(run, "127.0.0.13", [](TSNMPThread& t) {
        t.Settings.Logging = true;
        t.Settings.Credentials.Version = GetParam();
        t.Settings.VlanTimeoutMs = 150;
    });
    EXPECT_EQ(run.ErrorMessage, "");
    EXPECT_EQ(run.Percents(), AllPercents);
    const std::map<int32_t, vt::TStringList> devices{
        {10101, {"00-00-0A-00-01-01"}},
        {10102, {"00-00-0A-00-10-02"}},
        {10103, {"00-00-0A-00-20-03"}},
        {10104, {"00-00-0A-00-10-04", "00-00-0A-00-20-04"}},
    };
    for (const auto& [ifIndex, macs] : devices) {
        ASSERT_NE(run.ByIfIndex(ifIndex), nullptr);
        EXPECT_EQ(run.ByIfIndex(ifIndex)->Devices, macs) << ifIndex;
    }
    EXPECT_TRUE(run.Logged("Property: dot1dTpFdbPort vlan 20  OID: 1.3.6.1.2.1.17.4.3.1.2"));
    EXPECT_FALSE(run.Logged("Error in function:  GetPerVlanBridgeEntries"));
}

INSTANTIATE_TEST_SUITE_P(Versions, PerVlanRun, testing::Values(TSnmpVersion::V1, TSnmpVersion::V2c),
                         [](const auto& p) { return p.param == TSnmpVersion::V1 ? "V1" : "V2c"; });

// An agent without VLAN instances drops the "C@N" requests unanswered. Of its twelve
// operational VLANs only two are tried, each with one retry: four datagrams, counted, not timed.
TEST_F(DiscoveryRun, SilentVlanContextsStopThePassAfterTwoTimeOuts) {
    vt::TStringList moreVlans;
    for (int vlan = 100; vlan < 110; ++vlan)
        moreVlans.push_back("1.3.6.1.4.1.9.9.46.1.3.1.1.2.1." + std::to_string(vlan) + "|2|1");
    const TAgentRecords records = Records("vendor9-vlans.snmprec", moreVlans);
    TTestAgent& agent = Serve("127.0.0.13", records);
    std::uint64_t requests[2] = {0, 0};
    TRun runs[2];
    for (const bool perVlan : {false, true}) {
        agent.ResetRequestCount();
        Discover(runs[perVlan], "127.0.0.13", [&](TSNMPThread& t) {
            t.Settings.Logging = true;
            t.Settings.PerVlan = perVlan;
            t.Settings.VlanTimeoutMs = 50;
            t.Settings.VlanRetries = 1;
            // Requests are counted one after another: nothing walked ahead.
            t.Settings.InFlight = 1;
        });
        requests[perVlan] = agent.RequestCount();
    }
    // Contexts walked ahead send more, but the run reads and logs the same.
    TRun ahead;
    Discover(ahead, "127.0.0.13", [&](TSNMPThread& t) {
        t.Settings.Logging = true;
        t.Settings.VlanTimeoutMs = 50;
        t.Settings.VlanRetries = 1;
        t.Settings.InFlight = 8;
    });
    EXPECT_EQ(ahead.LogLines, runs[1].LogLines);
    // The VLAN table's state column (a GetNext per row and one past its end), then 2 x 2.
    EXPECT_EQ(requests[1] - requests[0], RowsUnder(records, "1.3.6.1.4.1.9.9.46.1.3.1.1.2") + 1 + 4);
    const TRun& run = runs[1];
    EXPECT_EQ(run.ErrorMessage, "");
    EXPECT_EQ(run.Percents(), AllPercents);
    EXPECT_EQ(
        std::count(run.LogLines.begin(), run.LogLines.end(), "Error in function:  GetPerVlanBridgeEntries"),
        2);
    EXPECT_TRUE(run.Logged("Per-VLAN forwarding tables stopped: the contexts of VLAN 10 and VLAN 20 did not "
                           "answer in a row; 10 VLANs not read"));
    EXPECT_EQ(run.ByIfIndex(10101)->Devices, vt::TStringList{"00-00-0A-00-01-01"});
}

// --- the vendor-11 switch --------------------------------------------------------------

TEST_F(DiscoveryRun, Vendor11SwitchUsesQBridgeAndAsksOnlyLldpNeighboursWithAnAddress) {
    Serve("127.0.0.12", Records("vendor11.snmprec"));
    ServeNeighbours();
    TRun run;
    Discover(run, "127.0.0.12");
    EXPECT_EQ(run.ErrorMessage, "");
    ExpectInterfaces(
        run, {{1, "A1", 1, 1, "DEFAULT_VLAN", "00-1B-3F-00-00-01", 6, 1000000000, 1, 1, 0, {}},
              {2, "A2", 2, 5, "printers", "00-1B-3F-00-00-02", 6, 1000000000, 1, 1, 0, {"00-1B-3F-00-00-09"}},
              {3, "DEFAULT_VLAN", -1, -1, "", "00-1B-3F-00-00-00", 53, 0, 1, 1, 0, {}}});
    ExpectNeighbours(run, {{1, "server-1", "eth0", "127.0.0.22", "00-0A-0B-00-00-E0", false, true},
                           {2, "printer-1", "printer port", "", "", false, true}});
}

// --- the mended faults -----------------------------------------------------------------

TEST_F(DiscoveryRun, FailedIfHighSpeedWalkKeepsTheSpeedsAndTheRunGoesOn) {
    TAgentRecords records = Records("qbridge.snmprec");
    // Requests before the ifHighSpeed walk: sysObjectID, then five interface columns, each
    // one request per row and one past the end.
    uint64_t before = RowsUnder(records, "1.3.6.1.2.1.1.2") + 1;
    for (const char* column : {"1.3.6.1.2.1.2.2.1.1", "1.3.6.1.2.1.2.2.1.2", "1.3.6.1.2.1.2.2.1.6",
                               "1.3.6.1.2.1.2.2.1.3", "1.3.6.1.2.1.2.2.1.5"})
        before += RowsUnder(records, column) + 1;
    TFaultRule fault;
    fault.Fault = TAgentFault::ErrorStatus;
    fault.ErrorStatus = snmperr::genErr;
    fault.FirstRequest = before + 1;
    fault.Count = 1;
    Serve("127.0.0.10", std::move(records)).SetFault(fault);
    ServeNeighbours();
    TRun run;
    // The fault starts at a request number, which a retry after a late answer would shift.
    Discover(run, "127.0.0.10", [](TSNMPThread& t) {
        t.Settings.Logging = true;
        t.Settings.TimeoutMs = 3000;
        t.Settings.InFlight = 1;
    });
    EXPECT_EQ(run.ErrorMessage, "");
    EXPECT_EQ(run.Percents(), AllPercents);
    EXPECT_EQ(run.ByIfIndex(10103)->IfSpeed, 4294967295);
    EXPECT_EQ(run.ByIfIndex(10104)->IfSpeed, 4294967295);
    EXPECT_EQ(run.ByIfIndex(10101)->IfSpeed, 100000000);
    const auto at = std::find(run.LogLines.begin(), run.LogLines.end(), "Error in function:  GetInterfaces");
    ASSERT_NE(at, run.LogLines.end());
    ASSERT_LT(at + 2, run.LogLines.end());
    EXPECT_EQ(at[1].rfind("Error message:  ", 0), 0u);
    EXPECT_EQ(at[2], "Last OID:  1.3.6.1.2.1.31.1.1.1.15");
    EXPECT_FALSE(run.Logged("Property: ifHighSpeed  OID: 1.3.6.1.2.1.31.1.1.1.15"));
}

// --- the window's interim read while the run adds MACs and neighbours ------------------

TEST_F(DiscoveryRun, ReadingTheListUnderItsLockDuringTheRunIsSafe) {
    vt::TStringList extra;
    for (int i = 0; i < 600; ++i) {
        const std::string mac = "2." + std::to_string(i / 256) + ".0.0.1." + std::to_string(i % 256);
        extra.push_back("1.3.6.1.2.1.17.4.3.1.2." + mac + "|2|" + std::to_string(1 + i % 5));
        extra.push_back("1.3.6.1.2.1.17.7.1.2.2.1.2.10." + mac + "|2|" + std::to_string(1 + (i + 1) % 5));
    }
    Serve("127.0.0.10", Records("qbridge.snmprec", extra));
    ServeNeighbours();

    TRun run;
    std::atomic<bool> ready{false}, done{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!ready && !done)
            std::this_thread::yield();
        while (!done) {
            std::lock_guard lock(run.List.Lock);
            std::size_t text = 0;
            for (const auto& e : run.List.Items) {
                for (const auto& mac : e->Devices)
                    text += mac.size();
                if (e->RemotePort)
                    text += e->RemotePort->DeviceName.size() + e->RemotePort->MacAddress.size() +
                            e->RemotePort->IpAddress.size() + e->RemotePort->PortName.size();
                text += e->VlanName.size() + e->IfDescr.size();
            }
            EXPECT_GT(text, 0u);
            ++reads;
        }
    });
    Discover(run, "127.0.0.10", {}, [&](const vt::TPostedMessage& m) {
        if (m.Msg == vt::WM_INTERFACES_READY)
            ready = true;
        if (m.Msg == vt::WM_DISCOVERY_DONE)
            done = true;
    });
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(run.ErrorMessage, "");
    std::size_t macs = 0;
    for (const auto& e : run.List.Items)
        macs += e->Devices.size();
    EXPECT_EQ(macs, 6u + 1200u);
}

// The walker is the last step before the client: an address that is not strict dotted decimal
// never reaches the socket layer, which reads it part by part (127.0.2.300 as 127.0.2.44), and a
// special address is refused there too.
// A VLAN context's walker reaches the same switch: it shares the v3 engine found and the keys
// localised (no discovery per VLAN) and, with requests in flight, the switch's one socket.
TEST(SnmpWalkerVlan, SharesTheSwitchsEngineKeysAndSocket) {
    for (const int inFlight : {1, 8}) {
        TSnmpSettings settings;
        settings.Credentials.Version = TSnmpVersion::V3;
        settings.InFlight = inFlight;
        TSnmpWalker walker(settings);
        const std::unique_ptr<TWalker> vlan = walker.ForVlan(10);
        const auto* context = dynamic_cast<const TSnmpWalker*>(vlan.get());
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(&context->SessionState(), &walker.SessionState()) << inFlight;
        EXPECT_EQ(context->Mux(), walker.Mux()) << inFlight;
        EXPECT_EQ(walker.Mux() != nullptr, inFlight > 1);
    }
}

// A look at a column walked ahead waits for its rows and leaves it for the Walk that asks, which
// sends nothing more; a column not walked ahead (or no walking ahead at all) is not looked at.
TEST(SnmpWalkerAhead, PeekLeavesTheColumnForItsWalk) {
    TTestAgent agent("127.0.2.71", 161, "lantor", Records("qbridge.snmprec"));
    agent.Start();
    const std::string column = "1.3.6.1.2.1.2.2.1.2"; // ifDescr
    for (const int inFlight : {1, 8}) {
        TSnmpSettings settings;
        settings.InFlight = inFlight;
        TSnmpWalker walker(settings);
        agent.ResetRequestCount();
        walker.Prefetch("127.0.2.71", {column});
        vt::TStringList peekOids, peekValues, oids, values;
        EXPECT_FALSE(walker.PeekAhead("127.0.2.71", "1.3.6.1.2.1.2.2.1.1", oids, values));
        EXPECT_EQ(walker.PeekAhead("127.0.2.71", column, peekOids, peekValues), inFlight > 1);
        const std::uint64_t sent = agent.RequestCount();
        EXPECT_EQ(sent > 0, inFlight > 1);
        walker.Walk("127.0.2.71", column, oids, values);
        ASSERT_FALSE(oids.empty());
        if (inFlight > 1) {
            EXPECT_EQ(agent.RequestCount(), sent);
            EXPECT_EQ(peekOids, oids);
            EXPECT_EQ(peekValues, values);
        }
    }
}

TEST(SnmpWalkerGuard, RefusesWhatNoPacketMayGoTo) {
    TTestAgent trap("127.0.2.44", 161, "lantor", Records("qbridge.snmprec"));
    TTestAgent thisHost("127.0.0.1", 161, "lantor", Records("qbridge.snmprec"));
    trap.Start();
    thisHost.Start();
    TSnmpSettings settings;
    settings.TimeoutMs = 200;
    settings.Retries = 0;
    TSnmpWalker walker(settings);
    for (const std::string host : {"127.0.2.300", "0.0.0.0", "224.0.0.5", "255.255.255.255"}) {
        vt::TStringList oids, values;
        try {
            walker.Walk(host, "1.3.6.1.2.1.1.2", oids, values);
            ADD_FAILURE() << "walked " << host;
        } catch (const vt::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("'" + host + "' is "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(": nothing was sent."), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(trap.RequestCount(), 0u);
    EXPECT_EQ(thisHost.RequestCount(), 0u);
    // The same walker still walks a well-formed address.
    vt::TStringList oids, values;
    walker.Walk("127.0.2.44", "1.3.6.1.2.1.1.2", oids, values);
    EXPECT_EQ(oids.size(), 1u);
}

} // namespace
