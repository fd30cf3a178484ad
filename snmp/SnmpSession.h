#pragma once
// The SNMP client of every version: walks and single requests with a TSnmpCredentials that
// names the version, the community or the USM user, and the context. v1 walks with GetNext;
// v2c and v3 with GetBulk (or GetNext when MaxRepetitions is 0). Every request goes through the
// same send, wait and retry. The socket, time-out, retries, destination port and row cap are
// those of the TvtSNMP it is given.
#include "platform/Exceptions.h"
#include "platform/TextList.h"
#include "snmp/SnmpCredentials.h"
#include "snmp/SnmpPdu.h"
#include "snmp/SplitWalk.h"
#include "snmp/vtSNMPLib.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TSnmpMux;

// The USM errors a report PDU names.
enum class TUsmReportKind {
    UnsupportedSecurityLevel,
    NotInTimeWindow,
    UnknownUserName,
    UnknownEngineID,
    WrongDigest,
    DecryptionError,
    UnknownContext,
    Other
};

// A report PDU, never data: the message says what went wrong and what to check.
class EvtSNMPReport : public vt::Exception {
public:
    EvtSNMPReport(TUsmReportKind kind, const std::string& message) : vt::Exception(message), Kind(kind) {}
    TUsmReportKind Kind;
};

// The text a report of this kind gives; host, user, level and context name the request.
std::string UsmReportText(TUsmReportKind kind, const std::string& host, const TSnmpCredentials& credentials,
                          const std::string& reportOid);

// What the sessions of one switch share: the request-id and msgID counters, and the v3 engines
// found and keys localised, so that a session for another context (a VLAN's) neither discovers
// the engine again nor hashes the passphrases again. Thread-safe.
class TSnmpSessionState {
public:
    TSnmpSessionState();
    ~TSnmpSessionState();
    TSnmpSessionState(const TSnmpSessionState&) = delete;
    TSnmpSessionState& operator=(const TSnmpSessionState&) = delete;
    // Engine discoveries that went out (each a request and its report).
    int Discoveries() const { return FDiscoveries.load(); }
    // Keys localised from passphrases.
    int Localisations() const { return FLocalisations.load(); }

private:
    friend class TSnmpSession;
    struct TEngine {
        std::string Id;
        std::uint32_t Boots = 0;
        std::uint32_t Time = 0;
        std::chrono::steady_clock::time_point At;
    };
    // Every copy wipes its keys when it goes.
    struct TKeys {
        std::string Auth;
        std::string Priv;
        TKeys() = default;
        TKeys(const TKeys&) = default;
        TKeys& operator=(const TKeys&) = default;
        ~TKeys();
    };
    std::atomic<std::uint32_t> FNextRequestID;
    std::atomic<std::uint32_t> FNextMsgID;
    std::atomic<std::uint64_t> FNextSalt;
    std::atomic<int> FDiscoveries{0};
    std::atomic<int> FLocalisations{0};
    std::mutex FLock;                        // the maps below
    std::mutex FDiscover;                    // one discovery at a time
    std::map<std::string, TEngine> FEngines; // by host:port
    std::map<std::string, TKeys> FKeyCache;  // localised keys by engine and user; memory only
};

class TSnmpSession {
public:
    // state: shared with other sessions of the same switch; nullptr makes one of its own.
    explicit TSnmpSession(TvtSNMP& transport, std::shared_ptr<TSnmpSessionState> state = nullptr);
    ~TSnmpSession();
    TSnmpSession(const TSnmpSession&) = delete;
    TSnmpSession& operator=(const TSnmpSession&) = delete;

