// The row builder: device-band cases, virtual ports, speeds and the value-text tables.
#include "app/FreePorts.h"
#include "app/TreeRows.h"

#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <thread>

namespace {

std::unique_ptr<TInterfaceEntry> Port(int ifIndex, int bridgePort, std::vector<std::string> macs = {},
                                      std::unique_ptr<TRemotePortEntry> remote = nullptr) {
    auto e = std::make_unique<TInterfaceEntry>();
    e->IfIndex = ifIndex;
    e->IfDescr = "Gi1/0/" + std::to_string(ifIndex);
    e->BridgePort = bridgePort;
    e->VlanId = 10;
    e->VlanName = "users";
    e->MacAddress = "00-11-22-33-44-" + std::to_string(10 + ifIndex);
    e->IfType = 6;
    e->IfSpeed = 1000000000;
    e->AdminStatus = 1;
    e->OperStatus = 1;
    e->Duplex = 3;
    for (auto& m : macs)
        e->AddDevice(m);
    e->RemotePort = std::move(remote);
    return e;
}

std::unique_ptr<TRemotePortEntry> Neighbour(std::string mac, bool cdp, bool lldp) {
    auto r = std::make_unique<TRemotePortEntry>();
    r->DeviceName = "core-sw";
    r->PortName = "Te1/1";
    r->IpAddress = "127.0.0.21";
    r->MacAddress = std::move(mac);
    r->IsCDP = cdp;
    r->IsLLDP = lldp;
    return r;
}

const std::map<std::string, std::string> kInventory = {
    {"AA-AA-AA-00-00-01", "pc-01"}, {"AA-AA-AA-00-00-02", "pc-02"}, {"CC-CC-CC-00-00-01", "Core switch"}};

std::string Lookup(const std::string& mac) {
    const auto it = kInventory.find(mac);
    return it == kInventory.end() ? std::string() : it->second;
}

std::vector<std::string> Macs(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i)
        out.push_back("AA-AA-AA-00-00-" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    return out;
}

// One device-band case: the entry's neighbour and MACs, and the cells the row must show.
struct BandCase {
    const char* Name;
    std::function<std::unique_ptr<TInterfaceEntry>()> Make;
    const char* DeviceName;
    const char* DeviceMac;
    const char* Ip;
    const char* DevicePort;
    bool Cdp;
    bool Lldp;
    std::vector<TTreeChildRow> Children;
};

class DeviceBandTest : public testing::TestWithParam<BandCase> {};

TEST_P(DeviceBandTest, FillsTheDeviceBand) {
    const BandCase& c = GetParam();
    TInterfaceEntries entries;
    entries.push_back(c.Make());
    // A stand-in maker lookup that names the MAC it was asked about.
    const auto vendor = [](const std::string& mac) {
        return mac.empty() ? std::string() : "maker of " + mac;
    };
    const auto rows = BuildTreeRows(entries, false, Lookup, vendor);
    ASSERT_EQ(rows.size(), 1u);
    const TTreeRow& row = rows[0];
    EXPECT_EQ(row.DeviceName, c.DeviceName);
    EXPECT_EQ(row.DeviceVendor, vendor(c.DeviceMac));
    EXPECT_EQ(row.CellText(TTreeColumn::DeviceVendor), vendor(c.DeviceMac));
    EXPECT_EQ(row.CellText(TTreeColumn::DeviceName), c.DeviceName);
    EXPECT_EQ(row.DeviceMacAddress, c.DeviceMac);
    EXPECT_EQ(row.Ip, c.Ip);
    EXPECT_EQ(row.DevicePort, c.DevicePort);
    EXPECT_EQ(row.Cdp, c.Cdp);
    EXPECT_EQ(row.Lldp, c.Lldp);
    EXPECT_EQ(row.Bold(), std::string(c.Ip) != "");
    EXPECT_EQ(HasNeighbourIP(&row), std::string(c.Ip) != "");
    ASSERT_EQ(row.Children.size(), c.Children.size());
    for (std::size_t i = 0; i < c.Children.size(); ++i) {
        EXPECT_EQ(row.Children[i].DeviceName, c.Children[i].DeviceName) << i;
        EXPECT_EQ(row.Children[i].DeviceMacAddress, c.Children[i].DeviceMacAddress) << i;
        EXPECT_EQ(row.Children[i].DeviceVendor, vendor(c.Children[i].DeviceMacAddress)) << i;
        EXPECT_EQ(ChildCellText(row.Children[i], TTreeColumn::DeviceVendor), row.Children[i].DeviceVendor)
            << i;
    }
    // Expanded, a row with children shows its devices only in the children.
    EXPECT_EQ(row.ExpandedDeviceName(), c.Children.empty() ? c.DeviceName : "");
    EXPECT_EQ(row.CollapsedDeviceName(), c.DeviceName);
    EXPECT_EQ(row.CellText(TTreeColumn::DeviceName, true), row.ExpandedDeviceName());
    // Only the device name depends on the expanded state.
    for (int col = 0; col < TreeColumnCount; ++col) {
        const auto column = static_cast<TTreeColumn>(col);
        if (column != TTreeColumn::DeviceName) {
            EXPECT_EQ(row.CellText(column, true), row.CellText(column)) << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceBandTest,
    testing::Values(BandCase{"NeighbourHidesTwelveMacs",
                             [] { return Port(1, 1, Macs(12), Neighbour("CC-CC-CC-00-00-09", true, false)); },
                             "core-sw",
                             "CC-CC-CC-00-00-09",
                             "127.0.0.21",
                             "Te1/1",
                             true,
                             false,
                             {}},
                    BandCase{"NeighbourInInventory",
                             [] { return Port(1, 1, {}, Neighbour("CC-CC-CC-00-00-01", false, true)); },
                             "Core switch",
                             "CC-CC-CC-00-00-01",
                             "127.0.0.21",
                             "Te1/1",
                             false,
                             true,
                             {}},
                    BandCase{"NeighbourWithoutMacOrIp",
                             [] {
                                 auto r = Neighbour("", true, true);
                                 r->IpAddress.clear();
                                 return Port(1, 1, Macs(2), std::move(r));
                             },
                             "core-sw",
                             "",
                             "",
                             "Te1/1",
                             true,
                             true,
                             {}},
                    BandCase{"OneKnownMac",
                             [] { return Port(1, 1, Macs(1)); },
                             "pc-01",
                             "AA-AA-AA-00-00-01",
                             "",
                             "",
                             false,
                             false,
                             {}},
                    BandCase{"OneUnknownMac",
                             [] { return Port(1, 1, {"BB-00-00-00-00-01"}); },
                             "",
                             "BB-00-00-00-00-01",
                             "",
                             "",
                             false,
                             false,
                             {}},
                    BandCase{"ThreeMacs",
                             [] { return Port(1, 1, Macs(3)); },
                             "Several devices (3)",
                             "",
                             "",
                             "",
                             false,
                             false,
                             {{"pc-01", "AA-AA-AA-00-00-01", "", ""},
                              {"pc-02", "AA-AA-AA-00-00-02", "", ""},
                              {"", "AA-AA-AA-00-00-03", "", ""}}},
                    // Identifiers holding control bytes show as hex octets; the raw bytes never reach a cell.
                    BandCase{"BinaryCdpIdAndPort",
                             [] {
                                 auto r = Neighbour("", true, false);
                                 r->DeviceName = r->PortName = "\xE8\x39\x35\x1A\xCA\x99";
                                 return Port(1, 1, {}, std::move(r));
                             },
                             "E8-39-35-1A-CA-99",
                             "",
                             "127.0.0.21",
                             "E8-39-35-1A-CA-99",
                             true,
                             false,
                             {}},
                    BandCase{"LldpWithoutSysNameOrPortDescShowsItsIds",
                             [] {
                                 auto r = Neighbour("", false, true);
                                 r->DeviceName.clear();
                                 r->PortName.clear();
                                 r->ChassisIdSubtype = 4;
                                 r->ChassisId = std::string("\x00\x1C\x73\x0A\x20\x7F", 6);
                                 r->PortIdSubtype = 3;
                                 r->PortId = "ABCDEF";
                                 return Port(1, 1, {}, std::move(r));
                             },
                             "00-1C-73-0A-20-7F",
                             "",
                             "127.0.0.21",
                             "41-42-43-44-45-46",
                             false,
                             true,
                             {}},
                    BandCase{"LldpNamesWinOverIds",
                             [] {
                                 auto r = Neighbour("", false, true);
                                 r->ChassisIdSubtype = 4;
                                 r->ChassisId = std::string("\x00\x1C\x73\x0A\x20\x7F", 6);
                                 r->PortIdSubtype = 5;
                                 r->PortId = "Ethernet1";
                                 return Port(1, 1, {}, std::move(r));
                             },
                             "core-sw",
                             "",
                             "127.0.0.21",
                             "Te1/1",
                             false,
                             true,
                             {}},
                    BandCase{
                        "NoMacNoNeighbour", [] { return Port(1, 1); }, "", "", "", "", false, false, {}}),
    [](const testing::TestParamInfo<BandCase>& p) { return std::string(p.param.Name); });

// IPs of learnt MACs from ARP tables fill the IP cell; they never make a row bold or queryable,
// and a neighbour keeps its own address.
struct LearntIpCase {
    const char* Name;
    std::function<std::unique_ptr<TInterfaceEntry>()> Make;
    const char* IpCell;
    bool Bold;
    std::vector<std::string> ChildIps;
};

void PrintTo(const LearntIpCase& c, std::ostream* os) {
    *os << c.Name;
}

class LearntIpTest : public testing::TestWithParam<LearntIpCase> {};

TEST_P(LearntIpTest, FillsTheIpCellWithoutMakingARowQueryable) {
    const LearntIpCase& c = GetParam();
    TInterfaceList list;
    list.Items.push_back(c.Make());
    list.ArpIps[TMacAddress::Parse("AA-AA-AA-00-00-01")] = {"10.0.0.1", "10.0.0.11"};
    list.ArpIps[TMacAddress::Parse("AA-AA-AA-00-00-03")] = {"10.0.0.3"};
    list.ArpIps[TMacAddress::Parse("CC-CC-CC-00-00-09")] = {"10.9.9.9"};
    const auto rows = BuildTreeRows(list, false, {});
    ASSERT_EQ(rows.size(), 1u);
    const TTreeRow& row = rows[0];
    EXPECT_EQ(row.CellText(TTreeColumn::DeviceIP), c.IpCell);
    EXPECT_EQ(row.Bold(), c.Bold);
    EXPECT_EQ(HasNeighbourIP(&row), c.Bold);
    std::vector<std::string> childIps;
    for (const auto& child : row.Children) {
        EXPECT_EQ(ChildCellText(child, TTreeColumn::DeviceIP), child.Ip);
        childIps.push_back(child.Ip);
    }
    EXPECT_EQ(childIps, c.ChildIps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LearntIpTest,
    testing::Values(
        LearntIpCase{"OneMacWithTwoIps",
                     [] { return Port(1, 1, {"AA-AA-AA-00-00-01"}); },
                     "10.0.0.1, 10.0.0.11",
                     false,
                     {}},
        LearntIpCase{
            "OneMacWithoutArpEntry", [] { return Port(1, 1, {"AA-AA-AA-00-00-02"}); }, "", false, {}},
        LearntIpCase{"ChildrenEachShowTheirIps",
                     [] { return Port(1, 1, Macs(3)); },
                     "",
                     false,
                     {"10.0.0.1, 10.0.0.11", "", "10.0.0.3"}},
        LearntIpCase{"NeighbourKeepsItsOwnAddress",
                     [] { return Port(1, 1, Macs(3), Neighbour("CC-CC-CC-00-00-09", true, false)); },
                     "127.0.0.21",
                     true,
                     {}},
        LearntIpCase{"NeighbourWithoutAddressShowsNoLearntIp",
                     [] {
                         auto r = Neighbour("CC-CC-CC-00-00-09", false, true);
                         r->IpAddress.clear();
                         return Port(1, 1, {"AA-AA-AA-00-00-01"}, std::move(r));
                     },
                     "",
                     false,
                     {}}),
    [](const testing::TestParamInfo<LearntIpCase>& p) { return std::string(p.param.Name); });

TEST(TreeRows, PortRowSwitchCells) {
    TInterfaceEntries entries;
    entries.push_back(Port(10105, 5));
    entries[0]->IfSpeed = 100000000;
    entries[0]->Duplex = 2;
    entries[0]->AdminStatus = 2;
    entries[0]->OperStatus = 7;
    entries[0]->IfType = 117;
    entries[0]->IfAlias = "Desk 2.05 Jensen";
    const auto rows = BuildTreeRows(entries, false, {});
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::string> expected = {"5",
                                               "Gi1/0/10105",
                                               "Desk 2.05 Jensen",
                                               "users",
                                               "10105",
                                               "00-11-22-33-44-10115",
                                               "other",
                                               "100",
                                               "half duplex",
                                               "down",
                                               "lowerLayerDown",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "false",
                                               "false"};
    for (int c = 0; c < TreeColumnCount; ++c)
        EXPECT_EQ(rows[0].CellText(static_cast<TTreeColumn>(c)), expected[static_cast<std::size_t>(c)]) << c;
    EXPECT_FALSE(rows[0].IsVirtual);
}

TEST(TreeRows, ChildRowCells) {
    const TTreeChildRow child{"pc-01", "AA-AA-AA-00-00-01", "Acme", "10.0.0.1, 10.0.0.11"};
    for (int c = 0; c < TreeColumnCount; ++c) {
        const auto col = static_cast<TTreeColumn>(c);
        const std::string want = col == TTreeColumn::DeviceName         ? "pc-01"
                                 : col == TTreeColumn::DeviceMACAddress ? "AA-AA-AA-00-00-01"
                                 : col == TTreeColumn::DeviceVendor     ? "Acme"
                                 : col == TTreeColumn::DeviceIP         ? "10.0.0.1, 10.0.0.11"
                                 : (col == TTreeColumn::DeviceCDP || col == TTreeColumn::DeviceLLDP) ? "false"
                                                                                                     : "";
        EXPECT_EQ(ChildCellText(child, col), want) << c;
    }
}

TEST(TreeRows, DisplayCellTextIsUtf8ForRowsAndChildren) {
    TInterfaceEntries entries;
    entries.push_back(Port(1, 1, {"AA-AA-AA-00-00-01", "AA-AA-AA-00-00-02"}));
    entries[0]->IfDescr = "Str\xF6m";
    const auto rows = BuildTreeRows(entries, false, [](const std::string& mac) {
        return mac == "AA-AA-AA-00-00-02" ? std::string("K\xFC"
                                                        "che")
                                          : std::string();
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DisplayCellText(TTreeColumn::SwitchIfName), "Str\xC3\xB6m");
    EXPECT_EQ(rows[0].DisplayCellText(TTreeColumn::DeviceName), "Several devices (2)");
    EXPECT_EQ(rows[0].DisplayCellText(TTreeColumn::DeviceName, true), "");
    ASSERT_EQ(rows[0].Children.size(), 2u);
    EXPECT_EQ(DisplayChildCellText(rows[0].Children[1], TTreeColumn::DeviceName), "K\xC3\xBC"
                                                                                  "che");
    EXPECT_EQ(DisplayChildCellText(rows[0].Children[1], TTreeColumn::DeviceLLDP), "false");
}

TEST(TreeRows, VirtualPortsOnlyWhenAskedAndAfterAllPortRows) {
    TInterfaceEntries entries;
    entries.push_back(Port(1, 1));
    entries.push_back(Port(2, -1, Macs(3), Neighbour("CC-CC-CC-00-00-01", true, true)));
    entries.push_back(Port(3, 2));
    entries.push_back(Port(4, -1));
    entries[1]->IfType = 53;
    entries[1]->IfDescr = "Vlan10";
    entries[1]->IfAlias = "Office SVI";

    const auto without = BuildTreeRows(entries, false, Lookup);
    ASSERT_EQ(without.size(), 2u);
    EXPECT_EQ(without[0].Port, "1");
    EXPECT_EQ(without[1].Port, "2");

    const auto with = BuildTreeRows(entries, true, Lookup);
    ASSERT_EQ(with.size(), 4u);
    EXPECT_EQ(with[0].InterfaceIndex, "1");
    EXPECT_EQ(with[1].InterfaceIndex, "3");
    EXPECT_EQ(with[2].InterfaceIndex, "2");
    EXPECT_EQ(with[3].InterfaceIndex, "4");
    const TTreeRow& v = with[2];
    EXPECT_TRUE(v.IsVirtual);
    // A virtual port shows index, MAC, type, name and VLAN; its neighbour and MACs are not shown.
    const std::vector<std::string> expected = {"",
                                               "Vlan10",
                                               "Office SVI",
                                               "users",
                                               "2",
                                               "00-11-22-33-44-12",
                                               "propVirtual",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "false",
                                               "false"};
    for (int c = 0; c < TreeColumnCount; ++c)
        EXPECT_EQ(v.CellText(static_cast<TTreeColumn>(c)), expected[static_cast<std::size_t>(c)]) << c;
    EXPECT_TRUE(v.Children.empty());
    EXPECT_FALSE(v.Bold());
}

// Why a result shows nothing: a switch without bridge ports, or ports that are up without a
// device because no forwarding table gave a row.
struct EmptyCase {
    const char* Name;
    std::function<void(TInterfaceList&)> Make;
    bool ShowVirtualPorts;
    std::string Text;
};

class EmptyResultTest : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyResultTest, SaysWhy) {
    TInterfaceList list;
    list.Host = "127.0.0.11";
    GetParam().Make(list);
    EXPECT_EQ(EmptyResultText(list, GetParam().ShowVirtualPorts), GetParam().Text);
}

void NoBridgePorts(TInterfaceList& l) {
    for (int i = 1; i <= 9; ++i)
        l.Items.push_back(Port(i, -1));
}

// Bridge ports 1-3: 1 and 2 up without devices, 3 down; the tables were walked twice.
void SilentPorts(TInterfaceList& l) {
    l.Items.push_back(Port(1, 1));
    l.Items.push_back(Port(2, 2));
    l.Items.push_back(Port(3, 3));
    l.Items.back()->OperStatus = 2;
    l.ForwardingWalks = 2;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyResultTest,
    testing::Values(
        EmptyCase{
            "NoBridgePort", NoBridgePorts, false,
            "127.0.0.11 answered with 9 interfaces but no bridge port: it may be a router, or its bridge "
            "table needs another community or context. Tick Show virtual ports to see the interfaces."},
        EmptyCase{"NoBridgePortVirtualShown", NoBridgePorts, true, ""},
        EmptyCase{
            "OneInterfaceNoHost",
            [](TInterfaceList& l) {
                l.Host.clear();
                l.Items.push_back(Port(1, -1));
            },
            false,
            "The switch answered with 1 interface but no bridge port: it may be a router, or its bridge "
            "table needs another community or context. Tick Show virtual ports to see the interfaces."},
        EmptyCase{"NothingRead", [](TInterfaceList&) {}, false, ""},
        EmptyCase{"ForwardingTableEmpty", SilentPorts, false,
                  "127.0.0.11: 2 ports are up but no device was learnt: its forwarding table was empty."},
        EmptyCase{"ForwardingWalkFailed",
                  [](TInterfaceList& l) {
                      SilentPorts(l);
                      l.ForwardingErrors = {"Timeout", "noSuchName"};
                  },
                  false,
                  "127.0.0.11: 2 ports are up but no device was learnt: reading its forwarding table failed "
                  "(Timeout)."},
        EmptyCase{"OneUpPort",
                  [](TInterfaceList& l) {
                      SilentPorts(l);
                      l.Items[1]->OperStatus = 7;
                  },
                  false,
                  "127.0.0.11: 1 port is up but no device was learnt: its forwarding table was empty."},
        // Rows were read, so a silent port is just silent.
        EmptyCase{"SomeRowsRead",
                  [](TInterfaceList& l) {
                      SilentPorts(l);
                      l.ForwardingRows = 1;
                  },
                  false, ""},
        // The run ended before the forwarding tables: its error says why.
        EmptyCase{"TablesNotWalked",
                  [](TInterfaceList& l) {
                      SilentPorts(l);
                      l.ForwardingWalks = 0;
                  },
                  false, ""},
        EmptyCase{"UpPortsHaveNeighbours",
                  [](TInterfaceList& l) {
                      l.Items.push_back(Port(1, 1, {}, Neighbour("CC-CC-CC-00-00-01", true, false)));
                      l.ForwardingWalks = 2;
                  },
                  false, ""}),
    [](const auto& p) { return std::string(p.param.Name); });

// When a port's status last changed: since start-up, a time, or only "more than" once the
// uptime (hundredths, wrapping at 2^32: about 497 days) has wrapped.
struct LastChangeCase {
    const char* Name;
    int64_t LastChange, SysUpTime;
    TLastChangeKind Kind;
    int64_t AgeSeconds;
    std::string Text; // for a time it is the local time, checked apart
    std::string Iso;
};

class LastChangeTest : public testing::TestWithParam<LastChangeCase> {};

constexpr int64_t ReadAt = 1797000000; // 2026-12-11T14:40:00Z
constexpr int64_t Day = 8640000;       // hundredths

TEST_P(LastChangeTest, KindAgeAndTexts) {
    const auto& c = GetParam();
    const TLastChange change = LastChangeOf(c.LastChange, c.SysUpTime, ReadAt);
    EXPECT_EQ(change.Kind, c.Kind);
    EXPECT_EQ(change.AgeSeconds, c.AgeSeconds);
    EXPECT_EQ(LastChangeIsoText(change), c.Iso);
    if (c.Kind == TLastChangeKind::At) {
        const auto t = static_cast<std::time_t>(ReadAt - c.AgeSeconds);
        char local[32];
        std::strftime(local, sizeof local, "%Y-%m-%d %H:%M", std::localtime(&t));
        EXPECT_EQ(LastChangeText(change), local);
    } else {
        EXPECT_EQ(LastChangeText(change), c.Text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastChangeTest,
    testing::Values(LastChangeCase{"NotRead", -1, 100 * Day, TLastChangeKind::Unknown, 0, "", ""},
                    LastChangeCase{"NoUptime", 5, -1, TLastChangeKind::Unknown, 0, "", ""},
                    LastChangeCase{"SinceStartUp", 0, 12 * Day + 500, TLastChangeKind::SinceStartUp,
                                   12 * 86400 + 5, "since start-up (12 d)", "2026-11-29T14:39:55Z"},
                    LastChangeCase{"ThreeDaysAgo", 37 * Day, 40 * Day, TLastChangeKind::At, 3 * 86400, "",
                                   "2026-12-08T14:40:00Z"},
                    LastChangeCase{"FortyDaysAgo", 60 * Day, 100 * Day, TLastChangeKind::At, 40 * 86400, "",
                                   "2026-11-01T14:40:00Z"},
                    // Uptime 10 days past a wrap; the change 70 days before the wrap: more than 80 days.
                    LastChangeCase{"BeforeTheWrap", 4294967296 - 70 * Day, 10 * Day, TLastChangeKind::AtLeast,
                                   80 * 86400, "more than 80 days", ""},
                    LastChangeCase{"WrappedFourHundredDays", 4294967296 - 390 * Day, 10 * Day,
                                   TLastChangeKind::AtLeast, 400 * 86400, "more than 400 days", ""}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(TreeRows, PortRowsCarryTheLastChange) {
    TInterfaceEntries entries;
    entries.push_back(Port(1, 1));
    entries.push_back(Port(2, 2));
    entries.push_back(Port(3, -1));
    entries[0]->LastChange = 0;
    entries[1]->LastChange = 4294967295;
    entries[2]->LastChange = 0;
    const auto rows = BuildTreeRows(entries, true, {}, {}, {}, 3 * Day, ReadAt);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].CellText(TTreeColumn::SwitchLastChange), "since start-up (3 d)");
    EXPECT_EQ(rows[0].LastChangeIso, "2026-12-08T14:40:00Z");
    EXPECT_EQ(rows[1].CellText(TTreeColumn::SwitchLastChange), "more than 3 days");
    EXPECT_EQ(rows[1].LastChangeIso, "");
    EXPECT_EQ(rows[2].CellText(TTreeColumn::SwitchLastChange), ""); // a virtual port shows none
    // Without the uptime nothing is known.
    EXPECT_EQ(BuildTreeRows(entries, false, {})[0].CellText(TTreeColumn::SwitchLastChange), "");
}

TEST(TreeRows, EmptyListGivesNoRowsAndNullRowHasNoIp) {
    EXPECT_TRUE(BuildTreeRows(TInterfaceEntries{}, true, Lookup).empty());
    EXPECT_FALSE(HasNeighbourIP(nullptr));
}

TEST(TreeRows, ReadsUnderTheListLockWhileTheWorkerWrites) {
    // The worker adds a MAC to two ports under one lock; a reader holding the lock for its whole
    // read must always see both ports with the same number of devices.
    TInterfaceList list;
    list.Items.push_back(Port(1, 1));
    list.Items.push_back(Port(2, 2));
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            std::lock_guard lock(list.Lock);
            const std::string mac = "AA-00-00-00-" + std::to_string(i / 100) + "-" + std::to_string(i % 100);
            list.Items[0]->AddDevice(mac);
            list.Items[1]->AddDevice(mac);
        }
    });
    for (int i = 0; i < 200; ++i) {
        const auto rows = BuildTreeRows(list, false, {});
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_EQ(rows[0].Children.size(), rows[1].Children.size());
        ASSERT_EQ(rows[0].DeviceMacAddress, rows[1].DeviceMacAddress);
    }
    worker.join();
    const auto rows = BuildTreeRows(list, false, {});
    EXPECT_EQ(rows[0].Children.size(), 2000u);
    EXPECT_EQ(rows[0].DeviceName, "Several devices (2000)");
}

struct SpeedCase {
    int64_t BitsPerSecond;
    const char* Text;
};

class SpeedTest : public testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedTest, MbitPerSecondRemainderDropped) {
    EXPECT_EQ(SpeedText(GetParam().BitsPerSecond), GetParam().Text);
    TInterfaceEntries entries;
    entries.push_back(Port(1, 1));
    entries[0]->IfSpeed = GetParam().BitsPerSecond;
    EXPECT_EQ(BuildTreeRows(entries, false, {})[0].Speed, GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedTest,
                         testing::Values(SpeedCase{100000000, "100"}, SpeedCase{2147483647, "2147"},
                                         SpeedCase{1500000, "1"}, SpeedCase{999999, "0"}, SpeedCase{0, "0"},
                                         SpeedCase{10000000, "10"}, SpeedCase{1000000000, "1000"},
                                         SpeedCase{2500000000LL, "2500"}, SpeedCase{4294967295LL, "4294"},
                                         SpeedCase{10000000000LL, "10000"},
                                         SpeedCase{100000000000LL, "100000"}, SpeedCase{-5, "0"}),
                         [](const auto& i) {
                             return TestName("Bps " + std::to_string(i.param.BitsPerSecond));
                         });

struct CodeCase {
    int32_t Code;
    const char* Text;
};

class DuplexTextTest : public testing::TestWithParam<CodeCase> {};
TEST_P(DuplexTextTest, Maps) {
    EXPECT_EQ(DuplexText(GetParam().Code), GetParam().Text);
}
INSTANTIATE_TEST_SUITE_P(Codes, DuplexTextTest,
                         testing::Values(CodeCase{0, ""}, CodeCase{1, "unknown"}, CodeCase{2, "half duplex"},
                                         CodeCase{3, "full duplex"}, CodeCase{4, ""}, CodeCase{-1, ""}),
                         [](const auto& i) { return TestName("Code " + std::to_string(i.param.Code)); });

class StatusTextTest : public testing::TestWithParam<CodeCase> {};
TEST_P(StatusTextTest, Maps) {
    EXPECT_EQ(StatusText(GetParam().Code), GetParam().Text);
}
INSTANTIATE_TEST_SUITE_P(Codes, StatusTextTest,
                         testing::Values(CodeCase{0, "unknown"}, CodeCase{1, "up"}, CodeCase{2, "down"},
                                         CodeCase{3, "testing"}, CodeCase{4, "unknown"},
                                         CodeCase{5, "dormant"}, CodeCase{6, "notPresent"},
                                         CodeCase{7, "lowerLayerDown"}, CodeCase{8, "unknown"},
                                         CodeCase{9, "unknown"}, CodeCase{-1, "unknown"},
                                         CodeCase{-2147483647 - 1, "unknown"}),
                         [](const auto& i) { return TestName("Code " + std::to_string(i.param.Code)); });

class InterfaceTypeTextTest : public testing::TestWithParam<CodeCase> {};
TEST_P(InterfaceTypeTextTest, Maps) {
    EXPECT_EQ(InterfaceTypeText(GetParam().Code), GetParam().Text);
}
INSTANTIATE_TEST_SUITE_P(Codes, InterfaceTypeTextTest,
                         testing::Values(CodeCase{1, "other"}, CodeCase{2, "regular1822"},
                                         CodeCase{3, "hdh1822"}, CodeCase{4, "ddnX25"},
                                         CodeCase{5, "rfc877x25"}, CodeCase{6, "csmacd"},
                                         CodeCase{7, "iso88023Csmacd"}, CodeCase{32, "frameRelay"},
                                         CodeCase{37, "atm"}, CodeCase{53, "propVirtual"},
                                         CodeCase{62, "fastEther"}, CodeCase{94, "adsl"},
                                         CodeCase{142, "ipForward"}, CodeCase{149, "atmVirtual"},
                                         CodeCase{0, "other"}, CodeCase{8, "other"}, CodeCase{117, "other"},
                                         CodeCase{161, "other"}, CodeCase{-6, "other"}),
                         [](const auto& i) { return TestName("Code " + std::to_string(i.param.Code)); });

struct ImageCase {
    const char* Text;
    int Oper;
    int Admin;
};

class StatusImageTest : public testing::TestWithParam<ImageCase> {};
TEST_P(StatusImageTest, PicksTheItemImage) {
    EXPECT_EQ(StatusImageIndex(GetParam().Text, true), GetParam().Oper);
    EXPECT_EQ(StatusImageIndex(GetParam().Text, false), GetParam().Admin);
}
INSTANTIATE_TEST_SUITE_P(Texts, StatusImageTest,
                         testing::Values(ImageCase{"", -1, -1}, ImageCase{"up", 0, 0},
                                         ImageCase{"down", 1, 1}, ImageCase{"testing", 2, 2},
                                         ImageCase{"unknown", 3, 3}, ImageCase{"dormant", 4, -1},
                                         ImageCase{"notPresent", 5, -1}, ImageCase{"lowerLayerDown", 6, -1},
                                         ImageCase{"UP", -1, -1}, ImageCase{"not present", -1, -1}),
                         [](const auto& i) { return TestName(i.param.Text); });

struct TextCase {
    std::string Bytes;
    std::string Utf8;
};

class DisplayTextTest : public testing::TestWithParam<TextCase> {};
TEST_P(DisplayTextTest, Utf8ElseLatin1) {
    EXPECT_EQ(DisplayText(GetParam().Bytes), GetParam().Utf8);
}
INSTANTIATE_TEST_SUITE_P(
    Bytes, DisplayTextTest,
    testing::Values(TextCase{"plain", "plain"}, TextCase{"", ""}, TextCase{"Str\xC3\xB6m", "Str\xC3\xB6m"},
                    TextCase{"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
                    TextCase{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                    // Latin-1: a lone high byte, an overlong NUL, a surrogate, a cut sequence.
                    TextCase{"Str\xF6m", "Str\xC3\xB6m"}, TextCase{"\xC0\x80", "\xC3\x80\xC2\x80"},
                    TextCase{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"}, TextCase{"a\xC3", "a\xC3\x83"},
                    TextCase{"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
                    TextCase{std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& i) { return TestName(i.index, i.param.Bytes); });

TEST(TreeColumns, NineteenInTreeOrderWithTheirCaptions) {
    const auto& cols = TreeColumns();
    ASSERT_EQ(static_cast<int>(cols.size()), TreeColumnCount);
    ASSERT_EQ(TreeColumnCount, 19);
    const char* captions[] = {"Port",
                              "Interface name",
                              "Description",
                              "VLAN",
                              "Interface index",
                              "MAC address",
                              "Type",
                              "Speed (mbit/s)",
                              "Duplex",
                              "Admin. status",
                              "Oper. status",
                              "Last change",
                              "Device name",
                              "MAC address",
                              "Vendor",
                              "IP",
                              "Port",
                              "CDP",
                              "LLDP"};
    for (int i = 0; i < TreeColumnCount; ++i) {
        EXPECT_EQ(static_cast<int>(cols[static_cast<std::size_t>(i)].Column), i);
        EXPECT_STREQ(cols[static_cast<std::size_t>(i)].Caption, captions[i]);
    }
}

} // namespace

// --- free ports ------------------------------------------------------------------------------

namespace {

constexpr int64_t Now = 1797000000;
constexpr int64_t DaySeconds = 86400;

// A switch up 500 days (its uptime has wrapped once: sysUpTime counts only the last ~3 days),
// with bridge ports 1..n; each case sets its ports up.
struct FreeCase {
    const char* Name;
    int64_t SysUpTime;                          // hundredths
    std::function<void(TInterfaceEntry&)> Port; // bridge port 1, down unless the case says
    bool InStore;
    TPortSightings Seen; // the store's sightings of port 1 (LastSeen 0: none)
    bool Free;
    int64_t LastDevice;
};

class FreePortsTest : public testing::TestWithParam<FreeCase> {};

TEST_P(FreePortsTest, ByTheRule) {
    const FreeCase& c = GetParam();
    TInterfaceList list;
    list.SysUpTime = c.SysUpTime;
    list.ReadAt = Now;
    list.Items.push_back(Port(1, 1));
    list.Items[0]->OperStatus = 2;
    c.Port(*list.Items[0]);
    std::map<std::string, TPortSightings> history;
    if (c.Seen.LastSeen > 0 || c.Seen.LastUp > 0)
        history[list.Items[0]->IfDescr] = c.Seen;
    const auto free = FreePorts(list, 30, Now, c.InStore ? &history : nullptr);
    ASSERT_EQ(free.size(), c.Free ? 1u : 0u);
    if (c.Free) {
        EXPECT_EQ(free[0].IfIndex, 1);
        EXPECT_EQ(free[0].Port, "Gi1/0/1");
        EXPECT_EQ(free[0].LastDevice, c.LastDevice);
    }
}

// Hundredths of a second for d days.
constexpr int64_t Ticks(int64_t d) {
    return d * 8640000;
}

void DownFor(TInterfaceEntry& e, int64_t days, int64_t uptimeDays) {
    e.LastChange = Ticks(uptimeDays - days);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreePortsTest,
    testing::Values(
        FreeCase{
            "Down3Days", Ticks(100), [](TInterfaceEntry& e) { DownFor(e, 3, 100); }, false, {}, false, 0},
        FreeCase{
            "Down40Days", Ticks(100), [](TInterfaceEntry& e) { DownFor(e, 40, 100); }, false, {}, true, 0},
        FreeCase{"Down40DaysNeverSeen",
                 Ticks(100),
                 [](TInterfaceEntry& e) { DownFor(e, 40, 100); },
                 true,
                 {},
                 true,
                 0},
        FreeCase{"Down40DaysDeviceLastWeek",
                 Ticks(100),
                 [](TInterfaceEntry& e) { DownFor(e, 40, 100); },
                 true,
                 {Now - 7 * DaySeconds, false, 1},
                 false,
                 0},
        FreeCase{"Down40DaysDeviceTwoMonthsAgo",
                 Ticks(100),
                 [](TInterfaceEntry& e) { DownFor(e, 40, 100); },
                 true,
                 {Now - 60 * DaySeconds, false, 1},
                 true,
                 Now - 60 * DaySeconds},
        // An uplink or a trunk in the store's eyes is never free.
        FreeCase{"StoreSawItAsUplink",
                 Ticks(100),
                 [](TInterfaceEntry& e) { DownFor(e, 40, 100); },
                 true,
                 {Now - 90 * DaySeconds, true, 1},
                 false,
                 0},
        FreeCase{"StoreSawSeveralVlans",
                 Ticks(100),
                 [](TInterfaceEntry& e) { DownFor(e, 40, 100); },
                 true,
                 {Now - 90 * DaySeconds, false, 2},
                 false,
                 0},
        // 400 days down on an agent up 450 days: within one uptime, a date.
        FreeCase{
            "Down400Days", Ticks(450), [](TInterfaceEntry& e) { DownFor(e, 400, 450); }, false, {}, true, 0},
        // Uptime wrapped: sysUpTime says 3 days, the change is before the wrap, at least 3 + 97 days ago.
        FreeCase{"WrappedUptime",
                 Ticks(3),
                 [](TInterfaceEntry& e) { e.LastChange = (int64_t{1} << 32) - Ticks(97); },
                 false,
                 {},
                 true,
                 0},
        // Wrapped, so the agent cannot tell when it went down; a sweep found it up a week ago.
        FreeCase{"WrappedButASweepSawItUp",
                 Ticks(3),
                 [](TInterfaceEntry& e) { e.LastChange = (int64_t{1} << 32) - Ticks(97); },
                 true,
                 {0, false, 0, Now - 7 * DaySeconds},
                 false,
                 0},
        FreeCase{"WrappedAndUpOnlyLongAgo",
                 Ticks(3),
                 [](TInterfaceEntry& e) { e.LastChange = (int64_t{1} << 32) - Ticks(97); },
                 true,
                 {0, false, 0, Now - 60 * DaySeconds},
                 true,
                 0},
        // Wrapped, but the change known only to be at least 5 days ago: not free.
        FreeCase{"WrappedTooRecent",
                 Ticks(2),
                 [](TInterfaceEntry& e) { e.LastChange = (int64_t{1} << 32) - Ticks(3); },
                 false,
                 {},
                 false,
                 0},
        // Down since start-up 10 days ago: the agent's uptime is shorter than the 30 days.
        FreeCase{"SinceStartUp", Ticks(10), [](TInterfaceEntry& e) { e.LastChange = 0; }, false, {}, true, 0},
        FreeCase{"Up",
                 Ticks(100),
                 [](TInterfaceEntry& e) {
                     DownFor(e, 40, 100);
                     e.OperStatus = 1;
                 },
                 false,
                 {},
                 false,
                 0},
        FreeCase{"LowerLayerDown",
                 Ticks(100),
                 [](TInterfaceEntry& e) {
                     DownFor(e, 40, 100);
                     e.OperStatus = 7;
                 },
                 false,
                 {},
                 true,
                 0},
        FreeCase{"Neighbour",
                 Ticks(100),
                 [](TInterfaceEntry& e) {
                     DownFor(e, 40, 100);
                     e.RemotePort = Neighbour("CC-CC-CC-00-00-01", true, false);
                 },
                 false,
                 {},
                 false,
                 0},
        FreeCase{"LastChangeNotRead", Ticks(100), [](TInterfaceEntry&) {}, false, {}, false, 0},
        FreeCase{"VirtualPort",
                 Ticks(100),
                 [](TInterfaceEntry& e) {
                     DownFor(e, 40, 100);
                     e.BridgePort = -1;
                 },
                 false,
                 {},
                 false,
                 0}),
    [](const auto& p) { return std::string(p.param.Name); });

} // namespace
