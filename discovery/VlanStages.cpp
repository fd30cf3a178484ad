// Port VLANs: the Q-BRIDGE tables, or the vendor's VLAN and membership tables (enterprise 9).
#include "discovery/SNMPThread.h"

#include "platform/Convert.h"
#include "shared/vtUtils.h"
#include "snmp/vtSNMPLib.h"

namespace {

std::string LastComponent(const std::string& oid) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    return parts.back();
}

} // namespace

void TSNMPThread::GetPortVLAN(const std::string& host, const std::string& community, TvtSNMP& snmp) {
    try {
        vt::TStringList oids, values;
        snmp.Walk("1.3.6.1.2.1.17.7.1.4.5.1.1", host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TInterfaceEntry* entry =
                    FindInterfaceByBridgePort(vt::StrToIntDef(LastComponent(oids[i]), 0));
                if (entry)
                    entry->VlanId = vt::StrToIntDef(vt::ListAt(values, i), -1);
            }
        }
        LogWalk("dot1qPvid", "1.3.6.1.2.1.17.7.1.4.5.1.1", oids, values);
        oids.clear();
        values.clear();

        snmp.Walk("1.3.6.1.2.1.17.7.1.4.3.1.1", host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                const int32_t vlan = vt::StrToIntDef(LastComponent(oids[i]), -1);
                const std::string& name = vt::ListAt(values, i);
                for (const auto& entry : Interfaces->Items)
                    if (entry->VlanId != -1 && entry->VlanId == vlan)
                        entry->VlanName = name;
            }
        }
        LogWalk("dot1qVlanStaticName", "1.3.6.1.2.1.17.7.1.4.3.1.1", oids, values);
    } catch (const std::exception& e) {
        LogError("GetPortVLAN", e.what(), "1.3.6.1.2.1.17.7.1.4.3.1.1");
    }
}

// The VLAN table's rows are indexed <domain>.<vlan>: the VLAN number is the last component of
// a name row's OID. (Its column 18 holds the VLAN's ifIndex, which is no VLAN number.)
void TSNMPThread::GetVendorPortVLAN(const std::string& host, const std::string& community, TvtSNMP& snmp) {
    vt::TStringList nameOids, names;
    snmp.Walk("1.3.6.1.4.1.9.9.46.1.3.1.1.4", host, community, nameOids, names);
    vt::TStringList numbers;
    numbers.reserve(nameOids.size());
    for (const auto& oid : nameOids)
        numbers.push_back(LastComponent(oid));

    vt::TStringList portOids, portVlans;
    snmp.Walk("1.3.6.1.4.1.9.9.68.1.2.2.1.2", host, community, portOids, portVlans);

    std::lock_guard lock(Interfaces->Lock);
    for (std::size_t i = 0; i < portOids.size(); ++i) {
        const std::string& value = vt::ListAt(portVlans, i);
        TInterfaceEntry* entry = FindInterfaceByIfIndex(vt::StrToIntDef(LastComponent(portOids[i]), -1));
        if (!entry)
            continue;
        const int k = IndexOfValue(numbers, value);
        if (k >= 0) {
            entry->VlanName = vt::ListAt(names, static_cast<std::size_t>(k));
            entry->VlanId = vt::StrToIntDef(numbers[static_cast<std::size_t>(k)], -1);
        } else {
            entry->VlanName.clear();
            entry->VlanId = vt::StrToIntDef(value, -1);
        }
    }
}
