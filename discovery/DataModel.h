#pragma once
// What a discovery run produces and the window shows: one TInterfaceEntry per interface.
#include "platform/MacAddress.h"
#include "platform/TextList.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A neighbour device's port, as reported by CDP or LLDP.
class TRemotePortEntry {
public:
    std::string DeviceName;
    std::string PortName;
    std::string IpAddress;
    std::string MacAddress;
    bool IsCDP = false;
    bool IsLLDP = false;
    // LLDP only: the octets of lldpRemChassisId and lldpRemPortId with their subtypes (0 unread).
    std::string ChassisId;
    int32_t ChassisIdSubtype = 0;
    std::string PortId;
    int32_t PortIdSubtype = 0;
};

// One interface of the switch. Owns its Devices list and its RemotePort.
class TInterfaceEntry {
public:
    int32_t IfIndex = 0;
    std::string IfDescr;
    std::string IfAlias; // the port's description (ifXTable); "" when the agent has none
    int32_t BridgePort = -1;
    int32_t VlanId = -1;
    std::string VlanName;
    std::string MacAddress;
    int32_t IfType = 0;
    int64_t IfSpeed = 0; // bit/s; unsigned 32-bit ifSpeed widened, or ifHighSpeed x 1e6
    int32_t AdminStatus = 0;
    int32_t OperStatus = 0;
    int64_t LastChange = -1; // ifLastChange: sysUpTime hundredths at the last status change; -1 unread
    vt::TStringList Devices; // learnt MACs in the order first seen, as the rows show them
    // The VLAN each learnt MAC was first learnt in, where the forwarding table tells it (the
    // FDB id of dot1qTpFdbTable, the context of a per-VLAN table); a trunk learns in many.
    std::unordered_map<TMacAddress, int32_t> LearntVlans;
    std::unique_ptr<TRemotePortEntry> RemotePort;
    int32_t Duplex = 0;

    // Appends mac unless an equal text (case-sensitive) is already there; constant time, so
    // that an uplink with tens of thousands of MACs costs no more per row than an access port.
    void AddDevice(const std::string& mac);
    // The same for a MAC read from a forwarding table, learnt in vlan (-1 when unknown).
    void AddDevice(TMacAddress mac, int32_t vlan = -1);
    // The VLAN mac was learnt in on this port, -1 when unknown.
    int32_t LearntVlan(TMacAddress mac) const;

private:
    // The texts of Devices[0, FSeenCount): the duplicate check of AddDevice. Texts appended
    // to Devices directly are taken in on the next call.
    std::unordered_set<std::string> FSeen;
    std::size_t FSeenCount = 0;
    std::string FLastSeen; // Devices[FSeenCount - 1] when the set was last brought up to date
};

// One inventory row.
class TDeviceEntry {
public:
    std::string MacAddress;
    std::string DeviceName;
};

using TInterfaceEntries = std::vector<std::unique_ptr<TInterfaceEntry>>;

// The result list shared by the run (the only writer) and the window. The worker holds Lock
// around every change to the list or an entry; a reader holds it for its whole read.
class TInterfaceList {
public:
    mutable std::mutex Lock;
    TInterfaceEntries Items;
    // IP addresses of learnt MACs from ARP and neighbour tables, IPv4 before IPv6, each in the
    // order read. Shown only: nothing is ever sent to these addresses.
    std::unordered_map<TMacAddress, vt::TStringList> ArpIps;
    // The switch the list is from, as queried; "" when it was not filled by a query.
    std::string Host;
    // sysUpTime in hundredths of a second (it wraps at 2^32), read with ifLastChange; -1 unread.
    int64_t SysUpTime = -1;
    int64_t ReadAt = 0; // Unix seconds, UTC, when sysUpTime was read
    // What the forwarding tables gave: walks made, rows read over all of them, and each failed
    // walk's error. An empty result says which of these left the ports without devices.
    int ForwardingWalks = 0;
    int ForwardingRows = 0;
    vt::TStringList ForwardingErrors;

    // Empties the list for a new query: entries, ARP IPs and what was read. The caller holds Lock.
    void Clear() {
        Items.clear();
        ArpIps.clear();
        Host.clear();
        SysUpTime = -1;
        ReadAt = 0;
        ForwardingWalks = 0;
        ForwardingRows = 0;
        ForwardingErrors.clear();
    }
};
