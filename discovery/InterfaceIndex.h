#pragma once
// The interfaces by IfIndex and by BridgePort, so that each row of a large table finds its
// interface in constant time. Built from the list as it stands; a later change to the list
// or to those fields needs a new index.
#include "discovery/DataModel.h"
#include "platform/TextList.h"

#include <cstdint>
#include <unordered_map>

class TInterfaceIndex {
public:
    explicit TInterfaceIndex(const TInterfaceEntries& items);

    // First entry, in list order, with that IfIndex / BridgePort; nullptr when there is none.
    TInterfaceEntry* ByIfIndex(int32_t ifIndex) const;
    TInterfaceEntry* ByBridgePort(int32_t bridgePort) const;

private:
    std::unordered_map<int32_t, TInterfaceEntry*> FByIfIndex;
    std::unordered_map<int32_t, TInterfaceEntry*> FByBridgePort;
};

// The interfaces stage's entries: one per ifIndex row, in its order, appended to items.
void AppendInterfaces(TInterfaceEntries& items, const vt::TStringList& ifIndexValues);

// The bridge ports stage: dot1dBasePort row i is the bridge port of the interface that
// dot1dBasePortIfIndex row i names. Raises when the second column is the shorter.
void SetBridgePorts(const TInterfaceIndex& index, const vt::TStringList& ports,
                    const vt::TStringList& ifIndexes);
