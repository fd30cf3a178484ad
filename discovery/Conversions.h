#pragma once
// Texts the discovery stages make from SNMP values and object identifiers. No network, no state.
#include "platform/MacAddress.h"
#include "platform/TextList.h"

#include <optional>

#include <string>

// Octets of a value as MAC text (00-1A-2B-3C-4D-5E); at most the first six octets are used.
std::string MacBytesToText(const std::string& octets);
// Components of oid from component first on, each as at least two upper-case hex digits,
// joined by "-". A component that is not a decimal number raises vt::EConvertError.
std::string OidToMacText(const std::string& oid, int first);
// The MAC of a forwarding table's index: the six components of oid from component first on;
// none when there are not exactly six or one is over 255. A component that is not a decimal
// number raises vt::EConvertError.
std::optional<TMacAddress> OidToMac(const std::string& oid, int first);
// Up to four octets in dotted decimal; "" for no octets and for a longer (non-IPv4) value.
std::string IpBytesToText(const std::string& octets);
// A neighbour's name, port or id for display: a value holding any control byte (0x00-0x1F,
// 0x7F) is binary and shows as upper-case hex octets joined by "-"; other text stays as it is.
std::string IdentifierText(const std::string& bytes);
// Every octet as two upper-case hex digits, joined by "-".
std::string HexOctetsText(const std::string& octets);
// An LLDP chassis id (portId false) or port id (portId true) with its subtype, for display:
// MAC addresses (chassis subtype 4, port subtype 3) in MAC form, network addresses (chassis 5,
// port 4; the first octet is the IANA address family) as an address, anything else by
// IdentifierText.
std::string LldpIdText(int subtype, const std::string& octets, bool portId);
// Position of the first item equal to text (case-sensitive), -1 when there is none.
int IndexOfValue(const vt::TStringList& list, const std::string& text);
// Component 6 of a dotted OID (the enterprise number of a sysObjectID) as an integer, -1 when
// it is not a number. 0, enterprise unknown, for an OID with fewer than seven components or not
// under 1.3.6.1.4.1: real devices answer 1.3.6.1.4.19849.
int GetEnterpriseNumber(const std::string& oid);
