// Several walks at once over one socket (TSnmpMux under TSnmpSession): each answer reaches its
// own request whatever the order it comes in, and each request keeps its own time-out and
// retries. Two in-process agents on loopback; one misbehaves, the other must not notice.
#include "snmp/SnmpMux.h"
#include "snmp/SnmpSession.h"
#include "snmp/vtSNMPLib.h"
#include "tools/TestAgent.h"

#include "tests/TestNames.h"
#include "tests/TestSockets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const Community = "lantor";
const char* const Column = "1.3.6.1.2.1.2.2.1.2";

const vt::TStringList Records = {
    "1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.9.1.516", "1.3.6.1.2.1.2.2.1.1.1|2|1",
    "1.3.6.1.2.1.2.2.1.2.1|4|Gi0/1",           "1.3.6.1.2.1.2.2.1.2.2|4|Gi0/2",
    "1.3.6.1.2.1.2.2.1.2.3|4|Gi0/3",           "1.3.6.1.2.1.2.2.1.2.4|4|Gi0/4",
    "1.3.6.1.2.1.2.2.1.6.1|4x|001a2b3c4d5e",
};
const vt::TStringList ColumnValues = {"Gi0/1", "Gi0/2", "Gi0/3", "Gi0/4"};

struct TMuxCase {
    const char* Name;
    TFaultRule Fault; // on the first agent only
    int TimeoutMs;
    // Requests the first agent gets beyond the second's for the same walk; -1: not compared.
    int ExtraRequests;
    // "": the walk gives every row; else a text its error holds.
    const char* Error;
    // The first agent's walk ends after the second's, though it started first.
    bool FirstEndsLast;
};

TFaultRule Rule(TAgentFault fault, std::int64_t count, int delayMs = 0) {
    TFaultRule rule;
    rule.Fault = fault;
    rule.Count = count;
    rule.DelayMs = delayMs;
    return rule;
}

struct TPeer {
    std::unique_ptr<TTestAgent> Agent;
    TvtSNMP Settings; // the session's time-out, retries and port; requests go out on the mux's socket
    std::unique_ptr<TSnmpSession> Session;
};

struct TWalkResult {
    vt::TStringList Oids;
    vt::TStringList Values;
    std::string Error;
    Clock::time_point End;
};

