#pragma once
// What a sweep hands to the store of sightings: each switch it queried, with the devices it
// placed on that switch's ports. Never any credentials.
#include <cstdint>
#include <string>
#include <vector>

// One device seen on one port of one switch.
struct TSighting {
    std::string MacAddress;       // "AA-BB-CC-DD-EE-FF", as the rows show it
    std::vector<std::string> Ips; // from ARP tables; may be empty
    std::string Vendor;           // "" when unknown
    std::string DeviceName;       // inventory or neighbour name; may be empty
    std::string Port;             // the port as the rows show it (ifDescr)
    int32_t IfIndex = 0;
    int32_t Vlan = -1;   // -1 when unknown
    bool Uplink = false; // true: seen only behind this uplink port
};

// One switch of a sweep: reached or not.
struct TSweptSwitch {
    std::string Address; // as queried
    std::string Name;    // the name its neighbours report, may be ""
    std::string Error;   // "" when the run succeeded
    int Hop = 0;         // 0 for the seed
    std::vector<TSighting> Sightings;
};

// One sweep as a whole.
struct TSweepRecord {
    std::string Seed;
    std::string Settings;  // allowed prefixes, hop limit, concurrency, SNMP version: no secrets
    int64_t StartedAt = 0; // Unix seconds, UTC
    int64_t FinishedAt = 0;
};
