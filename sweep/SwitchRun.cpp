#include "sweep/SwitchRun.h"

#include "discovery/InterfaceIndex.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/SnmpWalker.h"
#include "discovery/Stages.h"
#include "platform/Convert.h"
#include "shared/vtDirs.h"
#include "shared/vtUtils.h"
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
                          std::set<int32_t>& bridgePorts) {
    vt::TStringList oids, values, parts;
    try {
        walker.Walk(host, CdpCapabilities, oids, values);
        log.Walk("cdpCacheCapabilities", CdpCapabilities, oids, values);
        for (std::size_t i = 0; i < oids.size() && i < values.size(); ++i) {
            SplitAtChar(oids[i], '.', parts);
            if (parts.size() >= 2 && CdpSaysBridge(values[i]))
                bridgePorts.insert(vt::StrToIntDef(parts[parts.size() - 2], -1));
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
            if (iface && LldpSaysBridge(values[i]))
                bridgePorts.insert(iface->IfIndex);
        }
    } catch (const std::exception& e) {
        log.Error("ReadBridgeNeighbours", e.what(), LldpCapabilities);
    }
}

} // namespace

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
    vt::TStringList lines;
    TRunLog log(options.Logging, lines);
    TNoMessages noMessages;
    TRunProgress progress(noMessages);
    try {
        TSnmpSettings settings;
        settings.Credentials = options.Credentials;
        settings.Credentials.Community = options.Community;
        settings.TimeoutMs = options.TimeoutMs;
        settings.Retries = options.Retries;
        settings.Port = options.Port;
        settings.Stop = stop;
        TSnmpWalker walker(std::move(settings));
        TDiscoveryStages stages(walker, *run.Interfaces, log, progress);
        stages.PerVlan = options.PerVlan;
        stages.NeighbourAllowed = allowed;
        stages.Run(address);
        ReadBridgeNeighbours(walker, address, *run.Interfaces, log, run.BridgePorts);
    } catch (const std::exception& e) {
        run.Error = e.what();
        log.Error("Execute", run.Error, "unknown");
    } catch (...) {
        run.Error = "Unknown error";
        log.Error("Execute", run.Error, "unknown");
    }
    if (options.Logging) {
        std::filesystem::path folder = options.LogDirectory.empty()
                                           ? std::filesystem::path(ProgramDirectory())
                                           : std::filesystem::path(options.LogDirectory);
        folder /= address;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        SaveRunLog(lines, folder.string());
    }
    return run;
}
