#include "sweep/SweepStore.h"

#include "discovery/VendorRegistry.h"
#include "sweep/Placement.h"

#include <exception>

namespace {

std::string LostText(const std::string& what) {
    return "The store of sightings cannot be reached: " + what;
}

} // namespace

int PlaceStoredSweep(TSightingStore& store, int64_t sweepId, int64_t finishedAt, const std::string& ending) {
    std::vector<TSweptSwitch> switches = store.SweepSwitches(sweepId);
    PlaceObserved(switches, [](const std::string& mac) { return MacVendor(mac); });
    return store.RecordPlacement(sweepId, switches, finishedAt, ending);
}

std::vector<int64_t> PlaceAbandonedSweeps(TSightingStore& store, int64_t staleSeconds) {
    std::vector<int64_t> placed;
    for (const auto& s : store.AbandonedSweeps(staleSeconds)) {
        PlaceStoredSweep(store, s.Id, s.LastWrite, SweepEnding::Abandoned);
        placed.push_back(s.Id);
    }
    return placed;
}

template <class F> bool TSweepStoreSink::TwiceAtMost(F step, std::string& error) {
    if (!Lost.empty())
        return false;
    try {
        step();
        return true;
    } catch (const std::exception&) {
    }
    try {
        FStore.Reopen();
    } catch (const std::exception& e) {
        Lost = LostText(e.what());
        return false;
    }
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

void TSweepStoreSink::SweepStarted(const TSweepRecord& record) {
    std::string error;
    if (!TwiceAtMost([&] { FSweepId = FStore.BeginSweep(record); }, error) && Lost.empty())
        Lost = LostText(error); // without its sweep no switch can be kept
}

void TSweepStoreSink::SwitchDone(const TSweptSwitch& swept) {
    std::string error;
    if (TwiceAtMost([&] { FStore.RecordSwitch(FSweepId, swept, swept.SeenAt); }, error))
        ++Switches;
    else if (!error.empty())
        Errors.push_back(swept.Address + ": " + error);
}

void TSweepStoreSink::SweepFinished(const TSweepRecord& record) {
    std::string error;
    if (FSweepId == 0)
        return;
    if (!TwiceAtMost([&] { Recorded = PlaceStoredSweep(FStore, FSweepId, record.FinishedAt, record.Ending); },
                     error) &&
        !error.empty())
        Errors.push_back("the placement of the devices: " + error);
}
