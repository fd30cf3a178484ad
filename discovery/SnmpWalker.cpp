#include "discovery/SnmpWalker.h"

#include "snmp/vtSNMPLib.h"

TSnmpWalker::TSnmpWalker(TSnmpSettings settings)
    : FSettings(std::move(settings)), FClient(std::make_unique<TvtSNMP>()) {
    if (FSettings.TimeoutMs > 0)
        FClient->SetTimeout(FSettings.TimeoutMs);
    if (FSettings.Retries >= 0)
        FClient->SetRetries(FSettings.Retries);
    if (FSettings.Port != 161)
        FClient->SetPort(FSettings.Port);
}

TSnmpWalker::~TSnmpWalker() = default;

void TSnmpWalker::Walk(const std::string& host, const std::string& oid, vt::TStringList& oids,
                       vt::TStringList& values) {
    FClient->Walk(oid, host, FSettings.Community, oids, values);
}
