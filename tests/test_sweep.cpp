// The parts of a sweep that need no network: allowed prefixes, the capability bits that make
// a port an uplink, and the placement of devices on edge ports.
#include "sweep/Placement.h"
#include "sweep/Prefixes.h"
#include "sweep/SwitchRun.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// --- prefixes --------------------------------------------------------------------------------

struct TPrefixCase {
    std::string Prefix;
    std::string Address;
    bool Inside;
};

class PrefixContains : public testing::TestWithParam<TPrefixCase> {};

TEST_P(PrefixContains, AddressInsideOrNot) {
    TAllowedPrefixes allowed;
    allowed.Add(ParsePrefix(GetParam().Prefix));
    EXPECT_EQ(allowed.Contains(GetParam().Address), GetParam().Inside);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrefixContains,
    testing::Values(
        TPrefixCase{"10.20.0.0/16", "10.20.0.0", true}, TPrefixCase{"10.20.0.0/16", "10.20.255.255", true},
        TPrefixCase{"10.20.0.0/16", "10.21.0.0", false}, TPrefixCase{"10.20.0.0/16", "10.19.255.255", false},
        TPrefixCase{"127.0.0.0/8", "127.0.1.9", true}, TPrefixCase{"127.0.0.0/8", "10.99.0.1", false},
        TPrefixCase{"127.0.1.0/30", "127.0.1.3", true}, TPrefixCase{"127.0.1.0/30", "127.0.1.4", false},
        TPrefixCase{"192.168.1.7", "192.168.1.7", true}, TPrefixCase{"192.168.1.7/32", "192.168.1.8", false},
        TPrefixCase{"0.0.0.0/0", "203.0.113.5", true},
        // Not dotted IPv4: never inside, whatever the prefix.
        TPrefixCase{"0.0.0.0/0", "", false}, TPrefixCase{"0.0.0.0/0", "fe80::1", false},
        TPrefixCase{"0.0.0.0/0", "host.example", false}, TPrefixCase{"0.0.0.0/0", "10.1.2", false},
        TPrefixCase{"0.0.0.0/0", "10.1.2.300", false}),
    [](const auto& tc) { return TestName(tc.index, tc.param.Prefix + " " + tc.param.Address); });

class PrefixRefused : public testing::TestWithParam<std::string> {};

TEST_P(PrefixRefused, RaisesWithTheText) {
    try {
        ParsePrefix(GetParam());
        FAIL() << "accepted " << GetParam();
    } catch (const EPrefix& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam()), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PrefixRefused,
                         testing::Values("", "10.20.0.0/", "10.20.0.0/33", "10.20.0.0/-1", "10.20.0.0/16x",
                                         "10.20.1.0/16", "10.20.0/16", "net/8", "10.20.0.0/16/8"),
                         [](const auto& tc) { return TestName(tc.index, tc.param); });

TEST(AllowedPrefixes, TextListsEveryPrefix) {
    TAllowedPrefixes allowed;
    allowed.Add(ParsePrefix("10.20.0.0/16"));
    allowed.Add(ParsePrefix("127.0.0.1"));
    EXPECT_EQ(allowed.Text(), "10.20.0.0/16 127.0.0.1/32");
    EXPECT_TRUE(allowed.Contains("127.0.0.1"));
    EXPECT_TRUE(allowed.Contains("10.20.3.4"));
    EXPECT_FALSE(allowed.Contains("127.0.0.2"));
}

// --- capabilities ----------------------------------------------------------------------------

struct TCapabilityCase {
    std::string Name;
    std::string Octets;
    bool Cdp; // else LLDP
    bool Bridge;
};

class Capabilities : public testing::TestWithParam<TCapabilityCase> {};

