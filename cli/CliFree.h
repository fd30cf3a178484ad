#pragma once
// portledger-cli free SWITCH [--days N] [--store UDL] [--format text|csv|json] [query options]:
// the switch's free ports (see FreePorts), each with when it last had a device, if ever.
#include "app/FreePorts.h"
#include "cli/CliOptions.h"

#include <string>
#include <vector>

struct TFreeOptions {
    TCliOptions Query; // Address is the switch
    int Days = 30;
    std::string StoreUdl; // "" = the default store beside the settings, as find reads it
};

// The range of --days.
constexpr TIntRange FreeDays{1, 36500};

// Takes --days and --store, and the query's options and switch as a query takes them. Raises
// ECliUsage.
TFreeOptions ParseFreeArguments(const std::vector<std::string>& args, const TGetEnvironment& environment);
std::string FreeUsage();

// storeHasSwitch: whether the store of sightings knew the switch (else only its live state counted).
std::string FormatFree(TCliFormat format, const std::string& host, int days, bool storeHasSwitch,
                       const std::vector<TFreePort>& ports);
