#pragma once
// Hands a sweep's switches to the store of sightings: one transaction per switch, so that a
// store failure on one switch leaves the others recorded. The errors are kept for the caller.
#include "store/SightingStore.h"
#include "sweep/SweepSink.h"

#include <chrono>
#include <string>
#include <vector>

class TSweepStoreSink : public TSweepSink {
public:
    // store must be open and outlive this object.
    explicit TSweepStoreSink(TSightingStore& store) : FStore(store) {}

    void SweepStarted(const TSweepRecord& record) override { FSweepId = FStore.BeginSweep(record); }
    void SwitchDone(const TSweptSwitch& swept) override {
        try {
            Recorded += FStore.RecordSwitch(FSweepId, swept, Now());
        } catch (const std::exception& e) {
            Errors.push_back(swept.Address + ": " + FStore.ErrorText(e));
        }
    }
    void SweepFinished(const TSweepRecord& record) override {
        try {
            FStore.FinishSweep(FSweepId, record.FinishedAt);
        } catch (const std::exception& e) {
            Errors.push_back(FStore.ErrorText(e));
        }
    }

    int Recorded = 0;                // sightings recorded
    std::vector<std::string> Errors; // "address: what the store said", naming the store

private:
    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    TSightingStore& FStore;
    int64_t FSweepId = 0;
};
