#pragma once
// SNMP v1 messages, the errors of every version, the walk rules, and the client's socket.
#include "platform/Exceptions.h"
#include "platform/TextList.h"
#include "snmp/vtUDPLib.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// One varbind value: its value text and its BER tag; tag 0 counts as OCTET STRING.
struct TvtSNMPValue {
    std::string Text;
    int Tag = 0;
};

// One SNMP v1 message. Reset keeps the record's community and clears everything else.
class TvtSNMPInfo {
public:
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

// No usable answer to a request after every attempt. Refused: the last attempt met a
// port-unreachable (nothing listens there); otherwise it waited WaitMs for an answer in vain.
// The message is the client's retries text, as before; the fields let a caller explain it.
class EvtSNMPNoAnswer : public vt::Exception {
public:
    EvtSNMPNoAnswer(const std::string& message, bool refused, int attempts, int waitMs)
        : vt::Exception(message), Refused(refused), Attempts(attempts), WaitMs(waitMs) {}
    bool Refused;
    int Attempts;
    int WaitMs;
};

// The agent answered, but only with a datagram that breaks the encoding rules (see
// BerMalformation), and no good answer came in the same try. What names what was wrong.
class EvtSNMPMalformed : public vt::Exception {
public:
    EvtSNMPMalformed(const std::string& host, const std::string& what)
        : vt::Exception("Malformed answer from " + host + ": " + what), What(what) {}
    std::string What;
};

// A walk that read MaxWalkRows rows and still got answers inside the column: an agent that
// keeps inventing larger names would otherwise never let it end.
class EvtSNMPWalkLimit : public vt::Exception {
public:
    EvtSNMPWalkLimit(const std::string& baseOID, int rows);
};

// True when the arcs of oid begin with all the arcs of base and go on ("1.3.6.1.2.1.2.2.1.10.5"
// is not under "1.3.6.1.2.1.2.2.1.1").
bool UnderBaseOID(const std::string& oid, const std::string& base);

// The rows of one walk, as every walk (GetNext or GetBulk) takes them. A row lies under the base
// (by whole arcs) and has not come before in this walk; it need not be larger than the one
// before, as some agents give tables out of numeric order. The walk ends at the first name
// outside the column or seen before (an agent going round in a loop); more than maxRows rows
// raise EvtSNMPWalkLimit, for an agent that keeps inventing new names.
class TvtWalkRows {
public:
    TvtWalkRows(std::string baseOID, int maxRows, vt::TStringList& oids, vt::TStringList& values);
    // A walk that goes on after the rows already in oids and values (taken by these rules).
    static TvtWalkRows Resumed(std::string baseOID, int maxRows, vt::TStringList& oids,
                               vt::TStringList& values);
    const std::string& Base() const { return FBase; }
    int MaxRows() const { return FMaxRows; }
    // Appends the row and returns true, or returns false when the walk ends at it.
    bool Take(const std::string& oid, const std::string& value);
    int Count() const { return FCount; }
    // Rows not larger than the row before them, kept where the agent gave them.
    int OutOfOrder() const { return FOutOfOrder; }
    // The last row taken, "" before the first.
    const std::string& Last() const { return FLast; }

private:
    std::string FBase;
    int FMaxRows;
    vt::TStringList& FOids;
    vt::TStringList& FValues;
    std::unordered_set<std::string> FSeen;
    std::string FLast;
    int FCount = 0;
    int FOutOfOrder = 0;
};

// One GetNext of a walk: the row after from, into value and nextOID. False when the agent says
// the walk has passed the end of its view; any other failure raises.
using TvtGetNextStep = std::function<bool(const std::string& from, std::string& value, std::string& nextOID)>;

// The walk loop of a v1 walk (TSnmpSession::Walk) over any GetNext: appends the rows under baseOID by the
// rules of TvtWalkRows, each asked after the one before, and returns their number. outOfOrder, when given,
// follows the count of rows out of order, also when the walk raises.
int WalkRows(const std::string& baseOID, int maxRows, const TvtGetNextStep& next, vt::TStringList& oids,
             vt::TStringList& values, int* outOfOrder = nullptr);
// The same loop, going on after the rows rows already holds.
int WalkRows(TvtWalkRows& rows, const TvtGetNextStep& next, int* outOfOrder = nullptr);

// The socket of the SNMP client (TSnmpSession) with the client's settings. Port (inherited from
// TvtUDPSocket) is the destination port of every request.
class TvtSNMP : public TvtUDPSocket {
public:
    TvtSNMP();

    // The wait for each answer. Assigning it sets the socket's receive and send time-outs; until
    // then the socket keeps its own 5000 ms.
    int Timeout() const { return FTimeout; }
    void SetTimeout(int ms);
    // Tries after the first when no answer comes.
    int Retries() const { return FRetries; }
    void SetRetries(int value) { FRetries = value; }
    // The most rows one Walk reads; one more inside the column raises EvtSNMPWalkLimit. Far
    // above any real table.
    int MaxWalkRows() const { return FMaxWalkRows; }
    void SetMaxWalkRows(int value) { FMaxWalkRows = value; }

private:
    int FTimeout = 3000;
    int FRetries = 2;
    int FMaxWalkRows = 1000000;
};
