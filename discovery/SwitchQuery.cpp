#include "discovery/SwitchQuery.h"

#include "discovery/RunAdvice.h"
#include "discovery/RunLog.h"
#include "discovery/SnmpWalker.h"
#include "discovery/Stages.h"
#include "discovery/VendorRegistry.h"
#include "snmp/vtSNMPLib.h"

#include <future>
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
    // Joined before the registries are asked below (a future of std::async waits as it goes).
    std::future<void> registries;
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
        // A switch that answers most likely has MACs to name: its makers' registries are read
        // while the walks wait on the network, not after them.
        stages.OnDeviceFound = [&registries] {
            registries = std::async(std::launch::async, [] { TVendorRegistry::Installed(); });
        };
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
    if (registries.valid())
        registries.wait();
    // Rows with a MAC name its maker: the registries, read off the window's thread since the device
    // answered; a query that found no device (an agent that did not answer) never reads them.
    const std::string note = AnyMacAddress(interfaces)
                                 ? TVendorRegistry::Installed().LoadNote()
                                 : TVendorRegistry::LoadNoteOf(TVendorRegistry::InstalledFolder());
    if (!note.empty())
        log.Note(note);
    if (settings.Logging)
        result.LogPath = SaveRunLog(logLines, settings.LogDirectory);
    return result;
}
