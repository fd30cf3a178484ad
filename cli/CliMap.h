#pragma once
// portledger-cli map [--store UDL] [--sweep ID] [--format dot|svg|json]: the map of a sweep kept
// in the store of sightings (the newest finished one by default): its switches and the links
// between them.
#include <iosfwd>
#include <string>
#include <vector>

enum class TMapFormat { Dot, Svg, Json };

struct TMapOptions {
    std::string StoreUdl;  // "" = the default store
    long long SweepId = 0; // 0 = the newest finished sweep
    TMapFormat Format = TMapFormat::Dot;
    bool Help = false;
};

// Raises ECliUsage for a bad argument.
TMapOptions ParseMapArguments(const std::vector<std::string>& args);
std::string MapUsage();

// The whole subcommand: 0 when the map was written, 1 when the store has no finished sweep, 2 on
// a usage error, 3 when the store failed, does not exist or has no such sweep (the reason on err;
// a missing store is not created), 4 when this build has no map.
int RunMap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
