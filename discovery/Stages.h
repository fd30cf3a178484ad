#pragma once
// The collection stages of a discovery run. Each reads its columns through the walker, writes
// the result list under its lock, logs its walks and takes its progress steps.
#include "discovery/DataModel.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TWalker;
class TRunLog;
class TRunProgress;
class TInterfaceIndex;

// The VLANs whose contexts the per-VLAN pass reads, from the rows of the vendor VLAN table's
// state column: operational ones, each once, in row order, without VLAN 1 and 1002-1005.
std::vector<int32_t> PerVlanContexts(const vt::TStringList& stateOids, const vt::TStringList& states);

class TDiscoveryStages {
public:
    // All four must outlive this object. The walker's notes go to the log from now on, also
    // after this object is gone.
    TDiscoveryStages(TWalker& walker, TInterfaceList& interfaces, TRunLog& log, TRunProgress& progress);
    ~TDiscoveryStages();

    // The vendor probe, then every stage in its order. Raises the errors that end a run.
    void Run(const std::string& host);

    // Routers or layer-3 switches whose ARP tables are read after the switch's own stages.
    vt::TStringList ArpSources;

    // 0 no device, 1 enterprise 9, 2 enterprise 11, 3 any other.
    int GetDeviceVendor(const std::string& host);

    // Stages of a run, in their order.
    void GetInterfaces(const std::string& host);
    void GetBridgePorts(const std::string& host);
    void GetInterfaceDuplex(const std::string& host);
    void GetVendorPortVLAN(const std::string& host);
    void GetPortVLAN(const std::string& host);
    void GetDeviceBridgeEntries(const std::string& host);
    void GetDeviceVLANBridgeEntries(const std::string& host);
    // Enterprise 9 only: the forwarding table of each operational VLAN, in that VLAN's context.
    void GetPerVlanBridgeEntries(const std::string& host);
    void GetCDPCachedInfo(const std::string& host);
    void GetLLDPCachedInfo(const std::string& host);
    // The IPv4 ARP table of host into the list's ArpIps; a table that is missing or does not
    // answer is logged and the run goes on.
    void GetArpTable(const std::string& host);
    // GetArpTable for each of ArpSources, in their order.
    void GetArpSources();
    // Asks each entry's neighbour, at its IpAddress, for the MAC address of its port.
    void CollectRemoteMacAddresses(const std::vector<TRemotePortEntry*>& entries);

    // The columns Run walks after the vendor probe whose OIDs no earlier rows name, in its order:
    // what the walker may walk ahead (TWalker::Prefetch).
    std::vector<std::string> ColumnsAhead(int vendor) const;

    // Whether Run reads the forwarding tables per VLAN on enterprise-9 switches.
    bool PerVlan = true;

    // When set, a neighbour whose address it refuses is not asked for its port's MAC: a sweep
    // keeps these queries inside its allowed prefixes. Unset, every neighbour is asked.
    std::function<bool(const std::string& address)> NeighbourAllowed;
    // Called once the vendor probe has found a device, before the stages walk on.
    std::function<void()> OnDeviceFound;
    // Whether a neighbour at a loopback address may be asked: only when the switch itself was
    // reached over loopback. The neighbour stages set it from their host; set it by hand only
    // for CollectRemoteMacAddresses alone.
    bool LoopbackNeighbours = false;

private:
    TInterfaceEntry& EntryAt(std::size_t index) const;
    void QueryNeighbourMac(TRemotePortEntry& entry);
    // The columns QueryNeighbourMac will walk for each entry it asks, handed to the walker ahead.
    void PrefetchNeighbours(const std::vector<TRemotePortEntry*>& entries);
    // QueryNeighbourMac for each entry with an address, in order; the first failure raises.
    void AskNeighbours(const std::vector<TRemotePortEntry*>& entries);
    // Whether entry's neighbour may be asked at all (its address, NeighbourAllowed).
    bool MayAskNeighbour(const TRemotePortEntry& entry) const;
    void ReadHighSpeeds(const std::string& host);
    void ReadAliases(const std::string& host);
    void ReadLastChanges(const std::string& host);
    void ReadForwardingTable(const std::string& host, const char* function, const char* property,
                             const char* oid, int macFirst);
    // Makes the first VLAN contexts of the per-VLAN pass and has them walked ahead, as soon as
    // the vendor VLAN table walked ahead is in, rather than when the pass begins.
    void StartVlanContextsAhead(const std::string& host);
    // Has the CDP neighbours' columns walked ahead as soon as the CDP table walked ahead is in:
    // the CDP stage asks every neighbour it names, so which ones is known from that table alone
    // (not under NeighbourAllowed, which may judge by what the stages have read).
    void StartCdpNeighboursAhead(const std::string& host);
    // The same for the LLDP neighbours: which ones the LLDP stage asks follows from the tables
    // walked ahead (interfaces, bridge ports, the CDP table's ports and the LLDP tables).
    void StartLldpNeighboursAhead(const std::string& host);
    void ReadVlanForwardingTable(TWalker& walker, const std::string& host, int32_t vlan, const char*& step);

    TWalker& FWalker;
    // What StartVlanContextsAhead made: the VLANs it read and the contexts of the first of them.
    std::vector<int32_t> FAheadVlans;
    std::deque<std::unique_ptr<TWalker>> FAheadVlanWalkers;
    TInterfaceList& FInterfaces;
    TRunLog& FLog;
    TRunProgress& FProgress;
};