class MuxWalks : public testing::TestWithParam<std::tuple<TMuxCase, TSnmpVersion>> {
protected:
    void SetUp() override {
        for (const char* address : {"127.0.0.41", "127.0.0.42"}) {
            auto& peer = FPeers.emplace_back(std::make_unique<TPeer>());
            peer->Agent = std::make_unique<TTestAgent>(testsock::AgentHost(address), 0, Community,
                                                       RecordsFromLines(Records));
            // Every answer takes a while, so that the two walks overlap.
            peer->Agent->SetHoldMs(20);
            peer->Agent->Start();
            peer->Settings.SetPort(peer->Agent->Port());
            peer->Session = std::make_unique<TSnmpSession>(peer->Settings, FState);
            peer->Session->UseMux(&FMux);
            // One chain per walk: the faults and counts below are of single requests.
            peer->Session->SplitColumns(false);
        }
    }
    TSnmpCredentials Credentials() const {
        TSnmpCredentials c;
        c.Version = std::get<1>(GetParam());
        c.Community = Community;
        c.MaxRepetitions = c.Version == TSnmpVersion::V1 ? 0 : 2;
        return c;
    }
    // Walks Column on every peer, each on its own thread, the first one first.
    std::vector<TWalkResult> WalkAll() {
        std::vector<TWalkResult> results(FPeers.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < FPeers.size(); ++i) {
            threads.emplace_back([this, i, &results] {
                TPeer& peer = *FPeers[i];
                try {
                    peer.Session->Walk(Column, peer.Agent->Address(), Credentials(), results[i].Oids,
                                       results[i].Values);
                } catch (const std::exception& e) {
                    results[i].Error = e.what();
                }
                results[i].End = Clock::now();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (auto& t : threads)
            t.join();
        return results;
    }

    TvtSNMP FSocket;
    TSnmpMux FMux{FSocket, 8};
    std::shared_ptr<TSnmpSessionState> FState = std::make_shared<TSnmpSessionState>();
    std::vector<std::unique_ptr<TPeer>> FPeers;
};

TEST_P(MuxWalks, EachAnswerReachesItsOwnRequest) {
    const TMuxCase& c = std::get<0>(GetParam());
    for (auto& peer : FPeers) {
        peer->Settings.SetTimeout(c.TimeoutMs);
        peer->Settings.SetRetries(2);
    }
    FPeers[0]->Agent->SetFault(c.Fault);
    const std::vector<TWalkResult> results = WalkAll();

    // The well-behaved agent's walk never notices the other's faults.
    EXPECT_EQ(results[1].Error, "");
    EXPECT_EQ(results[1].Values, ColumnValues);
    if (*c.Error) {
        EXPECT_NE(results[0].Error.find(c.Error), std::string::npos) << results[0].Error;
    } else {
        EXPECT_EQ(results[0].Error, "");
        EXPECT_EQ(results[0].Values, ColumnValues);
        EXPECT_EQ(results[0].Oids, results[1].Oids);
    }
    if (c.ExtraRequests >= 0) {
        EXPECT_EQ(FPeers[0]->Agent->RequestCount(), FPeers[1]->Agent->RequestCount() + c.ExtraRequests);
    }
    if (c.FirstEndsLast) {
        EXPECT_GT(results[0].End, results[1].End);
    }
    // Both walks were out at once on the one socket.
    EXPECT_EQ(FMux.PeakInFlight(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MuxWalks,
    testing::Combine(testing::Values(TMuxCase{"answers held come after the other agent's",
                                              Rule(TAgentFault::Late, -1, 40), 1000, 0, "", true},
                                     TMuxCase{"a lost answer is asked for again",
                                              Rule(TAgentFault::Silent, 1), 100, 1, "", true},
                                     TMuxCase{"a late duplicate of an answered request is dropped",
                                              Rule(TAgentFault::Late, 1, 160), 100, 1, "", true},
                                     TMuxCase{"an answer with another request-id is dropped",
                                              Rule(TAgentFault::WrongRequestId, 1), 100, 1, "", true},
                                     TMuxCase{"an error-status ends that walk alone",
                                              Rule(TAgentFault::ErrorStatus, -1), 1000, -1, "genErr", false},
                                     TMuxCase{"an agent that never answers uses up the retries",
                                              Rule(TAgentFault::Silent, -1), 60, -1,
                                              "Error, setting for number of retries reached.", true}),
                     testing::Values(TSnmpVersion::V1, TSnmpVersion::V2c)),
    [](const auto& p) {
        return TestName(std::get<0>(p.param).Name) +
               (std::get<1>(p.param) == TSnmpVersion::V1 ? "_V1" : "_V2c");
    });

// A session whose requests go through a mux of so many slots, to an agent on port.
struct TMuxedSession {
    TvtSNMP Socket, Settings;
    TSnmpMux Mux;
    TSnmpSession Session{Settings};
    TSnmpCredentials Credentials;
    TMuxedSession(int port, int timeoutMs, int slots, const std::atomic<bool>* abandon = nullptr)
        : Mux(Socket, slots) {
        Settings.SetPort(port);
        Settings.SetTimeout(timeoutMs);
        Session.UseMux(&Mux, abandon);
        Credentials.Community = Community;
    }
};

// The cap holds: more walks than slots wait for one, and all end with their rows.
TEST(Mux, NoMoreRequestsOutThanItsSlots) {
    TTestAgent agent(testsock::AgentHost("127.0.0.43"), 0, Community, RecordsFromLines(Records));
    agent.SetFault(Rule(TAgentFault::Late, -1, 10));
    agent.Start();
    TMuxedSession muxed(agent.Port(), 1000, 3);
    muxed.Session.SplitColumns(false); // the count below is of one chain per walk
    std::vector<vt::TStringList> values(6);
    std::vector<std::thread> threads;
    for (auto& v : values)
        threads.emplace_back([&] {
            vt::TStringList oids;
            muxed.Session.Walk(Column, agent.Address(), muxed.Credentials, oids, v);
        });
    for (auto& t : threads)
        t.join();
    for (const auto& v : values)
        EXPECT_EQ(v, ColumnValues);
    EXPECT_EQ(muxed.Mux.PeakInFlight(), 3);
    EXPECT_EQ(muxed.Mux.Sent(), 6u * (ColumnValues.size() + 1));
}

// The agent holds each answer on its own: answers to requests out at once come back together
// after one hold, not one hold after another (else a bench of far switches measures the agent).
TEST(Mux, AgentHoldsConcurrentAnswersTogether) {
    TTestAgent agent(testsock::AgentHost("127.0.0.47"), 0, Community, RecordsFromLines(Records));
    constexpr int HoldMs = 150;
    agent.SetHoldMs(HoldMs);
    agent.Start();
    TMuxedSession muxed(agent.Port(), 5000, 8);
    std::vector<std::thread> threads;
    std::vector<vt::TStringList> values(6);
    const auto start = Clock::now();
    for (auto& v : values)
        threads.emplace_back([&] {
            vt::TStringList oids;
            muxed.Session.Walk("1.3.6.1.2.1.1.2", agent.Address(), muxed.Credentials, oids, v);
        });
    for (auto& t : threads)
        t.join();
    const auto took = Clock::now() - start;
    for (const auto& v : values)
        EXPECT_EQ(v, (vt::TStringList{"1.3.6.1.4.1.9.1.516"}));
    // Two rounds (the row, then past the end) of six walks: 12 holds one after another.
    EXPECT_GE(took, std::chrono::milliseconds(2 * HoldMs));
    EXPECT_LT(took, std::chrono::milliseconds(6 * HoldMs));
}

// Columns of one agent walked together by GetBulk requests that ask for each: every column gets the
// rows and end of its own walk (a short one, a long one going on alone after the group, one the
// agent lacks, the last in its view), whatever the first answer was.
struct TTogetherCase {
    const char* Name;
    TFaultRule Fault;
    bool NoAnswer; // every column ends with the time-out's error
    bool Alone;    // the group gave up at once: every column went on alone
};

class WalksTogether : public testing::TestWithParam<TTogetherCase> {};

TEST_P(WalksTogether, EachColumnAsItsOwnWalk) {
    const TTogetherCase& c = GetParam();
    vt::TStringList records = {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.9.1.516"};
    for (int i = 1; i <= 3; ++i)
        records.push_back("1.3.6.1.2.1.2.2.1.2." + std::to_string(i) + "|4|Gi0/" + std::to_string(i));
    for (int i = 1; i <= 100; ++i)
        records.push_back("1.3.6.1.2.1.17.4.3.1.2.2.0.0.0." + std::to_string(i) + ".1|2|" +
                          std::to_string(i));
    for (int i = 1; i <= 2; ++i)
        records.push_back("1.3.6.1.4.1.9.9.23.1.2.1.1.6." + std::to_string(i) + ".1|4|sw" +
                          std::to_string(i));
    const std::vector<std::string> bases = {"1.3.6.1.2.1.2.2.1.2", "1.3.6.1.2.1.17.4.3.1.2",
                                            "1.3.6.1.2.1.31.1.1.1.18", "1.3.6.1.4.1.9.9.23.1.2.1.1.6"};
    const std::vector<std::size_t> expectedRows = {3, 100, 0, 2};
    TTestAgent agent(testsock::AgentHost("127.0.0.49"), 0, Community, RecordsFromLines(records));
    agent.SetFault(c.Fault);
    agent.Start();
    TvtSNMP settings;
    settings.SetPort(agent.Port());
    settings.SetTimeout(c.NoAnswer ? 100 : 2000);
    settings.SetRetries(0);
    TSnmpSession session(settings);
    TSnmpCredentials credentials;
    credentials.Community = Community;
    credentials.Version = TSnmpVersion::V2c;
    credentials.MaxRepetitions = 10;
    std::vector<vt::TStringList> oids(bases.size()), values(bases.size());
    std::vector<int> outOfOrder(bases.size(), -1);
    std::vector<TSnmpSession::TColumnWalk> columns(bases.size());
    std::vector<std::size_t> heard;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        columns[i].Base = bases[i];
        columns[i].Oids = &oids[i];
        columns[i].Values = &values[i];
        columns[i].OutOfOrder = &outOfOrder[i];
    }
    session.WalkTogether(agent.Address(), credentials, columns, 2,
                         [&](std::size_t i) { heard.push_back(i); });
    if (c.NoAnswer) {
        for (const auto& column : columns) {
            EXPECT_TRUE(column.Finished);
            EXPECT_TRUE(column.Error);
        }
        EXPECT_EQ(heard.size(), bases.size());
        return;
    }
    for (std::size_t i = 0; i < bases.size(); ++i) {
        EXPECT_EQ(std::count(heard.begin(), heard.end(), i), columns[i].Finished ? 1 : 0) << i;
        if (!columns[i].Finished)
            session.ContinueWalk(bases[i], agent.Address(), credentials, oids[i], values[i], &outOfOrder[i]);
        else
            EXPECT_FALSE(columns[i].Error) << i;
        ASSERT_EQ(oids[i].size(), expectedRows[i]) << bases[i];
        for (std::size_t r = 0; r < oids[i].size(); ++r)
            EXPECT_EQ(oids[i][r].rfind(bases[i] + ".", 0), 0u) << oids[i][r];
    }
    EXPECT_EQ(values[0], (vt::TStringList{"Gi0/1", "Gi0/2", "Gi0/3"}));
    EXPECT_EQ(values[1].back(), "100");
    EXPECT_EQ(values[3], (vt::TStringList{"sw1", "sw2"}));
    // The long column went on alone after two requests together.
    EXPECT_EQ(columns[0].Finished && columns[2].Finished && columns[3].Finished, !c.Alone);
    EXPECT_FALSE(columns[1].Finished);
    if (c.Fault.Fault == TAgentFault::None) {
        EXPECT_LT(agent.RequestCount(), 3u + 100u / 10u + 1u);
    }
}

TFaultRule FirstAnswerError(int status) {
    TFaultRule rule;
    rule.Fault = TAgentFault::ErrorStatus;
    rule.Count = 1;
    rule.ErrorStatus = status;
    return rule;
}

INSTANTIATE_TEST_SUITE_P(Answers, WalksTogether,
                         testing::Values(TTogetherCase{"Plain", TFaultRule{}, false, false},
                                         TTogetherCase{"TooBigFirst", FirstAnswerError(1), false, false},
                                         TTogetherCase{"GenErrFirst", FirstAnswerError(5), false, true},
                                         TTogetherCase{"Silent", Rule(TAgentFault::Silent, -1), true, false}),
                         [](const testing::TestParamInfo<TTogetherCase>& p) {
                             return std::string(p.param.Name);
                         });

// A forwarding table of 1,500 MACs from a far agent: its one walk goes out as several chains at
// once, and gives the rows and order of one chain, in v1 and v2c.
class MuxLongColumn : public testing::TestWithParam<TSnmpVersion> {};

TEST_P(MuxLongColumn, GoesAsSeveralChainsWithTheRowsOfOne) {
    const std::string fdb = "1.3.6.1.2.1.17.4.3.1.2";
    vt::TStringList records = {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.9.1.516"};
    for (int n = 0; n < 1500; ++n)
        records.push_back(fdb + ".2.0.0." + std::to_string(n / 256) + "." + std::to_string(n % 256) +
                          ".1|2|" + std::to_string(1 + n % 48));
    records.push_back("1.3.6.1.2.1.17.4.3.1.3.2.0.0.0.0.1|2|3");
    TTestAgent agent(testsock::AgentHost("127.0.0.48"), 0, Community, RecordsFromLines(records));
    agent.SetHoldMs(5);
    agent.Start();
    TMuxedSession muxed(agent.Port(), 5000, 8);
    muxed.Credentials.Version = GetParam();
    if (GetParam() == TSnmpVersion::V2c)
        muxed.Credentials.MaxRepetitions = 10;
    vt::TStringList oids, values;
    int outOfOrder = -1;
    EXPECT_EQ(muxed.Session.Walk(fdb, agent.Address(), muxed.Credentials, oids, values, &outOfOrder), 1500);
    ASSERT_EQ(oids.size(), 1500u);
    for (std::size_t i = 0; i < oids.size(); ++i) {
        ASSERT_EQ(oids[i], records[i + 1].substr(0, records[i + 1].find('|'))) << i;
        ASSERT_EQ(values[i], std::to_string(1 + i % 48)) << i;
    }
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_GT(muxed.Mux.PeakInFlight(), 4);
}

INSTANTIATE_TEST_SUITE_P(Versions, MuxLongColumn, testing::Values(TSnmpVersion::V1, TSnmpVersion::V2c),
                         [](const testing::TestParamInfo<TSnmpVersion>& p) {
                             return std::string(p.param == TSnmpVersion::V1 ? "V1" : "V2c");
                         });

// A port-unreachable beside another walk on one mux: an agent on the first address (held or
// silent, as the test sets it before Start) and a closed port on the second.
class MuxRefusal : public testing::Test {
protected:
    MuxRefusal()
        : Agent(testsock::AgentHost("127.0.0.45"), 0, Community, RecordsFromLines(Records)),
          Gone(testsock::AgentHost("127.0.0.46"), 0, Community, RecordsFromLines(Records)) {
        Gone.Start();
        ClosedPort = Gone.Port();
        Gone.Stop();
        Credentials.Community = Community;
    }
    ~MuxRefusal() override {
        if (AgentWalk.joinable())
            AgentWalk.join();
    }
    // Starts the agent and walks it on a thread of its own, its time-out agentTimeoutMs.
    void StartAgentWalk(int agentTimeoutMs) {
        Agent.Start();
        AgentSettings.SetPort(Agent.Port());
        AgentSettings.SetTimeout(agentTimeoutMs);
        AgentSettings.SetRetries(0);
        AgentSession.UseMux(&Mux);
        AgentWalk = std::thread([this] {
            vt::TStringList oids;
            try {
                AgentSession.Walk(Column, Agent.Address(), Credentials, oids, AgentValues);
            } catch (const EvtSNMPNoAnswer& e) {
                AgentRefused = e.Refused;
                AgentError = e.what();
            } catch (const std::exception& e) {
                AgentError = e.what();
            }
        });
    }
    // Walks the closed port (2 s time-out, two retries): whether it was refused, and how long it took.
    std::pair<bool, Clock::duration> WalkGone() {
        GoneSettings.SetPort(ClosedPort);
        GoneSettings.SetTimeout(2000);
        GoneSettings.SetRetries(2);
        GoneSession.UseMux(&Mux);
        bool refused = false;
        const auto start = Clock::now();
        try {
            vt::TStringList oids, values;
            GoneSession.Walk(Column, Gone.Address(), Credentials, oids, values);
        } catch (const EvtSNMPNoAnswer& e) {
            refused = e.Refused;
        }
        const auto took = Clock::now() - start;
        AgentWalk.join();
        return {refused, took};
    }

    TTestAgent Agent, Gone;
    int ClosedPort = 0;
    TvtSNMP Socket, AgentSettings, GoneSettings;
    TSnmpMux Mux{Socket, 8};
    std::shared_ptr<TSnmpSessionState> State = std::make_shared<TSnmpSessionState>();
    TSnmpSession AgentSession{AgentSettings, State}, GoneSession{GoneSettings, State};
    TSnmpCredentials Credentials;
    std::thread AgentWalk;
    vt::TStringList AgentValues;
    std::string AgentError;
    bool AgentRefused = false;
};

// A port-unreachable that names no request goes to a host that never answered, so that a
// neighbour without an agent fails at once and the switch's walk in flight goes on untouched.
TEST_F(MuxRefusal, GoesToTheHostThatNeverAnswered) {
    Agent.SetHoldMs(30);
    StartAgentWalk(2000);
    // The switch has answered once and has its next request out.
    while (Agent.AnswerCount() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto [refused, took] = WalkGone();
    EXPECT_TRUE(refused);
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(AgentError, "");
    EXPECT_EQ(AgentValues, ColumnValues);
}

// Where the system names the refused datagram's destination (Linux), a port-unreachable goes to
// that host's request, not to an older one of a host that never answered either: a silent
// neighbour keeps waiting while one without an agent fails at once.
TEST_F(MuxRefusal, GoesToTheHostItRefused) {
    if (!TvtUDPSocket::RefusalsNamed())
        GTEST_SKIP() << "this system does not name the refused datagram";
    Agent.SetFault(TAgentFault::Silent);
    StartAgentWalk(600);
    // The silent host's request is out first.
    while (Agent.RequestCount() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto [refused, took] = WalkGone();
    EXPECT_TRUE(refused);
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_FALSE(AgentRefused) << AgentError;
    EXPECT_NE(AgentError, "");
}

// A walker that goes abandons its requests at once rather than waiting out their time-outs.
TEST(Mux, AbandonEndsWaitingRequestsAtOnce) {
    TTestAgent agent(testsock::AgentHost("127.0.0.44"), 0, Community, RecordsFromLines(Records));
    agent.SetFault(TAgentFault::Silent);
    agent.Start();
    std::atomic<bool> abandon{false};
    TMuxedSession muxed(agent.Port(), 5000, 8, &abandon);
    std::string error;
    const auto start = Clock::now();
    std::thread walk([&] {
        vt::TStringList oids, values;
        try {
            muxed.Session.Walk(Column, agent.Address(), muxed.Credentials, oids, values);
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    while (agent.RequestCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    abandon = true;
    muxed.Mux.Abandon(&abandon);
    walk.join();
    EXPECT_EQ(error, "Cancelled");
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
}

} // namespace
