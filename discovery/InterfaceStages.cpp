// Interfaces, bridge ports, duplex states and the two forwarding tables.
#include "discovery/SNMPThread.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "shared/vtUtils.h"
#include "snmp/vtSNMPLib.h"

#include <cstdio>
#include <limits>

namespace {

const char* const OidIfSpeed = "1.3.6.1.2.1.2.2.1.5";
const char* const OidIfHighSpeed = "1.3.6.1.2.1.31.1.1.1.15";
// ifSpeed saturates here; the real speed is then in ifHighSpeed (Mbit/s).
constexpr int64_t SaturatedSpeed = 4294967295;

// An unsigned 32-bit gauge, widened; 0 when the text is no such number.
int64_t Gauge32(const std::string& text) {
    int64_t value = 0;
    if (!vt::TryStrToInt64(text, value) || value < 0 || value > SaturatedSpeed)
        return 0;
    return value;
}

int32_t LastComponentAsInt(const std::string& oid, int32_t fallback) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    return vt::StrToIntDef(parts.back(), fallback);
}

} // namespace

std::string MacBytesToText(const std::string& octets) {
    if (octets.empty())
        return {};
    try {
        unsigned char buffer[6] = {0, 0, 0, 0, 0, 0};
        const std::size_t n = octets.size() < 6 ? octets.size() : 6;
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<unsigned char>(octets[i]);
        std::string text;
        text.reserve(3 * n);
        for (std::size_t i = 0; i < n; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", buffer[i]);
            if (i > 0)
                text += '-';
            text += hex;
        }
        return text;
    } catch (const std::exception& e) {
        throw vt::Exception(std::string("Exception while converting Mac Address") + e.what());
    }
}

std::string OidToMacText(const std::string& oid, int first) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    std::string text;
    for (std::size_t i = static_cast<std::size_t>(first); i < parts.size(); ++i) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(vt::StrToInt(parts[i])));
        if (!text.empty())
            text += '-';
        text += hex;
    }
    return text;
}

void TSNMPThread::GetInterfaces(const std::string& host, const std::string& community, TvtSNMP& snmp) {
    vt::TStringList oids, values;
    // Walks one column and hands each row's position and value to set, under the lock.
    auto column = [&](const char* property, const char* oid, auto set, bool step) {
        snmp.Walk(oid, host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (std::size_t i = 0; i < values.size(); ++i)
                set(EntryAt(i), values[i]);
        }
        if (step)
            StepProgress();
        LogWalk(property, oid, oids, values);
        oids.clear();
        values.clear();
    };
    try {
        snmp.Walk("1.3.6.1.2.1.2.2.1.1", host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (const auto& value : values) {
                auto entry = std::make_unique<TInterfaceEntry>();
                entry->IfIndex = vt::StrToIntDef(value, 0);
                Interfaces->Items.push_back(std::move(entry));
            }
        }
        StepProgress();
        LogWalk("ifIndex", "1.3.6.1.2.1.2.2.1.1", oids, values);
        oids.clear();
        values.clear();

        column(
            "ifDescr", "1.3.6.1.2.1.2.2.1.2", [](TInterfaceEntry& e, const std::string& v) { e.IfDescr = v; },
            true);
        column(
            "ifPhysAddress", "1.3.6.1.2.1.2.2.1.6",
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
            ReadHighSpeeds(host, community, snmp);
        column(
            "ifAdminStatus", "1.3.6.1.2.1.2.2.1.7",
            [](TInterfaceEntry& e, const std::string& v) { e.AdminStatus = vt::StrToIntDef(v, 0); }, true);
        column(
            "ifOperStatus", "1.3.6.1.2.1.2.2.1.8",
            [](TInterfaceEntry& e, const std::string& v) { e.OperStatus = vt::StrToIntDef(v, 0); }, false);
    } catch (...) {
        StepProgress();
        throw;
    }
    StepProgress();
}

// Ports faster than ifSpeed can express: ifHighSpeed (Mbit/s), matched by ifIndex. A failure
// leaves the speeds as they were and does not end the run.
void TSNMPThread::ReadHighSpeeds(const std::string& host, const std::string& community, TvtSNMP& snmp) {
    try {
        vt::TStringList oids, values;
        snmp.Walk(OidIfHighSpeed, host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TInterfaceEntry* entry = FindInterfaceByIfIndex(LastComponentAsInt(oids[i], -1));
                int64_t mbits = 0;
                if (entry && entry->IfSpeed == SaturatedSpeed &&
                    vt::TryStrToInt64(vt::ListAt(values, i), mbits) && mbits >= 0 && mbits <= SaturatedSpeed)
                    entry->IfSpeed = mbits * 1000000;
            }
        }
        LogWalk("ifHighSpeed", OidIfHighSpeed, oids, values);
    } catch (const std::exception& e) {
        LogError("GetInterfaces", e.what(), OidIfHighSpeed);
    }
}

