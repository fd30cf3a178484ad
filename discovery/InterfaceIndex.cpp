#include "discovery/InterfaceIndex.h"

#include "platform/Convert.h"
#include "platform/vtUtils.h"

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

void AppendInterfaces(TInterfaceEntries& items, const vt::TStringList& ifIndexValues) {
    for (const auto& value : ifIndexValues) {
        auto entry = std::make_unique<TInterfaceEntry>();
        entry->IfIndex = vt::StrToIntDef(value, 0);
        items.push_back(std::move(entry));
    }
}

void SetBridgePorts(const TInterfaceIndex& index, const vt::TStringList& ports,
                    const vt::TStringList& ifIndexes) {
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (TInterfaceEntry* entry = index.ByIfIndex(vt::StrToIntDef(vt::ListAt(ifIndexes, i), 0)))
            entry->BridgePort = vt::StrToIntDef(ports[i], -1);
}
