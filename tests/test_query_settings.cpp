// One query, one path: a sweep queries each switch with the same settings, and through the same
// function, as a single query (TSNMPThread) does. Against in-process agents on 127.0.0.N:161,
// inside a private network namespace (scripts/netns-run).
#include "discovery/SNMPThread.h"
#include "sweep/Sweep.h"
#include "tests/DiscoveryFixtures.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace {

std::size_t RowsUnder(const TAgentRecords& records, const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& r : records)
        n += r.Oid.rfind(prefix + ".", 0) == 0;
    return n;
}

// "ifIndex: MAC=ips MAC=ips ..." of each port, the view both paths must agree on.
std::map<int32_t, std::string> Ports(TInterfaceList& list) {
    std::lock_guard lock(list.Lock);
    std::map<int32_t, std::string> ports;
    for (const auto& e : list.Items) {
        std::string text;
        for (const auto& mac : e->Devices) {
            text += " " + mac + "=";
            const auto key = TMacAddress::TryParse(mac);
            if (const auto it = key ? list.ArpIps.find(*key) : list.ArpIps.end(); it != list.ArpIps.end())
                for (std::size_t i = 0; i < it->second.size(); ++i)
                    text += (i ? "," : "") + it->second[i];
        }
        ports[e->IfIndex] = text;
    }
    return ports;
}

struct TQueried {
    std::map<int32_t, std::string> Ports;
    std::string Error;
    std::string Advice;
};

TQueried Query(const std::string& address, const TQuerySettings& settings) {
    TInterfaceList list;
    vt::TMessageQueue queue;
    TSNMPThread thread(queue);
    thread.Interfaces = &list;
    thread.HostAddress = address;
    thread.Settings = settings;
    thread.Resume();
    for (;;) {
        const auto message = queue.Take(std::chrono::milliseconds(500));
        if (message && message->Msg == vt::WM_DISCOVERY_DONE)
            break;
    }
    thread.WaitFor();
    return {Ports(list), thread.ErrorMessage, thread.ErrorAdvice};
}

// The seed alone: no neighbour is followed.
TSweepResult SweepSeed(const std::string& address, const TQuerySettings& settings, int parallel = 1) {
    TSweepOptions options;
    options.Seed = address;
    options.Allowed.Add(ParsePrefix("127.0.0.0/8"));
    options.HopLimit = 0;
    options.Parallel = parallel;
    options.Query = settings;
    return TSweep(options).Run();
}

class OneQueryOnePath : public testing::Test {
protected:
    std::map<std::string, std::unique_ptr<TTestAgent>> Agents;

    TTestAgent& Serve(const std::string& address, const TAgentRecords& records) {
        auto& agent = Agents[address];
        agent = std::make_unique<TTestAgent>(address, 161, "lantor", records);
        agent->Start();
        return *agent;
    }

    static TQuerySettings Fast() {
        TQuerySettings s;
        s.TimeoutMs = 150;
        s.Retries = 1;
        return s;
    }
};

// The router's ARP table names two MACs the switch learnt on its VLAN 10 and 20 ports.
const vt::TStringList RouterArp{"1.3.6.1.2.1.1.5.0|4|router",
                                "1.3.6.1.2.1.4.22.1.2.40.10.77.0.1|4x|00000a000101",
                                "1.3.6.1.2.1.4.22.1.2.40.10.77.0.4|4x|00000a002004"};

