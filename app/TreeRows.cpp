#include "app/TreeRows.h"

#include "discovery/Conversions.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace {

using C = TTreeColumn;

struct TUptime {
    int64_t SysUpTime = -1;
    int64_t ReadAt = 0;
};

constexpr int64_t TicksWrap = int64_t{1} << 32;
constexpr int64_t SecondsPerDay = 86400;

std::string Two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}
using K = TCellKind;
using A = TCellAlign;

const std::vector<TTreeColumnInfo> kColumns = {
    {C::SwitchPort, "Port", K::Text, A::Right},
    {C::SwitchIfName, "Interface name", K::Text, A::Left},
    {C::SwitchDescription, "Description", K::Text, A::Left},
    {C::SwitchVLAN, "VLAN", K::Text, A::Left},
    {C::SwitchIfIndex, "Interface index", K::Text, A::Right},
    {C::SwitchMACAddress, "MAC address", K::Text, A::Center},
    {C::SwitchType, "Type", K::Text, A::Left},
    {C::SwitchSpeed, "Speed (mbit/s)", K::Text, A::Right},
    {C::SwitchDuplex, "Duplex", K::Text, A::Left},
    {C::SwitchAdminStatus, "Admin. status", K::StatusImage, A::Center},
    {C::SwitchOperStatus, "Oper. status", K::StatusImage, A::Center},
    {C::SwitchLastChange, "Last change", K::Text, A::Left},
    {C::DeviceName, "Device name", K::Text, A::Left},
    {C::DeviceMACAddress, "MAC address", K::Text, A::Center},
    {C::DeviceVendor, "Vendor", K::Text, A::Left},
    {C::DeviceIP, "IP", K::Text, A::Left},
    {C::DevicePort, "Port", K::Text, A::Right},
    {C::DeviceCDP, "CDP", K::CheckBox, A::Default},
    {C::DeviceLLDP, "LLDP", K::CheckBox, A::Default},
};

std::string Lookup(const TLookupDeviceName& lookup, const std::string& mac) {
    return lookup ? lookup(mac) : std::string();
}

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

// Names and ports as reported may be raw octets; an LLDP neighbour without a system name or
// port description is known by its chassis id or port id.
std::string NeighbourNameText(const TRemotePortEntry& r) {
    if (r.DeviceName.empty() && !r.ChassisId.empty())
        return LldpIdText(r.ChassisIdSubtype, r.ChassisId, false);
    return IdentifierText(r.DeviceName);
}

std::string NeighbourPortText(const TRemotePortEntry& r) {
    if (r.PortName.empty() && !r.PortId.empty())
        return LldpIdText(r.PortIdSubtype, r.PortId, true);
    return IdentifierText(r.PortName);
}

TTreeRow PortRow(const TInterfaceEntry& e, const TLookupDeviceName& lookup, const TLookupVendor& vendor,
                 const TLookupIps& ips, const TUptime& uptime) {
    TTreeRow row;
    const TLastChange change = LastChangeOf(e.LastChange, uptime.SysUpTime, uptime.ReadAt);
    row.LastChange = LastChangeText(change);
    row.LastChangeIso = LastChangeIsoText(change);
    row.Port = std::to_string(e.BridgePort);
    row.InterfaceIndex = std::to_string(e.IfIndex);
    row.Vlan = e.VlanName;
    row.SwitchMacAddress = e.MacAddress;
    row.Type = InterfaceTypeText(e.IfType);
    row.Duplex = DuplexText(e.Duplex);
    row.InterfaceName = e.IfDescr;
    row.Description = e.IfAlias;
    row.Speed = SpeedText(e.IfSpeed);
    row.AdminStatus = StatusText(e.AdminStatus);
    row.OperStatus = StatusText(e.OperStatus);

    const std::size_t n = e.Devices.size();
    if (e.RemotePort) {
        // A neighbour hides the learnt MACs of its port.
        const TRemotePortEntry& r = *e.RemotePort;
        row.DeviceName = Lookup(lookup, r.MacAddress);
        if (row.DeviceName.empty())
            row.DeviceName = NeighbourNameText(r);
        row.DeviceMacAddress = r.MacAddress;
        row.DeviceVendor = Lookup(vendor, r.MacAddress);
        row.Ip = r.IpAddress;
        row.DevicePort = NeighbourPortText(r);
        row.Cdp = r.IsCDP;
        row.Lldp = r.IsLLDP;
    } else if (n == 1) {
        row.DeviceName = Lookup(lookup, e.Devices.front());
        row.DeviceMacAddress = e.Devices.front();
        row.DeviceVendor = Lookup(vendor, e.Devices.front());
        row.LearntIp = Lookup(ips, e.Devices.front());
    } else if (n > 1) {
        row.DeviceName = SeveralDevicesText(n);
        row.Children.reserve(n);
        for (const std::string& mac : e.Devices)
            row.Children.push_back({Lookup(lookup, mac), mac, Lookup(vendor, mac), Lookup(ips, mac)});
    }
    return row;
}

