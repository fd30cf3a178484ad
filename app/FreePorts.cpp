#include "app/FreePorts.h"

#include <set>

namespace {

bool Down(int32_t operStatus) {
    return operStatus == 2 || operStatus == 6 || operStatus == 7; // down, notPresent, lowerLayerDown
}

} // namespace

std::vector<TFreePort> FreePorts(const TInterfaceList& list, int days, int64_t now,
                                 const std::map<std::string, TPortSightings>* history) {
    const int64_t span = int64_t{days} * 86400;
    std::vector<TFreePort> free;
    for (const auto& e : list.Items) {
        if (!e || e->BridgePort == -1 || !Down(e->OperStatus) || e->RemotePort)
            continue;
        std::set<int32_t> vlans;
        for (const auto& [mac, vlan] : e->LearntVlans)
            if (vlan >= 0)
                vlans.insert(vlan);
        if (vlans.size() > 1)
            continue;
        TFreePort port;
        port.IfIndex = e->IfIndex;
        port.Port = e->IfDescr;
        port.Description = e->IfAlias;
        port.Change = LastChangeOf(e->LastChange, list.SysUpTime, list.ReadAt);
        // Down for long enough: a change long ago, at least long ago, or none since start-up.
        const bool quiet =
            port.Change.Kind == TLastChangeKind::SinceStartUp ||
            ((port.Change.Kind == TLastChangeKind::At || port.Change.Kind == TLastChangeKind::AtLeast) &&
             port.Change.AgeSeconds >= span);
        if (!quiet)
            continue;
        if (history) {
            if (const auto h = history->find(e->IfDescr); h != history->end()) {
                // A sweep that found it up within the span knows better than an uptime that wrapped.
                if (h->second.Uplink || h->second.Vlans > 1 || h->second.LastSeen >= now - span ||
                    h->second.LastUp >= now - span)
                    continue;
                port.LastDevice = h->second.LastSeen;
            }
        }
        free.push_back(std::move(port));
    }
    return free;
}
