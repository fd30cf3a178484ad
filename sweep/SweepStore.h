#pragma once
// A sweep kept in the store of sightings as it goes: each switch in a transaction of its own as
// it finishes, the placement of the devices from the stored switches at the end, and the end
// mark. A sweep that a program left unfinished (killed, or its store lost) is placed by the
// next program that opens the store for a sweep or a find.
#include "store/SightingStore.h"
#include "sweep/SweepSink.h"

#include <cstdint>
#include <string>
#include <vector>

// Places a stored sweep's devices from its stored switches, and writes them with the end mark
// (ending: a SweepEnding text). Returns the number of sightings recorded.
int PlaceStoredSweep(TSightingStore& store, int64_t sweepId, int64_t finishedAt, const std::string& ending);

// How long a sweep may stay silent before another host's program takes it for abandoned.
constexpr int64_t AbandonedSweepSeconds = 3600;

// Places every sweep whose program has gone without its end mark; returns their ids. Raises
// as the store does.
std::vector<int64_t> PlaceAbandonedSweeps(TSightingStore& store,
                                          int64_t staleSeconds = AbandonedSweepSeconds);

class TSweepStoreSink : public TSweepSink {
public:
    // store must be open and outlive this object.
    explicit TSweepStoreSink(TSightingStore& store) : FStore(store) {}

    void SweepStarted(const TSweepRecord& record) override;
    // A switch that the store refuses is tried once more on a new connection: a server restarted
    // since the last switch is back. When that connection cannot be made, the store is lost.
    void SwitchDone(const TSweptSwitch& swept) override;
    void SweepFinished(const TSweepRecord& record) override;
    std::string StopReason() const override { return Lost; }

    int64_t SweepId() const { return FSweepId; }

    int Switches = 0;                // switches recorded
    int Recorded = 0;                // sightings recorded by the placement
    std::vector<std::string> Errors; // "address: what the database said", and the placement's
    std::string Lost;                // why the store could not be reached; "" while it can

private:
    // Runs step; on failure reconnects once and runs it again. False with the error in Lost
    // (no connection) or in error (the store refused it twice).
    template <class F> bool TwiceAtMost(F step, std::string& error);

    TSightingStore& FStore;
    int64_t FSweepId = 0;
};
