#pragma once
// The store of sightings: every sweep, each switch's result in it, and every place a MAC was
// seen, in one database named by a UDL file (SQLite by default, PostgreSQL when a team shares
// one). A repeated sighting only moves its last-seen time, so the store grows with changes to
// the network, not with sweeps. The store never holds credentials, and no call takes any.
#include "platform/database/Database.h"
#include "store/FindText.h"
#include "store/Sightings.h"

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One place where a device was seen.
struct TFoundPlace {
    std::string SwitchAddress;
    std::string SwitchName; // may be ""
    std::string Port;
    int32_t IfIndex = 0;
    int32_t Vlan = -1;   // -1 when unknown
    bool Uplink = false; // seen only behind this uplink port
    std::vector<std::string> Ips;
    std::string Vendor;
    std::string DeviceName;
    int64_t FirstSeen = 0; // Unix seconds, UTC
    int64_t LastSeen = 0;
    std::string PortDescription{}; // may be ""
};

// One device: its places, where it is now first, then its earlier places newest first.
struct TFoundDevice {
    std::string MacAddress; // "AA-BB-CC-DD-EE-FF"
    std::vector<TFoundPlace> Places;
};

// What the store saw on one port of a switch, over all its sweeps.
struct TPortSightings {
    int64_t LastSeen = 0; // Unix seconds, UTC: the newest sighting of a device there
    bool Uplink = false;  // a sighting there was behind an uplink
    int Vlans = 0;        // distinct VLANs its devices were learnt in
    int64_t LastUp = 0;   // Unix seconds: the newest sweep that found the port up; 0 never
};

// A sweep left without its end mark by a program that has gone.
struct TAbandonedSweep {
    int64_t Id = 0;
    int64_t LastWrite = 0; // Unix seconds, UTC: when its program last wrote to it
};

struct TFindResult {
    TFindQuery Query;
    std::vector<TFoundDevice> Devices; // by MAC
    bool Truncated = false;            // more devices matched than were asked for
};

// A store that cannot be opened; the text names it ("The store of sightings at ... is
// read-only."). Missing: the store does not exist and was not to be created.
class EStore : public vt::Exception {
public:
    EStore(std::string message, bool missing = false) : vt::Exception(std::move(message)), Missing(missing) {}
    bool Missing;
};

// What RemoveOlderThan removed.
struct TStoreRemoval {
    int64_t Sweeps = 0;
    int64_t Sightings = 0;
};

class TSightingStore {
public:
    // The default store: Sightings.udl in the settings folder, naming Sightings.db beside it.
    static std::string DefaultUdlPath();
    // Writes the default UDL (and its folder) when it does not exist yet.
    static void CreateDefaultUdl(const std::string& udlPath);

    // Opens the store named by the UDL file ("" = the default, created on first use) and
    // migrates it to this program's schema. A SQLite database file that does not exist yet is
    // created empty when its folder exists. With create false, a missing UDL file or SQLite
    // file raises EStore (Missing) and nothing is created. Raises EStore naming the store, with
    // the database's text, on failure, and for a database other than SQLite and PostgreSQL (the
    // upserts are theirs).
    void Open(const std::string& udlPath = "", bool create = true);
    void Close();
    // Closes and opens the same store again (after a lost connection). Raises as Open does.
    void Reopen();
    vt::TDbConnection& Connection() { return FConnection; }
    // Where the store is: its SQLite file, else its data link file. "" before Open.
    const std::string& Location() const { return FLocation; }
    // A database error as a user reads it, naming the store: "The store of sightings at
    // /x/Sightings.db is read-only." or "The store of sightings at /x/Sightings.db: <error>".
    std::string ErrorText(const std::exception& error) const;
    // The connect and statement time-out in seconds (SQLite: the wait for another writer's
    // lock); takes effect at the next Open.
    void SetTimeoutSeconds(int seconds) { FTimeoutSeconds = seconds; }
    int TimeoutSeconds() const { return FTimeoutSeconds; }

    // A new sweep; returns its id. It carries this program's mark until it is finished.
    int64_t BeginSweep(const TSweepRecord& sweep);
    // One switch of a sweep, in one transaction: its result row with what its run found
    // (swept.Observed), and each of swept.Sightings added or, when its place is known, moved to
    // seenAt. A place's facts (port number, VLAN, IPs, vendor, names) change only when seenAt is
    // at least as new as the stored sighting.
    // Returns the number of sightings recorded.
    int RecordSwitch(int64_t sweepId, const TSwitchRecord& swept, int64_t seenAt);
    // The end mark: complete.
    void FinishSweep(int64_t sweepId, int64_t finishedAt);
    // The placement of a sweep's devices and its end mark (ending: a SweepEnding text), in one
    // transaction: each switch's sightings seen at its SeenAt. Returns the sightings recorded.
    // The links the sweep saw go with them.
    int RecordPlacement(int64_t sweepId, const std::vector<TSwitchRecord>& switches, int64_t finishedAt,
                        const std::string& ending, const std::vector<TSweptLink>& links = {});
    // The switches recorded for a sweep, with what their runs found, in the order recorded.
    std::vector<TSwitchRecord> SweepSwitches(int64_t sweepId);
    // Unfinished sweeps whose program has gone: started on this host by a process that no longer
    // runs, or silent for staleSeconds.
    std::vector<TAbandonedSweep> AbandonedSweeps(int64_t staleSeconds);

    // Removes, in one transaction, the sightings last seen before `before` (Unix seconds) and
    // the sweeps that finished before it with their switches' results; a sighting seen since
    // keeps no reference to a removed sweep. Unfinished sweeps stay.
    TStoreRemoval RemoveOlderThan(int64_t before);

    // Devices that match the text (see ParseFindText), at most maxDevices of them. Raises
    // EFindText for a broken MAC notation.
    TFindResult Find(const std::string& text, int maxDevices = 100);

    // Whether a sweep recorded the switch at this address (reached or not).
    bool HasSwitch(const std::string& address);
    // What was seen on each port (ifDescr) of the switch at this address.
    std::map<std::string, TPortSightings> PortSightings(const std::string& address);

    // The links a sweep saw, in the order it found them; none for a sweep that was placed after
    // its program had gone.
    std::vector<TSweptLink> SweepLinks(int64_t sweepId);
    // The newest finished sweep, or 0 when there is none.
    int64_t LastFinishedSweep();
    // A sweep's record (seed, settings, times, ending; without links). Raises EStore when the store
    // has no such sweep.
    TSweepRecord Sweep(int64_t sweepId);

    // For tests and the store-size benchmark: the number of rows of a table of the store.
    int64_t RowCount(const std::string& table);

private:
    void OpenAndMigrate(const std::string& udlPath);
    void RecordSwitchOnce(int64_t sweepId, const TSwitchRecord& swept, int64_t seenAt, int& recorded);
    int RecordSwitchOnce(int64_t sweepId, const TSwitchRecord& swept, int64_t seenAt);
    int UpsertSightings(int64_t sweepId, const TSwitchRecord& swept, int64_t seenAt);
    template <class F> auto Retrying(F step) -> decltype(step());
    std::vector<int64_t> MatchingMacs(const TFindQuery& query, int limit);
    std::vector<TFoundDevice> Places(const std::vector<int64_t>& macs);

    vt::TDbConnection FConnection;
    bool FPostgres = false;
    std::string FLocation;
    std::string FUdlPath;
    int FTimeoutSeconds = 10;
};
