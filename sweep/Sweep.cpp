#include "sweep/Sweep.h"

#include "discovery/VendorRegistry.h"
#include "platform/HostAddress.h"
#include "sweep/Links.h"
#include "sweep/NeighbourRule.h"
#include "sweep/Placement.h"
#include "sweep/SweepSink.h"
#include "sweep/SwitchRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace {

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* VersionText(TSnmpVersion version) {
    switch (version) {
    case TSnmpVersion::V2c:
        return "2c";
    case TSnmpVersion::V3:
        return "3";
    default:
        return "1";
    }
}

} // namespace

const char* NeighbourStateText(TNeighbourState state) {
    switch (state) {
    case TNeighbourState::Swept:
        return "swept";
    case TNeighbourState::Outside:
        return "outside";
    case TNeighbourState::BeyondHops:
        return "beyond-hops";
    case TNeighbourState::NotSwitch:
        return "not-a-switch";
    case TNeighbourState::SpecialAddress:
        return "special-address";
    case TNeighbourState::NoAddress:
        break;
    }
    return "no-address";
}

// Everything the workers share; guarded by Lock.
struct TSweep::TState {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<TSweepSwitch> Switches;
    std::vector<bool> Started;
    std::vector<bool> Interrupted; // started, then cut short by a stop
    std::unordered_map<std::string, std::size_t> ByAddress;
    std::vector<int> RunningPerHop; // switches running at each hop
    std::vector<TSweepSwitchStatus> Statuses;
    TSweepProgress Progress;

    void Report(const TSweepOptions& options) const {
        if (options.OnProgress)
            options.OnProgress(Progress);
    }

    void ReportSwitch(const TSweepOptions& options, std::size_t index, TSwitchState state, int percent = 0) {
        Statuses[index].State = state;
        Statuses[index].Percent = percent;
        ReportAgain(options, index);
    }

    void ReportAgain(const TSweepOptions& options, std::size_t index) const {
        if (options.OnSwitch)
            options.OnSwitch(Statuses[index], Switches[index]);
    }

    // The queued switch of lowest hop, when it may start: a switch found at hop h could still
    // be found nearer by one running at hop h - 2 or less, so it waits for those.
    std::optional<std::size_t> NextToStart() const {
        std::optional<std::size_t> next;
        for (std::size_t i = 0; i < Switches.size(); ++i)
            if (!Started[i] && (!next || Switches[i].Swept.Hop < Switches[*next].Swept.Hop))
                next = i;
        if (!next)
            return next;
        const int hop = Switches[*next].Swept.Hop;
        for (int h = 0; h <= hop - 2 && h < static_cast<int>(RunningPerHop.size()); ++h)
            if (RunningPerHop[h] > 0)
                return std::nullopt;
        return next;
    }

    void Queue(const TSweepOptions& options, const std::string& address, int hop, const std::string& name) {
        const std::size_t index = Switches.size();
        ByAddress.emplace(address, index);
        TSweepSwitch s;
        s.Swept.Address = address;
        s.Swept.Hop = hop;
        Switches.push_back(std::move(s));
        Started.push_back(false);
        Interrupted.push_back(false);
        TSweepSwitchStatus status;
        status.Index = index;
        status.Name = name;
        Statuses.push_back(std::move(status));
        ++Progress.Queued;
        ReportSwitch(options, index, TSwitchState::Queued);
    }
};

TSweep::TSweep(TSweepOptions options) : FOptions(std::move(options)) {
    FOptions.Parallel = std::clamp(FOptions.Parallel, SweepLimits::Parallel.Min, SweepLimits::Parallel.Max);
    FOptions.HopLimit = std::clamp(FOptions.HopLimit, SweepLimits::Hops.Min, SweepLimits::Hops.Max);
}

TSweep::~TSweep() = default;

std::string TSweep::SettingsText(const TSweepOptions& options) {
    return "allow=" + options.Allowed.Text() + "; hops=" + std::to_string(options.HopLimit) +
           "; parallel=" + std::to_string(options.Parallel) +
           "; snmp=" + VersionText(options.Query.Credentials.Version) +
           (options.QueryAnyNeighbour ? "; query-any-neighbour" : "");
}