void TSNMPThread::GetBridgePorts(const std::string& host, const std::string& community, TvtSNMP& snmp) {
    try {
        vt::TStringList ids, ports, ifIndexes;
        snmp.Walk("1.3.6.1.2.1.17.1.4.1.1", host, community, ids, ports);
        StepProgress();
        LogWalk("dot1dBasePort", "1.3.6.1.2.1.17.1.4.1.1", ids, ports);
        ids.clear();
        snmp.Walk("1.3.6.1.2.1.17.1.4.1.2", host, community, ids, ifIndexes);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (std::size_t i = 0; i < ports.size(); ++i) {
                TInterfaceEntry* entry = FindInterfaceByIfIndex(vt::StrToIntDef(vt::ListAt(ifIndexes, i), 0));
                if (entry)
                    entry->BridgePort = vt::StrToIntDef(ports[i], -1);
            }
        }
        LogWalk("dot1dBasePortIfIndex", "1.3.6.1.2.1.17.1.4.1.2", ids, ifIndexes);
    } catch (...) {
        StepProgress();
        throw;
    }
    StepProgress();
}

void TSNMPThread::GetInterfaceDuplex(const std::string& host, const std::string& community, TvtSNMP& snmp) {
    const char* const oid = "1.3.6.1.2.1.10.7.2.1.19";
    try {
        vt::TStringList oids, values;
        snmp.Walk(oid, host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TInterfaceEntry* entry = FindInterfaceByIfIndex(LastComponentAsInt(oids[i], -1));
                if (entry)
                    entry->Duplex = vt::StrToIntDef(vt::ListAt(values, i), 1);
            }
        }
        LogWalk("dot3StatsDuplexStatus", oid, oids, values);
    } catch (const std::exception& e) {
        LogError("GetInterfaceDuplex", e.what(), oid);
    }
    StepProgress();
}

void TSNMPThread::ReadForwardingTable(const std::string& host, const std::string& community, TvtSNMP& snmp,
                                      const char* function, const char* property, const char* oid,
                                      int macFirst) {
    try {
        vt::TStringList oids, values;
        snmp.Walk(oid, host, community, oids, values);
        {
            std::lock_guard lock(Interfaces->Lock);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TInterfaceEntry* entry = FindInterfaceByBridgePort(vt::StrToIntDef(vt::ListAt(values, i), 0));
                if (entry)
                    entry->AddDevice(OidToMacText(oids[i], macFirst));
            }
        }
        LogWalk(property, oid, oids, values);
    } catch (const std::exception& e) {
        LogError(function, e.what(), oid);
    }
    StepProgress();
}

void TSNMPThread::GetDeviceBridgeEntries(const std::string& host, const std::string& community,
                                         TvtSNMP& snmp) {
    ReadForwardingTable(host, community, snmp, "GetDeviceBridgeEntries", "dot1dTpFdbPort",
                        "1.3.6.1.2.1.17.4.3.1.2", 11);
}

void TSNMPThread::GetDeviceVLANBridgeEntries(const std::string& host, const std::string& community,
                                             TvtSNMP& snmp) {
    ReadForwardingTable(host, community, snmp, "GetDeviceVLANBridgeEntries", "dot1qTpFdbPort",
                        "1.3.6.1.2.1.17.7.1.2.2.1.2", 14);
}
