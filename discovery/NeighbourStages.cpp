// CDP and LLDP neighbours, and the MAC address of each neighbour's port asked from the
// neighbour itself.
#include "discovery/Stages.h"

#include "discovery/Conversions.h"
#include "discovery/InterfaceIndex.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/HostAddress.h"
#include "platform/vtUtils.h"

#include <algorithm>

namespace {

// The entries a neighbour stage creates, in the order of its first walk. Entries not attached
// to an interface are owned here and released with it when the stage ends.
class TNeighbourWork {
public:
    std::vector<TRemotePortEntry*> Entries;

    TRemotePortEntry& Create() {
        FDetached.push_back(std::make_unique<TRemotePortEntry>());
        Entries.push_back(FDetached.back().get());
        return *Entries.back();
    }

    // Makes entry the interface's RemotePort; an entry attached there before becomes ours.
    void Attach(TInterfaceEntry& iface, TRemotePortEntry* entry) {
        auto it = std::find_if(FDetached.begin(), FDetached.end(),
                               [entry](const auto& p) { return p.get() == entry; });
        if (it != FDetached.end())
            std::swap(*it, iface.RemotePort);
    }

    TRemotePortEntry& At(std::size_t index) const {
        if (index >= Entries.size())
            throw vt::EListError("List index out of bounds (" + std::to_string(index) + ")");
        return *Entries[index];
    }

private:
    std::vector<std::unique_ptr<TRemotePortEntry>> FDetached;
};

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

int32_t ComponentAsInt(const vt::TStringList& parts, std::size_t index, int32_t fallback) {
    return vt::StrToIntDef(vt::ListAt(parts, index), fallback);
}

// Walks one more column of a neighbour table: row i fills field of entry i, by position.
void FillEntryColumn(TWalker& walker, TInterfaceList& list, const TNeighbourWork& work,
                     const std::string& host, const char* oid, std::string TRemotePortEntry::*field,
                     vt::TStringList& oids, vt::TStringList& values) {
    walker.Walk(host, oid, oids, values);
    std::lock_guard lock(list.Lock);
    for (std::size_t i = 0; i < values.size(); ++i)
        work.At(i).*field = values[i];
}

// The same for a column of numbers; a value that is no number counts as 0.
void FillEntryNumbers(TWalker& walker, TInterfaceList& list, const TNeighbourWork& work,
                      const std::string& host, const char* oid, int32_t TRemotePortEntry::*field,
                      vt::TStringList& oids, vt::TStringList& values) {
    walker.Walk(host, oid, oids, values);
    std::lock_guard lock(list.Lock);
    for (std::size_t i = 0; i < values.size(); ++i)
        work.At(i).*field = vt::StrToIntDef(values[i], 0);
}

// Position of the first value equal to name ignoring case, or values.size().
std::size_t FindName(const vt::TStringList& values, const std::string& name) {
    const auto found = std::find_if(values.begin(), values.end(),
                                    [&](const std::string& v) { return SameTextIgnoringCase(v, name); });
    return static_cast<std::size_t>(found - values.begin());
}

// Last component of a row OID: the ifIndex of an ifTable or ifXTable row.
std::string LastComponent(const std::string& oid) {
    const auto dot = oid.rfind('.');
    return dot == std::string::npos ? oid : oid.substr(dot + 1);
}

} // namespace

