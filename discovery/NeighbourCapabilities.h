#pragma once
// What the neighbour on one local port reports it is, CDP and LLDP together.
#include <string>
#include <vector>

struct TNeighbourCapabilities {
    bool Reported = false; // a CDP or LLDP capabilities value was read for the port
    bool Bridge = false;   // bridge or switch
    bool Router = false;
    std::vector<std::string> Names; // each capability once, CDP's first, in bit order

    void AddCdp(const std::string& octets);  // a cdpCacheCapabilities value
    void AddLldp(const std::string& octets); // an lldpRemSysCapEnabled value
    bool Switch() const { return Bridge || Router; }
    // "station only", "host, phone, two-port MAC relay"; "none" for a value without a bit set,
    // "not reported" when there was no value.
    std::string Text() const;
};
