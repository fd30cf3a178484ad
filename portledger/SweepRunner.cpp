/*
 * Runs one sweep at a time on a worker thread and hands its switches to the store as they are
 * done. Start waits for an earlier worker, clears the shared state and launches the new one. The
 * worker posts messages to FTarget, and the data itself is fetched with Progress and TakeResult.
 * FLock guards FProgress and FOutcome, which both threads touch.
 */
#include "portledger/SweepRunner.h"

#include "store/SightingStore.h"
#include "sweep/SweepSink.h"

#include <exception>

namespace {

// Each switch in a transaction of its own; a store that fails stops storing, not the sweep.
class TStoreSink : public TSweepSink {
public:
    TStoreSink(const std::string& udl, std::string& error) : FError(error) {
        Try([&] { FStore.Open(udl); });
    }
    void SweepStarted(const TSweepRecord& record) override {
        FSeenAt = record.StartedAt;
        Try([&] { FSweepId = FStore.BeginSweep(record); });
    }
    void SwitchDone(const TSweptSwitch& swept) override {
        Try([&] { FStore.RecordSwitch(FSweepId, swept, FSeenAt); });
    }
    void SweepFinished(const TSweepRecord& record) override {
        Try([&] { FStore.FinishSweep(FSweepId, record.FinishedAt); });
    }

private:
    // Keeps the first error and turns each later call into a no-op, so a failed Open also skips
    // BeginSweep and the recording.
    template <class F> void Try(F step) {
        if (!FError.empty())
            return;
        try {
            step();
        } catch (const std::exception& e) {
            FError = FStore.ErrorText(e);
        }
    }
    TSightingStore FStore;
    int64_t FSweepId = 0;
    int64_t FSeenAt = 0; // every sighting of one sweep carries its start time
    std::string& FError;
};

} // namespace

// The worker uses this object's members, so it must end before they go; cancelling first shortens
// the wait.
TSweepRunner::~TSweepRunner() {
    if (FSweep)
        FSweep->Cancel();
    if (FThread.joinable())
        FThread.join();
}

void TSweepRunner::Start(TSweepOptions options, const std::string& storeUdl) {
    if (FThread.joinable())
        FThread.join();
    {
        std::lock_guard lock(FLock);
        FProgress = TSweepProgress();
        FOutcome = TSweepOutcome();
    }
    options.OnProgress = [this](const TSweepProgress& p) {
        {
            std::lock_guard lock(FLock);
            FProgress = p;
        }
        FTarget.PostMessage(vt::WM_SWEEP_PROGRESS, 0, 0);
    };
    FSweep = std::make_unique<TSweep>(std::move(options));
    FThread = std::thread([this, storeUdl] {
        TSweepOutcome outcome;
        {
            // The inner block destroys the sink, which writes to outcome.StoreError by reference,
            // before outcome is moved.
            TStoreSink sink(storeUdl, outcome.StoreError);
            try {
                outcome.Result = FSweep->Run(&sink);
            } catch (const std::exception& e) {
                outcome.Error = e.what();
            }
        }
        {
            std::lock_guard lock(FLock);
            FOutcome = std::move(outcome);
        }
        FTarget.PostMessage(vt::WM_SWEEP_DONE, 0, 0);
    });
}

void TSweepRunner::Cancel() {
    if (FSweep)
        FSweep->Cancel();
}

TSweepProgress TSweepRunner::Progress() const {
    std::lock_guard lock(FLock);
    return FProgress;
}

// Waits for the worker, then moves the outcome out, so it can be taken once per Start.
TSweepOutcome TSweepRunner::TakeResult() {
    if (FThread.joinable())
        FThread.join();
    std::lock_guard lock(FLock);
    return std::move(FOutcome);
}