// The same settings give the same ports, learnt MACs and ARP IPs by both paths: the ARP
// sources and the per-VLAN pass reach each switch of a sweep as they reach a query.
TEST_F(OneQueryOnePath, ASweepQueriesEachSwitchAsAQueryDoes) {
    TTestAgent& sw = Serve("127.0.0.13", Records("vendor9-vlans.snmprec"));
    ServeCommunitySiblings(sw, DataDir + "/vendor9-vlans.snmprec");
    Serve("127.0.0.41", ParseSnmpRec(vt::JoinLines(RouterArp, "\n"), "router"));
    for (const bool perVlan : {true, false}) {
        SCOPED_TRACE(perVlan ? "per VLAN" : "no per-VLAN pass");
        TQuerySettings settings = Fast();
        settings.ArpSources = {"127.0.0.41"};
        settings.PerVlan = perVlan;
        settings.VlanTimeoutMs = 150;
        const TQueried query = Query("127.0.0.13", settings);
        ASSERT_EQ(query.Error, "");
        EXPECT_EQ(query.Ports.at(10101), " 00-00-0A-00-01-01=10.77.0.1");
        // VLAN 20's MAC on port 10104 is only in VLAN 20's own forwarding table.
        EXPECT_EQ(query.Ports.at(10104).find("00-00-0A-00-20-04=10.77.0.4") != std::string::npos, perVlan);

        const TSweepResult sweep = SweepSeed("127.0.0.13", settings);
        ASSERT_EQ(sweep.Switches.size(), 1u);
        ASSERT_EQ(sweep.Switches[0].Swept.Error, "");
        EXPECT_EQ(Ports(*sweep.Switches[0].Interfaces), query.Ports);
    }
}

// The VLAN contexts' time-out and retries of the settings are those a sweep's walker uses: of
// twelve silent VLAN contexts two are tried, each once without a retry here. Counted, not timed.
TEST_F(OneQueryOnePath, ASweepUsesTheVlanSettings) {
    vt::TStringList moreVlans;
    for (int vlan = 100; vlan < 110; ++vlan)
        moreVlans.push_back("1.3.6.1.4.1.9.9.46.1.3.1.1.2.1." + std::to_string(vlan) + "|2|1");
    const TAgentRecords records = Records("vendor9-vlans.snmprec", moreVlans);
    TTestAgent& agent = Serve("127.0.0.13", records);
    std::uint64_t requests[2] = {0, 0};
    for (const bool perVlan : {false, true}) {
        TQuerySettings settings = Fast();
        settings.PerVlan = perVlan;
        settings.VlanTimeoutMs = 100;
        settings.VlanRetries = 0;
        // Counted one after another: no contexts read ahead.
        settings.InFlight = 1;
        agent.ResetRequestCount();
        const TSweepResult sweep = SweepSeed("127.0.0.13", settings);
        ASSERT_EQ(sweep.Switches.at(0).Swept.Error, "");
        requests[perVlan] = agent.RequestCount();
    }
    // The VLAN table's state column (a GetNext per row and one past its end), then 2 x 1.
    EXPECT_EQ(requests[1] - requests[0], RowsUnder(records, "1.3.6.1.4.1.9.9.46.1.3.1.1.2") + 1 + 2);
}

// A switch of a sweep that does not answer says what a failed query says, and what to check.
TEST_F(OneQueryOnePath, AFailedSwitchOfASweepGetsTheAdviceOfAQuery) {
    TQuerySettings settings = Fast();
    settings.Retries = 0;
    const TQueried query = Query("127.0.0.99", settings);
    ASSERT_NE(query.Advice, "");
    EXPECT_NE(query.Advice.find("127.0.0.99"), std::string::npos) << query.Advice;
    const TSweepResult sweep = SweepSeed("127.0.0.99", settings);
    ASSERT_EQ(sweep.Switches.size(), 1u);
    EXPECT_EQ(sweep.Switches[0].Swept.Error, query.Error);
    EXPECT_EQ(sweep.Switches[0].Advice, query.Advice);
}

// Switches at once are bounded as the Sweep dialog bounds them; far more is no abort.
TEST_F(OneQueryOnePath, ParallelIsBounded) {
    TQuerySettings settings = Fast();
    settings.Retries = 0;
    for (const int parallel : {-5, 0, 65, 100000}) {
        const TSweepResult sweep = SweepSeed("127.0.0.99", settings, parallel);
        const int want =
            parallel < SweepLimits::Parallel.Min ? SweepLimits::Parallel.Min : SweepLimits::Parallel.Max;
        EXPECT_NE(sweep.Record.Settings.find("parallel=" + std::to_string(want) + ";"), std::string::npos)
            << sweep.Record.Settings;
        EXPECT_EQ(sweep.Switches.size(), 1u);
    }
}

} // namespace
