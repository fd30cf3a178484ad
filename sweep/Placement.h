#pragma once
// Where each device of a sweep is plugged in. A port whose neighbour was itself queried, or
// reports bridge capability, is an uplink. A MAC learnt on a port that is no uplink is placed
// there (on each such port, should several switches see it so); a MAC learnt only on uplinks
// stays behind the uplinks of the switch farthest from the seed that learnt it.
#include "sweep/Sweep.h"

#include <functional>
#include <string>
#include <vector>

// Fills each switch's Uplinks, Swept.Name and Swept.Sightings from its Interfaces and
// Neighbours; lookupName and vendor may be empty.
void PlaceDevices(std::vector<TSweepSwitch>& switches,
                  const std::function<std::string(const std::string&)>& lookupName,
                  const std::function<std::string(const std::string&)>& vendor);

// What a switch's run found, as the store keeps it until the sweep's devices are placed:
// its ports with their MACs, its neighbours, its ARP entries, and the inventory names
// (lookupName, may be empty) of the MACs on its ports.
TSwitchObservation ObserveSwitch(const TSweepSwitch& s,
                                 const std::function<std::string(const std::string&)>& lookupName);

// The status of each of the switch's bridge ports, with the time of its last change where the
// agent's uptime tells it exactly.
std::vector<TPortState> PortStatesOf(const TSweepSwitch& s);

// The same placement from the observations alone (as read back from the store): fills each
// switch's Name and Sightings. vendor may be empty.
void PlaceObserved(std::vector<TSwitchRecord>& switches,
                   const std::function<std::string(const std::string&)>& vendor);
