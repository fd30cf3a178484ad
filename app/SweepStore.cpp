#include "app/SweepStore.h"

#include "discovery/VendorRegistry.h"
#include "sweep/Placement.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

std::string LostText(const std::string& what) {
    return "The store of sightings cannot be reached: " + what;
}

} // namespace

int PlaceStoredSweep(TSightingStore& store, int64_t sweepId, int64_t finishedAt, const std::string& ending,
                     const std::vector<TSweptLink>& links) {
    std::vector<TSwitchRecord> switches = store.SweepSwitches(sweepId);
    PlaceObserved(switches, [](const std::string& mac) { return MacVendor(mac); });
    return store.RecordPlacement(sweepId, switches, finishedAt, ending, links);
}

std::vector<int64_t> PlaceAbandonedSweeps(TSightingStore& store, int64_t staleSeconds) {
    std::vector<int64_t> placed;
    for (const auto& s : store.AbandonedSweeps(staleSeconds)) {
        PlaceStoredSweep(store, s.Id, s.LastWrite, SweepEnding::Abandoned);
        placed.push_back(s.Id);
    }
    return placed;
}

// One store call: what it does and, once done, how it went. Shared with the store's thread, so
// that a call that comes back after the sweep gave up on it writes into memory that still exists.
struct TSweepStoreSink::TCall {
    std::function<void(TSightingStore&)> Step;
    bool Done = false;
    bool Ok = false;
    std::string Lost;  // no new connection
    std::string Error; // refused twice
};

// The store's thread and the calls it takes, one at a time.
struct TSweepStoreSink::TWorker {
    std::mutex Lock;
    std::condition_variable Changed;
    std::shared_ptr<TCall> Next;
    bool Quit = false;

    void Run(TSightingStore* store) {
        for (;;) {
            std::shared_ptr<TCall> call;
            {
                std::unique_lock lock(Lock);
                Changed.wait(lock, [&] { return Quit || Next; });
                if (!Next)
                    return;
                call = std::move(Next);
            }
            bool ok = false;
            std::string lost, error;
            try {
                call->Step(*store);
                ok = true;
            } catch (const std::exception&) {
                try {
                    store->Reopen();
                    try {
                        call->Step(*store);
                        ok = true;
                    } catch (const std::exception& e) {
                        error = store->ErrorText(e);
                    }
                } catch (const std::exception& e) {
                    lost = LostText(e.what()); // Reopen's error names the store
                }
            }
            std::lock_guard lock(Lock);
            call->Ok = ok;
            call->Lost = std::move(lost);
            call->Error = std::move(error);
            call->Done = true;
            Changed.notify_all();
        }
    }
};

TSweepStoreSink::TSweepStoreSink(TSightingStore& store)
    : Deadline(std::chrono::seconds(2 * std::max(1, store.TimeoutSeconds()) + 5)), FStore(store),
      FWorker(std::make_shared<TWorker>()) {
    FThread = std::thread([worker = FWorker, s = &store] { worker->Run(s); });
}

TSweepStoreSink::~TSweepStoreSink() {
    {
        std::lock_guard lock(FWorker->Lock);
        FWorker->Quit = true;
    }
    FWorker->Changed.notify_all();
    // A call that hangs keeps its thread; the worker's state lives as long as that thread.
    if (FHung)
        FThread.detach();
    else
        FThread.join();
}

bool TSweepStoreSink::TwiceAtMost(std::function<void(TSightingStore&)> step, std::string& error) {
    if (!Lost.empty())
        return false;
    auto call = std::make_shared<TCall>();
    call->Step = std::move(step);
    std::unique_lock lock(FWorker->Lock);
    FWorker->Next = call;
    FWorker->Changed.notify_all();
    if (!FWorker->Changed.wait_for(lock, Deadline, [&] { return call->Done; })) {
        FHung = true;
        Lost = "The store of sightings did not answer within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Deadline).count()) + " s.";
        return false;
    }
    if (!call->Lost.empty())
        Lost = call->Lost;
    error = call->Error;
    return call->Ok;
}

void TSweepStoreSink::SweepStarted(const TSweepRecord& record) {
    std::string error;
    auto id = std::make_shared<int64_t>(0);
    if (TwiceAtMost([record, id](TSightingStore& store) { *id = store.BeginSweep(record); }, error))
        FSweepId = *id;
    else if (Lost.empty())
        Lost = LostText(error); // without its sweep no switch can be kept
}

void TSweepStoreSink::SwitchDone(const TSwitchRecord& swept) {
    std::string error;
    if (TwiceAtMost(
            [swept, id = FSweepId](TSightingStore& store) { store.RecordSwitch(id, swept, swept.SeenAt); },
            error))
        ++Switches;
    else if (!error.empty())
        Errors.push_back(swept.Address + ": " + error);
}

void TSweepStoreSink::SweepFinished(const TSweepRecord& record) {
    std::string error;
    if (FSweepId == 0)
        return;
    auto recorded = std::make_shared<int>(0);
    if (TwiceAtMost(
            [recorded, id = FSweepId, record](TSightingStore& store) {
                *recorded = PlaceStoredSweep(store, id, record.FinishedAt, record.Ending, record.Links);
            },
            error))
        Recorded = *recorded;
    else if (!error.empty())
        Errors.push_back("the placement of the devices: " + error);
    if (KeepDays <= 0 || !Lost.empty())
        return;
    auto removed = std::make_shared<TStoreRemoval>();
    const int64_t before = record.FinishedAt - int64_t{KeepDays} * 86400;
    if (TwiceAtMost([removed, before](TSightingStore& store) { *removed = store.RemoveOlderThan(before); },
                    error))
        Removed = *removed;
    else if (!error.empty())
        Errors.push_back("the removal of sweeps older than " + std::to_string(KeepDays) + " days: " + error);
}
