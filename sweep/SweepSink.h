#pragma once
// Where a sweep hands its switches: the store of sightings, or nothing. Called from the
// sweep's own thread, one call at a time, after the placement of every device is known.
#include "store/Sightings.h"

class TSweepSink {
public:
    virtual ~TSweepSink() = default;

    // Before the first switch.
    virtual void SweepStarted(const TSweepRecord& /*record*/) {}
    // Each switch queried, reached or not, with the devices placed on its ports.
    virtual void SwitchDone(const TSweptSwitch& swept) = 0;
    // The record with its FinishedAt; also after a cancel.
    virtual void SweepFinished(const TSweepRecord& /*record*/) {}
};
