#pragma once
// SNMP v1 and v2c test agent: serves .snmprec records on 127.0.0.N:port, answers GetRequest,
// GetNextRequest and (v2c) GetBulkRequest in numeric OID order or an order set for the test (v1 noSuchName,
// v2c noSuchInstance and endOfMibView past the end) and can misbehave on purpose so that the client's
// handling of lost, late, foreign and broken answers can be tested.
//
// .snmprec lines are OID|TAG|VALUE. TAG is the decimal BER tag (2 INTEGER, 4 OCTET STRING,
// 5 NULL, 6 OID, 64 IpAddress, 65 Counter32, 66 Gauge32, 67 TimeTicks, 68 Opaque,
// 70 Counter64); a trailing "x" means VALUE is hex. IpAddress VALUE is dotted text.
// "#" starts a comment line; blank lines are skipped; a repeated OID keeps its first line.
#include "platform/Exceptions.h"
#include "platform/TextList.h"
#include "tools/AgentSocket.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// One served object. Content is the BER content of the value (what goes after tag and length).
struct TAgentRecord {
    std::string Oid;                 // dotted text, no leading dot
    std::vector<std::uint64_t> Arcs; // the same OID as numbers, for ordering
    std::uint8_t Tag = 0x04;
    std::string Content;
};

// Records in numeric OID order, each OID once.
using TAgentRecords = std::vector<TAgentRecord>;

// A .snmprec text that cannot be read. The message names the source and the line number.
class ESnmpRecError : public vt::Exception {
public:
    using vt::Exception::Exception;
};

// Parses .snmprec text; sourceName appears in error messages ("file.snmprec:12: ...").
TAgentRecords ParseSnmpRec(std::string_view text, const std::string& sourceName = "snmprec");
// Reads and parses a .snmprec file; raises ESnmpRecError when it cannot be read or parsed.
TAgentRecords LoadSnmpRecFile(const std::string& path);
// Builds records from lines "OID|TAG|VALUE" (same rules as the file form).
TAgentRecords RecordsFromLines(const vt::TStringList& lines);

// The value as the SNMP client gives it from a walk: decimal for integers and counters,
// dotted for OIDs and IpAddress, raw octets for OCTET STRING and Opaque, "" for NULL and
// Counter64.
std::string RecordText(const TAgentRecord& record);

// Numeric arc order of two OIDs: <0, 0, >0. A prefix is the smaller.
int CompareArcs(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);

// One request as the agent reads it; the contents are kept as received, so that an answer can
// echo them.
struct TAgentVarBind {
    std::string NameContent; // OID content
    std::vector<std::uint64_t> Arcs;
    std::uint8_t Tag = 0x05;
    std::string Content;
};

struct TAgentRequest {
    int Version = 0; // 0 v1, 1 v2c
    std::string Community;
    std::uint8_t PDUType = 0;
    int NonRepeaters = 0;   // GetBulk
    int MaxRepetitions = 0; // GetBulk
    std::string RequestIdContent;
    std::vector<TAgentVarBind> VarBinds;
};

// Reads an SNMP v1 message (any PDU type) or a v2c one (GetBulk too) into request; false for
// what the agent drops unread.
bool DecodeAgentRequest(const std::string& datagram, TAgentRequest& request);

// A GetResponse: community, the request-id content as received, error-status and -index, and
// the already encoded varbinds, in the message version of the request (0 v1, 1 v2c).
std::string EncodeAgentResponse(const std::string& community, const std::string& requestIdContent,
                                int errorStatus, int errorIndex, const std::string& varBinds,
                                int version = 0);

// The ways the agent can misbehave.
enum class TAgentFault {
    None,           // answer normally
    Silent,         // receive the request and never answer
    Late,           // answer after DelayMs (later requests are still served meanwhile)
    WrongRequestId, // answer with request-id + 1
    OtherSender,    // answer from a second socket bound on OtherAddress (same port number
                    // when free, else any port)
    Truncated,      // send only the first TruncateTo bytes of the answer
    Malformed,      // send Payload (default: a broken BER message) instead of the answer
    RepeatOid,      // GetNext: answer with the OID that was asked for (value of the next record)
    EarlierOid,     // GetNext: answer with the record before the one asked for (not increasing)
    EndlessOid,     // GetNext: answer with the name asked for and one more arc ".1", INTEGER 1: always
                    // larger and inside it, so that a walk never leaves its column
    ErrorStatus,    // answer with ErrorStatus and error-index 1, varbinds echoed
};

