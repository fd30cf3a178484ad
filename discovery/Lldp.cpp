#include "discovery/Lldp.h"

#include "discovery/Cdp.h"
#include "discovery/InterfaceIndex.h"
#include "discovery/NeighbourCapabilities.h"
#include "discovery/NeighbourWork.h"
#include "discovery/Oids.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/Stages.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/HostAddress.h"
#include "platform/vtUtils.h"

#include <set>

namespace {

// The capability bits, bit 0 first (802.1AB; the last three from its 2009 revision).
const char* const CapabilityBitNames[] = {"other",
                                          "repeater",
                                          "bridge",
                                          "WLAN access point",
                                          "router",
                                          "telephone",
                                          "DOCSIS cable device",
                                          "station only",
                                          "C-VLAN component",
                                          "S-VLAN component",
                                          "two-port MAC relay"};

bool CapabilityBit(const std::string& octets, std::size_t bit) {
    return bit / 8 < octets.size() &&
           (static_cast<unsigned char>(octets[bit / 8]) & (0x80u >> (bit % 8))) != 0;
}

int32_t ComponentAsInt(const vt::TStringList& parts, std::size_t index) {
    return vt::StrToIntDef(vt::ListAt(parts, index), -1);
}

} // namespace

namespace Lldp {

int32_t RowBridgePort(const vt::TStringList& oidParts) {
    return ComponentAsInt(oidParts, 12);
}

std::string ManagementAddress(const vt::TStringList& oidParts) {
    const int32_t subtype = ComponentAsInt(oidParts, 14);
    const int32_t length = ComponentAsInt(oidParts, 15);
    if (subtype == 1 && length == 4)
        return vt::ListAt(oidParts, 16) + "." + vt::ListAt(oidParts, 17) + "." + vt::ListAt(oidParts, 18) +
               "." + vt::ListAt(oidParts, 19);
    if (subtype != 2 || length != 16 || oidParts.size() != 32)
        return {};
    std::string octets;
    for (std::size_t i = 16; i < 32; ++i) {
        const int32_t b = ComponentAsInt(oidParts, i);
        if (b < 0 || b > 255)
            return {};
        octets += static_cast<char>(b);
    }
    return IPv6OctetsText(octets);
}

std::vector<TInterfaceEntry*>
AttachedInterfaces(const TInterfaceIndex& index, const vt::TStringList& oids,
                   const std::function<bool(const TInterfaceEntry&)>& hasNeighbour) {
    std::vector<TInterfaceEntry*> attached;
    std::set<const TInterfaceEntry*> taken;
    vt::TStringList parts;
    for (const auto& oid : oids) {
        SplitAtChar(oid, '.', parts);
        TInterfaceEntry* iface = index.ByBridgePort(RowBridgePort(parts));
        if (iface && (hasNeighbour(*iface) || !taken.insert(iface).second))
            iface = nullptr;
        attached.push_back(iface);
    }
    return attached;
}

std::vector<std::pair<TInterfaceEntry*, std::string>> ManagementAddresses(const TInterfaceIndex& index,
                                                                          const vt::TStringList& oids) {
    std::vector<std::pair<TInterfaceEntry*, std::string>> rows;
    vt::TStringList parts;
    for (const auto& oid : oids) {
        SplitAtChar(oid, '.', parts);
        TInterfaceEntry* iface = index.ByBridgePort(RowBridgePort(parts));
        if (!iface)
            continue;
        if (std::string address = ManagementAddress(parts); !address.empty())
            rows.emplace_back(iface, std::move(address));
    }
    return rows;
}

bool TakesAddress(const std::string& known, const std::string& address) {
    const auto v6 = [](const std::string& a) { return a.find(':') != std::string::npos; };
    return !v6(address) || known.empty() || v6(known);
}

bool SaysBridge(const std::string& octets) {
    return CapabilityBit(octets, 2);
}

bool SaysRouter(const std::string& octets) {
    return CapabilityBit(octets, 4);
}

std::vector<std::string> CapabilityNames(const std::string& octets) {
    std::vector<std::string> names;
    for (std::size_t bit = 0; bit < octets.size() * 8; ++bit)
        if (CapabilityBit(octets, bit))
            names.push_back(bit < std::size(CapabilityBitNames) ? CapabilityBitNames[bit]
                                                                : "LLDP bit " + std::to_string(bit));
    return names;
}

void ReadCapabilities(TWalker& walker, const std::string& host, TInterfaceList& list, TRunLog& log,
                      std::map<int32_t, TNeighbourCapabilities>& capabilities) {
    try {
        vt::TStringList oids, values, parts;
        walker.Walk(host, RemSysCapEnabled, oids, values);
        log.Walk("lldpRemSysCapEnabled", RemSysCapEnabled, oids, values);
        std::lock_guard lock(list.Lock);
        const TInterfaceIndex index(list.Items);
        for (std::size_t i = 0; i < oids.size() && i < values.size(); ++i) {
            SplitAtChar(oids[i], '.', parts);
            if (const TInterfaceEntry* iface = index.ByBridgePort(RowBridgePort(parts)))
                capabilities[iface->IfIndex].AddLldp(values[i]);
        }
    } catch (const std::exception& e) {
        log.Error("ReadBridgeNeighbours", e.what(), RemSysCapEnabled);
    }
}

} // namespace Lldp

