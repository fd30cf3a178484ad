#pragma once
// The output of portledger-cli sweep SEED --allow PREFIX ...; its options are in CliOptions.h.
#include "cli/CliOptions.h"
#include "sweep/Sweep.h"

#include <string>
#include <vector>

// The sweep's switches with their uplinks, neighbours left out and placed devices.
std::string FormatSweepText(const TSweepResult& result);
// One row per placed device: switch, port, MAC, IPs, vendor, name, VLAN, placement.
std::string FormatSweepCsv(const TSweepResult& result);
// The shape the README documents.
std::string FormatSweepJson(const TSweepResult& result);

// The one line of counts the CLI shows on a terminal's stderr.
std::string SweepProgressText(const TSweepProgress& progress);
