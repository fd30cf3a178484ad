#include "discovery/SnmpWalker.h"

#include "snmp/SnmpClient.h"
#include "snmp/vtSNMPLib.h"

TSnmpWalker::TSnmpWalker(TSnmpSettings settings)
    : FSettings(std::move(settings)), FTransport(std::make_unique<TvtSNMP>()),
      FClient(std::make_unique<TSnmpClient>(*FTransport)) {
    if (FSettings.TimeoutMs > 0)
        FTransport->SetTimeout(FSettings.TimeoutMs);
    if (FSettings.Retries >= 0)
        FTransport->SetRetries(FSettings.Retries);
    if (FSettings.Port != 161)
        FTransport->SetPort(FSettings.Port);
    FTransport->SetStopFlag(FSettings.Stop);
}

// The client before its transport: it refers to it.
TSnmpWalker::~TSnmpWalker() {
    FClient.reset();
}

void TSnmpWalker::Walk(const std::string& host, const std::string& oid, vt::TStringList& oids,
                       vt::TStringList& values) {
    FClient->Walk(oid, host, FSettings.Credentials, oids, values);
}

TSnmpSettings VlanContextSettings(const TSnmpSettings& settings, int vlan) {
    TSnmpSettings vlanSettings = settings;
    if (vlanSettings.Credentials.Version == TSnmpVersion::V3)
        vlanSettings.Credentials.Context = "vlan-" + std::to_string(vlan);
    else
        vlanSettings.Credentials.Community += "@" + std::to_string(vlan);
    vlanSettings.TimeoutMs = settings.VlanTimeoutMs;
    vlanSettings.Retries = settings.VlanRetries;
    return vlanSettings;
}

std::unique_ptr<TWalker> TSnmpWalker::ForVlan(int vlan) {
    return std::make_unique<TSnmpWalker>(VlanContextSettings(FSettings, vlan));
}
