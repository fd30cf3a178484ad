#pragma once
// The result tree's rows, built from the result list without any toolkit. The Qt tree and
// portledger-cli only display what BuildTreeRows produces.
#include "discovery/DataModel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The 19 columns, in their order in the tree.
enum class TTreeColumn : int {
    SwitchPort,
    SwitchIfName,
    SwitchDescription,
    SwitchVLAN,
    SwitchIfIndex,
    SwitchMACAddress,
    SwitchType,
    SwitchSpeed,
    SwitchDuplex,
    SwitchAdminStatus,
    SwitchOperStatus,
    SwitchLastChange,
    DeviceName,
    DeviceMACAddress,
    DeviceVendor,
    DeviceIP,
    DevicePort,
    DeviceCDP,
    DeviceLLDP,
};
constexpr int TreeColumnCount = 19;

enum class TCellKind { Text, StatusImage, CheckBox };
enum class TCellAlign { Left, Right, Center, Default };

// What a column holds and how its cells line up, for every display of the rows. How the window
// names, sizes and groups its columns is the window's own business.
struct TTreeColumnInfo {
    TTreeColumn Column;
    const char* Caption; // "Port", "Interface name", ...
    TCellKind Kind;
    TCellAlign CellAlign;
};

// The 19 column descriptions in tree order (index = static_cast<int>(TTreeColumn)).
const std::vector<TTreeColumnInfo>& TreeColumns();

// A child row of a port with several devices and no neighbour. CDP and LLDP are unchecked and
// the switch band's cells are empty.
struct TTreeChildRow {
    std::string DeviceName;
    std::string DeviceMacAddress;
    std::string DeviceVendor;
    std::string Ip; // the MAC's IPs from ARP tables, shown only
};

// One top-level row: a port row or (IsVirtual) a virtual-port row. Every text is the cell text
// as the tree shows it in the collapsed state; byte strings are kept as they came from SNMP.
struct TTreeRow {
    bool IsVirtual = false;

    // Switch band.
    std::string Port;             // BridgePort, decimal; "" on a virtual-port row
    std::string InterfaceName;    // IfDescr
    std::string Description;      // IfAlias
    std::string Vlan;             // VlanName
    std::string InterfaceIndex;   // IfIndex, decimal
    std::string SwitchMacAddress; // the interface's own MacAddress
    std::string Type;             // InterfaceTypeText(IfType)
    std::string Speed;            // SpeedText(IfSpeed); "" on a virtual-port row
    std::string Duplex;           // DuplexText(Duplex); "" on a virtual-port row
    std::string AdminStatus;      // StatusText(AdminStatus); "" on a virtual-port row
    std::string OperStatus;       // StatusText(OperStatus); "" on a virtual-port row
    std::string LastChange;       // LastChangeText of the port; "" on a virtual-port row
    std::string LastChangeIso;    // the change as ISO 8601 UTC; "" when it is not known exactly

    // Device band.
    std::string DeviceName; // collapsed text: "Several devices (n)" when there are children
    std::string DeviceMacAddress;
    std::string DeviceVendor; // maker of DeviceMacAddress
    std::string Ip;           // the neighbour's address: the only one a row may query
    std::string LearntIp;     // a learnt MAC's IPs from ARP tables, shown only and never queried
    std::string DevicePort;
    bool Cdp = false;
    bool Lldp = false;

    // One per learnt MAC, in Devices order, only for a port with several MACs and no neighbour.
    std::vector<TTreeChildRow> Children;

    // Device name while the row is expanded: "" for a row with children, else DeviceName.
    std::string ExpandedDeviceName() const;
    // Device name while collapsed: "Several devices (n)" for a row with children.
    std::string CollapsedDeviceName() const;
    // Rows with a neighbour address are drawn bold and start a query on double-click; a learnt
    // device's IP does neither.
    bool Bold() const { return !Ip.empty(); }
    // The IP cell: the neighbour's address, else the learnt device's.
    const std::string& IpText() const { return Ip.empty() ? LearntIp : Ip; }

    // Cell text of a column, collapsed unless expanded is set (only the device name differs);
    // check-box columns give "true"/"false". Byte strings as they came from SNMP.
    std::string CellText(TTreeColumn column, bool expanded = false) const;
    // The same as UTF-8 for display (DisplayText): what the window and the CLI show.
    std::string DisplayCellText(TTreeColumn column, bool expanded = false) const;
};

