// The parts of a sweep that need no network: allowed prefixes, the capability bits that make
// a port an uplink, and the placement of devices on edge ports.
#include "discovery/Cdp.h"
#include "discovery/Lldp.h"
#include "platform/HostAddress.h"
#include "sweep/Links.h"
#include "sweep/NeighbourRule.h"
#include "sweep/Placement.h"
#include "sweep/Prefixes.h"
#include "sweep/Sweep.h"
#include "sweep/SwitchRun.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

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
        TPrefixCase{"0.0.0.0/0", "10.1.2.300", false},
        // IPv6 prefixes hold canonical IPv6 texts only; the families never mix.
        TPrefixCase{"2001:db8:1::/48", "2001:db8:1::5", true},
        TPrefixCase{"2001:db8:1::/48", "2001:db8:1:ffff:ffff:ffff:ffff:ffff", true},
        TPrefixCase{"2001:db8:1::/48", "2001:db8:2::", false},
        TPrefixCase{"2001:DB8:1:0::/48", "2001:db8:1::1", true},
        TPrefixCase{"2001:db8::/47", "2001:db8:1::1", true},
        TPrefixCase{"2001:db8::/33", "2001:db8:8000::1", false},
        TPrefixCase{"2001:db8:1::/48", "2001:DB8:1::5", false},
        TPrefixCase{"2001:db8:1::/48", "2001:db8:1:0:0:0:0:5", false}, TPrefixCase{"::1", "::1", true},
        TPrefixCase{"::1/128", "::2", false}, TPrefixCase{"::/0", "10.0.0.1", false},
        TPrefixCase{"0.0.0.0/0", "::1", false}, TPrefixCase{"::ffff:0:0/96", "::ffff:10.0.0.1", true}),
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
                                         "10.20.1.0/16", "10.20.0/16", "net/8", "10.20.0.0/16/8",
                                         "2001:db8::/129", "2001:db8:1::/32", "2001:db8::/", "2001::db8::/32",
                                         "[2001:db8::]/32", "2001:db8::1/127", "fe80::1%eth0/64"),
                         [](const auto& tc) { return TestName(tc.index, tc.param); });

// A prefix a sweep may be allowed: /8 or longer, so that no typo lets it loose on everything.
struct TAllowedCase {
    std::string Prefix;
    bool Accepted;
};

class AllowedPrefixWidth : public testing::TestWithParam<TAllowedCase> {};

