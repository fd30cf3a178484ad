#include "sweep/SwitchRun.h"

#include "discovery/InterfaceIndex.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/SwitchQuery.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/vtDirs.h"
#include "platform/vtUtils.h"
#include "sweep/Sweep.h"

#include <filesystem>

namespace {

// A sweep shows counts of switches, not each run's percentages.
class TNoMessages : public vt::TMessageTarget {
public:
    void PostMessage(uint32_t, intptr_t, intptr_t) override {}
};

const char* const CdpCapabilities = "1.3.6.1.4.1.9.9.23.1.2.1.1.9";
const char* const LldpCapabilities = "1.0.8802.1.1.2.1.4.1.1.12";

// The CDP rows are indexed ifIndex.device, the LLDP ones timemark.localport.index with the
// local port a bridge port, as the neighbour stages read them.
void ReadBridgeNeighbours(TWalker& walker, const std::string& host, TInterfaceList& list, TRunLog& log,
                          std::set<int32_t>& bridgePorts,
                          std::map<int32_t, TNeighbourCapabilities>& capabilities) {
    vt::TStringList oids, values, parts;
    try {
        walker.Walk(host, CdpCapabilities, oids, values);
        log.Walk("cdpCacheCapabilities", CdpCapabilities, oids, values);
        for (std::size_t i = 0; i < oids.size() && i < values.size(); ++i) {
            SplitAtChar(oids[i], '.', parts);
            if (parts.size() < 2)
                continue;
            const int32_t ifIndex = vt::StrToIntDef(parts[parts.size() - 2], -1);
            capabilities[ifIndex].AddCdp(values[i]);
            if (CdpSaysBridge(values[i]))
                bridgePorts.insert(ifIndex);
        }
    } catch (const std::exception& e) {
        log.Error("ReadBridgeNeighbours", e.what(), CdpCapabilities);
    }
    oids.clear();
    values.clear();
    try {
        walker.Walk(host, LldpCapabilities, oids, values);
        log.Walk("lldpRemSysCapEnabled", LldpCapabilities, oids, values);
        std::lock_guard lock(list.Lock);
        const TInterfaceIndex index(list.Items);
        for (std::size_t i = 0; i < oids.size() && i < values.size(); ++i) {
            SplitAtChar(oids[i], '.', parts);
            const TInterfaceEntry* iface = index.ByBridgePort(vt::StrToIntDef(vt::ListAt(parts, 12), -1));
            if (!iface)
                continue;
            capabilities[iface->IfIndex].AddLldp(values[i]);
            if (LldpSaysBridge(values[i]))
                bridgePorts.insert(iface->IfIndex);
        }
    } catch (const std::exception& e) {
        log.Error("ReadBridgeNeighbours", e.what(), LldpCapabilities);
    }
}

// Whether a neighbour at address, on any port of the list, reports bridge or router capability.
bool SwitchAtAddress(const TInterfaceList& list,
                     const std::map<int32_t, TNeighbourCapabilities>& capabilities,
                     const std::string& address) {
    std::lock_guard lock(list.Lock);
    for (const auto& e : list.Items)
        if (e->RemotePort && e->RemotePort->IpAddress == address)
            if (const auto c = capabilities.find(e->IfIndex); c != capabilities.end() && c->second.Switch())
                return true;
    return false;
}

} // namespace

TNeighbourCapabilities TSwitchRun::CapabilitiesAt(int32_t ifIndex) const {
    const auto c = Capabilities.find(ifIndex);
    return c == Capabilities.end() ? TNeighbourCapabilities() : c->second;
}

bool CdpSaysBridge(const std::string& octets) {
    if (octets.empty())
        return false;
    const auto last = static_cast<unsigned char>(octets.back());
    return (last & (0x02 | 0x04 | 0x08)) != 0;
}

bool LldpSaysBridge(const std::string& octets) {
    return !octets.empty() && (static_cast<unsigned char>(octets[0]) & 0x20) != 0;
}

TSwitchRun RunSwitch(const std::string& address, const TSweepOptions& options,
                     const std::function<bool(const std::string&)>& allowed, const std::atomic<bool>* stop) {
    TSwitchRun run;
    TQuerySettings settings = options.Query;
    if (settings.Logging) {
        std::filesystem::path folder = settings.LogDirectory.empty()
                                           ? std::filesystem::path(ProgramDirectory())
                                           : std::filesystem::path(settings.LogDirectory);
        folder /= address;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        settings.LogDirectory = folder.string();
    }
    TWalker* walker = nullptr;
    TRunLog* log = nullptr;
    bool capabilitiesRead = false;
    const auto readCapabilities = [&] {
        if (!capabilitiesRead && walker)
            ReadBridgeNeighbours(*walker, address, *run.Interfaces, *log, run.BridgePorts, run.Capabilities);
        capabilitiesRead = true;
    };
    TSwitchQueryHooks hooks;
    hooks.Stop = stop;
    hooks.Started = [&](TWalker& w, TRunLog& l) {
        walker = &w;
        log = &l;
    };
    hooks.NeighbourAllowed = [&](const std::string& neighbour) {
        if (allowed && !allowed(neighbour))
            return false;
        if (options.QueryAnyNeighbour)
            return true;
        // Read at the first neighbour that may be asked: by then the ports and their bridge
        // port numbers are known, which the LLDP rows need.
        readCapabilities();
        return SwitchAtAddress(*run.Interfaces, run.Capabilities, neighbour);
    };
    hooks.AfterStages = [&](TWalker&, TRunLog&) { readCapabilities(); };
    TNoMessages noMessages;
    TRunProgress progress(noMessages);
    vt::TStringList lines;
    const TSwitchQueryResult result =
        RunSwitchQuery(address, settings, *run.Interfaces, progress, lines, hooks);
    run.Error = result.Error;
    run.Advice = result.Advice;
    return run;
}