TTreeRow VirtualRow(const TInterfaceEntry& e) {
    TTreeRow row;
    row.IsVirtual = true;
    row.InterfaceIndex = std::to_string(e.IfIndex);
    row.SwitchMacAddress = e.MacAddress;
    row.Type = InterfaceTypeText(e.IfType);
    row.InterfaceName = e.IfDescr;
    row.Description = e.IfAlias;
    row.Vlan = e.VlanName;
    return row;
}

} // namespace

const std::vector<TTreeColumnInfo>& TreeColumns() {
    return kColumns;
}

std::string TTreeRow::ExpandedDeviceName() const {
    return Children.empty() ? DeviceName : std::string();
}

std::string TTreeRow::CollapsedDeviceName() const {
    return Children.empty() ? DeviceName : SeveralDevicesText(Children.size());
}

std::string TTreeRow::CellText(TTreeColumn column, bool expanded) const {
    switch (column) {
    case C::SwitchPort:
        return Port;
    case C::SwitchIfName:
        return InterfaceName;
    case C::SwitchDescription:
        return Description;
    case C::SwitchVLAN:
        return Vlan;
    case C::SwitchIfIndex:
        return InterfaceIndex;
    case C::SwitchMACAddress:
        return SwitchMacAddress;
    case C::SwitchType:
        return Type;
    case C::SwitchSpeed:
        return Speed;
    case C::SwitchDuplex:
        return Duplex;
    case C::SwitchAdminStatus:
        return AdminStatus;
    case C::SwitchOperStatus:
        return OperStatus;
    case C::SwitchLastChange:
        return LastChange;
    case C::DeviceName:
        return expanded ? ExpandedDeviceName() : CollapsedDeviceName();
    case C::DeviceMACAddress:
        return DeviceMacAddress;
    case C::DeviceVendor:
        return DeviceVendor;
    case C::DeviceIP:
        return IpText();
    case C::DevicePort:
        return DevicePort;
    case C::DeviceCDP:
        return BoolText(Cdp);
    case C::DeviceLLDP:
        return BoolText(Lldp);
    }
    return {};
}

std::string ChildCellText(const TTreeChildRow& child, TTreeColumn column) {
    switch (column) {
    case C::DeviceName:
        return child.DeviceName;
    case C::DeviceMACAddress:
        return child.DeviceMacAddress;
    case C::DeviceVendor:
        return child.DeviceVendor;
    case C::DeviceIP:
        return child.Ip;
    case C::DeviceCDP:
    case C::DeviceLLDP:
        return BoolText(false);
    default:
        return {};
    }
}

std::string TTreeRow::DisplayCellText(TTreeColumn column, bool expanded) const {
    return DisplayText(CellText(column, expanded));
}

std::string DisplayChildCellText(const TTreeChildRow& child, TTreeColumn column) {
    return DisplayText(ChildCellText(child, column));
}

