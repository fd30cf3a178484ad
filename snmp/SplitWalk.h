#pragma once
// One column walked as several chains of requests at once. A walk asks for each row after the
// one before, so a forwarding table of 5,000 MACs is 5,000 round trips one after another in v1
// (200 in v2c). Here, while request slots are free, the part of the column still ahead of a
// chain is cut at a guessed row name, and the piece after the cut is walked from there by a chain
// of its own. Pieces are joined only where they meet exactly: the chain before the cut ran into
// the first row the piece after it gave. So the rows, their order and the walk's end are those of
// one chain from the start. A piece that fails, or whose rows are not in order, is dropped, and
// the chain before it walks on through it as a single chain would.
#include "platform/TextList.h"

#include <functional>
#include <string>
#include <vector>

class TvtWalkRows;

struct TWalkRow {
    std::string Oid;
    std::string Value;
};

// One request of a chain: appends the rows the agent gives after from, in its order, and
// returns false when the agent said there is nothing after them (noSuchName, endOfMibView, no
// rows). Failures raise.
using TChainStep = std::function<bool(const std::string& from, std::vector<TWalkRow>& rows)>;

struct TSplitWalkOptions {
    // Chains walking at once, at most.
    int MaxChains = 8;
    // Rows one request gives (1 for GetNext, the max-repetitions of GetBulk): a piece shorter than
    // a few requests is not worth a cut.
    int RowsPerRequest = 1;
    // Cuts are made only while the column's requests take at least this long on average: on a
    // near, fast agent more chains only add requests (and threads) for the agent to serve.
    int MinRoundTripUs = 2000;
    // Whether a request sent now would go out at once; cuts are made only then.
    std::function<bool()> HasRoom;
    // The step of each chain (a GetBulk chain keeps its own max-repetitions).
    std::function<TChainStep()> MakeStep;
};

struct TSplitWalkStats {
    int Cuts = 0;   // pieces started after the first
    int Joined = 0; // pieces whose rows were taken
};

// The rows under the column base by the rules of TvtWalkRows (maxRows, rows out of order, rows seen
// before), appended to oids and values; returns their number. A failure raises once the chains
// have ended, with the rows before it appended. outOfOrder, when given, follows the count of rows
// out of order.
int SplitWalk(const std::string& base, int maxRows, const TSplitWalkOptions& options, vt::TStringList& oids,
              vt::TStringList& values, int* outOfOrder = nullptr, TSplitWalkStats* stats = nullptr);
// The same, going on after the rows out already holds.
int SplitWalk(TvtWalkRows& out, const TSplitWalkOptions& options, int* outOfOrder = nullptr,
              TSplitWalkStats* stats = nullptr);
