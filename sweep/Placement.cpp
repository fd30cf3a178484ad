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

    std::map<TMacAddress, std::vector<TSeen>> seen; // ordered for a stable result
    std::unordered_map<TMacAddress, std::vector<std::string>> ips;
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
            // A text that is no MAC (an agent's odd index) is shown, never placed.
            for (const auto& text : e->Devices)
                if (const auto mac = TMacAddress::TryParse(text))
                    seen[*mac].push_back({i, e.get(), uplink});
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
        const std::string text = mac.Text();
        std::string name = lookupName ? lookupName(text) : std::string();
        if (name.empty())
            if (auto n = macNames.find(text); n != macNames.end())
                name = n->second;
        for (const auto& p : places) {
            if (onEdge ? p.Uplink : switches[p.Switch].Swept.Hop != farthest)
                continue;
            TSighting sighting;
            sighting.MacAddress = mac;
            if (auto found = ips.find(mac); found != ips.end())
                sighting.Ips = found->second;
            sighting.Vendor = vendor ? vendor(text) : std::string();
            sighting.DeviceName = name;
            sighting.Port = p.Port->IfDescr;
            sighting.PortDescription = p.Port->IfAlias;
            sighting.IfIndex = p.Port->IfIndex;
            // The VLAN the MAC was learnt in; a trunk's own VLAN says nothing of it.
            const int32_t learnt = p.Port->LearntVlan(mac);
            sighting.Vlan = learnt >= 0 ? learnt : p.Port->VlanId;
            sighting.Uplink = p.Uplink;
            switches[p.Switch].Swept.Sightings.push_back(std::move(sighting));
        }
    }
    for (auto& s : switches)
        std::stable_sort(s.Swept.Sightings.begin(), s.Swept.Sightings.end(),
                         [](const TSighting& a, const TSighting& b) { return a.IfIndex < b.IfIndex; });
}

std::vector<TPortState> PortStatesOf(const TSweepSwitch& s) {
    constexpr int64_t TicksWrap = int64_t{1} << 32;
    std::vector<TPortState> states;
    if (!s.Interfaces)
        return states;
    const TInterfaceList& list = *s.Interfaces;
    std::lock_guard lock(list.Lock);
    for (const auto& e : list.Items) {
        if (!e || e->BridgePort == -1 || e->OperStatus == 0)
            continue;
        TPortState p{e->IfDescr, e->OperStatus, 0};
        // Before a wrap of sysUpTime the change's time is unknown; so is "since start-up".
        if (e->LastChange > 0 && list.SysUpTime >= e->LastChange && list.SysUpTime < TicksWrap)
            p.ChangedAt = list.ReadAt - (list.SysUpTime - e->LastChange) / 100;
        states.push_back(std::move(p));
    }
    return states;
}

TSwitchObservation ObserveSwitch(const TSweepSwitch& s,
                                 const std::function<std::string(const std::string&)>& lookupName) {
    TSwitchObservation o;
    for (const auto& n : s.Neighbours)
        o.Neighbours.push_back({n.IfIndex, n.Address, n.Name, n.Bridge});
    if (!s.Interfaces)
        return o;
    std::lock_guard lock(s.Interfaces->Lock);
    std::unordered_set<TMacAddress> named;
    for (const auto& e : s.Interfaces->Items) {
        TObservedPort p;
        p.IfIndex = e->IfIndex;
        p.Port = e->IfDescr;
        p.Description = e->IfAlias;
        p.Vlan = e->VlanId;
        for (const auto& text : e->Devices)
            if (const auto mac = TMacAddress::TryParse(text))
                p.Macs.push_back({*mac, e->LearntVlan(*mac)});
        if (e->RemotePort) {
            p.NeighbourMac = e->RemotePort->MacAddress;
            p.NeighbourName = e->RemotePort->DeviceName;
        }
        if (lookupName)
            for (const auto& mac : p.Macs)
                if (named.insert(mac.Mac).second)
                    if (std::string name = lookupName(mac.Mac.Text()); !name.empty())
                        o.Names.emplace_back(mac.Mac, std::move(name));
        o.Ports.push_back(std::move(p));
    }
    std::map<TMacAddress, std::vector<std::string>> arp;
    for (const auto& [mac, ips] : s.Interfaces->ArpIps)
        arp[mac].assign(ips.begin(), ips.end());
    for (auto& [mac, ips] : arp)
        o.ArpIps.emplace_back(mac, std::move(ips));
    return o;
}

void PlaceObserved(std::vector<TSwitchRecord>& switches,
                   const std::function<std::string(const std::string&)>& vendor) {
    std::unordered_map<TMacAddress, std::string> names;
    std::vector<TSweepSwitch> rebuilt;
    for (const auto& swept : switches) {
        TSweepSwitch s;
        s.Swept.Address = swept.Address;
        s.Swept.Hop = swept.Hop;
        s.Swept.Error = swept.Error;
        for (const auto& n : swept.Observed.Neighbours) {
            TSweepNeighbour x;
            x.IfIndex = n.IfIndex;
            x.Address = n.Address;
            x.Name = n.Name;
            x.Bridge = n.Bridge;
            s.Neighbours.push_back(std::move(x));
        }
        for (const auto& [mac, name] : swept.Observed.Names)
            names.emplace(mac, name);
        if (swept.Error.empty()) {
            s.Interfaces = std::make_shared<TInterfaceList>();
            for (const auto& p : swept.Observed.Ports) {
                auto e = std::make_unique<TInterfaceEntry>();
                e->IfIndex = p.IfIndex;
                e->IfDescr = p.Port;
                e->IfAlias = p.Description;
                e->VlanId = p.Vlan;
                for (const auto& mac : p.Macs)
                    e->AddDevice(mac.Mac, mac.Vlan);
                if (!p.NeighbourMac.empty() || !p.NeighbourName.empty()) {
                    e->RemotePort = std::make_unique<TRemotePortEntry>();
                    e->RemotePort->MacAddress = p.NeighbourMac;
                    e->RemotePort->DeviceName = p.NeighbourName;
                }
                s.Interfaces->Items.push_back(std::move(e));
            }
            for (const auto& [mac, ips] : swept.Observed.ArpIps)
                s.Interfaces->ArpIps[mac] = vt::TStringList(ips.begin(), ips.end());
        }
        rebuilt.push_back(std::move(s));
    }
    PlaceDevices(
        rebuilt,
        [&names](const std::string& text) {
            const auto mac = TMacAddress::TryParse(text);
            const auto found = mac ? names.find(*mac) : names.end();
            return found == names.end() ? std::string() : found->second;
        },
        vendor);
    for (std::size_t i = 0; i < switches.size(); ++i) {
        switches[i].Name = rebuilt[i].Swept.Name;
        switches[i].Sightings = std::move(rebuilt[i].Swept.Sightings);
    }
}
