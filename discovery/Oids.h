#pragma once
// The standard MIB columns the stages walk, each named once (IF-MIB, BRIDGE-MIB, Q-BRIDGE-MIB).
// The neighbour protocols' columns are in Cdp.h and Lldp.h.
namespace Oid {

constexpr const char* IfIndex = "1.3.6.1.2.1.2.2.1.1";
constexpr const char* IfDescr = "1.3.6.1.2.1.2.2.1.2";
constexpr const char* IfPhysAddress = "1.3.6.1.2.1.2.2.1.6";
constexpr const char* IfName = "1.3.6.1.2.1.31.1.1.1.1";
constexpr const char* IfAlias = "1.3.6.1.2.1.31.1.1.1.18";
constexpr const char* IfHighSpeed = "1.3.6.1.2.1.31.1.1.1.15";
constexpr const char* IfLastChange = "1.3.6.1.2.1.2.2.1.9";
constexpr const char* SysUpTime = "1.3.6.1.2.1.1.3";

constexpr const char* Dot1dBasePort = "1.3.6.1.2.1.17.1.4.1.1";
constexpr const char* Dot1dBasePortIfIndex = "1.3.6.1.2.1.17.1.4.1.2";
constexpr const char* Dot1dTpFdbPort = "1.3.6.1.2.1.17.4.3.1.2";

constexpr const char* Dot1qVlanStaticName = "1.3.6.1.2.1.17.7.1.4.3.1.1";
constexpr const char* Dot1qPvid = "1.3.6.1.2.1.17.7.1.4.5.1.1";

constexpr const char* VtpVlanState = "1.3.6.1.4.1.9.9.46.1.3.1.1.2";

constexpr const char* IpNetToMediaPhysAddress = "1.3.6.1.2.1.4.22.1.2";
constexpr const char* IpNetToPhysicalPhysAddress = "1.3.6.1.2.1.4.35.1.4";

} // namespace Oid
