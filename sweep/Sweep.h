#pragma once
// A sweep: today's discovery run on a seed switch, then on its CDP and LLDP neighbours that
// have an IPv4 address inside the allowed prefixes, hop by hop up to a hop limit, several
// switches at once, each with its own client and socket. Each address is queried once.
#include "discovery/DataModel.h"
#include "discovery/QuerySettings.h"
#include "platform/Exceptions.h"
#include "store/Sightings.h"
#include "sweep/Prefixes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TSweepSink;

// A sweep that could not run at all (no thread could be started).
class ESweep : public vt::Exception {
public:
    using vt::Exception::Exception;
};

// The ranges the command line checks and the Sweep dialog's spin boxes use.
namespace SweepLimits {
constexpr TIntRange Hops{0, 32};
constexpr TIntRange Parallel{1, 64};
// Days the store keeps sweeps and sightings after a sweep.
constexpr TIntRange KeepDays{1, 36500};
constexpr int DefaultKeepDays = 400;
} // namespace SweepLimits

// Counts of switches; Queued waits for a free slot.
struct TSweepProgress {
    int Queued = 0;
    int Running = 0;
    int Done = 0;
    int Failed = 0;
};

// Where one switch of a sweep is. Interrupted: running when a stop came, so neither done nor kept.
enum class TSwitchState { Queued, Running, Done, Failed, Interrupted };

struct TSweepSwitch;

// One switch's change, as a window that lists the switches while the sweep goes on needs it.
struct TSweepSwitchStatus {
    std::size_t Index = 0; // in the order the switches were queued, from 0
    TSwitchState State = TSwitchState::Queued;
    int Percent = 0;  // of a complete run, while it runs
    std::string Name; // as its neighbours report it ("" until one does: the seed at first)
};

struct TSweepOptions {
    std::string Seed; // dotted IPv4 or canonical IPv6; queried whether or not the prefixes hold it
    TAllowedPrefixes Allowed;
    int HopLimit = 3; // the seed is hop 0, within SweepLimits::Hops
    int Parallel = 8; // switches at once, within SweepLimits::Parallel
    // How each switch is queried, as a single query would be. Query.LogDirectory: each switch's
    // trace log goes to "<LogDirectory>/<address>/Portledger.log"; empty means the program's
    // folder.
    TQuerySettings Query;
    // Every neighbour inside the prefixes is queried, not only those that report bridge or
    // router capability: laptops and phones there get the community too.
    bool QueryAnyNeighbour = false;
    // Called on every change of the counts, from any of the sweep's threads, one at a time.
    std::function<void(const TSweepProgress&)> OnProgress;
    // Called when a switch is queued, starts, takes a step of its run and ends, under the same
    // rule as OnProgress. The switch gives its address and hop; once it is done or failed, all
    // its run found (its neighbours with the reason each was or was not queried). Its Name is
    // filled only when the sweep places the devices at the end.
    std::function<void(const TSweepSwitchStatus&, const TSweepSwitch&)> OnSwitch;
    // Device name of a MAC ("AA-BB-CC-DD-EE-FF"), from an inventory; may be empty.
    std::function<std::string(const std::string& mac)> LookupName;
};

// Why a neighbour was or was not queried.
enum class TNeighbourState { Swept, Outside, BeyondHops, NoAddress, NotSwitch, SpecialAddress };
const char* NeighbourStateText(TNeighbourState state);

struct TSweepNeighbour {
    int32_t IfIndex = 0; // the local port it was seen on
    std::string Port;    // the local port as the rows show it
    std::string Name;    // its CDP device id or LLDP system name
    std::string RemotePort;
    std::string Address;      // "" when it reported none usable
    bool Bridge = false;      // reports bridge or switch capability
    bool Router = false;      // reports router capability
    std::string Capabilities; // what it reports, as TNeighbourCapabilities::Text gives it
    TNeighbourState State = TNeighbourState::NoAddress;
};

// One switch queried, with what the window needs to show its ports as a normal query does.
struct TSweepSwitch {
    TSwitchRecord Swept;
    // For a switch that failed: what to check, as a failed query says it ("" when the error
    // says nothing about reaching it).
    std::string Advice;
    std::shared_ptr<TInterfaceList> Interfaces;
    std::vector<TSweepNeighbour> Neighbours;
    std::vector<int32_t> Uplinks; // ifIndex of its uplink ports, ascending
};

struct TSweepResult {
    TSweepRecord Record;                // Ending tells how it ended
    std::vector<TSweepSwitch> Switches; // the switches done, in the order they were queued
    bool Cancelled = false;             // by Cancel, or by the sink (then Stopped says why)
    std::string Stopped;                // the sink's reason to stop; "" when it never asked to
    int Interrupted = 0;                // switches whose runs the stop ended: neither done nor kept
};

class TSweep {
public:
    explicit TSweep(TSweepOptions options);
    ~TSweep();
    TSweep(const TSweep&) = delete;
    TSweep& operator=(const TSweep&) = delete;

    // Runs the whole sweep on the caller's thread (the queries on their own threads), hands
    // each switch to sink (may be null) as it finishes, and places the devices at the end.
    TSweepResult Run(TSweepSink* sink = nullptr);
    // From any thread, also a signal watcher: no further switch starts, and the running ones
    // stop within a short poll of their waits; those are neither done nor kept.
    void Cancel() { FCancelled = true; }

    // The settings text kept with a sweep: never a community or passphrase.
    static std::string SettingsText(const TSweepOptions& options);

private:
    struct TState;
    void Worker(TState& state, TSweepSink* sink);

    TSweepOptions FOptions;
    std::atomic<bool> FCancelled{false};
    std::mutex FSinkLock; // one sink call at a time
    std::string FStopped; // guarded by FSinkLock
};
