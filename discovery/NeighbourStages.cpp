// CDP and LLDP neighbours, and the MAC address of each neighbour's port asked from the
// neighbour itself.
#include "discovery/SNMPThread.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "shared/vtUtils.h"
#include "snmp/vtSNMPLib.h"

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
void WalkEntryColumn(TSNMPThread& run, const TNeighbourWork& work, TvtSNMP& snmp, const std::string& host,
                     const std::string& community, const char* property, const char* oid,
                     std::string TRemotePortEntry::*field) {
    vt::TStringList oids, values;
    snmp.Walk(oid, host, community, oids, values);
    {
        std::lock_guard lock(run.Interfaces->Lock);
        for (std::size_t i = 0; i < values.size(); ++i)
            work.At(i).*field = values[i];
    }
    run.StepProgress();
    run.LogWalk(property, oid, oids, values);
}

} // namespace

std::string IpBytesToText(const std::string& octets) {
    // More than four octets is no IPv4 address (an IPv6 cache address, say): no address.
    if (octets.empty() || octets.size() > 4)
        return {};
    unsigned char buffer[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < octets.size(); ++i)
        buffer[i] = static_cast<unsigned char>(octets[i]);
    std::string text;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(buffer[i]);
    }
    return text;
}

// Asks the neighbour at entry's IpAddress for the MAC address of the port named PortName.
void TSNMPThread::QueryNeighbourMac(TRemotePortEntry& entry, const std::string& community, TvtSNMP& snmp) {
    vt::TStringList oids, values;
    snmp.Walk("1.3.6.1.2.1.2.2.1.2", entry.IpAddress, community, oids, values);
    LogWalk("ifDescr", "1.3.6.1.2.1.2.2.1.2", oids, values);
    const auto found = std::find_if(values.begin(), values.end(), [&](const std::string& v) {
        return SameTextIgnoringCase(v, entry.PortName);
    });
    const bool hasPort = found != values.end();
    const auto position = static_cast<std::size_t>(found - values.begin());
    oids.clear();
    values.clear();
    if (!hasPort)
        return;
    snmp.Walk("1.3.6.1.2.1.2.2.1.6", entry.IpAddress, community, oids, values);
    const std::string mac = MacBytesToText(vt::ListAt(values, position));
    {
        std::lock_guard lock(Interfaces->Lock);
        entry.MacAddress = mac;
    }
    LogWalk("ifPhysAddress", "1.3.6.1.2.1.2.2.1.6", oids, values);
}

void TSNMPThread::GetCDPCachedInfo(const std::string& host, const std::string& community, TvtSNMP& snmp) {
    TNeighbourWork work;
    try {
        vt::TStringList oids, values, parts;
        snmp.Walk("1.3.6.1.4.1.9.9.23.1.2.1.1.4", host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TRemotePortEntry& entry = work.Create();
                entry.IpAddress = IpBytesToText(vt::ListAt(values, i));
                entry.IsCDP = true;
                SplitAtChar(oids[i], '.', parts);
                const int32_t ifIndex = parts.size() >= 2 ? vt::StrToIntDef(parts[parts.size() - 2], -1) : -1;
                if (TInterfaceEntry* iface = FindInterfaceByIfIndex(ifIndex))
                    work.Attach(*iface, &entry);
            }
        }
        StepProgress();
        LogWalk("cdpCacheAddress", "1.3.6.1.4.1.9.9.23.1.2.1.1.4", oids, values);
        oids.clear();
        values.clear();

        auto column = [&](const char* property, const char* oid, std::string TRemotePortEntry::*field) {
            WalkEntryColumn(*this, work, snmp, host, community, property, oid, field);
        };
        column("cdpCacheDeviceId", "1.3.6.1.4.1.9.9.23.1.2.1.1.6", &TRemotePortEntry::DeviceName);
        column("cdpCacheDevicePort", "1.3.6.1.4.1.9.9.23.1.2.1.1.7", &TRemotePortEntry::PortName);

        // An entry without an address cannot be asked; passing over it lets the others on.
        for (TRemotePortEntry* entry : work.Entries)
            if (!entry->IpAddress.empty())
                QueryNeighbourMac(*entry, community, snmp);
    } catch (const std::exception& e) {
        LogError("GetCDPCachedInfo", e.what(), "unknown");
    }
    StepProgress();
}

void TSNMPThread::GetLLDPCachedInfo(const std::string& host, TvtSNMP& snmp) {
    const std::string community = Community;
    TNeighbourWork work;
    try {
        vt::TStringList oids, values, parts;
        snmp.Walk("1.0.8802.1.1.2.1.4.1.1.7", host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TRemotePortEntry& entry = work.Create();
                entry.IsLLDP = true;
                SplitAtChar(oids[i], '.', parts);
                TInterfaceEntry* iface = FindInterfaceByBridgePort(ComponentAsInt(parts, 12, -1));
                if (iface && !iface->RemotePort)
                    work.Attach(*iface, &entry);
            }
        }
        StepProgress();
        LogWalk("lldpRemPortId", "1.0.8802.1.1.2.1.4.1.1.7", oids, values);
        oids.clear();
        values.clear();

        auto column = [&](const char* property, const char* oid, std::string TRemotePortEntry::*field) {
            WalkEntryColumn(*this, work, snmp, host, community, property, oid, field);
        };
        column("lldpRemPortDesc", "1.0.8802.1.1.2.1.4.1.1.8", &TRemotePortEntry::PortName);
        column("lldpRemSysName", "1.0.8802.1.1.2.1.4.1.1.9", &TRemotePortEntry::DeviceName);

        // Index: time mark, local port, remote index, address subtype, address length, address.
        // Only IPv4 (subtype 1, length 4) gives an address that can be asked.
        snmp.Walk("1.0.8802.1.1.2.1.4.2.1.3", host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (const auto& oid : oids) {
                SplitAtChar(oid, '.', parts);
                TInterfaceEntry* iface = FindInterfaceByBridgePort(ComponentAsInt(parts, 12, -1));
                if (!iface || !iface->RemotePort)
                    continue;
                if (ComponentAsInt(parts, 14, -1) != 1 || ComponentAsInt(parts, 15, -1) != 4)
                    continue;
                iface->RemotePort->IpAddress = vt::ListAt(parts, 16) + "." + vt::ListAt(parts, 17) + "." +
                                               vt::ListAt(parts, 18) + "." + vt::ListAt(parts, 19);
                iface->RemotePort->IsLLDP = true;
            }
        }
        StepProgress();
        LogWalk("lldpRemIndex", "1.0.8802.1.1.2.1.4.2.1.3", oids, values);

        CollectRemoteMacAddresses(community, work.Entries, snmp);
    } catch (const std::exception& e) {
        LogError("GetLLDPCachedInfo", e.what(), "unknown");
    }
    StepProgress();
}

void TSNMPThread::CollectRemoteMacAddresses(const std::string& community,
                                            const std::vector<TRemotePortEntry*>& entries, TvtSNMP& snmp) {
    try {
        for (TRemotePortEntry* entry : entries)
            if (!entry->IpAddress.empty())
                QueryNeighbourMac(*entry, community, snmp);
    } catch (const std::exception& e) {
        LogError("CollectRemoteMacAddresses", e.what(), "unknown");
    }
}
