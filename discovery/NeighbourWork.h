#pragma once
// What the CDP and LLDP stages share: the entries a neighbour stage creates and the column
// walks that fill them by position.
#include "discovery/DataModel.h"

#include <memory>
#include <string>
#include <vector>

class TWalker;
class TRunLog;
class TRunProgress;

// The entries a neighbour stage creates, in the order of its first walk. Entries not attached
// to an interface are owned here and released with it when the stage ends.
class TNeighbourWork {
public:
    std::vector<TRemotePortEntry*> Entries;

    TRemotePortEntry& Create();
    // Makes entry the interface's RemotePort; an entry attached there before becomes ours.
    void Attach(TInterfaceEntry& iface, TRemotePortEntry* entry);
    TRemotePortEntry& At(std::size_t index) const;

private:
    std::vector<std::unique_ptr<TRemotePortEntry>> FDetached;
};

// Walks one more column of a neighbour table, row i filling field of entry i by position, and
// logs it as property. progress (when given) takes its step between the walk and the log lines.
void FillEntryColumn(TWalker& walker, TInterfaceList& list, const TNeighbourWork& work,
                     const std::string& host, const char* property, const char* oid,
                     std::string TRemotePortEntry::*field, TRunLog& log, TRunProgress* progress = nullptr);

// The same for a column of numbers; a value that is no number counts as 0.
void FillEntryNumbers(TWalker& walker, TInterfaceList& list, const TNeighbourWork& work,
                      const std::string& host, const char* property, const char* oid,
                      int32_t TRemotePortEntry::*field, TRunLog& log);
