#pragma once
// A sweep kept in the store of sightings as it goes: each switch in a transaction of its own as
// it finishes, the placement of the devices from the stored switches at the end, and the end
// mark, then the removal of what has grown too old. A sweep that a program left unfinished (killed, or its
// store lost) is placed by the next program that opens the store for a sweep or a find.
#include "store/SightingStore.h"
#include "sweep/Sweep.h"
#include "sweep/SweepSink.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Places a stored sweep's devices from its stored switches, and writes them with the end mark
// (ending: a SweepEnding text) and the links the sweep saw. Returns the number of sightings recorded.
int PlaceStoredSweep(TSightingStore& store, int64_t sweepId, int64_t finishedAt, const std::string& ending,
                     const std::vector<TSweptLink>& links = {});

// How long a sweep may stay silent before another host's program takes it for abandoned.
constexpr int64_t AbandonedSweepSeconds = 3600;

// Places every sweep whose program has gone without its end mark; returns their ids. Raises
// as the store does.
std::vector<int64_t> PlaceAbandonedSweeps(TSightingStore& store,
                                          int64_t staleSeconds = AbandonedSweepSeconds);

class TSweepStoreSink : public TSweepSink {
public:
    // store must be open and outlive this object; when Hung() it must never be destroyed (the
    // call that hangs still uses it).
    explicit TSweepStoreSink(TSightingStore& store);
    ~TSweepStoreSink() override;
    TSweepStoreSink(const TSweepStoreSink&) = delete;
    TSweepStoreSink& operator=(const TSweepStoreSink&) = delete;

    void SweepStarted(const TSweepRecord& record) override;
    // A switch that the store refuses is tried once more on a new connection: a server restarted
    // since the last switch is back. When that connection cannot be made, the store is lost.
    void SwitchDone(const TSwitchRecord& swept) override;
    void SweepFinished(const TSweepRecord& record) override;
    std::string StopReason() const override { return Lost; }

    int64_t SweepId() const { return FSweepId; }
    // True when a store call did not come back within the deadline (a frozen server, which no
    // time-out of the store's own ends): the store is lost and still in use by that call.
    bool Hung() const { return FHung; }

    // After the placement, the store drops sweeps and sightings older than this many days
    // before the sweep's end (0: keeps everything).
    int KeepDays = SweepLimits::DefaultKeepDays;
    TStoreRemoval Removed{}; // what that removed

    int Switches = 0;                // switches recorded
    int Recorded = 0;                // sightings recorded by the placement
    std::vector<std::string> Errors; // "address: what the database said", and the placement's
    std::string Lost;                // why the store could not be reached; "" while it can
    // How long the sweep waits for one store call (with its reconnect): the store's own time-out
    // twice, and 5 s more.
    std::chrono::milliseconds Deadline;

    struct TCall;
    struct TWorker;

private:
    // Runs step on the store's thread, and again on a new connection when it fails. False with
    // the reason in Lost (no connection, or no answer in time) or in error (refused twice).
    bool TwiceAtMost(std::function<void(TSightingStore&)> step, std::string& error);

    TSightingStore& FStore;
    int64_t FSweepId = 0;
    bool FHung = false;
    std::shared_ptr<TWorker> FWorker;
    std::thread FThread;
};
