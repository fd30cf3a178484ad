// Whole sweeps of the fixture network (data/sweep/make_fixtures.py) against in-process agents
// on 127.0.1.N:161, over real UDP, inside a private network namespace (scripts/netns-run):
//   core .1 -- dist-1 .2 -- access-1 .11, access-2 .12
//           -- dist-2 .3 -- access-3 .13, access-4 .14
//           -- dead-sw .9 (no agent), edge-router 10.99.0.1 (outside 127.0.0.0/8)
#include "sweep/NeighbourRule.h"
#include "sweep/Placement.h"
#include "sweep/Sweep.h"
#include "sweep/SweepSink.h"
#include "sweep/SwitchRun.h"
#include "tests/TestNames.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <cstdio>
#include <unistd.h>

namespace {

const std::string DataDir = PL_SWEEP_DATA;

const std::map<std::string, std::string> Network{{"127.0.1.1", "core"},      {"127.0.1.2", "dist-1"},
                                                 {"127.0.1.3", "dist-2"},    {"127.0.1.11", "access-1"},
                                                 {"127.0.1.12", "access-2"}, {"127.0.1.13", "access-3"},
                                                 {"127.0.1.14", "access-4"}};

TAgentRecords Records(const std::string& name) {
    return LoadSnmpRecFile(DataDir + "/" + name + ".snmprec");
}

// Hands nothing on; keeps what it was given.
class TRecordingSink : public TSweepSink {
public:
    int Started = 0;
    int Finished = 0;
    std::vector<TSwitchRecord> Switches;
    void SweepStarted(const TSweepRecord&) override { ++Started; }
    void SwitchDone(const TSwitchRecord& swept) override { Switches.push_back(swept); }
    void SweepFinished(const TSweepRecord&) override { ++Finished; }
};

class SweepRun : public testing::Test {
protected:
    std::map<std::string, std::unique_ptr<TTestAgent>> Agents;

    void SetUp() override {
        for (const auto& [address, name] : Network) {
            Agents[address] = std::make_unique<TTestAgent>(address, 161, "lantor", Records(name));
            Agents[address]->Start();
        }
    }

    static TSweepOptions Options(const std::string& allow = "127.0.0.0/8", int hops = 3, int parallel = 4) {
        TSweepOptions o;
        o.Seed = "127.0.1.1";
        o.Allowed.Add(ParsePrefix(allow));
        o.HopLimit = hops;
        o.Parallel = parallel;
        o.Query.TimeoutMs = 150;
        o.Query.Retries = 1;
        return o;
    }

    static std::set<std::string> Queried(const TSweepResult& r) {
        std::set<std::string> a;
        for (const auto& s : r.Switches)
            a.insert(s.Swept.Address);
        return a;
    }