TEST_P(Capabilities, BridgeOrNot) {
    const auto& c = GetParam();
    EXPECT_EQ(c.Cdp ? CdpSaysBridge(c.Octets) : LldpSaysBridge(c.Octets), c.Bridge);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Capabilities,
    testing::Values(TCapabilityCase{"CdpSwitchIgmp", std::string("\0\0\0\x28", 4), true, true},
                    TCapabilityCase{"CdpTransparentBridge", std::string("\0\0\0\x02", 4), true, true},
                    TCapabilityCase{"CdpSourceRouteBridge", std::string("\0\0\0\x04", 4), true, true},
                    TCapabilityCase{"CdpRouter", std::string("\0\0\0\x01", 4), true, false},
                    TCapabilityCase{"CdpHostPhone", std::string("\0\0\x04\x90", 4), true, false},
                    TCapabilityCase{"CdpEmpty", "", true, false},
                    TCapabilityCase{"LldpBridge", std::string("\x20\x00", 2), false, true},
                    TCapabilityCase{"LldpBridgeTelephone", std::string("\x24\x00", 2), false, true},
                    TCapabilityCase{"LldpRouter", std::string("\x08\x00", 2), false, false},
                    TCapabilityCase{"LldpStationOnly", std::string("\x00\x80", 2), false, false},
                    TCapabilityCase{"LldpEmpty", "", false, false}),
    [](const auto& tc) { return tc.param.Name; });

// --- placement -------------------------------------------------------------------------------

// A switch with ports 1..n ("p1".."pn"), MACs learnt on them and neighbours on some.
struct TPort {
    int32_t IfIndex;
    std::vector<std::string> Macs;
};

TSweepSwitch MakeSwitch(const std::string& address, int hop, const std::vector<TPort>& ports,
                        const std::vector<TSweepNeighbour>& neighbours) {
    TSweepSwitch s;
    s.Swept.Address = address;
    s.Swept.Hop = hop;
    s.Interfaces = std::make_shared<TInterfaceList>();
    for (const auto& p : ports) {
        auto e = std::make_unique<TInterfaceEntry>();
        e->IfIndex = p.IfIndex;
        e->IfDescr = "p" + std::to_string(p.IfIndex);
        e->VlanId = 100 + p.IfIndex;
        for (const auto& mac : p.Macs)
            e->AddDevice(mac);
        s.Interfaces->Items.push_back(std::move(e));
    }
    s.Neighbours = neighbours;
    return s;
}

TSweepNeighbour Neighbour(int32_t ifIndex, const std::string& address, bool bridge = false) {
    TSweepNeighbour n;
    n.IfIndex = ifIndex;
    n.Address = address;
    n.Bridge = bridge;
    n.Name = "sw-" + address;
    return n;
}

// "address port edge|uplink" for every sighting of mac.
std::vector<std::string> Places(const std::vector<TSweepSwitch>& switches, const std::string& mac) {
    std::vector<std::string> places;
    for (const auto& s : switches)
        for (const auto& g : s.Swept.Sightings)
            if (g.MacAddress == mac)
                places.push_back(s.Swept.Address + " " + g.Port + (g.Uplink ? " uplink" : " edge"));
    return places;
}

TEST(Placement, EdgePortsUplinksAndDevicesBehindThem) {
    // a (hop 0) p1 -> b; b (hop 1) p1 -> a, p2 -> a bridge without address, p3 -> an outside
    // router (no bridge: not an uplink).
    std::vector<TSweepSwitch> switches;
    switches.push_back(
        MakeSwitch("10.0.0.1", 0, {{1, {"M1", "M2", "M3", "M4"}}, {2, {"M5"}}}, {Neighbour(1, "10.0.0.2")}));
    switches.push_back(
        MakeSwitch("10.0.0.2", 1, {{1, {"M5"}}, {2, {"M2", "M3"}}, {3, {"M1"}}, {4, {"M6"}}},
                   {Neighbour(1, "10.0.0.1"), Neighbour(2, "", true), Neighbour(3, "192.0.2.1")}));
    PlaceDevices(switches, {}, {});
    EXPECT_EQ(switches[0].Uplinks, (std::vector<int32_t>{1}));
    EXPECT_EQ(switches[1].Uplinks, (std::vector<int32_t>{1, 2}));
    const std::map<std::string, std::vector<std::string>> expected{
        {"M1", {"10.0.0.2 p3 edge"}},   // behind a router port: that port
        {"M2", {"10.0.0.2 p2 uplink"}}, // behind the bridge, at the farthest switch
        {"M3", {"10.0.0.2 p2 uplink"}}, //
        {"M4", {"10.0.0.1 p1 uplink"}}, // only on the seed's uplink
        {"M5", {"10.0.0.1 p2 edge"}},   // on a's edge port, b's uplink passed over
        {"M6", {"10.0.0.2 p4 edge"}},   //
    };
    for (const auto& [mac, places] : expected)
        EXPECT_EQ(Places(switches, mac), places) << mac;
    EXPECT_EQ(switches[1].Swept.Name, "sw-10.0.0.2");
}

