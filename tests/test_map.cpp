// The map of a sweep of the fixture network (data/sweep/make_fixtures.py), against in-process
// agents on 127.0.1.N:161 inside a private network namespace:
//   core .1 -- dist-1 .2 -- access-1 .11, access-2 .12
//           -- dist-2 .3 -- access-3 .13, access-4 .14 (-- desk-switch, no address, on Gi0/4)
//           -- dead-sw .9 (no agent), edge-router 10.99.0.1 (outside 127.0.0.0/8)
// The map is read from the sweep's result, from the store it was kept in, and from
// portledger-cli map, as JSON and as the SVG Graphviz draws.
#include "app/SweepStore.h"
#include "cli/CliMap.h"
#include "map/NetworkMap.h"
#include "store/SightingStore.h"
#include "sweep/Sweep.h"
#include "tests/DbTestSupport.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

const std::string DataDir = PL_SWEEP_DATA;

const std::map<std::string, std::string> Network{{"127.0.1.1", "core"},      {"127.0.1.2", "dist-1"},
                                                 {"127.0.1.3", "dist-2"},    {"127.0.1.11", "access-1"},
                                                 {"127.0.1.12", "access-2"}, {"127.0.1.13", "access-3"},
                                                 {"127.0.1.14", "access-4"}};

// "from Port -- to Port", each link once, the swept end first.
const std::set<std::string> Links{"core Gi0/2 -- dist-1 Gi0/1",          "core Gi0/3 -- dist-2 Gi0/1",
                                  "core Gi0/5 -- dead-sw Gi0/1",         "core Gi0/6 -- edge-router ge-0/0/0",
                                  "dist-1 Gi0/2 -- access-1 Gi0/1",      "dist-1 Gi0/3 -- access-2 Gi0/1",
                                  "dist-2 Gi0/2 -- access-3 Gi0/1",      "dist-2 Gi0/3 -- access-4 Gi0/1",
                                  "access-3 Gi0/4 -- desk-switch uplink"};

std::set<std::string> EdgeTexts(const TNetworkMap& map) {
    std::set<std::string> out;
    for (const auto& e : map.Edges)
        out.insert(map.Nodes[e.From].Label() + " " + e.FromPort + " -- " + map.Nodes[e.To].Label() + " " +
                   e.ToPort);
    return out;
}

