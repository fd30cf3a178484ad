// Interfaces, bridge ports, duplex states and the two forwarding tables.
#include "discovery/Stages.h"

#include "discovery/Conversions.h"
#include "discovery/InterfaceIndex.h"
#include "discovery/Oids.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/vtUtils.h"

#include <chrono>
#include <cstdio>
#include <limits>

namespace {

const char* const OidIfSpeed = "1.3.6.1.2.1.2.2.1.5";
// ifSpeed saturates here; the real speed is then in ifHighSpeed (Mbit/s).
constexpr int64_t SaturatedSpeed = 4294967295;
// TimeTicks are unsigned 32-bit: sysUpTime wraps here.
constexpr int64_t TimeTicksLimit = 4294967295;

// An unsigned 32-bit gauge, widened; 0 when the text is no such number.
int64_t Gauge32(const std::string& text) {
    int64_t value = 0;
    if (!vt::TryStrToInt64(text, value) || value < 0 || value > SaturatedSpeed)
        return 0;
    return value;
}

// The component of oid just before the MAC that starts at macFirst; -1 when it is no number.
int32_t FdbIdOf(const std::string& oid, int macFirst) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    const auto at = static_cast<std::size_t>(macFirst - 1);
    return at < parts.size() ? vt::StrToIntDef(parts[at], -1) : -1;
}

int32_t LastComponentAsInt(const std::string& oid, int32_t fallback) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    return vt::StrToIntDef(parts.back(), fallback);
}

} // namespace

void TDiscoveryStages::GetInterfaces(const std::string& host) {
    vt::TStringList oids, values;
    // Walks one column and hands each row's position and value to set, under the lock.
    auto column = [&](const char* property, const char* oid, auto set, bool step) {
        FWalker.Walk(host, oid, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            for (std::size_t i = 0; i < values.size(); ++i)
                set(EntryAt(i), values[i]);
        }
        if (step)
            FProgress.Step();
        FLog.Walk(property, oid, oids, values);
        oids.clear();
        values.clear();
    };
    try {
        FWalker.Walk(host, Oid::IfIndex, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            AppendInterfaces(FInterfaces.Items, values);
        }
        FProgress.Step();
        FLog.Walk("ifIndex", Oid::IfIndex, oids, values);
        oids.clear();
        values.clear();

        column(
            "ifDescr", Oid::IfDescr, [](TInterfaceEntry& e, const std::string& v) { e.IfDescr = v; }, true);
        column(
            "ifPhysAddress", Oid::IfPhysAddress,
            [](TInterfaceEntry& e, const std::string& v) { e.MacAddress = MacBytesToText(v); }, true);
        column(
            "ifType", "1.3.6.1.2.1.2.2.1.3",
            [](TInterfaceEntry& e, const std::string& v) { e.IfType = vt::StrToIntDef(v, 0); }, true);
        bool saturated = false;
        column(
            "ifSpeed", OidIfSpeed,
            [&saturated](TInterfaceEntry& e, const std::string& v) {
                e.IfSpeed = Gauge32(v);
                saturated = saturated || e.IfSpeed == SaturatedSpeed;
            },
            true);
        if (saturated)
            ReadHighSpeeds(host);
        column(
            "ifAdminStatus", "1.3.6.1.2.1.2.2.1.7",
            [](TInterfaceEntry& e, const std::string& v) { e.AdminStatus = vt::StrToIntDef(v, 0); }, true);
        column(
            "ifOperStatus", "1.3.6.1.2.1.2.2.1.8",
            [](TInterfaceEntry& e, const std::string& v) { e.OperStatus = vt::StrToIntDef(v, 0); }, false);
        ReadAliases(host);
        ReadLastChanges(host);
    } catch (...) {
        FProgress.Step();
        throw;
    }
    FProgress.Step();
}

// Ports faster than ifSpeed can express: ifHighSpeed (Mbit/s), matched by ifIndex. A failure
// leaves the speeds as they were and does not end the run.
void TDiscoveryStages::ReadHighSpeeds(const std::string& host) {
    try {
        vt::TStringList oids, values;
        FWalker.Walk(host, Oid::IfHighSpeed, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TInterfaceEntry* entry = index.ByIfIndex(LastComponentAsInt(oids[i], -1));
                int64_t mbits = 0;
                if (entry && entry->IfSpeed == SaturatedSpeed &&
                    vt::TryStrToInt64(vt::ListAt(values, i), mbits) && mbits >= 0 && mbits <= SaturatedSpeed)
                    entry->IfSpeed = mbits * 1000000;
            }
        }
        FLog.Walk("ifHighSpeed", Oid::IfHighSpeed, oids, values);
    } catch (const std::exception& e) {
        FLog.Error("GetInterfaces", e.what(), Oid::IfHighSpeed);
    }
}

// The ports' descriptions, matched by ifIndex. An agent without ifXTable gives no rows; a
// failure leaves the descriptions empty and does not end the run.
void TDiscoveryStages::ReadAliases(const std::string& host) {
    try {
        vt::TStringList oids, values;
        FWalker.Walk(host, Oid::IfAlias, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (std::size_t i = 0; i < oids.size(); ++i)
                if (TInterfaceEntry* entry = index.ByIfIndex(LastComponentAsInt(oids[i], -1)))
                    entry->IfAlias = vt::ListAt(values, i);
        }
        FLog.Walk("ifAlias", Oid::IfAlias, oids, values);
    } catch (const std::exception& e) {
        FLog.Error("GetInterfaces", e.what(), Oid::IfAlias);
    }
}

