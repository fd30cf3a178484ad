#include "sweep/SwitchRun.h"

#include "discovery/Cdp.h"
#include "discovery/Lldp.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/SwitchQuery.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/vtDirs.h"
#include "platform/vtUtils.h"
#include "sweep/Sweep.h"

#include <algorithm>
#include <filesystem>

namespace {

// A run's steps go to the sweep, which shows them beside the switch; nothing else is posted.
class TStepMessages : public vt::TMessageTarget {
public:
    explicit TStepMessages(const std::function<void(int)>& stepped) : FStepped(stepped) {}
    void PostMessage(uint32_t msg, intptr_t wParam, intptr_t) override {
        if (msg == vt::WM_DISCOVERY_PROGRESS && FStepped)
            FStepped(static_cast<int>(wParam));
    }

private:
    const std::function<void(int)>& FStepped;
};

// The capabilities of each port's neighbour, CDP's first, as the neighbour stages read them.
void ReadCapabilities(TWalker& walker, const std::string& host, TInterfaceList& list, TRunLog& log,
                      std::map<int32_t, TNeighbourCapabilities>& capabilities) {
    Cdp::ReadCapabilities(walker, host, log, capabilities);
    Lldp::ReadCapabilities(walker, host, list, log, capabilities);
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

TSwitchRun RunSwitch(const std::string& address, const TSweepOptions& options,
                     const std::function<bool(const std::string&)>& allowed, const std::atomic<bool>* stop,
                     const std::function<void(int)>& stepped) {
    TSwitchRun run;
    TQuerySettings settings = options.Query;
    if (settings.Logging) {
        std::filesystem::path folder = settings.LogDirectory.empty()
                                           ? std::filesystem::path(DefaultLogDirectory())
                                           : std::filesystem::path(settings.LogDirectory);
        // An IPv6 address names its folder with "-" for ":", which Windows refuses in a name.
        std::string name = address;
        std::replace(name.begin(), name.end(), ':', '-');
        folder /= name;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        settings.LogDirectory = folder.string();
    }
    TWalker* walker = nullptr;
    TRunLog* log = nullptr;
    bool capabilitiesRead = false;
    const auto readCapabilities = [&] {
        if (!capabilitiesRead && walker)
            ReadCapabilities(*walker, address, *run.Interfaces, *log, run.Capabilities);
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
    TStepMessages steps(stepped);
    TRunProgress progress(steps);
    vt::TStringList lines;
    const TSwitchQueryResult result =
        RunSwitchQuery(address, settings, *run.Interfaces, progress, lines, hooks);
    run.Error = result.Error;
    run.Advice = result.Advice;
    return run;
}
