#pragma once
// The walker of a real run: SNMP v1 GetNext walks over the project's client.
#include "discovery/Walker.h"

#include <memory>
#include <string>

class TvtSNMP;

// How a run reaches its agents; one place for what later versions and credentials add.
struct TSnmpSettings {
    std::string Community = "lantor";
    int TimeoutMs = 0; // 0 keeps the client's own
    int Retries = -1;  // -1 keeps the client's own
    int Port = 161;    // destination port of every request
};

class TSnmpWalker : public TWalker {
public:
    // Creates the client; its errors reach the caller.
    explicit TSnmpWalker(TSnmpSettings settings);
    ~TSnmpWalker() override;

    void Walk(const std::string& host, const std::string& oid, vt::TStringList& oids,
              vt::TStringList& values) override;

private:
    TSnmpSettings FSettings;
    std::unique_ptr<TvtSNMP> FClient;
};
