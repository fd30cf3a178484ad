#pragma once
// The links a sweep saw between switches: each swept switch's port with a CDP or LLDP neighbour,
// and, where the neighbour was swept too, its port at the far end with the duplex and speed
// both ends report. A map draws these; a differing duplex or speed is a mismatch.
#include "sweep/Sweep.h"

#include <cstdint>
#include <string>
#include <vector>

struct TLinkEnd {
    std::string Address; // as queried, or as the neighbour reported it
    std::string Name;    // "" when unknown
    int32_t IfIndex = 0; // 0 when the port was not read
    std::string Port;    // ifDescr, or the neighbour's port as it reported it
    int32_t Duplex = 0;  // dot3StatsDuplexStatus; 0 when not read
    int64_t Speed = 0;   // bit/s; 0 when not read
};

struct TSweptLink {
    TLinkEnd Near;         // a swept switch's end
    TLinkEnd Far;          // the neighbour's end
    bool FarSwept = false; // the far end was swept and its port found: both ends read
    // Full at one end, half at the other.
    bool DuplexMismatch() const;
    // Both speeds known and different.
    bool SpeedMismatch() const;
};

// Each link once: a link seen from both of its swept ends is given from the end queried first.
// Switches that failed give no links.
std::vector<TSweptLink> SweptLinks(const std::vector<TSweepSwitch>& switches);
// "duplex mismatch: core-sw01 Te1/0/19 full, acc-sw-1f-01 Te1/0/1 half", and the same for
// speeds ("speed mismatch: A Gi1/0/1 1000 Mbit/s, B Fa0/24 100 Mbit/s"); one line per mismatch
// of the link, none when it has none.
std::vector<std::string> MismatchTexts(const TSweptLink& link);
// "GigabitEthernet1/0/1" -> "Gi1/0/1", as switches abbreviate their ports.
std::string ShortPortName(const std::string& port);
