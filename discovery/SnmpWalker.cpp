#include "discovery/SnmpWalker.h"

#include "platform/Exceptions.h"
#include "platform/HostAddress.h"
#include "snmp/SnmpSession.h"
#include "snmp/vtSNMPLib.h"

TSnmpWalker::TSnmpWalker(TSnmpSettings settings)
    : FSettings(std::move(settings)), FTransport(std::make_unique<TvtSNMP>()),
      FClient(std::make_unique<TSnmpSession>(*FTransport)) {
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
    // The last check before the client: the socket layer reads an address part by part, so
    // 127.0.2.300 would go to 127.0.2.44; and no address may be one no packet goes to.
    if (const auto why = NoSendReason(host, true))
        throw vt::Exception("'" + host + "' is " + *why + ": nothing was sent.");
    int outOfOrder = 0;
    auto note = [&] {
        if (outOfOrder > 0 && OnNote)
            OnNote("The agent gave " + std::to_string(outOfOrder) + (outOfOrder == 1 ? " row" : " rows") +
                   " of " + oid + " out of order; the walk went on past them.");
    };
    try {
        FClient->Walk(oid, host, FSettings.Credentials, oids, values, &outOfOrder);
    } catch (...) {
        note();
        throw;
    }
    note();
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
    auto walker = std::make_unique<TSnmpWalker>(VlanContextSettings(FSettings, vlan));
    walker->OnNote = OnNote;
    return walker;
}
