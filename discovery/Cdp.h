#pragma once
// CDP, the vendor's neighbour protocol (CISCO-CDP-MIB cdpCacheTable): its columns, how its rows
// and addresses read and what its capability bits say. Its stage is
// TDiscoveryStages::GetCDPCachedInfo, in Cdp.cpp.
#include "platform/TextList.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TWalker;
class TRunLog;
class TInterfaceIndex;
class TInterfaceEntry;
struct TNeighbourCapabilities;

namespace Cdp {

// cdpCacheTable columns; rows are indexed ifIndex.deviceIndex.
constexpr const char* CacheAddress = "1.3.6.1.4.1.9.9.23.1.2.1.1.4";
constexpr const char* CacheDeviceId = "1.3.6.1.4.1.9.9.23.1.2.1.1.6";
constexpr const char* CacheDevicePort = "1.3.6.1.4.1.9.9.23.1.2.1.1.7";
constexpr const char* CacheCapabilities = "1.3.6.1.4.1.9.9.23.1.2.1.1.9";

// The local port (ifIndex) a cache row's OID names; -1 when it names none.
int32_t RowIfIndex(const std::string& oid);

// The interface each cdpCacheAddress row's neighbour is attached to, row by row, or nullptr
// where its local port has none; a later row of a port takes the place of an earlier one.
std::vector<TInterfaceEntry*> AttachedInterfaces(const TInterfaceIndex& index, const vt::TStringList& oids);

// cdpCacheAddress as text: four octets dotted, sixteen as IPv6 in its recommended form, and
// address records as the protocol encodes them (type 1 NLPID 0xCC for IPv4, type 2 802.2 SNAP
// ending 0x86DD for IPv6; with or without their count) with IPv4 first; "" for anything else.
std::string AddressText(const std::string& octets);

// cdpCacheCapabilities: up to 4 octets, a big-endian bit mask.
bool SaysBridge(const std::string& octets); // transparent bridge, source-route bridge or switch
bool SaysRouter(const std::string& octets);
// The names of the bits set, lowest first ("CDP bit N" past the known ones).
std::vector<std::string> CapabilityNames(const std::string& octets);

// Reads cdpCacheCapabilities into capabilities, by the local port's ifIndex. A walk that fails
// is logged; the others go on.
void ReadCapabilities(TWalker& walker, const std::string& host, TRunLog& log,
                      std::map<int32_t, TNeighbourCapabilities>& capabilities);

} // namespace Cdp