void TDiscoveryStages::StartLldpNeighboursAhead(const std::string& host) {
    if (!FWalker.AsksHostsTogether() || NeighbourAllowed)
        return;
    {
        // The stages would add to interfaces already there.
        std::lock_guard lock(FInterfaces.Lock);
        if (!FInterfaces.Items.empty())
            return;
    }
    // The stages read the values of the first three and the row names of the others.
    vt::TStringList ifRows, ifIndexes, portRows, ports, mapRows, portIfIndexes;
    vt::TStringList cdp, cdpValues, portIds, portIdValues, addresses, addressValues;
    if (!FWalker.PeekAhead(host, Oid::IfIndex, ifRows, ifIndexes) ||
        !FWalker.PeekAhead(host, Oid::Dot1dBasePort, portRows, ports) ||
        !FWalker.PeekAhead(host, Oid::Dot1dBasePortIfIndex, mapRows, portIfIndexes) ||
        !FWalker.PeekAhead(host, Cdp::CacheAddress, cdp, cdpValues) ||
        !FWalker.PeekAhead(host, Lldp::RemPortId, portIds, portIdValues) ||
        !FWalker.PeekAhead(host, Lldp::RemManAddrIfSubtype, addresses, addressValues))
        return;
    LoopbackNeighbours = IsLoopbackAddress(host);
    // The interfaces and bridge ports the stages will find, the ports the CDP stage will give a
    // neighbour, and so the neighbours the LLDP stage will attach, in its order, with the
    // addresses it will give them.
    std::vector<TRemotePortEntry> entries;
    try {
        TInterfaceEntries interfaces;
        AppendInterfaces(interfaces, ifIndexes);
        SetBridgePorts(TInterfaceIndex(interfaces), ports, portIfIndexes);
        const TInterfaceIndex index(interfaces);
        std::set<const TInterfaceEntry*> withCdp;
        for (const TInterfaceEntry* iface : Cdp::AttachedInterfaces(index, cdp))
            withCdp.insert(iface);
        std::map<const TInterfaceEntry*, std::size_t> byInterface;
        for (const TInterfaceEntry* iface : Lldp::AttachedInterfaces(
                 index, portIds, [&](const TInterfaceEntry& i) { return withCdp.count(&i) != 0; }))
            if (iface) {
                byInterface[iface] = entries.size();
                entries.emplace_back().IsLLDP = true;
            }
        for (const auto& [iface, address] : Lldp::ManagementAddresses(index, addresses))
            if (auto at = byInterface.find(iface);
                at != byInterface.end() && Lldp::TakesAddress(entries[at->second].IpAddress, address))
                entries[at->second].IpAddress = address;
    } catch (const std::exception&) {
        return; // rows the stages themselves will fail on, and log
    }
    std::vector<TRemotePortEntry*> named;
    for (auto& entry : entries)
        named.push_back(&entry);
    PrefetchNeighbours(named);
}

void TDiscoveryStages::GetLLDPCachedInfo(const std::string& host) {
    LoopbackNeighbours = IsLoopbackAddress(host);
    TNeighbourWork work;
    try {
        vt::TStringList oids, values;
        FWalker.Walk(host, Lldp::RemPortId, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const auto attached = Lldp::AttachedInterfaces(
                TInterfaceIndex(FInterfaces.Items), oids,
                [](const TInterfaceEntry& iface) { return iface.RemotePort != nullptr; });
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TRemotePortEntry& entry = work.Create();
                entry.IsLLDP = true;
                entry.PortId = i < values.size() ? values[i] : std::string();
                if (attached[i])
                    work.Attach(*attached[i], &entry);
            }
        }
        FProgress.Step();
        FLog.Walk("lldpRemPortId", Lldp::RemPortId, oids, values);
        oids.clear();
        values.clear();

        FillEntryColumn(FWalker, FInterfaces, work, host, "lldpRemPortDesc", Lldp::RemPortDesc,
                        &TRemotePortEntry::PortName, FLog, &FProgress);
        FillEntryColumn(FWalker, FInterfaces, work, host, "lldpRemSysName", Lldp::RemSysName,
                        &TRemotePortEntry::DeviceName, FLog, &FProgress);

        // Who the neighbour is when it gives no name or port description. No progress steps:
        // the percentages of a run stay as they were.
        FillEntryNumbers(FWalker, FInterfaces, work, host, "lldpRemChassisIdSubtype",
                         Lldp::RemChassisIdSubtype, &TRemotePortEntry::ChassisIdSubtype, FLog);
        FillEntryColumn(FWalker, FInterfaces, work, host, "lldpRemChassisId", Lldp::RemChassisId,
                        &TRemotePortEntry::ChassisId, FLog);
        FillEntryNumbers(FWalker, FInterfaces, work, host, "lldpRemPortIdSubtype", Lldp::RemPortIdSubtype,
                         &TRemotePortEntry::PortIdSubtype, FLog);

        FWalker.Walk(host, Lldp::RemManAddrIfSubtype, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            for (const auto& [iface, address] :
                 Lldp::ManagementAddresses(TInterfaceIndex(FInterfaces.Items), oids)) {
                if (!iface->RemotePort || !Lldp::TakesAddress(iface->RemotePort->IpAddress, address))
                    continue;
                iface->RemotePort->IpAddress = address;
                iface->RemotePort->IsLLDP = true;
            }
        }
        FProgress.Step();
        FLog.Walk("lldpRemIndex", Lldp::RemManAddrIfSubtype, oids, values);

        CollectRemoteMacAddresses(work.Entries);
    } catch (const std::exception& e) {
        FLog.Error("GetLLDPCachedInfo", e.what(), "unknown");
    }
    FProgress.Step();
}