// A fault that applies to a range of requests. Requests are numbered from 1 in the order the
// agent receives them (every datagram counts, see RequestCount).
struct TFaultRule {
    TAgentFault Fault = TAgentFault::None;
    std::uint64_t FirstRequest = 1; // first request number the rule applies to
    std::int64_t Count = -1;        // number of requests it applies to; -1: all from FirstRequest
    int DelayMs = 0;                // Late: delay of the answer
    int ErrorStatus = 5;            // ErrorStatus: 1 tooBig, 2 noSuchName, 3 badValue, 4 readOnly, 5 genErr
    std::string OtherAddress = "127.0.0.250"; // OtherSender: loopback address of the second socket
    std::size_t TruncateTo = 10;              // Truncated: bytes kept
    std::string Payload;                      // Malformed: bytes sent; empty gives a built-in one
    bool ThenAnswer = false;                  // WrongRequestId, OtherSender, Truncated, Malformed: send the
                                              // correct answer right after the faulty datagram
};

// Error-status values of SNMP v1.
namespace snmperr {
constexpr int tooBig = 1;
constexpr int noSuchName = 2;
constexpr int badValue = 3;
constexpr int readOnly = 4;
constexpr int genErr = 5;
} // namespace snmperr

// The agent. Start binds and starts the serving thread; Stop (or the destructor) ends it.
// Records and faults can be changed while it runs.
class TTestAgent {
public:
    // address must be a dotted 127.x.x.x address or ::1; port 0 picks a free port (see Port()).
    TTestAgent(std::string address, int port, std::string community, TAgentRecords records);
    ~TTestAgent();
    TTestAgent(const TTestAgent&) = delete;
    TTestAgent& operator=(const TTestAgent&) = delete;

    // Binds the socket (raises vt::Exception on a non-loopback address or a failed bind) and
    // starts serving. Once it returns, requests are answered.
    void Start();
    // Stops serving and closes the sockets. Answers still waiting (Late) are dropped.
    void Stop();
    bool Running() const { return FThread.joinable(); }

    const std::string& Address() const { return FAddress; }
    int Port() const { return FPort; } // the bound port after Start
    const std::string& Community() const { return FCommunity; }

    void SetRecords(TAgentRecords records);
    // Records served to a second community, such as a VLAN's bridge instance "C@N"; other
    // communities still get no answer.
    void SetCommunityRecords(const std::string& community, TAgentRecords records);
    TAgentRecords Records() const;
    // Names that GetNext and each GetBulk step answer out of the numeric order: from -> to, so
    // that a walk meets a fixed non-numeric order, a loop back or two names in turn. to must be
    // a served record; names without an entry go on in numeric order.
    void SetSuccessors(const std::vector<std::pair<std::string, std::string>>& pairs);

    // Replaces all fault rules by one rule / adds a rule / removes all rules. When several
    // rules match a request, the first one added wins.
    void SetFault(const TFaultRule& rule);
    void AddFault(const TFaultRule& rule);
    void ClearFaults();
    // Shorthand: the fault for every request from now on (FirstRequest = next request).
    void SetFault(TAgentFault fault);

    // Datagrams received since Start (or since ResetRequestCount), wrong community and
    // undecodable ones included.
    std::uint64_t RequestCount() const { return FRequestCount.load(); }
    // Answers sent (faulty ones included).
    std::uint64_t AnswerCount() const { return FAnswerCount.load(); }
    void ResetRequestCount() { FRequestCount = 0; }
    // Every answer is held ms before it goes out (0: at once); requests that come meanwhile are
    // served and held each on its own, as a switch far away would answer them.
    void SetHoldMs(int ms) { FHoldMs = ms < 0 ? 0 : ms; }

private:
    struct TPending;
    void Run();
    void HandleDatagram(const std::string& data, const void* peer, unsigned peerLen);
    void Send(TvtSocketHandle sock, const std::string& data, const void* peer, unsigned peerLen);
    void Transmit(TvtSocketHandle sock, const std::string& data, const void* peer, unsigned peerLen);
    void FlushDue();
    int NextDueMs() const;
    TvtSocketHandle OtherSocket(const std::string& address);
    void CloseSockets();

    std::string FAddress;
    int FPort;
    std::string FCommunity;
    mutable std::mutex FLock; // guards FRecords and FRules
    TAgentRecords FRecords;
    std::map<std::string, TAgentRecords> FCommunityRecords;
    std::map<std::vector<std::uint64_t>, std::vector<std::uint64_t>> FSuccessors;
    std::vector<TFaultRule> FRules;
    TvtSocketHandle FSocket = NoSocketHandle;
    agentsock::TWaker FWaker;                                           // ends the serving thread's wait
    std::vector<std::pair<std::string, TvtSocketHandle>> FOtherSockets; // address -> socket
    std::vector<std::unique_ptr<TPending>> FPending;                    // Late answers, serving thread only
    std::thread FThread;
    std::atomic<bool> FStopping{false};
    std::atomic<std::uint64_t> FRequestCount{0};
    std::atomic<std::uint64_t> FAnswerCount{0};
    std::atomic<int> FHoldMs{0};
};

// Serves the files beside file named after it with an "@" suffix ("F@20.snmprec" beside
// "F.snmprec") to the agent's community with that suffix ("C@20"). Returns the suffixes in
// name order; raises ESnmpRecError for a file that cannot be read.
std::vector<std::string> ServeCommunitySiblings(TTestAgent& agent, const std::string& file);