    static const TSweepSwitch& At(const TSweepResult& r, const std::string& address) {
        for (const auto& s : r.Switches)
            if (s.Swept.Address == address)
                return s;
        throw std::runtime_error("not swept: " + address);
    }
};

// "address port edge|uplink vlan" of each sighting of each MAC.
std::map<std::string, std::vector<std::string>> Placements(const std::vector<TSwitchRecord>& switches) {
    std::map<std::string, std::vector<std::string>> p;
    for (const auto& s : switches)
        for (const auto& g : s.Sightings)
            p[g.MacAddress.Text()].push_back(s.Address + " " + g.Port + (g.Uplink ? " uplink " : " edge ") +
                                             std::to_string(g.Vlan));
    return p;
}

std::vector<TSwitchRecord> Swept(const TSweepResult& r) {
    std::vector<TSwitchRecord> s;
    for (const auto& x : r.Switches)
        s.push_back(x.Swept);
    return s;
}

TEST_F(SweepRun, WholeNetworkPlacesEveryDeviceOnceAndHandsEachSwitchOn) {
    TRecordingSink sink;
    TSweepProgress last;
    TSweepOptions options = Options();
    options.OnProgress = [&](const TSweepProgress& p) { last = p; };
    const TSweepResult result = TSweep(options).Run(&sink);

    std::set<std::string> expected{"127.0.1.9"};
    for (const auto& [address, name] : Network)
        expected.insert(address);
    EXPECT_EQ(Queried(result), expected);
    for (const auto& s : result.Switches) {
        SCOPED_TRACE(s.Swept.Address);
        EXPECT_EQ(s.Swept.Error.empty(), s.Swept.Address != "127.0.1.9") << s.Swept.Error;
        EXPECT_EQ(s.Swept.Name, s.Swept.Address == "127.0.1.9" ? "dead-sw" : Network.at(s.Swept.Address));
    }
    EXPECT_EQ(At(result, "127.0.1.9").Swept.Hop, 1);
    EXPECT_EQ(At(result, "127.0.1.14").Swept.Hop, 2);
    EXPECT_EQ(last.Done, 7);
    EXPECT_EQ(last.Failed, 1);
    EXPECT_EQ(last.Queued + last.Running, 0);
    EXPECT_FALSE(result.Cancelled);

    // Uplinks: towards swept switches (the dead one too) and the bridge without an address;
    // not the router.
    EXPECT_EQ(At(result, "127.0.1.1").Uplinks, (std::vector<int32_t>{2, 3, 5}));
    EXPECT_EQ(At(result, "127.0.1.2").Uplinks, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(At(result, "127.0.1.13").Uplinks, (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(At(result, "127.0.1.11").Uplinks, (std::vector<int32_t>{1}));

    const std::map<std::string, std::vector<std::string>> placed{
        {"00-50-56-00-0B-02", {"127.0.1.11 Gi0/2 edge 10"}},
        {"00-50-56-00-0B-03", {"127.0.1.11 Gi0/3 edge 10"}},
        {"00-50-56-00-0C-02", {"127.0.1.12 Gi0/2 edge 20"}},
        {"00-50-56-00-0C-03", {"127.0.1.12 Gi0/3 edge 20"}},
        {"00-50-56-00-0D-02", {"127.0.1.13 Gi0/2 edge 30"}},
        {"00-50-56-00-0D-03", {"127.0.1.13 Gi0/3 edge 30"}},
        {"00-50-56-00-0E-02", {"127.0.1.14 Gi0/2 edge 40"}},
        {"00-50-56-00-0E-03", {"127.0.1.14 Gi0/3 edge 40"}},
        // Behind the desk bridge on access-3, and aged out of access-2: behind dist-1's uplink.
        {"00-50-56-00-99-01", {"127.0.1.13 Gi0/4 uplink 1"}},
        {"00-50-56-00-99-02", {"127.0.1.13 Gi0/4 uplink 1"}},
        {"00-50-56-00-77-01", {"127.0.1.2 Gi0/3 uplink 1"}},
        // The router's port is no uplink: its MAC is placed there.
        {"00-50-56-00-88-01", {"127.0.1.1 Gi0/6 edge 1"}},
    };
    EXPECT_EQ(Placements(Swept(result)), placed);

    // The sink saw each switch once, as it finished, not yet placed, with the time it was read
    // and what its run found: placing from that alone (as from the store) gives the same.
    EXPECT_EQ(sink.Started, 1);
    EXPECT_EQ(sink.Finished, 1);
    EXPECT_EQ(sink.Switches.size(), result.Switches.size());
    for (const auto& s : sink.Switches) {
        EXPECT_TRUE(s.Sightings.empty()) << s.Address;
        EXPECT_GE(s.SeenAt, result.Record.StartedAt) << s.Address;
        EXPECT_LE(s.SeenAt, result.Record.FinishedAt) << s.Address;
    }
    std::vector<TSwitchRecord> handed = sink.Switches;
    PlaceObserved(handed, {});
    EXPECT_EQ(Placements(handed), placed);
    EXPECT_EQ(result.Record.Ending, SweepEnding::Complete);

    // The router is listed, not queried.
    const auto& coreNeighbours = At(result, "127.0.1.1").Neighbours;
    const auto router = std::find_if(coreNeighbours.begin(), coreNeighbours.end(),
                                     [](const TSweepNeighbour& n) { return n.Address == "10.99.0.1"; });
    ASSERT_NE(router, coreNeighbours.end());
    EXPECT_EQ(router->State, TNeighbourState::Outside);
    EXPECT_EQ(router->Name, "edge-router");
}

// Each switch is reported as it goes: queued (named as its neighbours report it), running with
// rising percentages, then done or failed with what its run found, while the sweep goes on.
TEST_F(SweepRun, EachSwitchIsReportedAsItGoes) {
    struct TSeen {
        std::string Address;
        std::string Name;
        int Hop = 0;
        std::vector<TSwitchState> States; // each change of state, in order
        std::vector<int> Percents;        // the running steps
        bool Interfaces = false;          // its ports came with its end
        std::size_t Neighbours = 0;
        int DoneBefore = 0; // switches done or failed when this one was queued
        std::set<std::string> NotQueried;
    };
    std::vector<TSeen> seen;
    int ended = 0;
    bool outOfOrder = false;
    TSweepOptions options = Options();
    options.OnSwitch = [&](const TSweepSwitchStatus& status, const TSweepSwitch& s) {
        if (status.Index > seen.size())
            outOfOrder = true;
        if (status.Index == seen.size())
            seen.push_back({s.Swept.Address, status.Name, s.Swept.Hop, {}, {}, false, 0, ended, {}});
        TSeen& x = seen[status.Index];
        x.Hop = s.Swept.Hop;
        x.Name = status.Name;
        if (x.States.empty() || x.States.back() != status.State)
            x.States.push_back(status.State);
        if (status.State == TSwitchState::Running)
            x.Percents.push_back(status.Percent);
        if (status.State == TSwitchState::Done || status.State == TSwitchState::Failed) {
            ++ended;
            x.Interfaces = s.Interfaces != nullptr;
            x.Neighbours = s.Neighbours.size();
            for (const auto& n : s.Neighbours)
                if (n.State != TNeighbourState::Swept)
                    x.NotQueried.insert(n.Address + " " + NeighbourStateText(n.State));
        }
    };
    const TSweepResult result = TSweep(options).Run();
    ASSERT_FALSE(outOfOrder);
    ASSERT_EQ(seen.size(), result.Switches.size());
    ASSERT_EQ(seen[0].Address, "127.0.1.1");
    bool queuedWhileOthersRan = false;
    for (const auto& x : seen) {
        SCOPED_TRACE(x.Address);
        const bool dead = x.Address == "127.0.1.9";
        EXPECT_EQ(x.States, (std::vector<TSwitchState>{TSwitchState::Queued, TSwitchState::Running,
                                                       dead ? TSwitchState::Failed : TSwitchState::Done}));
        // The seed too, once a neighbour names it.
        EXPECT_EQ(x.Name, dead ? "dead-sw" : Network.at(x.Address));
        EXPECT_EQ(x.Hop, At(result, x.Address).Swept.Hop);
        EXPECT_EQ(x.Interfaces, !dead);
        EXPECT_EQ(x.Neighbours, At(result, x.Address).Neighbours.size());
        ASSERT_FALSE(x.Percents.empty());
        EXPECT_EQ(x.Percents.front(), 0);
        EXPECT_TRUE(std::is_sorted(x.Percents.begin(), x.Percents.end()));
        if (!dead) {
            EXPECT_GT(x.Percents.back(), 50);
        }
        queuedWhileOthersRan = queuedWhileOthersRan || x.DoneBefore > 0;
    }
    EXPECT_TRUE(queuedWhileOthersRan);
    // The router outside the prefixes comes with the core's end, with its reason.
    EXPECT_EQ(seen[0].NotQueried.count("10.99.0.1 outside"), 1u);
}

// Which switches a sweep queries, and which agents get no packet at all (neither a switch
// query nor a neighbour-MAC query).
struct TReachCase {
    std::string Name;
    std::string Allow;
    int Hops;
    std::set<std::string> Queried;
    std::set<std::string> Untouched;
};

class SweepReach : public SweepRun, public testing::WithParamInterface<TReachCase> {};

TEST_P(SweepReach, QueriesOnlyInsideHopsAndPrefixes) {
    const auto& c = GetParam();
    const TSweepResult result = TSweep(Options(c.Allow, c.Hops, 8)).Run();
    EXPECT_EQ(Queried(result), c.Queried);
    for (const auto& address : c.Untouched)
        EXPECT_EQ(Agents.at(address)->RequestCount(), 0u) << address;
}

const std::set<std::string> Access{"127.0.1.11", "127.0.1.12", "127.0.1.13", "127.0.1.14"};

INSTANTIATE_TEST_SUITE_P(
    Table, SweepReach,
    testing::Values(
        TReachCase{"SeedOnly", "127.0.0.0/8", 0, {"127.0.1.1"}, Access},
        // Hop 1: the access switches are not swept, but dist asks them for their port MACs.
        TReachCase{"OneHop", "127.0.0.0/8", 1, {"127.0.1.1", "127.0.1.2", "127.0.1.3", "127.0.1.9"}, {}},
        TReachCase{"CoreAndDistOnly", "127.0.1.0/30", 3, {"127.0.1.1", "127.0.1.2", "127.0.1.3"}, Access},
        // The seed is queried though outside; its neighbours are not, nor asked anything.
        TReachCase{"SeedOutside",
                   "127.0.1.8/29",
                   3,
                   {"127.0.1.1", "127.0.1.9"},
                   {"127.0.1.2", "127.0.1.3", "127.0.1.11", "127.0.1.12", "127.0.1.13", "127.0.1.14"}}),
    [](const auto& tc) { return tc.param.Name; });

TEST_F(SweepRun, CancelKeepsTheSwitchesDoneAndStartsNoOther) {
    TRecordingSink sink;
    TSweepOptions options = Options("127.0.0.0/8", 3, 1);
    std::unique_ptr<TSweep> sweep;
    options.OnProgress = [&](const TSweepProgress& p) {
        if (p.Done == 1)
            sweep->Cancel();
    };
    sweep = std::make_unique<TSweep>(options);
    const TSweepResult result = sweep->Run(&sink);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(Queried(result), (std::set<std::string>{"127.0.1.1"}));
    ASSERT_EQ(sink.Switches.size(), 1u);
    EXPECT_EQ(sink.Switches[0].Address, "127.0.1.1");
    EXPECT_EQ(sink.Finished, 1);
    // No distribution switch was swept, so none asked the access switches anything.
    for (const auto& address : Access)
        EXPECT_EQ(Agents.at(address)->RequestCount(), 0u) << address;
    // Placed with what was swept: the hosts stay behind the core's uplinks.
    EXPECT_EQ(At(result, "127.0.1.1").Uplinks, (std::vector<int32_t>{2, 3, 5}));
    std::vector<TSwitchRecord> handed = sink.Switches;
    PlaceObserved(handed, {});
    EXPECT_EQ(Placements(handed).at("00-50-56-00-0B-02"),
              std::vector<std::string>{"127.0.1.1 Gi0/2 uplink 1"});
    EXPECT_EQ(result.Record.Ending, SweepEnding::Cancelled);
}

// A cancel reaches the walks in flight: a switch whose agent never answers stops at once, not
// after its time-out and retries, and it is neither done nor handed on. The time-out is long
// enough that a run that waits it out fails the test plainly.
TEST_F(SweepRun, CancelStopsAWalkInFlightWithinItsTimeOut) {
    const int timeoutMs = 20000;
    Agents.at("127.0.1.1")->SetFault(TAgentFault::Silent);
    TRecordingSink sink;
    TSweepOptions options = Options("127.0.0.0/8", 3, 1);
    options.Query.TimeoutMs = timeoutMs;
    options.Query.Retries = 2;
    std::vector<TSwitchState> states;
    options.OnSwitch = [&](const TSweepSwitchStatus& status, const TSweepSwitch&) {
        if (states.empty() || states.back() != status.State)
            states.push_back(status.State);
    };
    TSweep sweep(options);
    std::thread canceller([&] {
        while (Agents.at("127.0.1.1")->RequestCount() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sweep.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const TSweepResult result = sweep.Run(&sink);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    canceller.join();
    EXPECT_LT(took, timeoutMs);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_TRUE(result.Switches.empty());
    EXPECT_EQ(result.Interrupted, 1);
    EXPECT_TRUE(sink.Switches.empty());
    EXPECT_EQ(sink.Finished, 1);
    EXPECT_EQ(Agents.at("127.0.1.1")->RequestCount(), 1u); // no retry went out after the stop
    EXPECT_EQ(states, (std::vector<TSwitchState>{TSwitchState::Queued, TSwitchState::Running,
                                                 TSwitchState::Interrupted}));
}

TEST_F(SweepRun, MovedDeviceIsPlacedOnItsNewPort) {
    const std::string mac = "00-50-56-00-0B-03";
    auto placed = [&] {
        const auto p = Placements(Swept(TSweep(Options()).Run()));
        return p.count(mac) ? p.at(mac) : std::vector<std::string>{};
    };
    EXPECT_EQ(placed(), (std::vector<std::string>{"127.0.1.11 Gi0/3 edge 10"}));
    Agents.at("127.0.1.11")->SetRecords(Records("access-1-moved"));
    EXPECT_EQ(placed(), (std::vector<std::string>{"127.0.1.11 Gi0/4 edge 10"}));
}

TEST_F(SweepRun, LogOfEachSwitchInAFolderOfItsAddress) {
    TSweepOptions options = Options("127.0.1.0/30", 1, 2);
    options.Query.Logging = true;
    const std::string dir = testing::TempDir() + "sweep-log-" + std::to_string(::getpid());
    options.Query.LogDirectory = dir;
    TSweep(options).Run();
    for (const char* address : {"127.0.1.1", "127.0.1.2", "127.0.1.3"}) {
        std::ifstream in(dir + "/" + address + "/Portledger.log");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("Property: cdpCacheCapabilities"), std::string::npos) << address;
        EXPECT_NE(text.str().find("Property: dot1dTpFdbPort"), std::string::npos) << address;
    }
    std::filesystem::remove_all(dir);
}

// A neighbour of a switch for topologies of their own: its address as the tables give it, over
// CDP (the address as 4 octets) or LLDP (the address in the management address's index, so any
// text), and its capabilities as hex ("" for none reported).
struct TNeighbourRow {
    std::string Address;
    bool Lldp = false;
    std::string Capabilities = "00000028"; // CDP switch, IGMP
};

// A bare switch: port i (from 1) has the i-th neighbour.
TAgentRecords SwitchRecords(const std::vector<TNeighbourRow>& neighbours) {
    vt::TStringList lines{"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.4526.100.2.2"};
    vt::TStringList lldp;
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        const TNeighbourRow& n = neighbours[i];
        const std::string port = std::to_string(i + 1);
        lines.push_back("1.3.6.1.2.1.2.2.1.1." + port + "|2|" + port);
        lines.push_back("1.3.6.1.2.1.2.2.1.2." + port + "|4|Gi0/" + port);
        lines.push_back("1.3.6.1.2.1.17.1.4.1.1." + port + "|2|" + port);
        lines.push_back("1.3.6.1.2.1.17.1.4.1.2." + port + "|2|" + port);
        if (n.Lldp) {
            const std::string row = ".0." + port + ".1";
            lldp.push_back("1.0.8802.1.1.2.1.4.1.1.7" + row + "|4|eth0");
            lldp.push_back("1.0.8802.1.1.2.1.4.1.1.8" + row + "|4|eth0");
            lldp.push_back("1.0.8802.1.1.2.1.4.1.1.9" + row + "|4|dev-" + n.Address);
            if (!n.Capabilities.empty())
                lldp.push_back("1.0.8802.1.1.2.1.4.1.1.12" + row + "|4x|" + n.Capabilities);
            lldp.push_back("1.0.8802.1.1.2.1.4.2.1.3" + row + ".1.4." + n.Address + "|2|2");
            continue;
        }
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", ParseIpv4(n.Address).value_or(0));
        lines.push_back("1.3.6.1.4.1.9.9.23.1.2.1.1.4." + port + ".1|4x|" + hex);
        lines.push_back("1.3.6.1.4.1.9.9.23.1.2.1.1.6." + port + ".1|4|sw-" + n.Address);
        lines.push_back("1.3.6.1.4.1.9.9.23.1.2.1.1.7." + port + ".1|4|Gi0/1");
        if (!n.Capabilities.empty())
            lines.push_back("1.3.6.1.4.1.9.9.23.1.2.1.1.9." + port + ".1|4x|" + n.Capabilities);
    }
    lines.insert(lines.end(), lldp.begin(), lldp.end());
    return RecordsFromLines(lines);
}

// Port i (from 1) has a CDP neighbour at the i-th address, reported as a switch.
TAgentRecords BareSwitch(const std::vector<std::string>& neighbours) {
    std::vector<TNeighbourRow> rows;
    for (const auto& address : neighbours)
        rows.push_back({address});
    return SwitchRecords(rows);
}

// seed .1 -- a .2 (slow) -- x .9 -- y .10
//         -- b .3 -- c .4 -- x .9
// c may finish before a and find x three hops out; x is two hops out through a, so with a hop
// limit of 3 its neighbour y must be swept too. Whatever the order the answers come in.
TEST(SweepHops, ASwitchFoundFartherFirstKeepsItsShortestHop) {
    const std::map<std::string, std::vector<std::string>> topology{
        {"127.0.3.1", {"127.0.3.2", "127.0.3.3"}},
        {"127.0.3.2", {"127.0.3.1", "127.0.3.9"}},
        {"127.0.3.3", {"127.0.3.1", "127.0.3.4"}},
        {"127.0.3.4", {"127.0.3.3", "127.0.3.9"}},
        {"127.0.3.9", {"127.0.3.2", "127.0.3.4", "127.0.3.10"}},
        {"127.0.3.10", {"127.0.3.9"}}};
    std::vector<std::unique_ptr<TTestAgent>> agents;
    for (const auto& [address, neighbours] : topology) {
        agents.push_back(std::make_unique<TTestAgent>(address, 161, "lantor", BareSwitch(neighbours)));
        if (address == "127.0.3.2") {
            TFaultRule late;
            late.Fault = TAgentFault::Late;
            late.DelayMs = 20;
            agents.back()->SetFault(late);
        }
        agents.back()->Start();
    }
    TSweepOptions o;
    o.Seed = "127.0.3.1";
    o.Allowed.Add(ParsePrefix("127.0.3.0/24"));
    o.HopLimit = 3;
    o.Parallel = 8;
    o.Query.TimeoutMs = 1000;
    o.Query.Retries = 1;
    const TSweepResult result = TSweep(o).Run();
    std::map<std::string, int> hops;
    for (const auto& s : result.Switches) {
        EXPECT_EQ(s.Swept.Error, "") << s.Swept.Address;
        hops[s.Swept.Address] = s.Swept.Hop;
    }
    EXPECT_EQ(hops, (std::map<std::string, int>{{"127.0.3.1", 0},
                                                {"127.0.3.2", 1},
                                                {"127.0.3.3", 1},
                                                {"127.0.3.4", 2},
                                                {"127.0.3.9", 2},
                                                {"127.0.3.10", 3}}));
}

// The seed 127.0.4.1 and what its neighbours say they are. Every neighbour has an agent that
// would answer, so a packet sent to one is counted there.
const std::vector<TNeighbourRow> Mixed{
    {"127.0.4.2", true, "0100"},      // LLDP station only: a laptop
    {"127.0.4.3", false, "00000490"}, // CDP host, phone, two-port MAC relay
    {"127.0.4.4", false, ""},         // nothing reported
    {"127.0.4.5", true, "0800"},      // LLDP router
    {"127.0.4.6", false, "00000028"}, // CDP switch
    {"127.0.4.7", true, "0400"},      // LLDP telephone
};

struct TCapabilityReachCase {
    std::string Name;
    bool QueryAnyNeighbour;
    int Hops;
    std::set<std::string> Swept;
    std::set<std::string> Untouched; // not one datagram, neither a switch query nor a neighbour-MAC query
};

void PrintTo(const TCapabilityReachCase& c, std::ostream* os) {
    *os << c.Name;
}

class SweepCapabilities : public testing::TestWithParam<TCapabilityReachCase> {};

TEST_P(SweepCapabilities, OnlySwitchesAndRoutersGetAPacket) {
    const auto& c = GetParam();
    std::map<std::string, std::unique_ptr<TTestAgent>> agents;
    agents["127.0.4.1"] = std::make_unique<TTestAgent>("127.0.4.1", 161, "lantor", SwitchRecords(Mixed));
    for (const auto& n : Mixed)
        agents[n.Address] = std::make_unique<TTestAgent>(n.Address, 161, "lantor", BareSwitch({}));
    for (auto& [address, agent] : agents)
        agent->Start();
    TSweepOptions o;
    o.Seed = "127.0.4.1";
    o.Allowed.Add(ParseAllowedPrefix("127.0.4.0/24"));
    o.HopLimit = c.Hops;
    o.QueryAnyNeighbour = c.QueryAnyNeighbour;
    o.Query.TimeoutMs = 300;
    o.Query.Retries = 0;
    const TSweepResult result = TSweep(o).Run();
    std::set<std::string> swept;
    for (const auto& s : result.Switches) {
        EXPECT_EQ(s.Swept.Error, "") << s.Swept.Address;
        swept.insert(s.Swept.Address);
    }
    EXPECT_EQ(swept, c.Swept);
    for (const auto& [address, agent] : agents)
        EXPECT_EQ(agent->RequestCount() == 0, c.Untouched.count(address) != 0) << address;

    // The seed's neighbours as the window and the CLI list them.
    ASSERT_FALSE(result.Switches.empty());
    std::map<std::string, std::string> listed;
    for (const auto& n : result.Switches[0].Neighbours)
        listed[n.Address] = std::string(NeighbourStateText(n.State)) + " " + NotQueriedText(n);
    const std::string queried = c.Hops > 0 ? "swept " : "beyond-hops beyond the hop limit";
    const auto notSwitch = [&](const std::string& capabilities) {
        return c.QueryAnyNeighbour ? queried
                                   : "not-a-switch not a switch (capabilities: " + capabilities + ")";
    };
    EXPECT_EQ(listed,
              (std::map<std::string, std::string>{{"127.0.4.2", notSwitch("station only")},
                                                  {"127.0.4.3", notSwitch("host, phone, two-port MAC relay")},
                                                  {"127.0.4.4", notSwitch("not reported")},
                                                  {"127.0.4.5", queried},
                                                  {"127.0.4.6", queried},
                                                  {"127.0.4.7", notSwitch("telephone")}}));
}

const std::set<std::string> NotSwitches{"127.0.4.2", "127.0.4.3", "127.0.4.4", "127.0.4.7"};

INSTANTIATE_TEST_SUITE_P(
    Table, SweepCapabilities,
    testing::Values(
        TCapabilityReachCase{
            "SwitchesAndRouters", false, 1, {"127.0.4.1", "127.0.4.5", "127.0.4.6"}, NotSwitches},
        // Hop 0: nothing is swept past the seed, and the neighbour-MAC queries keep to the same rule.
        TCapabilityReachCase{"NeighbourMacQueries", false, 0, {"127.0.4.1"}, NotSwitches},
        // The old way, asked for: every neighbour inside the prefixes.
        TCapabilityReachCase{
            "AnyNeighbour",
            true,
            1,
            {"127.0.4.1", "127.0.4.2", "127.0.4.3", "127.0.4.4", "127.0.4.5", "127.0.4.6", "127.0.4.7"},
            {}},
        TCapabilityReachCase{"AnyNeighbourMacQueries", true, 0, {"127.0.4.1"}, {}}),
    [](const auto& tc) { return tc.param.Name; });

// One switch run without an address filter, as a benchmark runs them one after another: the
// switch-like neighbours are asked for their port MACs, the others not.
TEST(SwitchRunAlone, AsksOnlySwitchLikeNeighboursWithoutAFilter) {
    std::map<std::string, std::unique_ptr<TTestAgent>> agents;
    agents["127.0.4.1"] = std::make_unique<TTestAgent>("127.0.4.1", 161, "lantor", SwitchRecords(Mixed));
    for (const auto& n : Mixed)
        agents[n.Address] = std::make_unique<TTestAgent>(n.Address, 161, "lantor", BareSwitch({}));
    for (auto& [address, agent] : agents)
        agent->Start();
    TSweepOptions o;
    o.Query.TimeoutMs = 300;
    o.Query.Retries = 0;
    const TSwitchRun run = RunSwitch("127.0.4.1", o, {});
    EXPECT_EQ(run.Error, "");
    std::set<std::string> asked;
    for (const auto& [address, agent] : agents)
        if (agent->RequestCount() > 0)
            asked.insert(address);
    EXPECT_EQ(asked, (std::set<std::string>{"127.0.4.1", "127.0.4.5", "127.0.4.6"}));
}

// Neighbours at special addresses, reported as switches, each inside an allowed prefix: none is
// sent anything. A datagram to 0.0.0.0 reaches this host's 127.0.0.1, where an agent counts it.
TEST(SweepSpecialAddresses, NoneIsSentAPacketWhateverTheyAllow) {
    const std::vector<std::string> special{"0.0.0.0",         "224.0.0.5", "239.1.2.3",
                                           "255.255.255.255", "240.0.0.1", "169.254.1.1"};
    TTestAgent seed("127.0.4.1", 161, "lantor", BareSwitch(special));
    TTestAgent thisHost("127.0.0.1", 161, "lantor", BareSwitch({}));
    seed.Start();
    thisHost.Start();
    TSweepOptions o;
    o.Seed = "127.0.4.1";
    for (const char* prefix : {"0.0.0.0/8", "224.0.0.0/8", "239.0.0.0/8", "255.0.0.0/8", "240.0.0.0/8",
                               "169.254.0.0/16", "127.0.4.0/24"})
        o.Allowed.Add(ParseAllowedPrefix(prefix));
    o.QueryAnyNeighbour = true;
    o.Query.TimeoutMs = 300;
    o.Query.Retries = 0;
    const TSweepResult result = TSweep(o).Run();
    ASSERT_EQ(result.Switches.size(), 1u);
    EXPECT_EQ(result.Switches[0].Swept.Error, "");
    EXPECT_EQ(thisHost.RequestCount(), 0u);
    std::map<std::string, std::string> listed;
    for (const auto& n : result.Switches[0].Neighbours)
        listed[n.Address] = std::string(NeighbourStateText(n.State)) + " " + NotQueriedText(n);
    EXPECT_EQ(listed, (std::map<std::string, std::string>{
                          {"0.0.0.0", "special-address an address of this host (0.0.0.0/8)"},
                          {"224.0.0.5", "special-address a multicast address"},
                          {"239.1.2.3", "special-address a multicast address"},
                          {"255.255.255.255", "special-address the broadcast address"},
                          {"240.0.0.1", "special-address a reserved address (240.0.0.0/4)"},
                          {"169.254.1.1", "special-address a link-local address (169.254.0.0/16)"}}));
}

// A seed that is itself special is refused before its first packet, however it was set.
TEST(SweepSpecialAddresses, ASpecialSeedIsNeverSent) {
    TTestAgent thisHost("127.0.0.1", 161, "lantor", BareSwitch({}));
    thisHost.Start();
    TSweepOptions o;
    o.Seed = "0.0.0.0";
    o.Allowed.Add(ParseAllowedPrefix("127.0.0.0/8"));
    o.Query.TimeoutMs = 300;
    o.Query.Retries = 0;
    const TSweepResult result = TSweep(o).Run();
    ASSERT_EQ(result.Switches.size(), 1u);
    EXPECT_EQ(result.Switches[0].Swept.Error,
              "'0.0.0.0' is an address of this host (0.0.0.0/8): nothing was sent.");
    EXPECT_EQ(thisHost.RequestCount(), 0u);
}

} // namespace
