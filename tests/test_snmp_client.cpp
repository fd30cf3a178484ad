// The SNMP client in v1 (TSnmpSession over TvtSNMP, as the walker builds it) against the
// in-process test agent (and, where the agent has no such mode, a small raw responder) on
// loopback, with short time-outs.
#include "platform/Exceptions.h"
#include "snmp/SnmpSession.h"
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"
#include "tools/TestAgent.h"

#include "tests/TestNames.h"
#include "tests/TestSockets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

const char* const Community = "lantor";
const std::string RetriesText = "Error, setting for number of retries reached.";
const std::string TimedOutRetriesText =
    RetriesText + "\r\nDue to previous exception: Timed out while waiting for data.";

TSnmpCredentials V1(const std::string& community) {
    TSnmpCredentials credentials;
    credentials.Version = TSnmpVersion::V1;
    credentials.Community = community;
    return credentials;
}

// A small table: system group, ifIndex, ifDescr and ifInOctets of three ports.
const vt::TStringList SwitchRecords = {
    "1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.9.1.516",
    "1.3.6.1.2.1.1.5.0|4|sw-core",
    "1.3.6.1.2.1.2.2.1.1.1|2|1",
    "1.3.6.1.2.1.2.2.1.1.2|2|2",
    "1.3.6.1.2.1.2.2.1.1.10|2|10",
    "1.3.6.1.2.1.2.2.1.2.1|4|Gi0/1",
    "1.3.6.1.2.1.2.2.1.2.2|4|Gi0/2",
    "1.3.6.1.2.1.2.2.1.2.10|4|Gi0/10",
    "1.3.6.1.2.1.2.2.1.6.1|4x|001a2b3c4d5e",
    "1.3.6.1.2.1.2.2.1.10.1|65|4294967295",
    "1.3.6.1.2.1.2.2.1.10.2|65|0",
};

// Client and agent on loopback; the client's destination port is the agent's.
class ClientTest : public testing::Test {
protected:
    void StartAgent(const vt::TStringList& lines = SwitchRecords) {
        FAgent = std::make_unique<TTestAgent>(AgentAddress, 0, Community, RecordsFromLines(lines));
        FAgent->Start();
        FTransport.SetPort(FAgent->Port());
        FTransport.SetTimeout(150);
        FTransport.SetRetries(2);
    }
    void SetUp() override { StartAgent(); }

    int Walk(const std::string& base, vt::TStringList& oids, vt::TStringList& values) {
        return FClient.Walk(base, AgentAddress, V1(Community), oids, values);
    }

    static inline const std::string AgentAddress = testsock::AgentHost("127.0.0.21");
    TvtSNMP FTransport;
    TSnmpSession FClient{FTransport};
    std::unique_ptr<TTestAgent> FAgent;
};

// ---- walks --------------------------------------------------------------------------------

struct WalkCase {
    const char* Name;
    const char* Base;
    vt::TStringList Oids;
    vt::TStringList Values;
};

