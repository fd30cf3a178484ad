#pragma once
// SNMP v1 client: GetNextRequests with time-out and retries, and table walks over them.
#include "platform/Exceptions.h"
#include "platform/TextList.h"
#include "snmp/vtUDPLib.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TvtSNMP;

// One varbind value: its value text and its BER tag; tag 0 counts as OCTET STRING.
struct TvtSNMPValue {
    std::string Text;
    int Tag = 0;
};

// One SNMP message. Owner may be null (a free-standing record, as the test agent and the
// fuzzer use); Reset then keeps the record's own community and clears host and port.
class TvtSNMPInfo {
public:
    explicit TvtSNMPInfo(TvtSNMP* owner = nullptr);

    TvtSNMP* Owner;
    std::string Community;
    std::string Packet;
    std::string Host;
    std::int32_t Port = 0;
    std::int32_t Version = 0;
    std::int32_t PDUType = 0;
    std::int32_t RequestID = 0;
    std::int32_t ErrorStatus = 0;
    std::int32_t ErrorIndex = 0;
    vt::TStringList Names;
    std::vector<TvtSNMPValue> Values;

    void Reset();
    void ChangeCommunity(const std::string& community);
    void PadValues();
    void AddVarBind(const std::string& name, const std::string& value, int tag);
    std::string Encode();
    // Fills the record from a received message. Returns false when the message was cut
    // short (an item did not fit); what was read up to there stays in the record.
    bool Decode(const std::string& bytes);
};

// The four IpAddress content bytes of a dotted text; parts that are not numbers give 0.
std::string EncodeIpAddress(const std::string& text);

// A value text to its BER content for the given tag.
std::string EncodeValue(const std::string& text, int tag);

// The name of an SNMP v1 error-status ("tooBig", "genErr", ...), or its number.
std::string ErrorStatusText(int status);

// An answer whose error-status is not 0. noSuchName past the end of the agent's view ends
// a walk normally; every other status reaches the caller.
class EvtSNMPErrorStatus : public vt::Exception {
public:
    EvtSNMPErrorStatus(int status, int index, const std::string& host);
    // With the status named by the caller (the v2 names).
    EvtSNMPErrorStatus(int status, int index, const std::string& host, const std::string& statusText);
    int ErrorStatus;
    int ErrorIndex;
};

// A walk that read MaxWalkRows rows and still got answers inside the column: an agent that
// keeps inventing larger names would otherwise never let it end.
class EvtSNMPWalkLimit : public vt::Exception {
public:
    EvtSNMPWalkLimit(const std::string& baseOID, int rows);
};

using TvtOnReceivedEvent = std::function<void(TvtUDPSocket* Sender, const std::string& FromIP)>;
using TvtOnReceivedTrapEvent = TvtOnReceivedEvent;
using TvtOnReceivedGetRequestEvent = TvtOnReceivedEvent;
using TvtOnReceivedSetRequestEvent = TvtOnReceivedEvent;
using TvtOnReceivedGetNextRequestEvent = TvtOnReceivedEvent;
using TvtOnReceivedGetResponseEvent = TvtOnReceivedEvent;
using TvtOnReceivedErrorEvent = TvtOnReceivedEvent;

class TvtSNMP : public TvtUDPSocket {
public:
    explicit TvtSNMP(void* owner = nullptr);
    ~TvtSNMP() override;

    // Port (destination port of every request) and the socket's other properties are
    // inherited from TvtUDPSocket.
    int Timeout() const { return FTimeout; }
    void SetTimeout(int ms);
    int Retries() const { return FRetries; }
    void SetRetries(int value) { FRetries = value; }
    int PauseInterval() const { return FPauseInterval; }
    void SetPauseInterval(int value) { FPauseInterval = value; }
    int PauseTime() const { return FPauseTime; }
    void SetPauseTime(int value) { FPauseTime = value; }
    int DelayEachSend() const { return FDelayEachSend; }
    void SetDelayEachSend(int value) { FDelayEachSend = value; }
    int TrapPort() const { return FTrapPort; }
    void SetTrapPort(int value) { FTrapPort = value; }
    std::string Community() const { return FCommunity; }
    void SetCommunity(const std::string& value);
    // The most rows one Walk reads; one more inside the column raises EvtSNMPWalkLimit. Far
    // above any real table.
    int MaxWalkRows() const { return FMaxWalkRows; }
    void SetMaxWalkRows(int value) { FMaxWalkRows = value; }

    TvtOnReceivedTrapEvent OnReceivedTrap;
    TvtOnReceivedGetRequestEvent OnReceivedGetRequest;
    TvtOnReceivedSetRequestEvent OnReceivedSetRequest;
    TvtOnReceivedGetNextRequestEvent OnReceivedGetNextRequest;
    TvtOnReceivedGetResponseEvent OnReceivedGetResponse;
    TvtOnReceivedErrorEvent OnReceivedError;

    TvtSNMPInfo& RequestInfo() { return *FRequestInfo; }
    TvtSNMPInfo& ResponseInfo() { return *FResponseInfo; }
    TvtSNMPInfo& TrapInfo() { return *FTrapInfo; }

    // One attempt of the request in RequestInfo: true for an answer with error-status 0.
    bool SendAndReceive();
    void GetNext(const std::string& oid, const std::string& host, const std::string& community,
                 std::string& value, std::string& nextOID);
    int Walk(const std::string& baseOID, const std::string& host, const std::string& community,
             vt::TStringList& oids, vt::TStringList& values);
    void ReadyToRead(TvtUDPSocket* Sender);

private:
    std::string FCommunity;
    int FTrapPort = 162;
    int FTimeout = 3000;
    int FRetries = 2;
    int FPauseTime = 300;
    int FPauseInterval = 30;
    int FDelayEachSend = 1;
    int FMaxWalkRows = 1000000;
    std::uint32_t FNextRequestID; // random start, one more per request
    std::unique_ptr<TvtSNMPInfo> FRequestInfo;
    std::unique_ptr<TvtSNMPInfo> FResponseInfo;
    std::unique_ptr<TvtSNMPInfo> FTrapInfo;
};