TEST_P(AllowedPrefixWidth, NoneWiderThanSlash8) {
    const auto& c = GetParam();
    if (c.Accepted) {
        EXPECT_EQ(ParseAllowedPrefix(c.Prefix).Text(), ParsePrefix(c.Prefix).Text());
        return;
    }
    try {
        ParseAllowedPrefix(c.Prefix);
        FAIL() << "accepted " << c.Prefix;
    } catch (const EPrefix& e) {
        EXPECT_EQ(std::string(e.what()),
                  "\"" + c.Prefix + "\" is wider than /8: a sweep may be allowed prefixes from /8 to /32");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AllowedPrefixWidth,
                         testing::Values(TAllowedCase{"0.0.0.0/0", false}, TAllowedCase{"0.0.0.0/1", false},
                                         TAllowedCase{"10.0.0.0/7", false}, TAllowedCase{"10.0.0.0/8", true},
                                         TAllowedCase{"127.0.0.0/8", true},
                                         TAllowedCase{"10.20.0.0/16", true},
                                         TAllowedCase{"192.168.1.7", true}),
                         [](const auto& tc) { return TestName(tc.index, tc.param.Prefix); });

// IPv6: none wider than /32.
struct TAllowedCase6 {
    std::string Prefix;
    bool Accepted;
    std::string Text; // as the sweep lists it
};

class AllowedPrefixWidth6 : public testing::TestWithParam<TAllowedCase6> {};

TEST_P(AllowedPrefixWidth6, NoneWiderThanSlash32) {
    const auto& c = GetParam();
    if (c.Accepted) {
        EXPECT_EQ(ParseAllowedPrefix(c.Prefix).Text(), c.Text);
        return;
    }
    try {
        ParseAllowedPrefix(c.Prefix);
        FAIL() << "accepted " << c.Prefix;
    } catch (const EPrefix& e) {
        EXPECT_EQ(std::string(e.what()),
                  "\"" + c.Prefix +
                      "\" is wider than /32: a sweep may be allowed IPv6 prefixes from /32 "
                      "to /128");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AllowedPrefixWidth6,
                         testing::Values(TAllowedCase6{"::/0", false, ""},
                                         TAllowedCase6{"2000::/3", false, ""},
                                         TAllowedCase6{"2001:db8::/31", false, ""},
                                         TAllowedCase6{"2001:db8::/32", true, "2001:db8::/32"},
                                         TAllowedCase6{"2001:0DB8:0001::/48", true, "2001:db8:1::/48"},
                                         TAllowedCase6{"::1", true, "::1/128"}),
                         [](const auto& tc) { return TestName(tc.index, tc.param.Prefix); });

TEST(AllowedPrefixes, TextListsBothFamilies) {
    TAllowedPrefixes allowed;
    allowed.Add(ParseAllowedPrefix("127.0.0.0/8"));
    allowed.Add(ParseAllowedPrefix("::1"));
    EXPECT_EQ(allowed.Text(), "127.0.0.0/8 ::1/128");
}

// --- addresses no packet goes to -------------------------------------------------------------

struct TSendCase {
    std::string Address;
    bool LoopbackChosen;
    std::optional<std::string> Reason; // nothing: may be sent to
};

class SendRule : public testing::TestWithParam<TSendCase> {};

TEST_P(SendRule, SpecialAndMalformedAddressesAreRefused) {
    const auto& c = GetParam();
    EXPECT_EQ(NoSendReason(c.Address, c.LoopbackChosen), c.Reason);
}

const std::string ThisHost = "an address of this host (0.0.0.0/8)";
const std::string Multicast = "a multicast address";
const std::string Reserved = "a reserved address (240.0.0.0/4)";
const std::string LinkLocal = "a link-local address (169.254.0.0/16)";
const std::string NotIpv4 = "not an IPv4 address";

INSTANTIATE_TEST_SUITE_P(
    Table, SendRule,
    testing::Values(
        TSendCase{"0.0.0.0", true, ThisHost}, TSendCase{"0.255.255.255", true, ThisHost},
        TSendCase{"1.0.0.0", false, std::nullopt}, TSendCase{"223.255.255.255", false, std::nullopt},
        TSendCase{"224.0.0.0", true, Multicast}, TSendCase{"224.0.0.5", true, Multicast},
        TSendCase{"239.255.255.255", true, Multicast}, TSendCase{"240.0.0.0", true, Reserved},
        TSendCase{"255.255.255.254", true, Reserved},
        TSendCase{"255.255.255.255", true, std::string("the broadcast address")},
        TSendCase{"169.253.255.255", false, std::nullopt}, TSendCase{"169.254.0.0", true, LinkLocal},
        TSendCase{"169.254.255.255", true, LinkLocal}, TSendCase{"169.255.0.0", false, std::nullopt},
        TSendCase{"10.20.3.4", false, std::nullopt},
        // Loopback only when the user chose it.
        TSendCase{"127.0.0.1", false, std::string("a loopback address")},
        TSendCase{"127.255.255.255", false, std::string("a loopback address")},
        TSendCase{"127.0.0.1", true, std::nullopt}, TSendCase{"126.255.255.255", false, std::nullopt},
        TSendCase{"128.0.0.0", false, std::nullopt},
        // Anything but strict dotted decimal: 127.0.2.300 must never become 127.0.2.44.
        TSendCase{"127.0.2.300", true, NotIpv4}, TSendCase{"", true, NotIpv4},
        TSendCase{"10.1.2", true, NotIpv4}, TSendCase{"1.2.3.4.5", true, NotIpv4},
        TSendCase{"0x7f.0.0.1", true, NotIpv4}, TSendCase{"2130706433", true, NotIpv4},
        TSendCase{" 10.1.2.3", true, NotIpv4},
        // IPv6: the special ranges, loopback as for IPv4, and only the canonical text.
        TSendCase{"fe80::1", true, std::string("a link-local address (fe80::/10) without a zone")},
        TSendCase{"febf::1", true, std::string("a link-local address (fe80::/10) without a zone")},
        TSendCase{"fec0::1", true, std::nullopt},
        TSendCase{"ff02::1", true, std::string("a multicast address (ff00::/8)")},
        TSendCase{"::", true, std::string("the unspecified address (::)")},
        TSendCase{"::1", false, std::string("a loopback address")}, TSendCase{"::1", true, std::nullopt},
        TSendCase{"::ffff:10.0.0.1", true,
                  std::string("an IPv4-mapped address (::ffff:0:0/96): type the IPv4 address")},
        TSendCase{"::a00:1", true, std::string("an IPv4-compatible address (::/96): type the IPv4 address")},
        TSendCase{"2001:db8::10", false, std::nullopt},
        TSendCase{"2001:DB8::10", true, std::string("not an IPv4 or IPv6 address")},
        TSendCase{"2001:db8::1::", true, std::string("not an IPv4 or IPv6 address")},
        TSendCase{"host.example", true, NotIpv4}),
    [](const auto& tc) {
        return TestName(tc.index, tc.param.Address + (tc.param.LoopbackChosen ? " chosen" : ""));
    });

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
    EXPECT_EQ(c.Cdp ? Cdp::SaysBridge(c.Octets) : Lldp::SaysBridge(c.Octets), c.Bridge);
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

// What a neighbour reports, named; a switch is one that says bridge or router.
struct TReportCase {
    std::string Name;
    std::vector<std::pair<bool, std::string>> Values; // (CDP, octets); else LLDP
    bool Switch;
    bool Router;
    std::string Text;
};

class Reported : public testing::TestWithParam<TReportCase> {};

TEST_P(Reported, SwitchOrRouterAndTheNames) {
    const auto& c = GetParam();
    TNeighbourCapabilities caps;
    for (const auto& [cdp, octets] : c.Values)
        cdp ? caps.AddCdp(octets) : caps.AddLldp(octets);
    EXPECT_EQ(caps.Switch(), c.Switch);
    EXPECT_EQ(caps.Router, c.Router);
    EXPECT_EQ(caps.Text(), c.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Reported,
    testing::Values(
        TReportCase{"NothingReported", {}, false, false, "not reported"},
        TReportCase{"CdpRouter", {{true, std::string("\0\0\0\x01", 4)}}, true, true, "router"},
        TReportCase{"CdpSwitchIgmp", {{true, std::string("\0\0\0\x28", 4)}}, true, false, "switch, IGMP"},
        TReportCase{"CdpPhone",
                    {{true, std::string("\0\0\x04\x90", 4)}},
                    false,
                    false,
                    "host, phone, two-port MAC relay"},
        TReportCase{"CdpHost", {{true, std::string("\0\0\0\x10", 4)}}, false, false, "host"},
        TReportCase{"CdpEmptyValue", {{true, ""}}, false, false, "none"},
        TReportCase{"LldpStationOnly", {{false, std::string("\x01\x00", 2)}}, false, false, "station only"},
        TReportCase{"LldpTelephone", {{false, std::string("\x04\x00", 2)}}, false, false, "telephone"},
        TReportCase{
            "LldpWlanAccessPoint", {{false, std::string("\x10\x00", 2)}}, false, false, "WLAN access point"},
        TReportCase{"LldpRouter", {{false, std::string("\x08\x00", 2)}}, true, true, "router"},
        TReportCase{
            "LldpBridgeTelephone", {{false, std::string("\x24\x00", 2)}}, true, false, "bridge, telephone"},
        TReportCase{
            "LldpCVlanComponent", {{false, std::string("\x00\x80", 2)}}, false, false, "C-VLAN component"},
        TReportCase{"LldpNoBit", {{false, std::string("\x00\x00", 2)}}, false, false, "none"},
        // Both protocols on one port: each name once.
        TReportCase{"CdpAndLldpRouter",
                    {{true, std::string("\0\0\0\x11", 4)}, {false, std::string("\x08\x00", 2)}},
                    true,
                    true,
                    "router, host"}),
    [](const auto& tc) { return tc.param.Name; });

// Why a neighbour gets no packet, before hops and addresses already known count.
struct TGateCase {
    std::string Name;
    std::string Address;
    bool Bridge;
    bool Router;
    bool AnyNeighbour;
    TNeighbourState State;
    std::string Text; // as listed when not queried
};

class Gate : public testing::TestWithParam<TGateCase> {};

TEST_P(Gate, StateAndText) {
    const auto& c = GetParam();
    TSweepOptions o;
    o.Seed = "127.0.1.1";
    for (const char* prefix : {"127.0.1.0/24", "224.0.0.0/8", "169.254.0.0/16", "0.0.0.0/8",
                               "2001:db8:1::/48", "fe80::/32", "::1"})
        o.Allowed.Add(ParseAllowedPrefix(prefix));
    o.QueryAnyNeighbour = c.AnyNeighbour;
    TSweepNeighbour n;
    n.Address = c.Address;
    n.Bridge = c.Bridge;
    n.Router = c.Router;
    n.Capabilities = "station only";
    n.State = NeighbourGate(n, o);
    EXPECT_EQ(n.State, c.State);
    EXPECT_EQ(NotQueriedText(n), c.Text);
    EXPECT_EQ(SweepMaySend(c.Address, o),
              c.State == TNeighbourState::Swept || c.State == TNeighbourState::NotSwitch);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Gate,
    testing::Values(
        TGateCase{"Bridge", "127.0.1.5", true, false, false, TNeighbourState::Swept, ""},
        TGateCase{"Router", "127.0.1.5", false, true, false, TNeighbourState::Swept, ""},
        TGateCase{"StationOnly", "127.0.1.5", false, false, false, TNeighbourState::NotSwitch,
                  "not a switch (capabilities: station only)"},
        TGateCase{"StationOnlyAnyNeighbour", "127.0.1.5", false, false, true, TNeighbourState::Swept, ""},
        TGateCase{"NoAddress", "", true, false, false, TNeighbourState::NoAddress, "no address"},
        TGateCase{"Outside", "10.1.1.1", true, false, false, TNeighbourState::Outside,
                  "outside the allowed prefixes"},
        TGateCase{"LoopbackOutside", "127.0.0.1", true, false, true, TNeighbourState::Outside,
                  "outside the allowed prefixes"},
        TGateCase{"MulticastAllowed", "224.0.0.5", true, false, true, TNeighbourState::SpecialAddress,
                  "a multicast address"},
        TGateCase{"LinkLocalAllowed", "169.254.3.4", true, true, true, TNeighbourState::SpecialAddress,
                  "a link-local address (169.254.0.0/16)"},
        TGateCase{"ThisHostAllowed", "0.0.0.0", true, false, false, TNeighbourState::SpecialAddress,
                  "an address of this host (0.0.0.0/8)"},
        // IPv6 neighbours pass the same gate.
        TGateCase{"Ipv6Bridge", "2001:db8:1::5", true, false, false, TNeighbourState::Swept, ""},
        TGateCase{"Ipv6Loopback", "::1", true, false, false, TNeighbourState::Swept, ""},
        TGateCase{"Ipv6Outside", "2001:db8:2::5", true, false, false, TNeighbourState::Outside,
                  "outside the allowed prefixes"},
        TGateCase{"Ipv6LinkLocalAllowed", "fe80::5", true, false, false, TNeighbourState::SpecialAddress,
                  "a link-local address (fe80::/10) without a zone"},
        TGateCase{"Ipv6StationOnly", "2001:db8:1::6", false, false, false, TNeighbourState::NotSwitch,
                  "not a switch (capabilities: station only)"}),
    [](const auto& tc) { return tc.param.Name; });

// The settings kept with a sweep say when every neighbour was queried; otherwise they read as before.
TEST(SweepSettingsText, NamesQueryAnyNeighbourOnlyWhenSet) {
    TSweepOptions o;
    o.Allowed.Add(ParseAllowedPrefix("10.20.0.0/16"));
    EXPECT_EQ(TSweep::SettingsText(o), "allow=10.20.0.0/16; hops=3; parallel=8; snmp=1");
    o.QueryAnyNeighbour = true;
    EXPECT_EQ(TSweep::SettingsText(o), "allow=10.20.0.0/16; hops=3; parallel=8; snmp=1; query-any-neighbour");
}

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
            if (g.MacAddress.Text() == mac)
                places.push_back(s.Swept.Address + " " + g.Port + (g.Uplink ? " uplink" : " edge"));
    return places;
}

TEST(Placement, EdgePortsUplinksAndDevicesBehindThem) {
    // a (hop 0) p1 -> b; b (hop 1) p1 -> a, p2 -> a bridge without address, p3 -> an outside
    // router (no bridge: not an uplink).
    std::vector<TSweepSwitch> switches;
    switches.push_back(
        MakeSwitch("10.0.0.1", 0,
                   {{1, {"00-00-00-00-00-01", "00-00-00-00-00-02", "00-00-00-00-00-03", "00-00-00-00-00-04"}},
                    {2, {"00-00-00-00-00-05"}}},
                   {Neighbour(1, "10.0.0.2")}));
    switches.push_back(
        MakeSwitch("10.0.0.2", 1,
                   {{1, {"00-00-00-00-00-05"}},
                    {2, {"00-00-00-00-00-02", "00-00-00-00-00-03"}},
                    {3, {"00-00-00-00-00-01"}},
                    {4, {"00-00-00-00-00-06"}}},
                   {Neighbour(1, "10.0.0.1"), Neighbour(2, "", true), Neighbour(3, "192.0.2.1")}));
    PlaceDevices(switches, {}, {});
    EXPECT_EQ(switches[0].Uplinks, (std::vector<int32_t>{1}));
    EXPECT_EQ(switches[1].Uplinks, (std::vector<int32_t>{1, 2}));
    const std::map<std::string, std::vector<std::string>> expected{
        {"00-00-00-00-00-01", {"10.0.0.2 p3 edge"}},   // behind a router port: that port
        {"00-00-00-00-00-02", {"10.0.0.2 p2 uplink"}}, // behind the bridge, at the farthest switch
        {"00-00-00-00-00-03", {"10.0.0.2 p2 uplink"}}, //
        {"00-00-00-00-00-04", {"10.0.0.1 p1 uplink"}}, // only on the seed's uplink
        {"00-00-00-00-00-05", {"10.0.0.1 p2 edge"}},   // on a's edge port, b's uplink passed over
        {"00-00-00-00-00-06", {"10.0.0.2 p4 edge"}},   //
    };
    for (const auto& [mac, places] : expected)
        EXPECT_EQ(Places(switches, mac), places) << mac;
    EXPECT_EQ(switches[1].Swept.Name, "sw-10.0.0.2");
}

const std::string MacA = "AA-AA-AA-00-00-01", MacB = "BB-BB-BB-00-00-02";

TEST(Placement, NamesVlanAndVendorOfAPlacedDevice) {
    std::vector<TSweepSwitch> switches;
    switches.push_back(MakeSwitch("10.0.0.1", 0, {{7, {MacA}}, {8, {MacB, "00-1A-2B-3C-4D-12C"}}}, {}));
    switches[0].Interfaces->ArpIps[TMacAddress::Parse(MacA)] = {"10.1.1.1", "10.1.1.2"};
    PlaceDevices(
        switches, [](const std::string& mac) { return mac == MacA ? std::string("printer") : std::string(); },
        [](const std::string& mac) { return "vendor of " + mac; });
    // The text an agent's odd index made is shown on its port, but is no MAC to place.
    ASSERT_EQ(switches[0].Swept.Sightings.size(), 2u);
    const TSighting& a = switches[0].Swept.Sightings[0];
    EXPECT_EQ(a.MacAddress.Text(), MacA);
    EXPECT_EQ(a.Port, "p7");
    EXPECT_EQ(a.IfIndex, 7);
    EXPECT_EQ(a.Vlan, 107);
    EXPECT_EQ(a.DeviceName, "printer");
    EXPECT_EQ(a.Vendor, "vendor of " + MacA);
    EXPECT_EQ(a.Ips, (std::vector<std::string>{"10.1.1.1", "10.1.1.2"}));
    EXPECT_FALSE(a.Uplink);
    EXPECT_EQ(switches[0].Swept.Sightings[1].DeviceName, "");
    EXPECT_TRUE(switches[0].Swept.Sightings[1].Ips.empty());
}

// A trunk (its own VLAN 1) learnt two MACs in VLANs 10 and 20, and one from a table that does
// not say (dot1dTpFdbTable): each sighting carries the VLAN its MAC was learnt in, else the
// port's; the same after the run's observation went through the store's text.
TEST(Placement, SightingsKeepTheVlanEachMacWasLearntIn) {
    auto trunk = [] {
        std::vector<TSweepSwitch> switches;
        switches.push_back(MakeSwitch("10.0.0.1", 0, {{1, {}}}, {}));
        TInterfaceEntry& port = *switches[0].Interfaces->Items[0];
        port.VlanId = 1;
        port.AddDevice(TMacAddress::Parse(MacA), 10);
        port.AddDevice(TMacAddress::Parse(MacB), 20);
        port.AddDevice(TMacAddress::Parse(MacA), 30); // learnt again elsewhere: the first VLAN stays
        port.AddDevice(TMacAddress::Parse("CC-CC-CC-00-00-03"));
        return switches;
    };
    auto vlans = [](const std::vector<TSighting>& sightings) {
        std::vector<std::string> out;
        for (const auto& s : sightings)
            out.push_back(s.MacAddress.Text() + " " + std::to_string(s.Vlan));
        return out;
    };
    const std::vector<std::string> expected = {MacA + " 10", MacB + " 20", "CC-CC-CC-00-00-03 1"};
    std::vector<TSweepSwitch> live = trunk();
    PlaceDevices(live, {}, {});
    EXPECT_EQ(vlans(live[0].Swept.Sightings), expected);

    std::vector<TSwitchRecord> stored(1);
    stored[0].Address = "10.0.0.1";
    stored[0].Observed = DecodeObservation(EncodeObservation(ObserveSwitch(trunk()[0], {})));
    PlaceObserved(stored, {});
    EXPECT_EQ(vlans(stored[0].Sightings), expected);
}

// What a run found goes to the store as text and comes back the same, whatever the agent sent.
TEST(Observation, StoredTextComesBackTheSame) {
    const TMacAddress a = TMacAddress::Parse(MacA), b = TMacAddress::Parse(MacB);
    TSwitchObservation o;
    o.Ports.push_back({3, "Gi0/3\twith\\odd\nbytes\r", 10, {{a, 20}, {b, -1}}, "CC", "phone \\ desk"});
    o.Ports.push_back({4, "", -1, {}, "", "", "Desk\t4 \\ \"A\"\n"});
    o.Neighbours.push_back({3, "10.0.0.2", "sw\t2", true});
    o.Neighbours.push_back({5, "", "", false});
    o.ArpIps.push_back({a, {"10.0.0.5", "10.0.0.6"}});
    o.Names.push_back({b, "printer\n3"});
    const TSwitchObservation back = DecodeObservation(EncodeObservation(o));
    ASSERT_EQ(back.Ports.size(), 2u);
    EXPECT_EQ(back.Ports[0].Port, o.Ports[0].Port);
    EXPECT_EQ(back.Ports[0].Macs, o.Ports[0].Macs);
    EXPECT_EQ(back.Ports[0].NeighbourName, o.Ports[0].NeighbourName);
    EXPECT_EQ(back.Ports[1].Vlan, -1);
    EXPECT_TRUE(back.Ports[1].Macs.empty());
    EXPECT_EQ(back.Ports[0].Description, "");
    EXPECT_EQ(back.Ports[1].Description, o.Ports[1].Description);
    ASSERT_EQ(back.Neighbours.size(), 2u);
    EXPECT_EQ(back.Neighbours[0].Name, "sw\t2");
    EXPECT_TRUE(back.Neighbours[0].Bridge);
    EXPECT_FALSE(back.Neighbours[1].Bridge);
    EXPECT_EQ(back.ArpIps, o.ArpIps);
    EXPECT_EQ(back.Names, o.Names);
    EXPECT_THROW(DecodeObservation("P\tx\t1\tGi0/1\t\t\n"), vt::Exception);
    EXPECT_THROW(DecodeObservation("P\t1\t1\tGi0/1\t\t\t" + MacA + "/x\n"), vt::Exception);
    EXPECT_THROW(DecodeObservation("Q\t1\n"), vt::Exception);
    // A description belongs to the port just before it.
    EXPECT_THROW(DecodeObservation("D\t1\tDesk\n"), vt::Exception);
    EXPECT_THROW(DecodeObservation("P\t1\t1\tGi0/1\t\t\nD\t2\tDesk\n"), vt::Exception);
}

// A text an earlier program stored: MACs without their VLAN, and texts of odd agents that
// are no MAC, which it kept and this one leaves out.
TEST(Observation, TextOfAnEarlierProgramIsRead) {
    const TSwitchObservation o =
        DecodeObservation("P\t3\t10\tGi0/3\t\t\t" + MacA + "\t07\t" + MacB + "\nA\t07\t10.0.0.7\nA\t" + MacA +
                          "\t10.0.0.5\nI\t0A-0B\tx\n");
    ASSERT_EQ(o.Ports.size(), 1u);
    EXPECT_EQ(o.Ports[0].Macs,
              (std::vector<TObservedMac>{{TMacAddress::Parse(MacA), -1}, {TMacAddress::Parse(MacB), -1}}));
    ASSERT_EQ(o.ArpIps.size(), 1u);
    EXPECT_EQ(o.ArpIps[0].first, TMacAddress::Parse(MacA));
    EXPECT_TRUE(o.Names.empty());
}

// --- links and their mismatches ------------------------------------------------------------

struct TLinkPort {
    int32_t IfIndex;
    std::string Descr;
    int32_t Duplex;
    int64_t Speed;
    std::string NeighbourIp; // the neighbour the port reports, "" for none
    std::string NeighbourPort;
};

TSweepSwitch LinkSwitch(const std::string& address, const std::string& name,
                        const std::vector<TLinkPort>& ports, const std::string& error = "") {
    TSweepSwitch s;
    s.Swept.Address = address;
    s.Swept.Name = name;
    s.Swept.Error = error;
    s.Interfaces = std::make_shared<TInterfaceList>();
    for (const auto& p : ports) {
        auto e = std::make_unique<TInterfaceEntry>();
        e->IfIndex = p.IfIndex;
        e->IfDescr = p.Descr;
        e->Duplex = p.Duplex;
        e->IfSpeed = p.Speed;
        if (!p.NeighbourIp.empty()) {
            e->RemotePort = std::make_unique<TRemotePortEntry>();
            e->RemotePort->IpAddress = p.NeighbourIp;
            TSweepNeighbour n;
            n.IfIndex = p.IfIndex;
            n.Port = p.Descr;
            n.Address = p.NeighbourIp;
            n.Name = "reported-" + p.NeighbourIp;
            n.RemotePort = p.NeighbourPort;
            n.State = TNeighbourState::Swept;
            s.Neighbours.push_back(std::move(n));
        }
        s.Interfaces->Items.push_back(std::move(e));
    }
    return s;
}

constexpr int64_t G = 1000000000, M = 100000000;

struct TLinkCase {
    const char* Name;
    std::vector<TSweepSwitch> (*Make)();
    std::vector<std::string> Links;      // "near port -> far port, both read" per link
    std::vector<std::string> Mismatches; // every text, in link order
};

void PrintTo(const TLinkCase& c, std::ostream* os) {
    *os << c.Name;
}

class SweptLinksTest : public testing::TestWithParam<TLinkCase> {};

TEST_P(SweptLinksTest, OnceEachWithTheirMismatches) {
    const auto switches = GetParam().Make();
    std::vector<std::string> links, mismatches;
    for (const TSweptLink& l : SweptLinks(switches)) {
        links.push_back(l.Near.Address + " " + l.Near.Port + " -> " + l.Far.Address + " " + l.Far.Port +
                        (l.FarSwept ? ", both read" : ""));
        for (const auto& text : MismatchTexts(l))
            mismatches.push_back(text);
    }
    EXPECT_EQ(links, GetParam().Links);
    EXPECT_EQ(mismatches, GetParam().Mismatches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweptLinksTest,
    testing::Values(
        TLinkCase{"DuplexDiffers",
                  [] {
                      return std::vector<TSweepSwitch>{
                          LinkSwitch("127.0.0.2", "A",
                                     {{1, "GigabitEthernet1/0/1", 3, G, "127.0.0.3", "Fa0/24"}}),
                          LinkSwitch("127.0.0.3", "B",
                                     {{24, "FastEthernet0/24", 2, G, "127.0.0.2", "GigabitEthernet1/0/1"}})};
                  },
                  {"127.0.0.2 GigabitEthernet1/0/1 -> 127.0.0.3 FastEthernet0/24, both read"},
                  {"duplex mismatch: A Gi1/0/1 full, B Fa0/24 half"}},
        TLinkCase{"SpeedAndDuplexDiffer",
                  [] {
                      return std::vector<TSweepSwitch>{
                          LinkSwitch("127.0.0.2", "A",
                                     {{1, "GigabitEthernet1/0/1", 2, M, "127.0.0.3", "Fa0/24"}}),
                          LinkSwitch("127.0.0.3", "", {{24, "FastEthernet0/24", 3, G, "", ""}})};
                  },
                  {"127.0.0.2 GigabitEthernet1/0/1 -> 127.0.0.3 FastEthernet0/24, both read"},
                  {"duplex mismatch: A Gi1/0/1 half, reported-127.0.0.3 Fa0/24 full",
                   "speed mismatch: A Gi1/0/1 100 Mbit/s, reported-127.0.0.3 Fa0/24 1000 Mbit/s"}},
        TLinkCase{"Agree",
                  [] {
                      return std::vector<TSweepSwitch>{
                          LinkSwitch("127.0.0.2", "A", {{1, "Gi0/1", 3, G, "127.0.0.3", "Gi0/2"}}),
                          LinkSwitch("127.0.0.3", "B", {{2, "Gi0/2", 3, G, "127.0.0.2", "Gi0/1"}})};
                  },
                  {"127.0.0.2 Gi0/1 -> 127.0.0.3 Gi0/2, both read"},
                  {}},
        // "unknown" at one end is no mismatch; nor is a speed that one end does not give.
        TLinkCase{"UnknownDuplexAndSpeed",
                  [] {
                      return std::vector<TSweepSwitch>{
                          LinkSwitch("127.0.0.2", "A", {{1, "Gi0/1", 1, 0, "127.0.0.3", "Gi0/2"}}),
                          LinkSwitch("127.0.0.3", "B", {{2, "Gi0/2", 3, G, "127.0.0.2", "Gi0/1"}})};
                  },
                  {"127.0.0.2 Gi0/1 -> 127.0.0.3 Gi0/2, both read"},
                  {}},
        // Only one end read: a link drawn faded, never a mismatch.
        TLinkCase{"FarNotSwept",
                  [] {
                      return std::vector<TSweepSwitch>{
                          LinkSwitch("127.0.0.2", "A", {{1, "Gi0/1", 3, G, "127.0.0.9", "Fa0/1"}})};
                  },
                  {"127.0.0.2 Gi0/1 -> 127.0.0.9 Fa0/1"},
                  {}},
        TLinkCase{"FarFailed",
                  [] {
                      return std::vector<TSweepSwitch>{
                          LinkSwitch("127.0.0.2", "A", {{1, "Gi0/1", 3, G, "127.0.0.3", "Fa0/1"}}),
                          LinkSwitch("127.0.0.3", "B", {{1, "FastEthernet0/1", 2, M, "127.0.0.2", "Gi0/1"}},
                                     "Timeout")};
                  },
                  {"127.0.0.2 Gi0/1 -> 127.0.0.3 Fa0/1"},
                  {}},
        // The far end names its port in a way the near one does not know: the port whose own
        // neighbour is the near switch is the far end.
        TLinkCase{"FarPortByItsNeighbour",
                  [] {
                      return std::vector<TSweepSwitch>{
                          LinkSwitch("127.0.0.2", "A", {{1, "Gi0/1", 3, G, "127.0.0.3", "port 7"}}),
                          LinkSwitch("127.0.0.3", "B",
                                     {{6, "eth6", 3, G, "", ""}, {7, "eth7", 2, G, "127.0.0.2", "Gi0/1"}})};
                  },
                  {"127.0.0.2 Gi0/1 -> 127.0.0.3 eth7, both read"},
                  {"duplex mismatch: A Gi0/1 full, B eth7 half"}},
        // Two links between the same pair, each seen from both ends.
        TLinkCase{"TwoLinksOnce",
                  [] {
                      return std::vector<TSweepSwitch>{
                          LinkSwitch("127.0.0.2", "A",
                                     {{1, "Te1/0/1", 3, 10 * G, "127.0.0.3", "Te1/0/1"},
                                      {2, "Te1/0/2", 3, 10 * G, "127.0.0.3", "Te1/0/2"}}),
                          LinkSwitch("127.0.0.3", "B",
                                     {{1, "TenGigabitEthernet1/0/1", 3, 10 * G, "127.0.0.2", "Te1/0/1"},
                                      {2, "TenGigabitEthernet1/0/2", 3, G, "127.0.0.2", "Te1/0/2"}})};
                  },
                  {"127.0.0.2 Te1/0/1 -> 127.0.0.3 TenGigabitEthernet1/0/1, both read",
                   "127.0.0.2 Te1/0/2 -> 127.0.0.3 TenGigabitEthernet1/0/2, both read"},
                  {"speed mismatch: A Te1/0/2 10000 Mbit/s, B Te1/0/2 1000 Mbit/s"}}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(ShortPortName, AbbreviatesOnlyANameFollowedByItsNumber) {
    EXPECT_EQ(ShortPortName("GigabitEthernet1/0/1"), "Gi1/0/1");
    EXPECT_EQ(ShortPortName("TenGigabitEthernet1/0/19"), "Te1/0/19");
    EXPECT_EQ(ShortPortName("FastEthernet0/24"), "Fa0/24");
    EXPECT_EQ(ShortPortName("Ethernet1"), "Et1");
    EXPECT_EQ(ShortPortName("GigabitEthernet"), "GigabitEthernet");
    EXPECT_EQ(ShortPortName("GigabitEthernetX"), "GigabitEthernetX");
    EXPECT_EQ(ShortPortName("eth0"), "eth0");
}

} // namespace
