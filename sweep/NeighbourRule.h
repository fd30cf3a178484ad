#pragma once
// Which neighbours a sweep sends to: switches and routers, by what they report of themselves over
// CDP and LLDP, at an address inside the allowed prefixes that a packet may go to at all.
#include "discovery/NeighbourCapabilities.h"

#include <string>

struct TSweepOptions;
struct TSweepNeighbour;
enum class TNeighbourState;

// The seed, or an address inside the allowed prefixes; never one NoSendReason refuses. Loopback
// passes only inside an allowed prefix (a loopback one) or as the seed the user typed.
bool SweepMaySend(const std::string& address, const TSweepOptions& options);

// Why the neighbour gets no packet whatever the hops: NoAddress, Outside, SpecialAddress or
// NotSwitch; Swept when it may be queried.
TNeighbourState NeighbourGate(const TSweepNeighbour& neighbour, const TSweepOptions& options);

// Why a neighbour was not queried, as the window and the CLI list it: "outside the allowed
// prefixes", "not a switch (capabilities: station only)", "a multicast address" ...
std::string NotQueriedText(const TSweepNeighbour& neighbour);