    // The rows of the column base, in the order and with the values a v1 GetNext walk gives.
    // outOfOrder, when given, counts the rows the agent gave out of order (see TvtWalkRows).
    int Walk(const std::string& baseOID, const std::string& host, const TSnmpCredentials& credentials,
             vt::TStringList& oids, vt::TStringList& values, int* outOfOrder = nullptr);
    // The same walk, going on after the rows oids and values already hold (taken by its rules).
    int ContinueWalk(const std::string& baseOID, const std::string& host, const TSnmpCredentials& credentials,
                     vt::TStringList& oids, vt::TStringList& values, int* outOfOrder = nullptr);
    // Several columns of host walked together, while more than one goes on, by GetBulk requests
    // that ask for each (at most maxRequests of them): each column's rows, order and end are those
    // of its own walk. A column is Finished when its walk ended, with Error when a failure ended
    // it; the others go on with ContinueWalk. Only for GetBulk: in v1 every column stays open.
    struct TColumnWalk {
        std::string Base;
        vt::TStringList* Oids = nullptr;
        vt::TStringList* Values = nullptr;
        int* OutOfOrder = nullptr;
        bool Finished = false;
        std::exception_ptr Error;
    };
    // finished, when set, hears of each column as its walk ends, with its index.
    void WalkTogether(const std::string& host, const TSnmpCredentials& credentials,
                      std::vector<TColumnWalk>& columns, int maxRequests,
                      const std::function<void(std::size_t)>& finished = {});
    void GetNext(const std::string& oid, const std::string& host, const TSnmpCredentials& credentials,
                 std::string& value, std::string& nextOID);
    // One v2c or v3 request and its answer, retried on time-outs. An error-status raises
    // EvtSNMPErrorStatus, a report EvtSNMPReport.
    TSnmpPdu Request(const std::string& host, const TSnmpCredentials& credentials, TSnmpPdu pdu);

    // The max-repetitions the last GetBulk walk ended with (halved after tooBig answers).
    int LastMaxRepetitions() const { return FLastMaxRepetitions.load(); }

    const std::shared_ptr<TSnmpSessionState>& State() const { return FState; }
    // Requests go through mux, with this session's time-out and retries, so that several walks
    // may run at once on other threads; abandon ends this session's requests (TSnmpMux::Abandon).
    // nullptr: each request on the transport alone, one at a time. The mux must outlive its use.
    void UseMux(TSnmpMux* mux, const std::atomic<bool>* abandon = nullptr) {
        FMux = mux;
        FAbandon = abandon;
    }
    // With a mux, a long column is walked as several chains at once while slots are free (see
    // SplitWalk); off, each walk is one chain of requests. On by default.
    void SplitColumns(bool on) { FSplitColumns = on; }

private:
    using TEngine = TSnmpSessionState::TEngine;
    using TKeys = TSnmpSessionState::TKeys;
    // What one attempt waits for: true once a datagram from the host is the answer. A datagram
    // whose inner part (a decrypted scoped PDU) breaks the encoding rules sets malformed.
    using TMatcher = std::function<bool(const std::string& packet, std::string& malformed)>;

    bool Attempt(const std::string& host, const std::string& packet, const TMatcher& matcher);
    // Sends and waits, retrying on time-outs and port-unreachables; hint is added to the final
    // time-out's text. No answer after the last attempt raises EvtSNMPNoAnswer.
    void Exchange(const std::string& host, const std::function<std::string()>& encode,
                  const TMatcher& matcher, const std::string& hint = {});
    void GetNextV1(const std::string& oid, const std::string& host, const std::string& community,
                   std::string& value, std::string& nextOID);
    TSnmpPdu RequestV2c(const std::string& host, const TSnmpCredentials& credentials, const TSnmpPdu& pdu);
    TSnmpPdu RequestV3(const std::string& host, const TSnmpCredentials& credentials, const TSnmpPdu& pdu);
    // The engine of host (found once per state), as a copy.
    TEngine Discover(const std::string& host);
    TKeys Keys(const TSnmpCredentials& credentials, const std::string& engineId);
    // One request of a walk's chain: v1 GetNext, or GetBulk (GetNext) with its max-repetitions,
    // halved on tooBig, in repetitions.
    TChainStep V1Step(const std::string& host, const std::string& community);
    TChainStep BulkStep(const std::string& host, const TSnmpCredentials& credentials,
                        std::shared_ptr<int> repetitions);
    int WalkOn(TvtWalkRows& rows, const std::string& host, const TSnmpCredentials& credentials,
               int* outOfOrder);
    int WalkWithBulk(TvtWalkRows& rows, const std::string& host, const TSnmpCredentials& credentials,
                     int* outOfOrder);

    TvtSNMP& FTransport;
    std::shared_ptr<TSnmpSessionState> FState;
    TSnmpMux* FMux = nullptr;
    const std::atomic<bool>* FAbandon = nullptr;
    bool FSplitColumns = true;
    std::atomic<int> FLastMaxRepetitions{0};
};
