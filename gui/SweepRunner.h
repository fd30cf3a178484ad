#pragma once
// Runs one sweep off the window's thread and records it in the store of sightings. The window
// hears of it only through the signals, which are emitted on the sweep's thread: connect them
// queued. ProgressChanged on every change of the counts, SwitchesChanged when a switch is
// queued, steps or ends, Finished once everything is through (then TakeResult()).
#include "store/SightingStore.h"
#include "sweep/Sweep.h"

#include <QMetaType>
#include <QObject>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TSweepOutcome {
    TSweepResult Result;
    std::string StoreError; // "" when every switch went into the store
    std::string Error;      // "" unless the sweep could not run at all
    int Stored = 0;         // switches stored
};

// One switch as the sweep last reported it.
struct TSweepSwitchView {
    TSweepSwitchStatus Status;
    TSweepSwitch Switch;
};

class TSweepRunner : public QObject {
    Q_OBJECT
public:
    explicit TSweepRunner(QObject* parent = nullptr);
    ~TSweepRunner() override; // waits for the sweep
    TSweepRunner(const TSweepRunner&) = delete;
    TSweepRunner& operator=(const TSweepRunner&) = delete;

    // Starts the sweep into store, which the caller has opened: a store that cannot be opened
    // costs no sweep. The runner's thread owns it from here on.
    void Start(TSweepOptions options, std::unique_ptr<TSightingStore> store);
    void Cancel();
    bool Running() const { return FThread.joinable(); }

    // The latest counts.
    TSweepProgress Progress() const;
    // Every switch known so far, in the order queued; from here on a change emits
    // SwitchesChanged again.
    std::vector<TSweepSwitchView> Switches();
    // After Finished: joins the thread and hands over what it found.
    TSweepOutcome TakeResult();

signals:
    // The counts themselves are read with Progress(), under the runner's lock: a copy made on
    // the sweep's thread and read on the window's would pass through Qt's event queue unseen by
    // the thread checker.
    void ProgressChanged();
    // Read them with Switches(). Changes until then add no further signal.
    void SwitchesChanged();
    // The sweep's last act: the store is closed and the outcome is waiting.
    void Finished();

private:
    std::unique_ptr<TSweep> FSweep;
    std::unique_ptr<TSightingStore> FStore;
    std::thread FThread;
    mutable std::mutex FLock;
    TSweepProgress FProgress;
    std::vector<TSweepSwitchView> FSwitches;
    bool FSwitchesPending = false; // SwitchesChanged emitted and not read yet
    TSweepOutcome FOutcome;
};