const TMapNode& Node(const TNetworkMap& map, const std::string& label) {
    for (const auto& n : map.Nodes)
        if (n.Label() == label)
            return n;
    throw std::runtime_error("no node " + label);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class SweepMap : public testing::Test {
protected:
    std::vector<std::unique_ptr<TTestAgent>> Agents;
    dbtest::TTempDir Dir;

    void SetUp() override {
        for (const auto& [address, name] : Network) {
            Agents.push_back(std::make_unique<TTestAgent>(
                address, 161, "lantor", LoadSnmpRecFile(DataDir + "/" + name + ".snmprec")));
            Agents.back()->Start();
        }
        dbtest::WriteUdl(Udl(), "Provider=SQLite;Data Source=sightings.db");
    }
    std::string Udl() const { return Dir / "store.udl"; }

    // The whole network swept into the store; the result as the window has it.
    TSweepResult SweepIntoStore() {
        TSweepOptions o;
        o.Seed = "127.0.1.1";
        o.Allowed.Add(ParsePrefix("127.0.0.0/8"));
        o.Query.TimeoutMs = 150;
        o.Query.Retries = 1;
        TSightingStore store;
        store.Open(Udl());
        TSweepStoreSink sink(store);
        TSweep sweep(o);
        TSweepResult r = sweep.Run(&sink);
        EXPECT_TRUE(sink.Errors.empty());
        return r;
    }

    static TNetworkMap MapOf(const TSweepResult& r) {
        std::vector<TSwitchRecord> switches;
        for (const auto& s : r.Switches)
            switches.push_back(s.Swept);
        return BuildMap(switches, r.Record.Links);
    }

    int Cli(const std::vector<std::string>& args, std::string& out, std::string& err) {
        std::ostringstream o, e;
        const int status = RunMap(args, o, e);
        out = o.str();
        err = e.str();
        return status;
    }
};

TEST_F(SweepMap, NodesAndLinksOfTheFixtureNetwork) {
    const TNetworkMap map = MapOf(SweepIntoStore());
    EXPECT_EQ(EdgeTexts(map), Links);
    ASSERT_EQ(map.Nodes.size(), Network.size() + 3);
    for (const auto& [address, name] : Network) {
        const TMapNode& n = Node(map, name);
        EXPECT_EQ(n.Address, address);
        EXPECT_TRUE(n.Swept && !n.Failed) << name;
    }
    // Queried without an answer; outside the prefixes; without an address.
    EXPECT_TRUE(Node(map, "dead-sw").Swept && Node(map, "dead-sw").Failed);
    EXPECT_FALSE(Node(map, "edge-router").Swept);
    EXPECT_EQ(Node(map, "edge-router").Address, "10.99.0.1");
    EXPECT_FALSE(Node(map, "desk-switch").Swept);
    EXPECT_EQ(Node(map, "desk-switch").Address, "");
    for (const auto& e : map.Edges) {
        const bool bothSwitches = map.Nodes[e.To].Swept && !map.Nodes[e.To].Failed;
        EXPECT_EQ(e.BothRead, bothSwitches) << map.Nodes[e.To].Label();
        EXPECT_TRUE(e.Mismatches.empty());
    }
}

TEST_F(SweepMap, TheStoreAndTheCommandLineGiveTheSameMap) {
    const TNetworkMap map = MapOf(SweepIntoStore());
    std::string out, err;
    ASSERT_EQ(Cli({"--store", Udl(), "--format", "json"}, out, err), 0) << err;
    EXPECT_EQ(out, MapJson(map));
    // The JSON names each node once, with its address, and each link by the nodes' ids.
    EXPECT_EQ(Count(out, "\"swept\": true"), static_cast<int>(Network.size()) + 1);
    EXPECT_EQ(Count(out, "\"fromPort\""), static_cast<int>(Links.size()));
    EXPECT_NE(out.find("{\"id\": 0, \"name\": \"core\", \"address\": \"127.0.1.1\", \"swept\": true"),
              std::string::npos);

    ASSERT_EQ(Cli({"--store", Udl(), "--sweep", "1", "--format", "svg"}, out, err), 0) << err;
    EXPECT_EQ(out.rfind("<?xml", 0), 0u);
    EXPECT_EQ(Count(out, "class=\"node\""), static_cast<int>(map.Nodes.size()));
    EXPECT_EQ(Count(out, "class=\"edge\""), static_cast<int>(Links.size()));
    // Each switch's name and address, and each port at each end, are text of the drawing.
    std::set<std::string> texts;
    const std::regex text(R"(<text[^>]*>([^<]*)</text>)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), text); it != std::sregex_iterator(); ++it)
        texts.insert(std::regex_replace((*it)[1].str(), std::regex("&#45;"), "-"));
    for (const auto& [address, name] : Network) {
        EXPECT_TRUE(texts.count(name)) << name;
        EXPECT_TRUE(texts.count(address)) << address;
    }
    for (const char* port : {"Gi0/2", "Gi0/6", "ge-0/0/0", "uplink"})
        EXPECT_TRUE(texts.count(port)) << port;
    // The neighbours that were not swept are dashed, in grey.
    EXPECT_EQ(Count(out, "stroke-dasharray"), 2 + 1 + 2); // two boxes and their links, the dead switch's box

    ASSERT_EQ(Cli({"--store", Udl()}, out, err), 0) << err;
    EXPECT_EQ(out, MapDot(map));
}

TEST_F(SweepMap, CommandLineErrors) {
    std::string out, err;
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Says;
    };
    const std::string missing = (Dir / "none.udl");
    TSightingStore().Open(Udl()); // created, without a sweep
    const std::vector<TCase> cases = {
        {{"--format", "png"}, 2, "--format must be dot, svg or json, not 'png'"},
        {{"--sweep", "x"}, 2, "--sweep must be a sweep's number, not 'x'"},
        {{"--sweep"}, 2, "--sweep needs a value"},
        {{"core"}, 2, "map takes no 'core'"},
        {{"--store", missing}, 3, missing},
        // A store without a sweep yet, and a sweep it does not have.
        {{"--store", Udl()}, 1, "has no finished sweep"},
        {{"--store", Udl(), "--sweep", "7"}, 3, "has no sweep 7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cli(c.Args, out, err), c.Status) << c.Says;
        EXPECT_NE(err.find(c.Says), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
}

// A link whose ends disagree is red in the drawing and named in the JSON; Graphviz's own
// escaping keeps a name with quotes and backslashes whole.
TEST(NetworkMap, MismatchesAndAwkwardNames) {
    TSwitchRecord a{"127.0.0.1", "sw \"a\" \\ 1", "", 0, {}, 0, {}, {}};
    TSwitchRecord b{"127.0.0.2", "sw-b", "", 1, {}, 0, {}, {}};
    TSweptLink link;
    link.Near = {"127.0.0.1", a.Name, 1, "GigabitEthernet1/0/1", 3, 1000000000};
    link.Far = {"127.0.0.2", "sw-b", 24, "FastEthernet0/24", 2, 100000000};
    link.FarSwept = true;
    const TNetworkMap map = BuildMap({a, b}, {link});
    ASSERT_EQ(map.Edges.size(), 1u);
    EXPECT_EQ(map.Edges[0].FromPort, "Gi1/0/1");
    EXPECT_EQ(map.Edges[0].ToPort, "Fa0/24");
    ASSERT_EQ(map.Edges[0].Mismatches.size(), 2u); // duplex and speed
    const std::string json = MapJson(map);
    EXPECT_NE(json.find("\"name\": \"sw \\\"a\\\" \\\\ 1\""), std::string::npos) << json;
    EXPECT_NE(json.find("duplex mismatch: sw \\\"a\\\" \\\\ 1 Gi1/0/1 full, sw-b Fa0/24 half"),
              std::string::npos)
        << json;
    const std::string svg = MapSvg(map);
    EXPECT_NE(svg.find("stroke=\"#d00000\""), std::string::npos);
    EXPECT_NE(svg.find("sw &quot;a&quot; \\ 1"), std::string::npos) << svg;
    const TMapLayout layout = LayoutMap(map);
    ASSERT_EQ(layout.Nodes.size(), 2u);
    ASSERT_EQ(layout.Edges.size(), 1u);
    // Top to bottom, inside the drawing, joined by a spline of 1 + 3n points.
    EXPECT_LT(layout.Nodes[0].Centre.Y, layout.Nodes[1].Centre.Y);
    for (const auto& n : layout.Nodes) {
        EXPECT_GT(n.Width, 0);
        EXPECT_GT(n.Centre.X, 0);
        EXPECT_LT(n.Centre.Y, layout.Height);
    }
    EXPECT_EQ(layout.Edges[0].Spline.size() % 3, 1u);
    EXPECT_GE(layout.Edges[0].Spline.size(), 4u);
}

TEST(NetworkMap, EmptySweep) {
    const TNetworkMap map = BuildMap({}, {});
    EXPECT_EQ(MapJson(map), "{\"nodes\": [], \"edges\": []}\n");
    EXPECT_NE(MapSvg(map).find("<svg"), std::string::npos);
    EXPECT_EQ(LayoutMap(map).Nodes.size(), 0u);
}

} // namespace
