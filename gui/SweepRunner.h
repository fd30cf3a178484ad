#pragma once
// Runs one sweep off the window's thread and records it in the store of sightings. The window
// hears of it only through posted messages: WM_SWEEP_PROGRESS on every change of the counts
// (read them with Progress()), WM_SWEEP_DONE once everything is through (then TakeResult()).
#include "platform/MessageTarget.h"
#include "store/SightingStore.h"
#include "sweep/Sweep.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vt {
constexpr uint32_t WM_SWEEP_PROGRESS = 2069;
constexpr uint32_t WM_SWEEP_DONE = 2070;
} // namespace vt

struct TSweepOutcome {
    TSweepResult Result;
    std::string StoreError; // "" when every switch went into the store
    std::string Error;      // "" unless the sweep could not run at all
    int Stored = 0;         // switches stored
};

class TSweepRunner {
public:
    explicit TSweepRunner(vt::TMessageTarget& target) : FTarget(target) {}
    ~TSweepRunner(); // waits for the sweep
    TSweepRunner(const TSweepRunner&) = delete;
    TSweepRunner& operator=(const TSweepRunner&) = delete;

    // Starts the sweep into store, which the caller has opened: a store that cannot be opened
    // costs no sweep. The runner's thread owns it from here on.
    void Start(TSweepOptions options, std::unique_ptr<TSightingStore> store);
    void Cancel();
    bool Running() const { return FThread.joinable(); }

    TSweepProgress Progress() const;
    // After WM_SWEEP_DONE: joins the thread and hands over what it found.
    TSweepOutcome TakeResult();

private:
    vt::TMessageTarget& FTarget;
    std::unique_ptr<TSweep> FSweep;
    std::unique_ptr<TSightingStore> FStore;
    std::thread FThread;
    mutable std::mutex FLock;
    TSweepProgress FProgress;
    TSweepOutcome FOutcome;
};
