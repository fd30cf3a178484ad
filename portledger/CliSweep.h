#pragma once
// portledger-cli sweep SEED --allow PREFIX ... [--hops N] [--parallel N] [--store UDL]
// [--query-any-neighbour] and the query's options (community, SNMP version and v3 options,
// --format, --log, --udl).
#include "portledger/CliOptions.h"
#include "sweep/Sweep.h"

#include <string>
#include <vector>

struct TCliSweepOptions {
    TCliOptions Query; // Address is the seed
    std::vector<std::string> Allow;
    int Hops = 3;
    int Parallel = 8;
    std::string StoreUdl; // "" = the default store beside the settings, as find reads it
    bool QueryAnyNeighbour = false;
};

// Parses the arguments after "sweep"; raises ECliUsage (never with a passphrase in it).
TCliSweepOptions ParseSweepArguments(const std::vector<std::string>& args,
                                     const TGetEnvironment& environment);

std::string SweepUsage();

// The sweep's switches with their uplinks, neighbours left out and placed devices.
std::string FormatSweepText(const TSweepResult& result);
// One row per placed device: switch, port, MAC, IPs, vendor, name, VLAN, placement.
std::string FormatSweepCsv(const TSweepResult& result);
// The shape the README documents.
std::string FormatSweepJson(const TSweepResult& result);

// The one line of counts the CLI shows on a terminal's stderr.
std::string SweepProgressText(const TSweepProgress& progress);
