#pragma once
// Which neighbours a sweep sends to: switches and routers, by what they report of themselves over
// CDP and LLDP, at an address inside the allowed prefixes that a packet may go to at all.
#include <string>
#include <vector>

struct TSweepOptions;
struct TSweepNeighbour;
enum class TNeighbourState;

// What the neighbour on one local port reports it is, CDP and LLDP together.
struct TNeighbourCapabilities {
    bool Reported = false; // a CDP or LLDP capabilities value was read for the port
    bool Bridge = false;   // bridge or switch
    bool Router = false;
    std::vector<std::string> Names; // each capability once, CDP's first, in bit order

    // cdpCacheCapabilities: up to 4 octets, a big-endian bit mask.
    void AddCdp(const std::string& octets);
    // lldpRemSysCapEnabled: BITS, bit 0 the first octet's highest.
    void AddLldp(const std::string& octets);
    bool Switch() const { return Bridge || Router; }
    // "station only", "host, phone, two-port MAC relay"; "none" for a value without a bit set,
    // "not reported" when there was no value.
    std::string Text() const;
};

bool CdpSaysRouter(const std::string& octets);
bool LldpSaysRouter(const std::string& octets);

// The seed, or an address inside the allowed prefixes; never one NoSendReason refuses. Loopback
// passes only inside an allowed prefix (a loopback one) or as the seed the user typed.
bool SweepMaySend(const std::string& address, const TSweepOptions& options);

// Why the neighbour gets no packet whatever the hops: NoAddress, Outside, SpecialAddress or
// NotSwitch; Swept when it may be queried.
TNeighbourState NeighbourGate(const TSweepNeighbour& neighbour, const TSweepOptions& options);

// Why a neighbour was not queried, as the window and the CLI list it: "outside the allowed
// prefixes", "not a switch (capabilities: station only)", "a multicast address" ...
std::string NotQueriedText(const TSweepNeighbour& neighbour);