// Cell text of a column on a child row: only the device name, MAC, vendor and IP are filled;
// check-box columns give "false".
std::string ChildCellText(const TTreeChildRow& child, TTreeColumn column);
// The same as UTF-8 for display.
std::string DisplayChildCellText(const TTreeChildRow& child, TTreeColumn column);

// Inventory name of a MAC text, or "" when the inventory does not know it.
using TLookupDeviceName = std::function<std::string(const std::string& mac)>;
// Maker of a MAC text (MacVendor for the installed registries), or "".
using TLookupVendor = std::function<std::string(const std::string& mac)>;
// IPs of a learnt MAC text as the IP cell shows them (ArpIpText), or "".
using TLookupIps = std::function<std::string(const std::string& mac)>;

// The IPs the ARP tables of list gave for mac, joined by ", "; "" when there are none. The
// caller holds list.Lock.
std::string ArpIpText(const TInterfaceList& list, const std::string& mac);

// Builds the rows from entries: port rows in list order, then (showVirtualPorts) the rows of
// the interfaces without a bridge port. The caller holds the result list's Lock while this
// runs. An empty lookup function counts as one that always gives "".
// sysUpTime and readAt: the list's, for the ports' last change (-1: not read).
std::vector<TTreeRow> BuildTreeRows(const TInterfaceEntries& entries, bool showVirtualPorts,
                                    const TLookupDeviceName& lookupDeviceName,
                                    const TLookupVendor& lookupVendor = {}, const TLookupIps& lookupIps = {},
                                    int64_t sysUpTime = -1, int64_t readAt = 0);
// The same with the list's ARP IPs, taking list.Lock for the whole read.
std::vector<TTreeRow> BuildTreeRows(const TInterfaceList& list, bool showVirtualPorts,
                                    const TLookupDeviceName& lookupDeviceName,
                                    const TLookupVendor& lookupVendor = {});

// How a display tells its user to show the interfaces without a bridge port.
constexpr const char* ShowVirtualPortsHint = "Tick Show virtual ports to see the interfaces.";

// Why rows built from list (with showVirtualPorts) after a run without error show nothing, or
// why its ports that are up show no device; "" when there is nothing to explain. hint ends the
// text of a switch with interfaces but no bridge port. The caller holds list.Lock.
std::string EmptyResultText(const TInterfaceList& list, bool showVirtualPorts,
                            const std::string& hint = ShowVirtualPortsHint);

// When a port's status last changed, from ifLastChange and sysUpTime (both hundredths of a
// second; sysUpTime wraps at 2^32, about 497 days) read at readAt (Unix seconds).
enum class TLastChangeKind {
    Unknown,      // not read
    SinceStartUp, // no change since the agent started: Age is its uptime
    At,           // Age ago, at At
    AtLeast,      // before the uptime last wrapped: at least Age ago
};
struct TLastChange {
    TLastChangeKind Kind = TLastChangeKind::Unknown;
    int64_t AgeSeconds = 0;
    int64_t At = 0; // Unix seconds; for SinceStartUp the start-up
};
TLastChange LastChangeOf(int64_t lastChange, int64_t sysUpTime, int64_t readAt);
// "since start-up (12 d)", "2026-11-30 14:05" (local time), "more than 600 days", or "".
std::string LastChangeText(const TLastChange& change);
// "2026-11-30T13:05:00Z" for a change known to the second (At, or the start-up), else "".
std::string LastChangeIsoText(const TLastChange& change);

// "Several devices (n)".
std::string SeveralDevicesText(std::size_t count);

// Value-text tables.
std::string DuplexText(int32_t duplex);        // 1 "unknown", 2 "half duplex", 3 "full duplex", else ""
std::string StatusText(int32_t status);        // 1 up .. 7 lowerLayerDown; 4 and the rest "unknown"
std::string InterfaceTypeText(int32_t ifType); // IANA ifType names; unlisted numbers "other"
// Speed cell: bit/s div 1,000,000 in decimal (a negative value counts as 0).
std::string SpeedText(int64_t ifSpeed);

// True when a row is given and its IP cell is not empty.
bool HasNeighbourIP(const TTreeRow* row);

// Image of a status cell text in ilLocalStatus (0 green .. 6 red), or -1 for no image.
// The "Admin. status" column knows only "up", "down", "testing" and "unknown".
int StatusImageIndex(const std::string& statusText, bool operStatusColumn);

// A byte string as UTF-8 for display: unchanged when it is valid UTF-8, else read as Latin-1.
std::string DisplayText(const std::string& bytes);
