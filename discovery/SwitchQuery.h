#pragma once
// One query of one switch: the walker made from the settings, the vendor probe and every stage
// in its order, the error and its advice, and the trace log. The single query (TSNMPThread) and
// each switch of a sweep run through here.
#include "discovery/DataModel.h"
#include "discovery/QuerySettings.h"
#include "discovery/RunProgress.h"

#include <atomic>
#include <functional>
#include <string>

class TRunLog;
class TWalker;

// What a caller adds to a query.
struct TSwitchQueryHooks {
    // Set by another thread, it ends the run's walks within a short poll ("Cancelled").
    const std::atomic<bool>* Stop = nullptr;
    // Called once the walker exists, before the first stage.
    std::function<void(TWalker& walker, TRunLog& log)> Started;
    // When set, a neighbour whose address it refuses is not asked for its port's MAC.
    std::function<bool(const std::string& address)> NeighbourAllowed;
    // Called after the stages with the run's walker and log, while they still live; its errors
    // end the run as the stages' do.
    std::function<void(TWalker& walker, TRunLog& log)> AfterStages;
};

struct TSwitchQueryResult {
    std::string Error;  // "" when the run succeeded
    std::string Advice; // a second line for a failed run: see RunErrorAdvice
    // The agent's port refused every try at once: Advice says all there is to say.
    bool Refused = false;
    std::string LogPath; // where the trace log went; "" when none was written
};

// Runs the query of host into interfaces, reporting steps to progress. The trace log's lines
// are kept in logLines and, with settings.Logging, written to settings.LogDirectory. Never
// raises: a failure is the result's Error.
TSwitchQueryResult RunSwitchQuery(const std::string& host, const TQuerySettings& settings,
                                  TInterfaceList& interfaces, TRunProgress& progress,
                                  vt::TStringList& logLines, const TSwitchQueryHooks& hooks = {});
