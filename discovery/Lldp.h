#pragma once
// LLDP (IEEE 802.1AB LLDP-MIB lldpRemTable and lldpRemManAddrTable): its columns, how its rows
// and management addresses read and what its capability bits say. Its stage is
// TDiscoveryStages::GetLLDPCachedInfo, in Lldp.cpp.
#include "platform/TextList.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TWalker;
class TRunLog;
class TInterfaceList;
class TInterfaceIndex;
class TInterfaceEntry;
struct TNeighbourCapabilities;

namespace Lldp {

// lldpRemTable columns; rows are indexed timeMark.localPort.index, the local port a bridge port.
constexpr const char* RemChassisIdSubtype = "1.0.8802.1.1.2.1.4.1.1.4";
constexpr const char* RemChassisId = "1.0.8802.1.1.2.1.4.1.1.5";
constexpr const char* RemPortIdSubtype = "1.0.8802.1.1.2.1.4.1.1.6";
constexpr const char* RemPortId = "1.0.8802.1.1.2.1.4.1.1.7";
constexpr const char* RemPortDesc = "1.0.8802.1.1.2.1.4.1.1.8";
constexpr const char* RemSysName = "1.0.8802.1.1.2.1.4.1.1.9";
constexpr const char* RemSysCapEnabled = "1.0.8802.1.1.2.1.4.1.1.12";
// lldpRemManAddrIfSubtype: the management address is in the row's index.
constexpr const char* RemManAddrIfSubtype = "1.0.8802.1.1.2.1.4.2.1.3";

// The local bridge port a row's OID (split at its dots) names; -1 when it names none.
int32_t RowBridgePort(const vt::TStringList& oidParts);

// A management address row's address, from its OID split at its dots (index: time mark, local
// port, remote index, address subtype, length, address): IPv4 (subtype 1, length 4) dotted,
// IPv6 (subtype 2, length 16) in its recommended form; "" otherwise.
std::string ManagementAddress(const vt::TStringList& oidParts);

// The interface each lldpRemPortId row's neighbour is attached to, row by row, or nullptr: the
// first row of a bridge port whose interface has no neighbour yet (a CDP one comes first).
std::vector<TInterfaceEntry*>
AttachedInterfaces(const TInterfaceIndex& index, const vt::TStringList& oids,
                   const std::function<bool(const TInterfaceEntry&)>& hasNeighbour);

// The lldpRemManAddrTable rows in order, each as its port's interface and its address; rows
// without either are left out.
std::vector<std::pair<TInterfaceEntry*, std::string>> ManagementAddresses(const TInterfaceIndex& index,
                                                                          const vt::TStringList& oids);

// Whether a neighbour known at known takes address instead: an IPv6 one never replaces IPv4.
bool TakesAddress(const std::string& known, const std::string& address);

// lldpRemSysCapEnabled: BITS, bit 0 the first octet's highest.
bool SaysBridge(const std::string& octets);
bool SaysRouter(const std::string& octets);
// The names of the bits set, bit 0 first ("LLDP bit N" past the known ones).
std::vector<std::string> CapabilityNames(const std::string& octets);

// Reads lldpRemSysCapEnabled into capabilities, by the ifIndex of the local port (its bridge
// port mapped through list). A walk that fails is logged.
void ReadCapabilities(TWalker& walker, const std::string& host, TInterfaceList& list, TRunLog& log,
                      std::map<int32_t, TNeighbourCapabilities>& capabilities);

} // namespace Lldp