// Asks the neighbour at entry's IpAddress for the MAC address of the port named PortName.
void TDiscoveryStages::QueryNeighbourMac(TRemotePortEntry& entry) {
    // An address a neighbour reports is the switch's word, not the user's: a malformed one
    // (127.0.2.300) or a special one (multicast, broadcast, this host) is shown, never asked.
    if (NoSendReason(entry.IpAddress, LoopbackNeighbours))
        return;
    if (NeighbourAllowed && !NeighbourAllowed(entry.IpAddress))
        return;
    // Without a port description, an LLDP port id that is an interface name (5) or local
    // text (7) names the port: it is looked for in ifDescr, then in ifName.
    const bool byPortId = entry.PortName.empty() && !entry.PortId.empty() &&
                          (entry.PortIdSubtype == 5 || entry.PortIdSubtype == 7);
    const std::string& name = byPortId ? entry.PortId : entry.PortName;
    vt::TStringList oids, values;
    FWalker.Walk(entry.IpAddress, "1.3.6.1.2.1.2.2.1.2", oids, values);
    FLog.Walk("ifDescr", "1.3.6.1.2.1.2.2.1.2", oids, values);
    std::size_t position = FindName(values, name);
    bool hasPort = position < values.size();
    std::string ifIndex; // set when the port was found by ifName: ifPhysAddress is taken by index
    if (!hasPort && byPortId) {
        oids.clear();
        values.clear();
        FWalker.Walk(entry.IpAddress, "1.3.6.1.2.1.31.1.1.1.1", oids, values);
        FLog.Walk("ifName", "1.3.6.1.2.1.31.1.1.1.1", oids, values);
        position = FindName(values, name);
        hasPort = position < values.size();
        if (hasPort)
            ifIndex = LastComponent(vt::ListAt(oids, position));
    }
    oids.clear();
    values.clear();
    if (!hasPort)
        return;
    FWalker.Walk(entry.IpAddress, "1.3.6.1.2.1.2.2.1.6", oids, values);
    if (!ifIndex.empty()) {
        const auto row = std::find_if(oids.begin(), oids.end(),
                                      [&](const std::string& oid) { return LastComponent(oid) == ifIndex; });
        position = static_cast<std::size_t>(row - oids.begin());
    }
    const std::string mac = MacBytesToText(vt::ListAt(values, position));
    {
        std::lock_guard lock(FInterfaces.Lock);
        entry.MacAddress = mac;
    }
    FLog.Walk("ifPhysAddress", "1.3.6.1.2.1.2.2.1.6", oids, values);
}

void TDiscoveryStages::GetCDPCachedInfo(const std::string& host) {
    LoopbackNeighbours = IsLoopbackIPv4(host);
    TNeighbourWork work;
    try {
        vt::TStringList oids, values, parts;
        FWalker.Walk(host, "1.3.6.1.4.1.9.9.23.1.2.1.1.4", oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TRemotePortEntry& entry = work.Create();
                entry.IpAddress = IpBytesToText(vt::ListAt(values, i));
                entry.IsCDP = true;
                SplitAtChar(oids[i], '.', parts);
                const int32_t ifIndex = parts.size() >= 2 ? vt::StrToIntDef(parts[parts.size() - 2], -1) : -1;
                if (TInterfaceEntry* iface = index.ByIfIndex(ifIndex))
                    work.Attach(*iface, &entry);
            }
        }
        FProgress.Step();
        FLog.Walk("cdpCacheAddress", "1.3.6.1.4.1.9.9.23.1.2.1.1.4", oids, values);
        oids.clear();
        values.clear();

        auto column = [&](const char* property, const char* oid, std::string TRemotePortEntry::*field) {
            vt::TStringList columnOids, columnValues;
            FillEntryColumn(FWalker, FInterfaces, work, host, oid, field, columnOids, columnValues);
            FProgress.Step();
            FLog.Walk(property, oid, columnOids, columnValues);
        };
        column("cdpCacheDeviceId", "1.3.6.1.4.1.9.9.23.1.2.1.1.6", &TRemotePortEntry::DeviceName);
        column("cdpCacheDevicePort", "1.3.6.1.4.1.9.9.23.1.2.1.1.7", &TRemotePortEntry::PortName);

        // An entry without an address cannot be asked; passing over it lets the others on.
        for (TRemotePortEntry* entry : work.Entries)
            if (!entry->IpAddress.empty())
                QueryNeighbourMac(*entry);
    } catch (const std::exception& e) {
        FLog.Error("GetCDPCachedInfo", e.what(), "unknown");
    }
    FProgress.Step();
}

