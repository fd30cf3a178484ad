#pragma once
// The walker of a real run: walks over the project's SNMP client (TSnmpSession on a TvtSNMP
// socket), in the version and with the credentials of the settings (v1 GetNext by default).
#include "discovery/Walker.h"
#include "snmp/SnmpCredentials.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TvtSNMP;
class TSnmpMux;
class TSnmpSession;
class TSnmpSessionState;

// How a run reaches its agents: one place for the version, the community or USM user, the
// context and the client's settings, so that the stages never carry them.
struct TSnmpSettings {
    TSnmpCredentials Credentials;
    int TimeoutMs = 0; // 0 keeps the client's own
    int Retries = -1;  // -1 keeps the client's own
    int Port = 161;    // destination port of every request
    // The walkers of VLAN contexts (ForVlan): a short time-out, so that a switch without them
    // costs little.
    int VlanTimeoutMs = 2000;
    int VlanRetries = 1;
    // Requests in flight at once on the switch's socket; 1: one at a time, nothing walked ahead.
    int InFlight = 1;
    // Set by another thread to stop the run: no further request, and a wait ends at once with
    // "Cancelled". nullptr: none. Must outlive the walkers.
    const std::atomic<bool>* Stop = nullptr;
};

// The settings of VLAN vlan's bridge instance: community "C@N" for v1 and v2c, context
// "vlan-N" for v3, with the VLAN time-out and retries.
TSnmpSettings VlanContextSettings(const TSnmpSettings& settings, int vlan);

class TSnmpWalker : public TWalker {
public:
    // Creates the client; its errors reach the caller.
    explicit TSnmpWalker(TSnmpSettings settings);
    ~TSnmpWalker() override;

    void Walk(const std::string& host, const std::string& oid, vt::TStringList& oids,
              vt::TStringList& values) override;
    // With InFlight above 1, walks the columns on threads of their own over the one socket.
    void Prefetch(const std::string& host, const std::vector<std::string>& oids) override;
    bool AsksHostsTogether() const override;
    bool PeekAhead(const std::string& host, const std::string& oid, vt::TStringList& oids,
                   vt::TStringList& values) override;
    // Shares this walker's socket, requests in flight and v3 engine and keys; must go before it.
    std::unique_ptr<TWalker> ForVlan(int vlan) override;

    // What the sessions share (engine discoveries, for one).
    const TSnmpSessionState& SessionState() const;
    // The socket's mux; nullptr at InFlight 1.
    const TSnmpMux* Mux() const { return FMux.get(); }

private:
    struct TJob;
    TSnmpWalker(TSnmpSettings settings, const TSnmpWalker& parent);
    void Configure();
    void WalkNow(const std::string& host, const std::string& oid, vt::TStringList& oids,
                 vt::TStringList& values, int& outOfOrder);
    void Work();
    // Walks job on this thread, the lock released meanwhile.
    void RunJob(std::unique_lock<std::mutex>& lock, TJob& job);
    // Whether columns walked ahead go several to a request (GetBulk).
    bool Together() const;
    // Walks the columns of group (one host) together, then those still going one by one.
    void RunGroup(std::unique_lock<std::mutex>& lock, const std::vector<TJob*>& group);
    // Waits, under lock, for job to be walked; one not started yet is walked on this thread.
    void Finish(std::unique_lock<std::mutex>& lock, TJob& job);

    TSnmpSettings FSettings;
    std::shared_ptr<TvtSNMP> FTransport; // settings; also the socket of a walker of its own
    std::shared_ptr<TvtSNMP> FSocket;    // the socket requests go out on (a VLAN walker: its parent's)
    std::shared_ptr<TSnmpMux> FMux;
    std::unique_ptr<TSnmpSession> FClient;
    std::atomic<bool> FAbandon{false};
    std::mutex FJobsLock;
    std::condition_variable FJobsChanged;
    std::list<TJob> FJobs;
    std::vector<std::thread> FWorkers;
    int FIdleWorkers = 0;
};
