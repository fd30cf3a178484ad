#include "discovery/DataModel.h"

void TInterfaceEntry::AddDevice(const std::string& mac) {
    // Devices may have been replaced or cut behind our back (fixtures assign it): that shows
    // in its length or in the last text the set covers. Start again from the list then.
    if (Devices.size() < FSeenCount || (FSeenCount > 0 && Devices[FSeenCount - 1] != FLastSeen)) {
        FSeen.clear();
        FSeenCount = 0;
    }
    for (; FSeenCount < Devices.size(); ++FSeenCount)
        FSeen.insert(Devices[FSeenCount]);
    if (FSeen.insert(mac).second) {
        Devices.push_back(mac);
        ++FSeenCount;
    }
    if (FSeenCount > 0)
        FLastSeen = Devices[FSeenCount - 1];
}

void TInterfaceEntry::AddDevice(TMacAddress mac, int32_t vlan) {
    AddDevice(mac.Text());
    if (vlan >= 0)
        LearntVlans.emplace(mac, vlan);
}

int32_t TInterfaceEntry::LearntVlan(TMacAddress mac) const {
    const auto found = LearntVlans.find(mac);
    return found == LearntVlans.end() ? -1 : found->second;
}