// When each port's status last changed, against the agent's uptime read right after it. A
// failure leaves both unread and does not end the run.
void TDiscoveryStages::ReadLastChanges(const std::string& host) {
    const char* oid = Oid::IfLastChange;
    try {
        vt::TStringList oids, values;
        FWalker.Walk(host, Oid::IfLastChange, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                int64_t ticks = 0;
                TInterfaceEntry* entry = index.ByIfIndex(LastComponentAsInt(oids[i], -1));
                if (entry && vt::TryStrToInt64(vt::ListAt(values, i), ticks) && ticks >= 0 &&
                    ticks <= TimeTicksLimit)
                    entry->LastChange = ticks;
            }
        }
        FLog.Walk("ifLastChange", Oid::IfLastChange, oids, values);
        oids.clear();
        values.clear();
        oid = Oid::SysUpTime;
        FWalker.Walk(host, Oid::SysUpTime, oids, values);
        int64_t ticks = 0;
        if (!values.empty() && vt::TryStrToInt64(values.front(), ticks) && ticks >= 0 &&
            ticks <= TimeTicksLimit) {
            std::lock_guard lock(FInterfaces.Lock);
            FInterfaces.SysUpTime = ticks;
            FInterfaces.ReadAt = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
        }
        FLog.Walk("sysUpTime", Oid::SysUpTime, oids, values);
    } catch (const std::exception& e) {
        FLog.Error("GetInterfaces", e.what(), oid);
    }
}

void TDiscoveryStages::GetBridgePorts(const std::string& host) {
    try {
        vt::TStringList ids, ports, ifIndexes;
        FWalker.Walk(host, Oid::Dot1dBasePort, ids, ports);
        FProgress.Step();
        FLog.Walk("dot1dBasePort", Oid::Dot1dBasePort, ids, ports);
        ids.clear();
        FWalker.Walk(host, Oid::Dot1dBasePortIfIndex, ids, ifIndexes);
        {
            std::lock_guard lock(FInterfaces.Lock);
            SetBridgePorts(TInterfaceIndex(FInterfaces.Items), ports, ifIndexes);
        }
        FLog.Walk("dot1dBasePortIfIndex", Oid::Dot1dBasePortIfIndex, ids, ifIndexes);
    } catch (...) {
        FProgress.Step();
        throw;
    }
    FProgress.Step();
}

void TDiscoveryStages::GetInterfaceDuplex(const std::string& host) {
    const char* const oid = "1.3.6.1.2.1.10.7.2.1.19";
    try {
        vt::TStringList oids, values;
        FWalker.Walk(host, oid, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TInterfaceEntry* entry = index.ByIfIndex(LastComponentAsInt(oids[i], -1));
                if (entry)
                    entry->Duplex = vt::StrToIntDef(vt::ListAt(values, i), 1);
            }
        }
        FLog.Walk("dot3StatsDuplexStatus", oid, oids, values);
    } catch (const std::exception& e) {
        FLog.Error("GetInterfaceDuplex", e.what(), oid);
    }
    FProgress.Step();
}

void TDiscoveryStages::ReadForwardingTable(const std::string& host, const char* function,
                                           const char* property, const char* oid, int macFirst) {
    // dot1qTpFdbTable is indexed by FDB id, then the MAC: the FDB id is the VLAN the MAC was
    // learnt in wherever each VLAN has its own (no agent of ours shares one among VLANs).
    const bool byFdb = macFirst > 11;
    try {
        vt::TStringList oids, values;
        FWalker.Walk(host, oid, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const TInterfaceIndex index(FInterfaces.Items);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TInterfaceEntry* entry = index.ByBridgePort(vt::StrToIntDef(vt::ListAt(values, i), 0));
                if (!entry)
                    continue;
                if (const auto mac = OidToMac(oids[i], macFirst))
                    entry->AddDevice(*mac, byFdb ? FdbIdOf(oids[i], macFirst) : -1);
                else
                    entry->AddDevice(OidToMacText(oids[i], macFirst)); // shown as the agent sent it
            }
            ++FInterfaces.ForwardingWalks;
            FInterfaces.ForwardingRows += static_cast<int>(oids.size());
        }
        FLog.Walk(property, oid, oids, values);
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(FInterfaces.Lock);
            ++FInterfaces.ForwardingWalks;
            FInterfaces.ForwardingErrors.push_back(e.what());
        }
        FLog.Error(function, e.what(), oid);
    }
    FProgress.Step();
}

void TDiscoveryStages::GetDeviceBridgeEntries(const std::string& host) {
    ReadForwardingTable(host, "GetDeviceBridgeEntries", "dot1dTpFdbPort", Oid::Dot1dTpFdbPort, 11);
}

void TDiscoveryStages::GetDeviceVLANBridgeEntries(const std::string& host) {
    ReadForwardingTable(host, "GetDeviceVLANBridgeEntries", "dot1qTpFdbPort", "1.3.6.1.2.1.17.7.1.2.2.1.2",
                        14);
}
