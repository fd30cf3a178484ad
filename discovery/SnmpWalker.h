#pragma once
// The walker of a real run: walks over the project's SNMP client (TSnmpSession on a TvtSNMP
// socket), in the version and with the credentials of the settings (v1 GetNext by default).
#include "discovery/Walker.h"
#include "snmp/SnmpCredentials.h"

#include <atomic>
#include <memory>
#include <string>

class TvtSNMP;
class TSnmpSession;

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
    std::unique_ptr<TWalker> ForVlan(int vlan) override;

private:
    TSnmpSettings FSettings;
    std::unique_ptr<TvtSNMP> FTransport;
    std::unique_ptr<TSnmpSession> FClient;
};