TEST(Placement, NamesVlanAndVendorOfAPlacedDevice) {
    std::vector<TSweepSwitch> switches;
    switches.push_back(MakeSwitch("10.0.0.1", 0, {{7, {"AA"}}, {8, {"BB"}}}, {}));
    switches[0].Interfaces->ArpIps["AA"] = {"10.1.1.1", "10.1.1.2"};
    PlaceDevices(
        switches, [](const std::string& mac) { return mac == "AA" ? std::string("printer") : std::string(); },
        [](const std::string& mac) { return "vendor of " + mac; });
    ASSERT_EQ(switches[0].Swept.Sightings.size(), 2u);
    const TSighting& a = switches[0].Swept.Sightings[0];
    EXPECT_EQ(a.MacAddress, "AA");
    EXPECT_EQ(a.Port, "p7");
    EXPECT_EQ(a.IfIndex, 7);
    EXPECT_EQ(a.Vlan, 107);
    EXPECT_EQ(a.DeviceName, "printer");
    EXPECT_EQ(a.Vendor, "vendor of AA");
    EXPECT_EQ(a.Ips, (std::vector<std::string>{"10.1.1.1", "10.1.1.2"}));
    EXPECT_FALSE(a.Uplink);
    EXPECT_EQ(switches[0].Swept.Sightings[1].DeviceName, "");
    EXPECT_TRUE(switches[0].Swept.Sightings[1].Ips.empty());
}

// What a run found goes to the store as text and comes back the same, whatever the agent sent.
TEST(Observation, StoredTextComesBackTheSame) {
    TSwitchObservation o;
    o.Ports.push_back({3, "Gi0/3\twith\\odd\nbytes\r", 10, {"AA", "BB"}, "CC", "phone \\ desk"});
    o.Ports.push_back({4, "", -1, {}, "", ""});
    o.Neighbours.push_back({3, "10.0.0.2", "sw\t2", true});
    o.Neighbours.push_back({5, "", "", false});
    o.ArpIps.push_back({"AA", {"10.0.0.5", "10.0.0.6"}});
    o.Names.push_back({"BB", "printer\n3"});
    const TSwitchObservation back = DecodeObservation(EncodeObservation(o));
    ASSERT_EQ(back.Ports.size(), 2u);
    EXPECT_EQ(back.Ports[0].Port, o.Ports[0].Port);
    EXPECT_EQ(back.Ports[0].Macs, o.Ports[0].Macs);
    EXPECT_EQ(back.Ports[0].NeighbourName, o.Ports[0].NeighbourName);
    EXPECT_EQ(back.Ports[1].Vlan, -1);
    EXPECT_TRUE(back.Ports[1].Macs.empty());
    ASSERT_EQ(back.Neighbours.size(), 2u);
    EXPECT_EQ(back.Neighbours[0].Name, "sw\t2");
    EXPECT_TRUE(back.Neighbours[0].Bridge);
    EXPECT_FALSE(back.Neighbours[1].Bridge);
    EXPECT_EQ(back.ArpIps, o.ArpIps);
    EXPECT_EQ(back.Names, o.Names);
    EXPECT_THROW(DecodeObservation("P\tx\t1\tGi0/1\t\t\n"), vt::Exception);
    EXPECT_THROW(DecodeObservation("Q\t1\n"), vt::Exception);
}

} // namespace
