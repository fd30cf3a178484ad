#include "discovery/InterfaceIndex.h"

TInterfaceIndex::TInterfaceIndex(const TInterfaceEntries& items) {
    FByIfIndex.reserve(items.size());
    FByBridgePort.reserve(items.size());
    // try_emplace keeps the first entry of a repeated key.
    for (const auto& entry : items) {
        FByIfIndex.try_emplace(entry->IfIndex, entry.get());
        FByBridgePort.try_emplace(entry->BridgePort, entry.get());
    }
}

TInterfaceEntry* TInterfaceIndex::ByIfIndex(int32_t ifIndex) const {
    const auto it = FByIfIndex.find(ifIndex);
    return it == FByIfIndex.end() ? nullptr : it->second;
}

TInterfaceEntry* TInterfaceIndex::ByBridgePort(int32_t bridgePort) const {
    const auto it = FByBridgePort.find(bridgePort);
    return it == FByBridgePort.end() ? nullptr : it->second;
}
