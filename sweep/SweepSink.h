#pragma once
// Where a sweep hands its switches: the store of sightings, or nothing.
#include "store/Sightings.h"

#include <string>

class TSweepSink {
public:
    virtual ~TSweepSink() = default;

    // Before the first switch, from the thread that runs the sweep.
    virtual void SweepStarted(const TSweepRecord& /*record*/) {}
    // Each switch as soon as its run ends, reached or not, with what its run found (Observed)
    // and no sightings yet: devices are placed once every switch is through. From the sweep's
    // threads, one call at a time. A switch whose run a cancel stopped is not handed on.
    virtual void SwitchDone(const TSwitchRecord& swept) = 0;
    // Once every switch is through, with FinishedAt and Ending; also after a cancel.
    virtual void SweepFinished(const TSweepRecord& /*record*/) {}
    // Not empty once the sink can take nothing more (its store is lost): the sweep then starts
    // no other switch and stops the running ones, as a cancel does, and gives this reason.
    virtual std::string StopReason() const { return {}; }
};
