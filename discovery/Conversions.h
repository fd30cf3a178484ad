#pragma once
// Texts the discovery stages make from SNMP values and object identifiers. No network, no state.
#include "platform/TextList.h"

#include <string>

// Octets of a value as MAC text (00-1A-2B-3C-4D-5E); at most the first six octets are used.
std::string MacBytesToText(const std::string& octets);
// Components of oid from component first on, each as at least two upper-case hex digits,
// joined by "-". A component that is not a decimal number raises vt::EConvertError.
std::string OidToMacText(const std::string& oid, int first);
// Up to four octets in dotted decimal; "" for no octets and for a longer (non-IPv4) value.
std::string IpBytesToText(const std::string& octets);
// Position of the first item equal to text (case-sensitive), -1 when there is none.
int IndexOfValue(const vt::TStringList& list, const std::string& text);
// Component 6 of a dotted OID (the enterprise number of a sysObjectID) as an integer, -1 when
// it is not a number. Fewer than seven components raise vt::EListError.
int GetEnterpriseNumber(const std::string& oid);