void TSweep::Worker(TState& state, TSweepSink* sink) {
    const auto allowed = [this](const std::string& address) { return SweepMaySend(address, FOptions); };
    std::unique_lock lock(state.Lock);
    for (;;) {
        std::optional<std::size_t> next;
        state.Changed.wait(lock, [&] {
            if (FCancelled)
                return true;
            next = state.NextToStart();
            return next || state.Progress.Running == 0;
        });
        if (FCancelled || !next)
            break;
        const std::size_t index = *next;
        const std::string address = state.Switches[index].Swept.Address;
        const int hop = state.Switches[index].Swept.Hop;
        state.Started[index] = true;
        if (state.RunningPerHop.size() <= static_cast<std::size_t>(hop))
            state.RunningPerHop.resize(hop + 1, 0);
        ++state.RunningPerHop[hop];
        --state.Progress.Queued;
        ++state.Progress.Running;
        state.ReportSwitch(FOptions, index, TSwitchState::Running);
        state.Report(FOptions);

        lock.unlock();
        const auto stepped = [this, &state, index](int percent) {
            std::lock_guard stepLock(state.Lock);
            state.ReportSwitch(FOptions, index, TSwitchState::Running, percent);
        };
        TSwitchRun run = RunSwitch(address, FOptions, allowed, &FCancelled, stepped);
        // A stop during the run may have cut any of its walks short: it is not done.
        const bool interrupted = FCancelled;
        std::vector<TSweepNeighbour> neighbours;
        {
            std::lock_guard listLock(run.Interfaces->Lock);
            for (const auto& e : run.Interfaces->Items) {
                if (!e->RemotePort)
                    continue;
                TSweepNeighbour n;
                n.IfIndex = e->IfIndex;
                n.Port = e->IfDescr;
                n.Name = e->RemotePort->DeviceName;
                n.RemotePort = e->RemotePort->PortName;
                if (IsAddressLiteral(e->RemotePort->IpAddress))
                    n.Address = e->RemotePort->IpAddress;
                const TNeighbourCapabilities capabilities = run.CapabilitiesAt(e->IfIndex);
                n.Bridge = capabilities.Bridge;
                n.Router = capabilities.Router;
                n.Capabilities = capabilities.Text();
                neighbours.push_back(std::move(n));
            }
        }
        TSweepSwitch finished;
        if (!interrupted) {
            finished.Swept.Address = address;
            finished.Swept.Hop = hop;
            finished.Swept.Error = run.Error;
            finished.Advice = run.Advice;
            finished.Swept.SeenAt = NowSeconds();
            finished.Interfaces = run.Error.empty() ? run.Interfaces : nullptr;
            finished.Neighbours = neighbours;
            finished.Swept.Observed = ObserveSwitch(finished, FOptions.LookupName);
            finished.Swept.PortStates = PortStatesOf(finished);
            if (sink) {
                // Kept before it counts as done: what the counts show done is in the store.
                std::lock_guard sinkLock(FSinkLock);
                sink->SwitchDone(finished.Swept);
                if (FStopped.empty()) {
                    FStopped = sink->StopReason();
                    if (!FStopped.empty())
                        FCancelled = true;
                }
            }
        }
        lock.lock();

        --state.RunningPerHop[hop];
        --state.Progress.Running;
        if (interrupted) {
            state.Interrupted[index] = true;
            state.ReportSwitch(FOptions, index, TSwitchState::Interrupted);
            state.Report(FOptions);
            state.Changed.notify_all();
            continue;
        }
        ++(run.Error.empty() ? state.Progress.Done : state.Progress.Failed);
        for (auto& n : finished.Neighbours) {
            if (const TNeighbourState gate = NeighbourGate(n, FOptions); gate != TNeighbourState::Swept)
                n.State = gate;
            else if (auto known = state.ByAddress.find(n.Address); known != state.ByAddress.end()) {
                n.State = TNeighbourState::Swept;
                // The seed gets the name its neighbours know it by.
                if (std::string& name = state.Statuses[known->second].Name; name.empty() && !n.Name.empty()) {
                    name = n.Name;
                    state.ReportAgain(FOptions, known->second);
                }
                // Found nearer than first thought, and not started yet: it may still go on.
                TSwitchRecord& other = state.Switches[known->second].Swept;
                if (!state.Started[known->second] && other.Hop > hop + 1) {
                    other.Hop = hop + 1;
                    state.ReportSwitch(FOptions, known->second, TSwitchState::Queued);
                }
            } else if (hop + 1 > FOptions.HopLimit)
                n.State = TNeighbourState::BeyondHops;
            else {
                n.State = TNeighbourState::Swept;
                state.Queue(FOptions, n.Address, hop + 1, n.Name);
            }
        }
        state.Switches[index] = std::move(finished);
        state.ReportSwitch(FOptions, index, run.Error.empty() ? TSwitchState::Done : TSwitchState::Failed);
        state.Report(FOptions);
        state.Changed.notify_all();
    }
    // Wake the others: a cancel or the end of the work.
    state.Changed.notify_all();
}

TSweepResult TSweep::Run(TSweepSink* sink) {
    TSweepResult result;
    result.Record.Seed = FOptions.Seed;
    result.Record.Settings = SettingsText(FOptions);
    result.Record.StartedAt = NowSeconds();
    if (sink) {
        sink->SweepStarted(result.Record);
        std::lock_guard sinkLock(FSinkLock);
        FStopped = sink->StopReason();
        if (!FStopped.empty())
            FCancelled = true; // a store lost at once: nothing is sent
    }

    // The vendor registry loads in the first switch query whose rows name a MAC (RunSwitchQuery),
    // never before the first request.
    TState state;
    state.Queue(FOptions, FOptions.Seed, 0, std::string());
    state.Report(FOptions);
    std::vector<std::thread> workers;
    std::string threadError;
    for (int i = 0; i < FOptions.Parallel; ++i)
        try {
            workers.emplace_back([this, &state, sink] { Worker(state, sink); });
        } catch (const std::system_error& e) {
            // Fewer workers do the same work; none at all is an error.
            if (workers.empty())
                threadError = e.what();
            break;
        }
    for (auto& w : workers)
        w.join();
    if (!threadError.empty())
        throw ESweep("The sweep could not start a thread: " + threadError);

    result.Cancelled = FCancelled;
    result.Stopped = FStopped;
    for (std::size_t i = 0; i < state.Switches.size(); ++i) {
        if (state.Interrupted[i])
            ++result.Interrupted;
        else if (state.Started[i])
            result.Switches.push_back(std::move(state.Switches[i]));
    }
    PlaceDevices(result.Switches, FOptions.LookupName, [](const std::string& mac) { return MacVendor(mac); });
    result.Record.Links = SweptLinks(result.Switches);
    result.Record.FinishedAt = NowSeconds();
    result.Record.Ending = !result.Stopped.empty() ? SweepEnding::StoreLost
                           : result.Cancelled      ? SweepEnding::Cancelled
                                                   : SweepEnding::Complete;
    if (sink)
        sink->SweepFinished(result.Record);
    return result;
}
