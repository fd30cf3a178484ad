#pragma once
// One switch of a sweep: today's discovery run with its neighbour-MAC queries kept inside the
// allowed addresses, then the capabilities its neighbours report.
#include "discovery/DataModel.h"
#include "sweep/NeighbourRule.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct TSweepOptions;

struct TSwitchRun {
    std::shared_ptr<TInterfaceList> Interfaces = std::make_shared<TInterfaceList>();
    std::string Error;                                      // "" when the run succeeded
    std::string Advice;                                     // a failed run's second line, as a query gives it
    std::map<int32_t, TNeighbourCapabilities> Capabilities; // by ifIndex, of each port's neighbour

    TNeighbourCapabilities CapabilitiesAt(int32_t ifIndex) const;
};

// allowed (when set) decides which neighbours are asked for their port's MAC; of those, only the
// ones that report bridge or router capability are, unless options.QueryAnyNeighbour. stop (may
// be null): set by another thread, it ends the run's walks within a short poll, with the error
// "Cancelled". stepped (may be empty) hears each step of the run, as its percentage of a
// complete run, on the run's thread.
TSwitchRun RunSwitch(const std::string& address, const TSweepOptions& options,
                     const std::function<bool(const std::string&)>& allowed,
                     const std::atomic<bool>* stop = nullptr, const std::function<void(int)>& stepped = {});
