#pragma once
// What a sweep hands to the store of sightings: each switch it queried, with the devices it
// placed on that switch's ports. Never any credentials.
#include "platform/MacAddress.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One device seen on one port of one switch.
struct TSighting {
    TMacAddress MacAddress;
    std::vector<std::string> Ips; // from ARP tables; may be empty
    std::string Vendor;           // "" when unknown
    std::string DeviceName;       // inventory or neighbour name; may be empty
    std::string Port;             // the port as the rows show it (ifDescr)
    int32_t IfIndex = 0;
    int32_t Vlan = -1;             // the VLAN it was learnt in, else the port's; -1 when unknown
    bool Uplink = false;           // true: seen only behind this uplink port
    std::string PortDescription{}; // the port's ifAlias; may be empty
};

// A MAC learnt on a port, with the VLAN it was learnt in (-1 when the table does not say).
struct TObservedMac {
    TMacAddress Mac;
    int32_t Vlan = -1;
    friend bool operator==(const TObservedMac&, const TObservedMac&) = default;
};

// What one switch's run found, before placement: enough to place its devices again from the
// store when the sweep ends, or when a later program finds the sweep unfinished.
struct TObservedPort {
    int32_t IfIndex = 0;
    std::string Port; // ifDescr
    int32_t Vlan = -1;
    std::vector<TObservedMac> Macs; // learnt on the port, in the order first seen
    std::string NeighbourMac;       // MAC its neighbour reported, with that neighbour's name
    std::string NeighbourName;
    std::string Description{}; // ifAlias
};

struct TObservedNeighbour {
    int32_t IfIndex = 0;
    std::string Address; // "" when it reported none usable
    std::string Name;
    bool Bridge = false;
};

struct TSwitchObservation {
    std::vector<TObservedPort> Ports;
    std::vector<TObservedNeighbour> Neighbours;
    std::vector<std::pair<TMacAddress, std::vector<std::string>>> ArpIps; // its IPv4 addresses
    std::vector<std::pair<TMacAddress, std::string>> Names;               // its inventory name
};

// One text for the store; Decode raises vt::Exception for a text Encode did not write. A MAC
// that an earlier program kept as some other text is left out.
std::string EncodeObservation(const TSwitchObservation& observation);
TSwitchObservation DecodeObservation(const std::string& text);

// A port's status as one run read it, for the free-ports report.
struct TPortState {
    std::string Port;       // ifDescr
    int32_t OperStatus = 0; // ifOperStatus; 0 when not read
    int64_t ChangedAt = 0;  // Unix seconds of its last change; 0 when unknown
};

// One switch of a sweep: reached or not.
struct TSwitchRecord {
    std::string Address; // as queried
    std::string Name;    // the name its neighbours report, may be ""
    std::string Error;   // "" when the run succeeded
    int Hop = 0;         // 0 for the seed
    std::vector<TSighting> Sightings;
    int64_t SeenAt = 0; // Unix seconds, UTC: when its run ended, the time of its sightings
    TSwitchObservation Observed{};
    std::vector<TPortState> PortStates{}; // its ports with a bridge port, when it was reached
};

// One end of a link between switches, as a sweep saw it.
struct TLinkEnd {
    std::string Address; // as queried, or as the neighbour reported it
    std::string Name;    // "" when unknown
    int32_t IfIndex = 0; // 0 when the port was not read
    std::string Port;    // ifDescr, or the neighbour's port as it reported it
    int32_t Duplex = 0;  // dot3StatsDuplexStatus; 0 when not read
    int64_t Speed = 0;   // bit/s; 0 when not read
};

// A swept switch's port with a CDP or LLDP neighbour at the far end.
struct TSweptLink {
    TLinkEnd Near;         // a swept switch's end
    TLinkEnd Far;          // the neighbour's end
    bool FarSwept = false; // the far end was swept and its port found: both ends read
    // Full at one end, half at the other.
    bool DuplexMismatch() const {
        return FarSwept && ((Near.Duplex == 2 && Far.Duplex == 3) || (Near.Duplex == 3 && Far.Duplex == 2));
    }
    // Both speeds known and different.
    bool SpeedMismatch() const {
        return FarSwept && Near.Speed > 0 && Far.Speed > 0 && Near.Speed != Far.Speed;
    }
};

// One sweep as a whole.
struct TSweepRecord {
    std::string Seed;
    std::string Settings;  // allowed prefixes, hop limit, concurrency, SNMP version: no secrets
    int64_t StartedAt = 0; // Unix seconds, UTC
    int64_t FinishedAt = 0;
    std::string Ending{}; // how it ended: one of the SweepEnding texts
    // The links between switches it saw, each once, filled when it ends.
    std::vector<TSweptLink> Links{};
};

// How a sweep ended, as the store keeps it.
namespace SweepEnding {
inline constexpr const char* Complete = "complete";
inline constexpr const char* Cancelled = "cancelled";
// Stopped because the store could not be reached; what was stored before is kept.
inline constexpr const char* StoreLost = "store-lost";
// Found unfinished by a later program, after its own program had gone; placed by that one.
inline constexpr const char* Abandoned = "abandoned";
} // namespace SweepEnding