void TDiscoveryStages::GetLLDPCachedInfo(const std::string& host) {
    LoopbackNeighbours = IsLoopbackIPv4(host);
    TNeighbourWork work;
    try {
        vt::TStringList oids, values, parts;
        FWalker.Walk(host, "1.0.8802.1.1.2.1.4.1.1.7", oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TRemotePortEntry& entry = work.Create();
                entry.IsLLDP = true;
                entry.PortId = i < values.size() ? values[i] : std::string();
                SplitAtChar(oids[i], '.', parts);
                TInterfaceEntry* iface = index.ByBridgePort(ComponentAsInt(parts, 12, -1));
                if (iface && !iface->RemotePort)
                    work.Attach(*iface, &entry);
            }
        }
        FProgress.Step();
        FLog.Walk("lldpRemPortId", "1.0.8802.1.1.2.1.4.1.1.7", oids, values);
        oids.clear();
        values.clear();

        auto column = [&](const char* property, const char* oid, std::string TRemotePortEntry::*field) {
            vt::TStringList columnOids, columnValues;
            FillEntryColumn(FWalker, FInterfaces, work, host, oid, field, columnOids, columnValues);
            FProgress.Step();
            FLog.Walk(property, oid, columnOids, columnValues);
        };
        column("lldpRemPortDesc", "1.0.8802.1.1.2.1.4.1.1.8", &TRemotePortEntry::PortName);
        column("lldpRemSysName", "1.0.8802.1.1.2.1.4.1.1.9", &TRemotePortEntry::DeviceName);

        // Who the neighbour is when it gives no name or port description. No progress steps:
        // the percentages of a run stay as they were.
        auto numbers = [&](const char* property, const char* oid, int32_t TRemotePortEntry::*field) {
            vt::TStringList columnOids, columnValues;
            FillEntryNumbers(FWalker, FInterfaces, work, host, oid, field, columnOids, columnValues);
            FLog.Walk(property, oid, columnOids, columnValues);
        };
        numbers("lldpRemChassisIdSubtype", "1.0.8802.1.1.2.1.4.1.1.4", &TRemotePortEntry::ChassisIdSubtype);
        {
            vt::TStringList columnOids, columnValues;
            FillEntryColumn(FWalker, FInterfaces, work, host, "1.0.8802.1.1.2.1.4.1.1.5",
                            &TRemotePortEntry::ChassisId, columnOids, columnValues);
            FLog.Walk("lldpRemChassisId", "1.0.8802.1.1.2.1.4.1.1.5", columnOids, columnValues);
        }
        numbers("lldpRemPortIdSubtype", "1.0.8802.1.1.2.1.4.1.1.6", &TRemotePortEntry::PortIdSubtype);

        // Index: time mark, local port, remote index, address subtype, address length, address.
        // Only IPv4 (subtype 1, length 4) gives an address that can be asked.
        FWalker.Walk(host, "1.0.8802.1.1.2.1.4.2.1.3", oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (const auto& oid : oids) {
                SplitAtChar(oid, '.', parts);
                TInterfaceEntry* iface = index.ByBridgePort(ComponentAsInt(parts, 12, -1));
                if (!iface || !iface->RemotePort)
                    continue;
                if (ComponentAsInt(parts, 14, -1) != 1 || ComponentAsInt(parts, 15, -1) != 4)
                    continue;
                iface->RemotePort->IpAddress = vt::ListAt(parts, 16) + "." + vt::ListAt(parts, 17) + "." +
                                               vt::ListAt(parts, 18) + "." + vt::ListAt(parts, 19);
                iface->RemotePort->IsLLDP = true;
            }
        }
        FProgress.Step();
        FLog.Walk("lldpRemIndex", "1.0.8802.1.1.2.1.4.2.1.3", oids, values);

        CollectRemoteMacAddresses(work.Entries);
    } catch (const std::exception& e) {
        FLog.Error("GetLLDPCachedInfo", e.what(), "unknown");
    }
    FProgress.Step();
}

void TDiscoveryStages::CollectRemoteMacAddresses(const std::vector<TRemotePortEntry*>& entries) {
    try {
        for (TRemotePortEntry* entry : entries)
            if (!entry->IpAddress.empty())
                QueryNeighbourMac(*entry);
    } catch (const std::exception& e) {
        FLog.Error("CollectRemoteMacAddresses", e.what(), "unknown");
    }
}
