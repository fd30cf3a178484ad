#pragma once
// The interfaces by IfIndex and by BridgePort, so that each row of a large table finds its
// interface in constant time. Built from the list as it stands; a later change to the list
// or to those fields needs a new index.
#include "discovery/DataModel.h"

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
