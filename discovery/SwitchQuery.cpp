#include "discovery/SwitchQuery.h"

#include "discovery/RunAdvice.h"
#include "discovery/RunLog.h"
#include "discovery/SnmpWalker.h"
#include "discovery/Stages.h"
#include "discovery/VendorRegistry.h"
#include "snmp/vtSNMPLib.h"

#include <memory>

namespace {

bool AnyMacAddress(TInterfaceList& interfaces) {
    std::lock_guard lock(interfaces.Lock);
    for (const auto& entry : interfaces.Items)
        if (!entry->Devices.empty() || (entry->RemotePort && !entry->RemotePort->MacAddress.empty()))
            return true;
    return false;
}

} // namespace

TSwitchQueryResult RunSwitchQuery(const std::string& host, const TQuerySettings& settings,
                                  TInterfaceList& interfaces, TRunProgress& progress,
                                  vt::TStringList& logLines, const TSwitchQueryHooks& hooks) {
    TSwitchQueryResult result;
    {
        std::lock_guard lock(interfaces.Lock);
        interfaces.Host = host;
    }
    TRunLog log(settings.Logging, logLines);
    std::unique_ptr<TSnmpWalker> walker;
    try {
        TSnmpSettings snmp;
        snmp.Credentials = settings.Credentials;
        snmp.TimeoutMs = settings.TimeoutMs;
        snmp.Retries = settings.Retries;
        snmp.Port = settings.Port;
        snmp.Stop = hooks.Stop;
        snmp.VlanTimeoutMs = settings.VlanTimeoutMs;
        snmp.VlanRetries = settings.VlanRetries;
        snmp.InFlight = settings.InFlight;
        walker = std::make_unique<TSnmpWalker>(std::move(snmp));
        if (hooks.Started)
            hooks.Started(*walker, log);
        TDiscoveryStages stages(*walker, interfaces, log, progress);
        stages.ArpSources = settings.ArpSources;
        stages.PerVlan = settings.PerVlan;
        stages.NeighbourAllowed = hooks.NeighbourAllowed;
        stages.Run(host);
        if (hooks.AfterStages)
            hooks.AfterStages(*walker, log);
    } catch (const std::exception& e) {
        result.Error = e.what();
        result.Advice = RunErrorAdvice(e, host, settings.Port, settings.Credentials.Version);
        if (const auto* noAnswer = dynamic_cast<const EvtSNMPNoAnswer*>(&e))
            result.Refused = noAnswer->Refused;
        log.Error("Execute", result.Error, "unknown");
    } catch (...) {
        result.Error = "Unknown error";
        log.Error("Execute", result.Error, "unknown");
    }
    walker.reset();
    // Rows with a MAC name its maker: the registries are read here, off the window's thread, and
    // only then; a query without such rows (an agent that did not answer) never reads them.
    const std::string note = AnyMacAddress(interfaces)
                                 ? TVendorRegistry::Installed().LoadNote()
                                 : TVendorRegistry::LoadNoteOf(TVendorRegistry::InstalledFolder());
    if (!note.empty())
        log.Note(note);
    if (settings.Logging)
        result.LogPath = SaveRunLog(logLines, settings.LogDirectory);
    return result;
}
