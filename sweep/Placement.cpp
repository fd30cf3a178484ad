#include "sweep/Placement.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

struct TSeen {
    std::size_t Switch;
    const TInterfaceEntry* Port;
    bool Uplink;
};

void AddUnique(std::vector<std::string>& list, const std::string& text) {
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

} // namespace

void PlaceDevices(std::vector<TSweepSwitch>& switches,
                  const std::function<std::string(const std::string&)>& lookupName,
                  const std::function<std::string(const std::string&)>& vendor) {
    std::unordered_set<std::string> queried;
    for (const auto& s : switches)
        queried.insert(s.Swept.Address);

    // Names: of the switches from their neighbours' reports, of devices from the neighbour
    // ports whose MAC was asked.
    std::unordered_map<std::string, std::string> switchNames, macNames;
    for (const auto& s : switches) {
        for (const auto& n : s.Neighbours)
            if (!n.Address.empty() && !n.Name.empty())
                switchNames.emplace(n.Address, n.Name);
        if (!s.Interfaces)
            continue;
        std::lock_guard lock(s.Interfaces->Lock);
        for (const auto& e : s.Interfaces->Items)
            if (e->RemotePort && !e->RemotePort->MacAddress.empty() && !e->RemotePort->DeviceName.empty())
                macNames.emplace(e->RemotePort->MacAddress, e->RemotePort->DeviceName);
    }

    std::map<std::string, std::vector<TSeen>> seen; // by MAC, ordered for a stable result
    std::unordered_map<std::string, std::vector<std::string>> ips;
    for (std::size_t i = 0; i < switches.size(); ++i) {
        TSweepSwitch& s = switches[i];
        if (auto name = switchNames.find(s.Swept.Address); name != switchNames.end())
            s.Swept.Name = name->second;
        s.Uplinks.clear();
        s.Swept.Sightings.clear();
        if (!s.Interfaces)
            continue;
        for (const auto& n : s.Neighbours)
            if (n.Bridge || queried.count(n.Address) != 0)
                s.Uplinks.push_back(n.IfIndex);
        std::sort(s.Uplinks.begin(), s.Uplinks.end());
        s.Uplinks.erase(std::unique(s.Uplinks.begin(), s.Uplinks.end()), s.Uplinks.end());
        std::lock_guard lock(s.Interfaces->Lock);
        for (const auto& e : s.Interfaces->Items) {
            const bool uplink = std::binary_search(s.Uplinks.begin(), s.Uplinks.end(), e->IfIndex);
            for (const auto& mac : e->Devices)
                seen[mac].push_back({i, e.get(), uplink});
        }
        for (const auto& [mac, list] : s.Interfaces->ArpIps)
            for (const auto& ip : list)
                AddUnique(ips[mac], ip);
    }

    for (const auto& [mac, places] : seen) {
        const bool onEdge =
            std::any_of(places.begin(), places.end(), [](const TSeen& p) { return !p.Uplink; });
        int farthest = -1;
        if (!onEdge)
            for (const auto& p : places)
                farthest = std::max(farthest, switches[p.Switch].Swept.Hop);
        std::string name = lookupName ? lookupName(mac) : std::string();
        if (name.empty())
            if (auto n = macNames.find(mac); n != macNames.end())
                name = n->second;
        for (const auto& p : places) {
            if (onEdge ? p.Uplink : switches[p.Switch].Swept.Hop != farthest)
                continue;
            TSighting sighting;
            sighting.MacAddress = mac;
            if (auto found = ips.find(mac); found != ips.end())
                sighting.Ips = found->second;
            sighting.Vendor = vendor ? vendor(mac) : std::string();
            sighting.DeviceName = name;
            sighting.Port = p.Port->IfDescr;
            sighting.IfIndex = p.Port->IfIndex;
            sighting.Vlan = p.Port->VlanId;
            sighting.Uplink = p.Uplink;
            switches[p.Switch].Swept.Sightings.push_back(std::move(sighting));
        }
    }
    for (auto& s : switches)
        std::stable_sort(s.Swept.Sightings.begin(), s.Swept.Sightings.end(),
                         [](const TSighting& a, const TSighting& b) { return a.IfIndex < b.IfIndex; });
}
