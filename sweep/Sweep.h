#pragma once
// A sweep: today's discovery run on a seed switch, then on its CDP and LLDP neighbours that
// have an IPv4 address inside the allowed prefixes, hop by hop up to a hop limit, several
// switches at once, each with its own client and socket. Each address is queried once.
#include "discovery/DataModel.h"
#include "platform/TextList.h"
#include "snmp/SnmpCredentials.h"
#include "store/Sightings.h"
#include "sweep/Prefixes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TSweepSink;

// Counts of switches; Queued waits for a free slot.
struct TSweepProgress {
    int Queued = 0;
    int Running = 0;
    int Done = 0;
    int Failed = 0;
};

struct TSweepOptions {
    std::string Seed; // dotted IPv4; queried whether or not the prefixes hold it
    TAllowedPrefixes Allowed;
    int HopLimit = 3; // the seed is hop 0
    int Parallel = 8;
    std::string Community = "lantor"; // v1 and v2c
    TSnmpCredentials Credentials;     // version, USM user, context; Community above wins
    bool PerVlan = true;              // enterprise 9: each VLAN's forwarding table, as a query reads it
    bool Logging = false;
    // Each switch's trace log goes to "<LogDirectory>/<address>/Portledger.log"; empty means
    // the program's folder.
    std::string LogDirectory;
    // For tests and benchmarks: client time-out (0 default), retries (-1 default), port.
    int TimeoutMs = 0;
    int Retries = -1;
    int Port = 161;
    // Called on every change of the counts, from any of the sweep's threads, one at a time.
    std::function<void(const TSweepProgress&)> OnProgress;
    // Device name of a MAC ("AA-BB-CC-DD-EE-FF"), from an inventory; may be empty.
    std::function<std::string(const std::string& mac)> LookupName;
};

// Why a neighbour was or was not queried.
enum class TNeighbourState { Swept, Outside, BeyondHops, NoAddress };
const char* NeighbourStateText(TNeighbourState state);

struct TSweepNeighbour {
    int32_t IfIndex = 0; // the local port it was seen on
    std::string Port;    // the local port as the rows show it
    std::string Name;    // its CDP device id or LLDP system name
    std::string RemotePort;
    std::string Address; // "" when it reported none usable
    bool Bridge = false; // reports bridge or switch capability
    TNeighbourState State = TNeighbourState::NoAddress;
};

// One switch queried, with what the window needs to show its ports as a normal query does.
struct TSweepSwitch {
    TSweptSwitch Swept;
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
