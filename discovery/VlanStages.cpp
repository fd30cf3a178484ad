// Port VLANs: the Q-BRIDGE tables, or the vendor's VLAN and membership tables (enterprise 9).
#include "discovery/Stages.h"

#include "discovery/Conversions.h"
#include "discovery/InterfaceIndex.h"
#include "discovery/Oids.h"
#include "discovery/RunLog.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/vtUtils.h"

namespace {

std::string LastComponent(const std::string& oid) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    return parts.back();
}

} // namespace

void TDiscoveryStages::GetPortVLAN(const std::string& host) {
    try {
        vt::TStringList oids, values;
        FWalker.Walk(host, Oid::Dot1qPvid, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TInterfaceEntry* entry = index.ByBridgePort(vt::StrToIntDef(LastComponent(oids[i]), 0));
                if (entry)
                    entry->VlanId = vt::StrToIntDef(vt::ListAt(values, i), -1);
            }
        }
        FLog.Walk("dot1qPvid", Oid::Dot1qPvid, oids, values);
        oids.clear();
        values.clear();

        FWalker.Walk(host, Oid::Dot1qVlanStaticName, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                const int32_t vlan = vt::StrToIntDef(LastComponent(oids[i]), -1);
                const std::string& name = vt::ListAt(values, i);
                for (const auto& entry : FInterfaces.Items)
                    if (entry->VlanId != -1 && entry->VlanId == vlan)
                        entry->VlanName = name;
            }
        }
        FLog.Walk("dot1qVlanStaticName", Oid::Dot1qVlanStaticName, oids, values);
    } catch (const std::exception& e) {
        FLog.Error("GetPortVLAN", e.what(), Oid::Dot1qVlanStaticName);
    }
}

// The VLAN table's rows are indexed <domain>.<vlan>: the VLAN number is the last component of
// a name row's OID. (Its column 18 holds the VLAN's ifIndex, which is no VLAN number.)
void TDiscoveryStages::GetVendorPortVLAN(const std::string& host) {
    vt::TStringList nameOids, names;
    FWalker.Walk(host, "1.3.6.1.4.1.9.9.46.1.3.1.1.4", nameOids, names);
    vt::TStringList numbers;
    numbers.reserve(nameOids.size());
    for (const auto& oid : nameOids)
        numbers.push_back(LastComponent(oid));

    vt::TStringList portOids, portVlans;
    FWalker.Walk(host, "1.3.6.1.4.1.9.9.68.1.2.2.1.2", portOids, portVlans);

    std::lock_guard lock(FInterfaces.Lock);
    const TInterfaceIndex index(FInterfaces.Items);
    for (std::size_t i = 0; i < portOids.size(); ++i) {
        const std::string& value = vt::ListAt(portVlans, i);
        TInterfaceEntry* entry = index.ByIfIndex(vt::StrToIntDef(LastComponent(portOids[i]), -1));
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