std::vector<TTreeRow> BuildTreeRows(const TInterfaceEntries& entries, bool showVirtualPorts,
                                    const TLookupDeviceName& lookupDeviceName,
                                    const TLookupVendor& lookupVendor, const TLookupIps& lookupIps,
                                    int64_t sysUpTime, int64_t readAt) {
    std::vector<TTreeRow> rows;
    rows.reserve(entries.size());
    const TUptime uptime{sysUpTime, readAt};
    for (const auto& e : entries)
        if (e && e->BridgePort != -1)
            rows.push_back(PortRow(*e, lookupDeviceName, lookupVendor, lookupIps, uptime));
    if (showVirtualPorts)
        for (const auto& e : entries)
            if (e && e->BridgePort == -1)
                rows.push_back(VirtualRow(*e));
    return rows;
}

std::vector<TTreeRow> BuildTreeRows(const TInterfaceList& list, bool showVirtualPorts,
                                    const TLookupDeviceName& lookupDeviceName,
                                    const TLookupVendor& lookupVendor) {
    std::lock_guard lock(list.Lock);
    return BuildTreeRows(
        list.Items, showVirtualPorts, lookupDeviceName, lookupVendor,
        [&list](const std::string& mac) { return ArpIpText(list, mac); }, list.SysUpTime, list.ReadAt);
}

std::string ArpIpText(const TInterfaceList& list, const std::string& mac) {
    const auto key = TMacAddress::TryParse(mac);
    const auto found = key ? list.ArpIps.find(*key) : list.ArpIps.end();
    if (found == list.ArpIps.end())
        return {};
    std::string text;
    for (const auto& ip : found->second)
        text += (text.empty() ? "" : ", ") + ip;
    return text;
}

std::string EmptyResultText(const TInterfaceList& list, bool showVirtualPorts, const std::string& hint) {
    const std::string host = list.Host.empty() ? std::string("The switch") : list.Host;
    if (list.Items.empty())
        return {};
    std::size_t bridgePorts = 0, upWithout = 0;
    for (const auto& e : list.Items) {
        if (!e || e->BridgePort == -1)
            continue;
        ++bridgePorts;
        if (e->OperStatus == 1 && e->Devices.empty() && !e->RemotePort)
            ++upWithout;
    }
    if (bridgePorts == 0) {
        if (showVirtualPorts)
            return {};
        const std::size_t n = list.Items.size();
        return host + " answered with " + std::to_string(n) + (n == 1 ? " interface" : " interfaces") +
               " but no bridge port: it may be a router, or its bridge table needs another community or "
               "context." +
               (hint.empty() ? "" : " " + hint);
    }
    // Devices missing from ports that are up say something only when no forwarding table gave
    // a row: then it was empty, or could not be read.
    if (upWithout == 0 || list.ForwardingWalks == 0 || list.ForwardingRows > 0)
        return {};
    const std::string ports = upWithout == 1 ? "1 port is up" : std::to_string(upWithout) + " ports are up";
    if (!list.ForwardingErrors.empty())
        return host + ": " + ports + " but no device was learnt: reading its forwarding table failed (" +
               list.ForwardingErrors.front() + ").";
    return host + ": " + ports + " but no device was learnt: its forwarding table was empty.";
}

TLastChange LastChangeOf(int64_t lastChange, int64_t sysUpTime, int64_t readAt) {
    TLastChange c;
    if (lastChange < 0 || sysUpTime < 0 || lastChange >= TicksWrap || sysUpTime >= TicksWrap)
        return c;
    if (lastChange == 0) {
        c.Kind = TLastChangeKind::SinceStartUp;
        c.AgeSeconds = sysUpTime / 100;
    } else if (lastChange <= sysUpTime) {
        c.Kind = TLastChangeKind::At;
        c.AgeSeconds = (sysUpTime - lastChange) / 100;
    } else {
        // Changed before the uptime wrapped, perhaps several wraps ago: a lower bound only.
        c.Kind = TLastChangeKind::AtLeast;
        c.AgeSeconds = (TicksWrap - lastChange + sysUpTime) / 100;
    }
    c.At = readAt - c.AgeSeconds;
    return c;
}

