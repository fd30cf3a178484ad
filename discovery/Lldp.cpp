#include "discovery/Lldp.h"

#include "discovery/InterfaceIndex.h"
#include "discovery/NeighbourCapabilities.h"
#include "discovery/NeighbourWork.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/Stages.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/HostAddress.h"
#include "platform/vtUtils.h"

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

void TDiscoveryStages::GetLLDPCachedInfo(const std::string& host) {
    LoopbackNeighbours = IsLoopbackAddress(host);
    TNeighbourWork work;
    try {
        vt::TStringList oids, values, parts;
        FWalker.Walk(host, Lldp::RemPortId, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TRemotePortEntry& entry = work.Create();
                entry.IsLLDP = true;
                entry.PortId = i < values.size() ? values[i] : std::string();
                SplitAtChar(oids[i], '.', parts);
                TInterfaceEntry* iface = index.ByBridgePort(Lldp::RowBridgePort(parts));
                if (iface && !iface->RemotePort)
                    work.Attach(*iface, &entry);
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
            const TInterfaceIndex index(FInterfaces.Items);
            for (const auto& oid : oids) {
                SplitAtChar(oid, '.', parts);
                TInterfaceEntry* iface = index.ByBridgePort(Lldp::RowBridgePort(parts));
                if (!iface || !iface->RemotePort)
                    continue;
                const std::string address = Lldp::ManagementAddress(parts);
                // An IPv6 address only where the neighbour gives no IPv4 one.
                const std::string& known = iface->RemotePort->IpAddress;
                if (address.empty() || (address.find(':') != std::string::npos && !known.empty() &&
                                        known.find(':') == std::string::npos))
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