class WalkTest : public ClientTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, RowsOfTheColumn) {
    const auto& c = GetParam();
    FTransport.SetTimeout(3000); // the request count below must not include a retry
    vt::TStringList oids, values;
    EXPECT_EQ(Walk(c.Base, oids, values), static_cast<int>(c.Oids.size()));
    EXPECT_EQ(oids, c.Oids);
    EXPECT_EQ(values, c.Values);
    // One request per row plus the one that left the column; nothing retried.
    EXPECT_EQ(FAgent->RequestCount(), c.Oids.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Client, WalkTest,
    testing::Values(WalkCase{"EmptyColumn", "1.3.6.1.2.1.2.2.1.4", {}, {}},
                    WalkCase{"PastTheEndOfTheView", "1.3.6.1.9", {}, {}},
                    WalkCase{"OneRow", "1.3.6.1.2.1.1.2", {"1.3.6.1.2.1.1.2.0"}, {"1.3.6.1.4.1.9.1.516"}},
                    WalkCase{"NumericOrder",
                             "1.3.6.1.2.1.2.2.1.2",
                             {"1.3.6.1.2.1.2.2.1.2.1", "1.3.6.1.2.1.2.2.1.2.2", "1.3.6.1.2.1.2.2.1.2.10"},
                             {"Gi0/1", "Gi0/2", "Gi0/10"}},
                    WalkCase{"RawOctets",
                             "1.3.6.1.2.1.2.2.1.6",
                             {"1.3.6.1.2.1.2.2.1.6.1"},
                             {std::string("\0\x1a\x2b\x3c\x4d\x5e", 6)}},
                    // Row 10 of ifIndex belongs to the column; the walk ends at ifDescr (…1.2).
                    WalkCase{"RowTen",
                             "1.3.6.1.2.1.2.2.1.1",
                             {"1.3.6.1.2.1.2.2.1.1.1", "1.3.6.1.2.1.2.2.1.1.2", "1.3.6.1.2.1.2.2.1.1.10"},
                             {"1", "2", "10"}},
                    // The last column runs into noSuchName past the end of the view: a normal end.
                    WalkCase{"NoSuchNameEnd",
                             "1.3.6.1.2.1.2.2.1.10",
                             {"1.3.6.1.2.1.2.2.1.10.1", "1.3.6.1.2.1.2.2.1.10.2"},
                             {"4294967295", "0"}}),
    [](const testing::TestParamInfo<WalkCase>& p) { return std::string(p.param.Name); });

// ifInOctets (…1.10) starts with the text of ifIndex (…1.1) but is another column.
struct ArcCase {
    const char* Name;
    vt::TStringList Records;
    vt::TStringList Oids;
};

class ArcTest : public ClientTest, public testing::WithParamInterface<ArcCase> {};

TEST_P(ArcTest, WalkEndsAtTheNextColumn) {
    FAgent->SetRecords(RecordsFromLines(GetParam().Records));
    FTransport.SetTimeout(3000); // the request count below must not include a retry
    vt::TStringList oids, values;
    EXPECT_EQ(Walk("1.3.6.1.2.1.2.2.1.1", oids, values), static_cast<int>(GetParam().Oids.size()));
    EXPECT_EQ(oids, GetParam().Oids);
    EXPECT_EQ(FAgent->RequestCount(), GetParam().Oids.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Client, ArcTest,
                         testing::Values(ArcCase{"AfterTheRows",
                                                 {"1.3.6.1.2.1.2.2.1.1.1|2|1",
                                                  "1.3.6.1.2.1.2.2.1.10.5|65|77"},
                                                 {"1.3.6.1.2.1.2.2.1.1.1"}},
                                         ArcCase{"ColumnAbsent", {"1.3.6.1.2.1.2.2.1.10.5|65|77"}, {}},
                                         ArcCase{"LongerFirstArc", {"1.3.6.1.2.1.2.2.1.11|2|3"}, {}}),
                         [](const testing::TestParamInfo<ArcCase>& p) { return std::string(p.param.Name); });

TEST_F(ClientTest, WalkAppendsBehindExistingEntries) {
    vt::TStringList oids = {"keep-1", "keep-2"}, values = {"v1", "v2"};
    EXPECT_EQ(Walk("1.3.6.1.2.1.2.2.1.2", oids, values), 3);
    EXPECT_EQ(oids, (vt::TStringList{"keep-1", "keep-2", "1.3.6.1.2.1.2.2.1.2.1", "1.3.6.1.2.1.2.2.1.2.2",
                                     "1.3.6.1.2.1.2.2.1.2.10"}));
    EXPECT_EQ(values, (vt::TStringList{"v1", "v2", "Gi0/1", "Gi0/2", "Gi0/10"}));
    // An empty column leaves them as they are.
    EXPECT_EQ(Walk("1.3.6.1.2.1.2.2.1.4", oids, values), 0);
    EXPECT_EQ(oids.size(), 5u);
    EXPECT_EQ(values.size(), 5u);
}

// ---- non-increasing answers -----------------------------------------------------------------

struct OrderCase {
    const char* Name;
    TAgentFault Fault;
    std::uint64_t FromRequest;
    int Rows;
};

class NonIncreasingTest : public ClientTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(NonIncreasingTest, WalkEndsWithTheRowsSoFar) {
    const auto& c = GetParam();
    // The fault starts at a request number: a retry after a late answer on a loaded machine
    // would shift it, and the agent here always answers.
    FTransport.SetTimeout(3000);
    TFaultRule rule;
    rule.Fault = c.Fault;
    rule.FirstRequest = c.FromRequest;
    FAgent->SetFault(rule);
    vt::TStringList oids, values;
    EXPECT_EQ(Walk("1.3.6.1.2.1.2.2.1.2", oids, values), c.Rows);
    ASSERT_EQ(oids.size(), static_cast<std::size_t>(c.Rows));
    for (int i = 1; i < c.Rows; ++i)
        EXPECT_LT(CompareOID(oids[i - 1], oids[i]), 0);
    EXPECT_EQ(FAgent->RequestCount(), static_cast<std::uint64_t>(c.Rows) + 1);
}

INSTANTIATE_TEST_SUITE_P(Client, NonIncreasingTest,
                         testing::Values(OrderCase{"SameOidAgain", TAgentFault::RepeatOid, 2, 1},
                                         OrderCase{"EarlierOid", TAgentFault::EarlierOid, 3, 2},
                                         OrderCase{"EarlierOidLater", TAgentFault::EarlierOid, 4, 3}),
                         [](const testing::TestParamInfo<OrderCase>& p) {
                             return std::string(p.param.Name);
                         });

// ---- the row cap ----------------------------------------------------------------------------

TEST_F(ClientTest, EndlessColumnStopsAtTheCapNamingTheColumn) {
    EXPECT_EQ(FTransport.MaxWalkRows(), 1000000);
    FTransport.SetMaxWalkRows(5);
    FAgent->SetFault(TAgentFault::EndlessOid);
    vt::TStringList oids, values;
    try {
        Walk("1.3.6.1.2.1.2.2.1.1", oids, values);
        FAIL() << "no exception";
    } catch (const EvtSNMPWalkLimit& e) {
        EXPECT_STREQ(e.what(), "The walk of 1.3.6.1.2.1.2.2.1.1 stopped after 5 rows: the agent keeps "
                               "answering inside the column.");
    }
    EXPECT_EQ(oids.size(), 5u); // the rows read before the cap stay
    EXPECT_EQ(oids.back(), "1.3.6.1.2.1.2.2.1.1.1.1.1.1.1");
    EXPECT_EQ(FAgent->RequestCount(), 6u);
}

TEST_F(ClientTest, ColumnOfExactlyTheCapEndsNormally) {
    FTransport.SetMaxWalkRows(3);
    vt::TStringList oids, values;
    EXPECT_EQ(Walk("1.3.6.1.2.1.2.2.1.2", oids, values), 3);
    EXPECT_EQ(FAgent->RequestCount(), 4u);
}

// ---- error-status answers -------------------------------------------------------------------

struct StatusCase {
    int Status;
    const char* Name;
};

class ErrorStatusTest : public ClientTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(ErrorStatusTest, RaisesNamingTheStatusWithoutRetry) {
    FTransport.SetTimeout(3000); // the request count below must not include a retry
    TFaultRule rule;
    rule.Fault = TAgentFault::ErrorStatus;
    rule.ErrorStatus = GetParam().Status;
    rule.FirstRequest = 2;
    FAgent->SetFault(rule);
    vt::TStringList oids, values;
    try {
        Walk("1.3.6.1.2.1.2.2.1.2", oids, values);
        FAIL() << "no exception";
    } catch (const EvtSNMPErrorStatus& e) {
        EXPECT_EQ(e.ErrorStatus, GetParam().Status);
        EXPECT_NE(std::string(e.what()).find(std::string("error-status ") + GetParam().Name),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(oids.size(), 1u); // the row read before the error stays
    EXPECT_EQ(FAgent->RequestCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Client, ErrorStatusTest,
                         testing::Values(StatusCase{1, "tooBig"}, StatusCase{3, "badValue"},
                                         StatusCase{4, "readOnly"}, StatusCase{5, "genErr"},
                                         StatusCase{17, "17"}),
                         [](const auto& i) { return TestName(i.param.Name); });

TEST_F(ClientTest, GetNextPastTheEndRaisesNoSuchNameOnce) {
    std::string value, next;
    try {
        FClient.GetNext("1.3.6.1.2.1.2.2.1.10.2", AgentAddress, V1(Community), value, next);
        FAIL() << "no exception";
    } catch (const EvtSNMPErrorStatus& e) {
        EXPECT_EQ(e.ErrorStatus, 2);
        EXPECT_NE(std::string(e.what()).find("noSuchName"), std::string::npos);
    }
    EXPECT_EQ(FAgent->RequestCount(), 1u);
}

// ---- time-outs and retries ------------------------------------------------------------------

struct RetryCase {
    int Retries;
};

class RetryTest : public ClientTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(RetryTest, SilentAgentCostsRetriesPlusOneAttempts) {
    FTransport.SetTimeout(100);
    FTransport.SetRetries(GetParam().Retries);
    FAgent->SetFault(TAgentFault::Silent);
    std::string value, next;
    try {
        FClient.GetNext("1.3.6.1.2.1.1.2", AgentAddress, V1(Community), value, next);
        FAIL() << "no exception";
    } catch (const EvtSNMPErrorStatus&) {
        FAIL() << "not an error-status";
    } catch (const vt::Exception& e) {
        EXPECT_EQ(std::string(e.what()), TimedOutRetriesText);
    }
    EXPECT_EQ(FAgent->RequestCount(), static_cast<std::uint64_t>(GetParam().Retries) + 1);
}

INSTANTIATE_TEST_SUITE_P(Client, RetryTest, testing::Values(RetryCase{0}, RetryCase{1}, RetryCase{2}),
                         [](const auto& i) { return "Retries" + std::to_string(i.param.Retries); });

TEST_F(ClientTest, RetryAfterTimeOutSucceeds) {
    TFaultRule rule;
    rule.Fault = TAgentFault::Silent;
    rule.Count = 1;
    FAgent->SetFault(rule);
    std::string value, next;
    FClient.GetNext("1.3.6.1.2.1.1.2", AgentAddress, V1(Community), value, next);
    EXPECT_EQ(next, "1.3.6.1.2.1.1.2.0");
    EXPECT_EQ(value, "1.3.6.1.4.1.9.1.516");
    EXPECT_EQ(FAgent->RequestCount(), 2u);
}

TEST_F(ClientTest, PortWithoutAgentFailsAtOnceWithPlainRetriesMessage) {
    const int port = FAgent->Port();
    FAgent->Stop(); // nothing listens there any more: every attempt meets a port-unreachable
    FTransport.SetPort(port);
    FTransport.SetTimeout(2000);
    std::string value, next;
    const auto start = Clock::now();
    try {
        FClient.GetNext("1.3.6.1.2.1.1.2", AgentAddress, V1(Community), value, next);
        FAIL() << "no exception";
    } catch (const vt::Exception& e) {
        EXPECT_EQ(std::string(e.what()), RetriesText);
    }
    EXPECT_LT(ElapsedMs(start), 1000); // well below one time-out
}

TEST_F(ClientTest, AnswerLargerThanReceiveBufferIs10040) {
    FAgent->SetRecords(RecordsFromLines({"1.3.6.1.2.1.1.1.0|4|" + std::string(6000, 'd')}));
    FTransport.SetRecvBufSize(256);
    ASSERT_LT(FTransport.RecvBufSize(), 6000);
    std::string value, next;
    try {
        FClient.GetNext("1.3.6.1.2.1.1.1", AgentAddress, V1(Community), value, next);
        FAIL() << "no exception";
    } catch (const EvtSocketError& e) {
        EXPECT_EQ(e.ErrCode, 10040);
    }
    EXPECT_EQ(FAgent->RequestCount(), 1u); // not retried
    FTransport.SetRecvBufSize(65536);
    FClient.GetNext("1.3.6.1.2.1.1.1", AgentAddress, V1(Community), value, next);
    EXPECT_EQ(value.size(), 6000u);
}

TEST_F(ClientTest, TimeoutPropertyAndSocketTimeOuts) {
    TvtSNMP fresh;
    EXPECT_EQ(fresh.Timeout(), 3000);
    EXPECT_EQ(fresh.ReceiveTimeout(), 5000);
    EXPECT_EQ(fresh.SendTimeout(), 5000);
    EXPECT_EQ(fresh.Retries(), 2);
    EXPECT_EQ(fresh.Port(), 161);
    fresh.SetTimeout(2000);
    EXPECT_EQ(fresh.Timeout(), 2000);
    EXPECT_EQ(fresh.ReceiveTimeout(), 2000);
    EXPECT_EQ(fresh.SendTimeout(), 2000);
}

// ---- datagrams that are not the answer ------------------------------------------------------

struct DiscardCase {
    const char* Name;
    TAgentFault Fault;
    // Alone: "" for no answer at all, retried; else what a broken answer ends the try with.
    std::string Broken;
};

class DiscardTest : public ClientTest, public testing::WithParamInterface<DiscardCase> {};

TEST_P(DiscardTest, FollowedByTheAnswerIsAnsweredOnce) {
    TFaultRule rule;
    rule.Fault = GetParam().Fault;
    rule.ThenAnswer = true;
    FAgent->SetFault(rule);
    vt::TStringList oids, values;
    EXPECT_EQ(Walk("1.3.6.1.2.1.2.2.1.2", oids, values), 3);
    EXPECT_EQ(values, (vt::TStringList{"Gi0/1", "Gi0/2", "Gi0/10"}));
    EXPECT_EQ(FAgent->RequestCount(), 4u); // no attempt was repeated
}

// A foreign datagram is no answer: the try times out and is repeated. A broken one from the agent
// is an answer that cannot be read: the try ends with it, and repeating it would only cost time.
TEST_P(DiscardTest, AloneIsNoAnswerOrABrokenOne) {
    FTransport.SetTimeout(100);
    FTransport.SetRetries(1);
    FAgent->SetFault(GetParam().Fault);
    std::string value, next;
    try {
        FClient.GetNext("1.3.6.1.2.1.1.2", AgentAddress, V1(Community), value, next);
        FAIL() << "a foreign datagram was taken as the answer";
    } catch (const vt::Exception& e) {
        const std::string& broken = GetParam().Broken;
        EXPECT_EQ(std::string(e.what()), broken.empty()
                                             ? TimedOutRetriesText
                                             : "Malformed answer from " + AgentAddress + ": " + broken);
        EXPECT_EQ(dynamic_cast<const EvtSNMPMalformed*>(&e) != nullptr, !broken.empty());
    }
    // The retry went to the agent, not to whoever sent the foreign datagram.
    EXPECT_EQ(FAgent->RequestCount(), GetParam().Broken.empty() ? 2u : 1u);
    EXPECT_EQ(value, "");
}

INSTANTIATE_TEST_SUITE_P(Client, DiscardTest,
                         testing::Values(DiscardCase{"WrongRequestId", TAgentFault::WrongRequestId, ""},
                                         DiscardCase{"OtherSender", TAgentFault::OtherSender, ""},
                                         DiscardCase{"Truncated", TAgentFault::Truncated,
                                                     "length 50 runs past the end of the message"},
                                         DiscardCase{"Malformed", TAgentFault::Malformed,
                                                     "length 32767 runs past the end of the message"}),
                         [](const testing::TestParamInfo<DiscardCase>& p) {
                             return std::string(p.param.Name);
                         });

TEST_F(ClientTest, LateAnswerToAnEarlierRequestIsDiscarded) {
    // Request 1 is answered after 400 ms, long after its single attempt gave up (100 ms wait;
    // the drain after it takes only what is queued). Request 2 is answered after 400 ms too, so
    // the stale answer to request 1 arrives while request 2 waits.
    TFaultRule late;
    late.Fault = TAgentFault::Late;
    late.DelayMs = 400;
    late.Count = 2;
    FAgent->SetFault(late);
    FTransport.SetTimeout(100);
    FTransport.SetRetries(0);
    std::string value, next;
    EXPECT_THROW(FClient.GetNext("1.3.6.1.2.1.1.2", AgentAddress, V1(Community), value, next), vt::Exception);
    FTransport.SetTimeout(1500);
    FClient.GetNext("1.3.6.1.2.1.2.2.1.2", AgentAddress, V1(Community), value, next);
    EXPECT_EQ(next, "1.3.6.1.2.1.2.2.1.2.1");
    EXPECT_EQ(value, "Gi0/1");
    EXPECT_EQ(FAgent->RequestCount(), 2u);
}

// ---- a raw responder for what the agent does not do ---------------------------------------

// Answers each request datagram through a handler that returns the datagrams to send back.
class RawResponder {
public:
    using THandler = std::function<std::vector<std::string>(const std::string& request, int number)>;

    RawResponder(const std::string& address, THandler handler) : FHandler(std::move(handler)) {
        FSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~RawResponder() {
        FStop = true;
        FThread.join();
        testsock::Close(FSocket);
    }
    int Port() const { return FPort; }
    std::vector<std::string> Requests() {
        std::lock_guard lock(FLock);
        return FRequests;
    }

private:
    void Run() {
        int number = 0;
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            if (testsock::Poll(&p, 1, 20) <= 0)
                continue;
            char buf[65536];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const auto n = ::recvfrom(FSocket, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0)
                continue;
            const std::string request(buf, static_cast<std::size_t>(n));
            {
                std::lock_guard lock(FLock);
                FRequests.push_back(request);
            }
            for (const std::string& answer : FHandler(request, ++number)) {
                if (FStop)
                    break;
                if (answer.empty()) { // an empty entry is a pause of 40 ms
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                    continue;
                }
                ::sendto(FSocket, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
            }
        }
    }

    THandler FHandler;
    testsock::THandle FSocket = testsock::NoHandle;
    int FPort = 0;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::vector<std::string> FRequests;
};

// The answer to a request: same request-id (plus shift), the given varbinds.
std::string AnswerTo(const std::string& request, std::int32_t idShift, bool withVarBind = true) {
    TvtSNMPInfo req;
    req.Decode(request);
    TvtSNMPInfo answer;
    answer.Community = req.Community;
    answer.PDUType = asn1::GetResponse;
    answer.RequestID = req.RequestID + idShift;
    if (withVarBind)
        answer.AddVarBind(req.Names.at(0) + ".0", "42", asn1::Integer);
    return answer.Encode();
}

std::int32_t RequestIdOf(const std::string& request) {
    TvtSNMPInfo info;
    info.Decode(request);
    return info.RequestID;
}

const std::string RawAddress = testsock::AgentHost("127.0.0.22");

// A v1 client of the responder, as the walker builds one: a session over its own socket.
struct RawClient {
    RawClient(int port, int timeoutMs) {
        Transport.SetPort(port);
        Transport.SetTimeout(timeoutMs);
    }
    void GetNext(const std::string& oid, std::string& value, std::string& next) {
        Session.GetNext(oid, RawAddress, V1("public"), value, next);
    }
    TvtSNMP Transport;
    TSnmpSession Session{Transport};
};

TEST(ClientRaw, RequestIdsStartRandomAndCountUpRetriesKeepTheirId) {
    RawResponder responder(RawAddress, [](const std::string& request, int number) {
        // Leave the second datagram (the first attempt of the second request) unanswered.
        return number == 2 ? std::vector<std::string>{} : std::vector<std::string>{AnswerTo(request, 0)};
    });
    RawClient a(responder.Port(), 100), b(responder.Port(), 100);
    std::string value, next;
    a.GetNext("1.3.6.1.2.1.1.2", value, next);
    a.GetNext("1.3.6.1.2.1.1.5", value, next);
    EXPECT_EQ(value, "42");
    b.GetNext("1.3.6.1.2.1.1.2", value, next);
    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 4u);
    const std::int32_t first = RequestIdOf(requests[0]);
    EXPECT_EQ(RequestIdOf(requests[1]), first + 1);
    EXPECT_EQ(RequestIdOf(requests[2]), first + 1); // the retry of the same request
    EXPECT_NE(RequestIdOf(requests[3]), first + 2); // another client starts elsewhere
    // The bytes are the fixed GetNext layout; only the request-id item differs.
    TvtSNMPInfo expected;
    expected.Community = "public";
    expected.PDUType = asn1::GetNextRequest;
    expected.RequestID = first;
    expected.AddVarBind("1.3.6.1.2.1.1.2", "", asn1::OctetString);
    const std::string idItem = EncodeTLV(EncodeInteger(first), asn1::Integer);
    const char body[] =
        "\x02\x01\x00\x02\x01\x00\x30\x0D\x30\x0B\x06\x07\x2B\x06\x01\x02\x01\x01\x02\x04\x00";
    const std::string pdu = EncodeTLV(idItem + std::string(body, 21), 0xA1);
    EXPECT_EQ(requests[0], EncodeTLV(std::string("\x02\x01\x00\x04\x06public", 11) + pdu, 0x30));
    EXPECT_EQ(requests[0], expected.Encode());
}

TEST(ClientRaw, DiscardedDatagramsDoNotRestartTheDeadline) {
    // Every 40 ms a datagram with a wrong request-id, for about 1.2 s.
    RawResponder responder(RawAddress, [](const std::string& request, int) {
        std::vector<std::string> out;
        for (int i = 0; i < 30; ++i) {
            out.push_back(AnswerTo(request, 1000 + i));
            out.push_back("");
        }
        return out;
    });
    RawClient client(responder.Port(), 200);
    client.Transport.SetRetries(0);
    std::string value, next;
    const auto start = Clock::now();
    try {
        client.GetNext("1.3.6.1.2.1.1.2", value, next);
        FAIL() << "a wrong request-id was accepted";
    } catch (const vt::Exception& e) {
        EXPECT_EQ(std::string(e.what()), TimedOutRetriesText);
    }
    // 200 ms of waiting; a restarting deadline would run to 1.2 s.
    EXPECT_LT(ElapsedMs(start), 800);
}

TEST(ClientRaw, AnswerWithoutVarBindRaisesListError) {
    RawResponder responder(RawAddress, [](const std::string& request, int) {
        return std::vector<std::string>{AnswerTo(request, 0, false)};
    });
    RawClient client(responder.Port(), 200);
    std::string value, next;
    EXPECT_THROW(client.GetNext("1.3.6.1.2.1.1.2", value, next), vt::EListError);
}

TEST(ClientRaw, RequestPduIsNotAnAnswer) {
    // An echo of the request (a GetNextRequest with the right id) is not a GetResponse.
    RawResponder responder(RawAddress, [](const std::string& request, int number) {
        std::vector<std::string> out{request};
        if (number == 1)
            out.push_back(AnswerTo(request, 0));
        return out;
    });
    RawClient client(responder.Port(), 300);
    std::string value, next;
    client.GetNext("1.3.6.1.2.1.1.2", value, next);
    EXPECT_EQ(next, "1.3.6.1.2.1.1.2.0");
    EXPECT_EQ(value, "42");
    EXPECT_EQ(responder.Requests().size(), 1u);
}

} // namespace
