#pragma once
// The links a sweep saw between switches: each swept switch's port with a CDP or LLDP neighbour,
// and, where the neighbour was swept too, its port at the far end with the duplex and speed
// both ends report. A map draws these; a differing duplex or speed is a mismatch.
#include "sweep/Sweep.h"

#include <cstdint>
#include <string>
#include <vector>

// Each link once: a link seen from both of its swept ends is given from the end queried first.
// Switches that failed give no links.
std::vector<TSweptLink> SweptLinks(const std::vector<TSweepSwitch>& switches);
// "duplex mismatch: core-sw01 Te1/0/19 full, acc-sw-1f-01 Te1/0/1 half", and the same for
// speeds ("speed mismatch: A Gi1/0/1 1000 Mbit/s, B Fa0/24 100 Mbit/s"); one line per mismatch
// of the link, none when it has none.
std::vector<std::string> MismatchTexts(const TSweptLink& link);
// "GigabitEthernet1/0/1" -> "Gi1/0/1", as switches abbreviate their ports.
std::string ShortPortName(const std::string& port);