std::string LastChangeText(const TLastChange& change) {
    switch (change.Kind) {
    case TLastChangeKind::Unknown:
        return {};
    case TLastChangeKind::SinceStartUp:
        return "since start-up (" + std::to_string(change.AgeSeconds / SecondsPerDay) + " d)";
    case TLastChangeKind::AtLeast:
        return "more than " + std::to_string(change.AgeSeconds / SecondsPerDay) + " days";
    case TLastChangeKind::At:
        break;
    }
    // Local time: localtime's buffer is shared, so one caller at a time.
    static std::mutex lock;
    std::lock_guard guard(lock);
    const auto t = static_cast<std::time_t>(change.At);
    const std::tm* local = std::localtime(&t);
    if (!local)
        return {};
    return std::to_string(local->tm_year + 1900) + "-" + Two(local->tm_mon + 1) + "-" + Two(local->tm_mday) +
           " " + Two(local->tm_hour) + ":" + Two(local->tm_min);
}

std::string LastChangeIsoText(const TLastChange& change) {
    if (change.Kind != TLastChangeKind::At && change.Kind != TLastChangeKind::SinceStartUp)
        return {};
    using namespace std::chrono;
    const sys_seconds t{seconds(change.At)};
    const sys_days day = floor<days>(t);
    const year_month_day date(day);
    const hh_mm_ss<seconds> time(t - day);
    return std::to_string(static_cast<int>(date.year())) + "-" +
           Two(static_cast<int>(unsigned(date.month()))) + "-" + Two(static_cast<int>(unsigned(date.day()))) +
           "T" + Two(static_cast<int>(time.hours().count())) + ":" +
           Two(static_cast<int>(time.minutes().count())) + ":" +
           Two(static_cast<int>(time.seconds().count())) + "Z";
}

std::string SeveralDevicesText(std::size_t count) {
    return "Several devices (" + std::to_string(count) + ")";
}

std::string DuplexText(int32_t duplex) {
    switch (duplex) {
    case 1:
        return "unknown";
    case 2:
        return "half duplex";
    case 3:
        return "full duplex";
    default:
        return {};
    }
}

std::string StatusText(int32_t status) {
    switch (static_cast<uint32_t>(status)) {
    case 1:
        return "up";
    case 2:
        return "down";
    case 3:
        return "testing";
    case 5:
        return "dormant";
    case 6:
        return "notPresent";
    case 7:
        return "lowerLayerDown";
    default:
        return "unknown";
    }
}

std::string InterfaceTypeText(int32_t ifType) {
    switch (ifType) {
    case 1:
        return "other";
    case 2:
        return "regular1822";
    case 3:
        return "hdh1822";
    case 4:
        return "ddnX25";
    case 5:
        return "rfc877x25";
    case 6:
        return "csmacd";
    case 7:
        return "iso88023Csmacd";
    case 32:
        return "frameRelay";
    case 37:
        return "atm";
    case 53:
        return "propVirtual";
    case 62:
        return "fastEther";
    case 94:
        return "adsl";
    case 142:
        return "ipForward";
    case 149:
        return "atmVirtual";
    default:
        return "other";
    }
}

std::string SpeedText(int64_t ifSpeed) {
    return std::to_string(ifSpeed > 0 ? ifSpeed / 1000000 : 0);
}

bool HasNeighbourIP(const TTreeRow* row) {
    return row != nullptr && !row->Ip.empty();
}

int StatusImageIndex(const std::string& statusText, bool operStatusColumn) {
    static const char* const kItems[] = {"up",      "down",       "testing",       "unknown",
                                         "dormant", "notPresent", "lowerLayerDown"};
    const int count = operStatusColumn ? 7 : 4;
    for (int i = 0; i < count; ++i)
        if (statusText == kItems[i])
            return i;
    return -1;
}

std::string DisplayText(const std::string& bytes) {
    // Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool valid = true;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n && valid;) {
        const unsigned char c = s[i];
        std::size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07u;
        } else {
            valid = false;
            break;
        }
        if (i + len > n) {
            valid = false;
            break;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0u) != 0x80u) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3Fu);
        }
        if (!valid)
            break;
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            valid = false;
        i += len;
    }
    if (valid)
        return bytes;
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
