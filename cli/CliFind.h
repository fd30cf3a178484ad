#pragma once
// portledger-cli find TEXT [--store UDL] [--format text|csv|json]: where a device was seen, from
// the store of sightings. TEXT is a MAC address (or its start) in any common notation, an IPv4
// address, or a piece of a device name.
#include "cli/CliOptions.h"
#include "store/SightingStore.h"

#include <iosfwd>
#include <string>
#include <vector>

// Where a place is, in words: "core (10.0.0.1) port Gi0/5", or for a MAC seen only behind an
// uplink "behind uplink Gi0/1 of switch core (10.0.0.1)".
std::string PlaceText(const TFoundPlace& place);
// Unix seconds as "2026-12-15T23:05:00Z".
std::string IsoTime(int64_t seconds);

// {"query": str, "kind": "mac"|"ip"|"name"|"macOrName", "truncated": bool, "devices": [
//   {"macAddress": str, "places": [{"current": bool, "where": str, "switchName": str,
//    "switchAddress": str, "port": str, "ifIndex": int, "vlan": int|null, "uplink": bool,
//    "ips": [str], "vendor": str, "deviceName": str, "firstSeen": str, "lastSeen": str}]}]}
std::string FormatFindJson(const std::string& text, const TFindResult& result);
// Header, then one line per place; Place is "current" for each device's first, else "earlier".
std::string FormatFindCsv(const TFindResult& result);
std::string FormatFindText(const TFindResult& result);

// The whole subcommand: 0 when something was found, 1 when nothing was, 2 on a usage error or a
// broken MAC notation, 3 when the store failed or does not exist (the reason on err; a missing
// store is not created).
int RunFind(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
