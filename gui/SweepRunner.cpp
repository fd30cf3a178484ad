#include "gui/SweepRunner.h"

#include "app/SweepStore.h"
#include "store/SightingStore.h"

#include <exception>
#include <utility>

TSweepRunner::TSweepRunner(QObject* parent) : QObject(parent) {}

TSweepRunner::~TSweepRunner() {
    if (FSweep)
        FSweep->Cancel();
    if (FThread.joinable())
        FThread.join();
}

void TSweepRunner::Start(TSweepOptions options, std::unique_ptr<TSightingStore> store) {
    if (FThread.joinable())
        FThread.join();
    {
        std::lock_guard lock(FLock);
        FProgress = TSweepProgress();
        FSwitches.clear();
        FSwitchesPending = false;
        FOutcome = TSweepOutcome();
    }
    options.OnProgress = [this](const TSweepProgress& p) {
        {
            std::lock_guard lock(FLock);
            FProgress = p;
        }
        emit ProgressChanged();
    };
    options.OnSwitch = [this](const TSweepSwitchStatus& status, const TSweepSwitch& s) {
        bool signal = false;
        {
            std::lock_guard lock(FLock);
            if (status.Index >= FSwitches.size())
                FSwitches.resize(status.Index + 1);
            TSweepSwitchView& view = FSwitches[status.Index];
            // A step of a run changes its percentage only: the switch itself stays as it started.
            const bool stepOnly = view.Status.State == TSwitchState::Running &&
                                  status.State == TSwitchState::Running && !view.Switch.Swept.Address.empty();
            view.Status = status;
            if (!stepOnly)
                view.Switch = s;
            signal = !std::exchange(FSwitchesPending, true);
        }
        if (signal)
            emit SwitchesChanged();
    };
    FSweep = std::make_unique<TSweep>(std::move(options));
    FStore = std::move(store);
    FThread = std::thread([this] {
        TSweepOutcome outcome;
        {
            // Sweeps an earlier program left unfinished are placed first; a store error there
            // is no reason not to sweep.
            std::string earlier;
            try {
                PlaceAbandonedSweeps(*FStore);
            } catch (const std::exception& e) {
                earlier = std::string("An unfinished earlier sweep could not be placed: ") + e.what();
            }
            // A store error on one switch leaves the later switches to be stored.
            TSweepStoreSink sink(*FStore);
            try {
                outcome.Result = FSweep->Run(&sink);
            } catch (const std::exception& e) {
                outcome.Error = e.what();
            }
            outcome.Stored = sink.Switches;
            std::string text = sink.Lost.empty() ? std::string() : "The sweep stopped. " + sink.Lost;
            for (const auto& line : sink.Errors)
                text += (text.empty() ? "" : "\r\n") + line;
            if (!earlier.empty())
                text += (text.empty() ? "" : "\r\n") + earlier;
            outcome.StoreError = text;
            if (sink.Hung())
                (void)FStore.release(); // the call that hangs still uses it
        }
        FStore.reset();
        {
            std::lock_guard lock(FLock);
            FOutcome = std::move(outcome);
        }
        emit Finished();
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

std::vector<TSweepSwitchView> TSweepRunner::Switches() {
    std::lock_guard lock(FLock);
    FSwitchesPending = false;
    return FSwitches;
}

TSweepOutcome TSweepRunner::TakeResult() {
    if (FThread.joinable())
        FThread.join();
    std::lock_guard lock(FLock);
    return std::move(FOutcome);
}
