// Forwarding tables per VLAN (enterprise 9): each VLAN has its own bridge instance, reached in
// its own context, with its own bridge port numbers.
#include "discovery/Stages.h"

#include "discovery/Conversions.h"
#include "discovery/InterfaceIndex.h"
#include "discovery/Oids.h"
#include "discovery/RunLog.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/vtUtils.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace {

const char* const OidVlanState = Oid::VtpVlanState;
const char* const Function = "GetPerVlanBridgeEntries";
// A switch without the scheme would otherwise cost one time-out per VLAN.
constexpr int MaxFailuresInRow = 2;
// VLAN contexts whose tables are walked ahead of the one being read.
constexpr std::size_t VlansAhead = 8;

int32_t LastComponent(const std::string& oid, int32_t fallback) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    return vt::StrToIntDef(parts.back(), fallback);
}

} // namespace

std::vector<int32_t> PerVlanContexts(const vt::TStringList& stateOids, const vt::TStringList& states) {
    std::vector<int32_t> vlans;
    for (std::size_t i = 0; i < stateOids.size(); ++i) {
        const int32_t vlan = LastComponent(stateOids[i], -1);
        // 1: the plain community already reads VLAN 1's instance; 1002-1005: the FDDI and
        // Token Ring defaults, which have no bridge instance.
        if (vt::ListAt(states, i) != "1" || vlan <= 1 || (vlan >= 1002 && vlan <= 1005))
            continue;
        if (std::find(vlans.begin(), vlans.end(), vlan) == vlans.end())
            vlans.push_back(vlan);
    }
    return vlans;
}

void TDiscoveryStages::StartVlanContextsAhead(const std::string& host) {
    vt::TStringList oids, states;
    if (!FWalker.PeekAhead(host, OidVlanState, oids, states))
        return;
    FAheadVlans = PerVlanContexts(oids, states);
    for (std::size_t k = 0; k < FAheadVlans.size() && k < VlansAhead; ++k) {
        FAheadVlanWalkers.push_back(FWalker.ForVlan(FAheadVlans[k]));
        if (FAheadVlanWalkers.back())
            FAheadVlanWalkers.back()->Prefetch(host, {Oid::Dot1dBasePortIfIndex, Oid::Dot1dTpFdbPort});
    }
}

void TDiscoveryStages::GetPerVlanBridgeEntries(const std::string& host) {
    vt::TStringList oids, states;
    try {
        FWalker.Walk(host, OidVlanState, oids, states);
    } catch (const std::exception& e) {
        FLog.Error(Function, e.what(), OidVlanState);
        return;
    }
    FLog.Walk("vtpVlanState", OidVlanState, oids, states);
    const std::vector<int32_t> vlans = PerVlanContexts(oids, states);

    std::vector<int32_t> failed;
    // The contexts of the next VLANs are walked ahead (where the walker can); a stop after
    // failures drops them unread.
    std::deque<std::unique_ptr<TWalker>> ahead;
    std::size_t made = 0;
    // The same rows as the look ahead had (the same walk): its contexts are these VLANs' first.
    if (FAheadVlans == vlans) {
        ahead = std::move(FAheadVlanWalkers);
        made = ahead.size();
    }
    FAheadVlanWalkers.clear();
    FAheadVlans.clear();
    for (std::size_t k = 0; k < vlans.size(); ++k) {
        for (; made < vlans.size() && made < k + VlansAhead; ++made) {
            ahead.push_back(FWalker.ForVlan(vlans[made]));
            if (ahead.back())
                ahead.back()->Prefetch(host, {Oid::Dot1dBasePortIfIndex, Oid::Dot1dTpFdbPort});
        }
        const std::unique_ptr<TWalker> walker = std::move(ahead.front());
        ahead.pop_front();
        if (!walker)
            return;
        const char* step = Oid::Dot1dBasePortIfIndex;
        try {
            ReadVlanForwardingTable(*walker, host, vlans[k], step);
            failed.clear();
        } catch (const std::exception& e) {
            FLog.Error(Function, "VLAN " + std::to_string(vlans[k]) + ": " + e.what(), step);
            failed.push_back(vlans[k]);
            if (static_cast<int>(failed.size()) >= MaxFailuresInRow) {
                FLog.Note("Per-VLAN forwarding tables stopped: the contexts of VLAN " +
                          std::to_string(failed[0]) + " and VLAN " + std::to_string(failed[1]) +
                          " did not answer in a row; " + std::to_string(vlans.size() - k - 1) +
                          " VLANs not read");
                return;
            }
        }
    }
}

// step names the walk under way, for the error's last OID.
void TDiscoveryStages::ReadVlanForwardingTable(TWalker& walker, const std::string& host, int32_t vlan,
                                               const char*& step) {
    const std::string suffix = " vlan " + std::to_string(vlan);
    vt::TStringList oids, values;
    step = Oid::Dot1dBasePortIfIndex;
    walker.Walk(host, Oid::Dot1dBasePortIfIndex, oids, values);
    FLog.Walk(std::string("dot1dBasePortIfIndex") + suffix, Oid::Dot1dBasePortIfIndex, oids, values);
    // This instance's own numbering: bridge port -> ifIndex.
    std::unordered_map<int32_t, int32_t> ifIndexOfPort;
    for (std::size_t i = 0; i < oids.size(); ++i)
        ifIndexOfPort.emplace(LastComponent(oids[i], -1), vt::StrToIntDef(vt::ListAt(values, i), 0));
    oids.clear();
    values.clear();

    step = Oid::Dot1dTpFdbPort;
    walker.Walk(host, Oid::Dot1dTpFdbPort, oids, values);
    {
        std::lock_guard lock(FInterfaces.Lock);
        const TInterfaceIndex index(FInterfaces.Items);
        for (std::size_t i = 0; i < oids.size(); ++i) {
            const auto port = ifIndexOfPort.find(vt::StrToIntDef(vt::ListAt(values, i), 0));
            TInterfaceEntry* entry = port == ifIndexOfPort.end() ? nullptr : index.ByIfIndex(port->second);
            if (!entry)
                continue;
            if (const auto mac = OidToMac(oids[i], 11))
                entry->AddDevice(*mac, vlan);
            else
                entry->AddDevice(OidToMacText(oids[i], 11)); // shown as the agent sent it
        }
        ++FInterfaces.ForwardingWalks;
        FInterfaces.ForwardingRows += static_cast<int>(oids.size());
    }
    FLog.Walk(std::string("dot1dTpFdbPort") + suffix, Oid::Dot1dTpFdbPort, oids, values);
}
