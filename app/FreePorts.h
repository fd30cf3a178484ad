#pragma once
// Which ports of a switch are free: operationally down, unchanged for at least N days (or since
// start-up when the agent has been up for less), and without a device in the store of
// sightings for N days, nor found up by a sweep in that time. Ports with a neighbour, or with devices of
// several VLANs (trunks and uplinks), are never free.
#include "app/TreeRows.h"
#include "discovery/DataModel.h"
#include "store/SightingStore.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TFreePort {
    int32_t IfIndex = 0;
    std::string Port;        // ifDescr
    std::string Description; // ifAlias
    TLastChange Change;
    int64_t LastDevice = 0; // when the store last saw a device on it (Unix seconds); 0 never
};

// The free ports of list, in its order, at now (Unix seconds). history: the store's sightings of
// the switch by port, or null when the store does not have the switch. The caller holds list.Lock.
std::vector<TFreePort> FreePorts(const TInterfaceList& list, int days, int64_t now,
                                 const std::map<std::string, TPortSightings>* history);
