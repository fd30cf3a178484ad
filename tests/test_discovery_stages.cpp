// The discovery stages driven through the walker interface from in-memory tables: no socket,
// no time-out. Whole runs over UDP are in test_discovery_run.cpp.
#include "app/TreeRows.h"
#include "discovery/Cdp.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/SnmpWalker.h"
#include "discovery/Stages.h"
#include "discovery/Walker.h"
#include "platform/Exceptions.h"
#include "platform/MessageTarget.h"
#include "tests/DiscoveryFixtures.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

// Splits a dotted OID into numbers so that prefixes are compared arc by arc and not as text: as
// text "1.3.6.1.2.1.2.2.1.1" is a prefix of "1.3.6.1.2.1.2.2.1.10", as arcs the last numbers 1 and
// 10 differ. An empty string gives no arcs; an empty or non-numeric first part makes std::stoull
// throw.
std::vector<std::uint64_t> Arcs(const std::string& oid) {
    std::vector<std::uint64_t> arcs;
    std::istringstream in(oid);
    std::string part;
    while (std::getline(in, part, '.'))
        arcs.push_back(std::stoull(part));
    return arcs;
}

// Serves each host's records as a walk would see them, and can fail a column on a host.
// Records every walk it was asked for, in order.
class TTableWalker : public TWalker {
public:
    // One walk as it was asked for. The defaulted comparison lets a test compare the whole list of
    // calls, order included, with EXPECT_EQ.
    struct TCall {
        std::string Host, Oid;
        bool operator==(const TCall&) const = default;
    };
    // Keyed by the exact text of the address. A host that is present with no records answers each
    // walk with no rows, while a host that is absent raises, so the two stand for an empty table
    // and a silent device.
    std::map<std::string, TAgentRecords> Hosts;
    // Failed walks are listed too, and walks made through a VLAN context appear under "host@N".
    // Tests that run the stages twice clear this list themselves.
    std::vector<TCall> Calls;

    // Walking oid on host raises vt::Exception(message); an empty oid fails every column there.
    void Fail(const std::string& host, const std::string& oid, const std::string& message = "no answer") {
        // A second fault for the same host and column replaces the message of the first. Faults
        // are not removed again, so a test that needs a stage to succeed first must run it before
        // calling this.
        FFaults[{host, oid}] = message;
    }

    // Appends one OID and one value per matching record and does not clear the lists first. A
    // column without records leaves both lists as they were and raises nothing, which is how the
    // tests serve a device that lacks a table.
    void Walk(const std::string& host, const std::string& oid, vt::TStringList& oids,
              vt::TStringList& values) override {
        // Recorded before the faults are looked up, so a walk that raises still counts. The test
        // of a silent ARP source relies on this when it expects exactly one call for that host.
        Calls.push_back({host, oid});
        // The exact column is tried before the empty OID, so a fault set for one column gives its
        // own message even when the whole host fails as well.
        for (const auto& key : {TCall{host, oid}, TCall{host, ""}})
            if (auto f = FFaults.find({key.Host, key.Oid}); f != FFaults.end())
                throw vt::Exception(f->second);
        const auto found = Hosts.find(host);
        // An address nobody serves behaves like a device that does not answer. A test must
        // therefore serve each neighbour it expects to be read, or accept the error that the stage
        // logs.
        if (found == Hosts.end())
            throw vt::Exception("nothing serves " + host);
        const auto base = Arcs(oid);
        // A record matches when it lies strictly below the walked OID: the record must have more
        // arcs than the base and start with them all. Walking 1.3.6.1.2.1.1.2 returns
        // 1.3.6.1.2.1.1.2.0 but would not return a record at 1.3.6.1.2.1.1.2 itself.
        for (const auto& r : found->second)
            if (r.Arcs.size() > base.size() && std::equal(base.begin(), base.end(), r.Arcs.begin())) {
                // OID and value are pushed as a pair, so the same position in both lists belongs
                // to the same row.
                oids.push_back(r.Oid);
                values.push_back(RecordText(r));
            }
    }

    // A VLAN context is served as the host "host@N".
    std::unique_ptr<TWalker> ForVlan(int vlan) override;

    // Looks at the column alone, whatever the host and whether or not the walk succeeded. A test
    // that uses it to show that a column was not read thereby covers neighbours and VLAN contexts
    // too.
    bool Walked(const std::string& oid) const {
        return std::any_of(Calls.begin(), Calls.end(), [&](const TCall& c) { return c.Oid == oid; });
    }

    // Together: walks ahead as a walker on a socket that names refusals may, and notes each host
    // handed over with the number of walks the stages had made by then.
    bool Together = false;
    // The second number is the size of Calls at the hand-over. A value of 1 means that a single
    // walk had been made, so a test can tell how early a host was handed over.
    std::vector<std::pair<std::string, std::size_t>> Ahead;
    // Does nothing unless Together is set, so the other tests see plain walks in sequence. Nothing
    // is read here: the columns are only remembered, and PeekAhead later answers for just those.
    void Prefetch(const std::string& host, const std::vector<std::string>& oids) override {
        if (!Together)
            return;
        Ahead.emplace_back(host, Calls.size());
        // Columns add up over several hand-overs of one host and stay there when a test clears
        // Calls and Ahead between runs.
        FAhead[host].insert(oids.begin(), oids.end());
    }
    bool AsksHostsTogether() const override { return Together; }
    // Returns false, with the lists untouched, for a column that was not handed over before.
    // Otherwise it reads the rows through Walk, so faults and unserved hosts behave the same for a
    // peek as for a real walk.
    bool PeekAhead(const std::string& host, const std::string& oid, vt::TStringList& oids,
                   vt::TStringList& values) override {
        if (!Together || FAhead[host].count(oid) == 0)
            return false;
        Walk(host, oid, oids, values);
        // Takes back the entry that Walk has just added. A look ahead is not a walk of the stages,
        // and counting it would shift the numbers kept in Ahead and the order checked in Calls.
        Calls.pop_back();
        return true;
    }

private:
    // From host and column to the message to raise; an empty column stands for the whole host.
    std::map<std::pair<std::string, std::string>, std::string> FFaults;
    // The columns handed over for each host, kept as a set so that repeated hand-overs of one
    // column do no harm.
    std::map<std::string, std::set<std::string>> FAhead;
};

// Walks its owner's host "host@N" for host.
class TContextWalker : public TWalker {
public:
    // The suffix is taken as given, such as "@20", and is added to whatever host a later Walk
    // names.
    TContextWalker(TTableWalker& owner, std::string suffix) : FOwner(owner), FSuffix(std::move(suffix)) {}
    void Walk(const std::string& host, const std::string& oid, vt::TStringList& oids,
              vt::TStringList& values) override {
        FOwner.Walk(host + FSuffix, oid, oids, values);
    }

private:
    // Not owned: the table walker must outlive each context walker made from it.
    TTableWalker& FOwner;
    std::string FSuffix;
};

// Defined after TContextWalker because it has to construct one, which needs the complete type.
// Each call makes a new walker that the caller owns; a VLAN that nobody serves is noticed at its
// first walk and not here.
std::unique_ptr<TWalker> TTableWalker::ForVlan(int vlan) {
    return std::make_unique<TContextWalker>(*this, "@" + std::to_string(vlan));
}

// A loopback address on purpose: the stages ask a loopback neighbour only for a switch that is
// itself on loopback, and the neighbours in the fixtures are mostly 127.0.0.x.
const std::string Switch = "127.0.0.10";

// One set of stages over a table walker, with the messages and the log they leave.
class Stages : public testing::Test {
protected:
    // The order of these members matters. They are built from top to bottom, and Log, Progress and
    // Run are given the ones above them, so Run has to stay last; destruction then goes the other
    // way round.
    TTableWalker Walker;
    TInterfaceList List;
    vt::TStringList LogLines;
    TRunLog Log{true, LogLines};
    vt::TMessageQueue Queue;
    TRunProgress Progress{Queue};
    TDiscoveryStages Run{Walker, List, Log, Progress};

    // Replaces whatever the host served before; records are not merged. Extra rows therefore have
    // to go into the same call, as arguments of Records.
    void Serve(const std::string& host, TAgentRecords records) { Walker.Hosts[host] = std::move(records); }
    void ServeNeighbours() {
        for (const char* a : {"127.0.0.21", "127.0.0.22", "127.0.0.23", "127.0.0.32"})
            Serve(a, Records("neighbour.snmprec"));
    }

    // Empties the queue: a second call returns only what was posted since the first. With a wait
    // of zero milliseconds, Take returns nothing as soon as the queue is empty, which ends the
    // loop.
    std::vector<vt::TPostedMessage> Messages() {
        std::vector<vt::TPostedMessage> all;
        while (auto m = Queue.Take(std::chrono::milliseconds(0)))
            all.push_back(*m);
        return all;
    }
    // Takes the progress percentages in posting order. It drains the queue through Messages, so
    // messages of other kinds are lost to a later call.
    std::vector<intptr_t> Percents() {
        std::vector<intptr_t> p;
        for (const auto& m : Messages())
            if (m.Msg == vt::WM_DISCOVERY_PROGRESS)
                p.push_back(m.WParam);
        return p;
    }
    // The first entry with this ifIndex, or null when there is none. The pointer belongs to List
    // and is no longer valid once the items are cleared or replaced.
    const TInterfaceEntry* ByIfIndex(int32_t ifIndex) const {
        for (const auto& e : List.Items)
            if (e->IfIndex == ifIndex)
                return e.get();
        return nullptr;
    }
    // The error block the log holds for function, as its three lines; empty when there is none.
    vt::TStringList LoggedError(const std::string& function) const {
        // Finds the first block for the function, so a later failure of the same function stays
        // hidden behind it. The block is recognised by its first line, which has two blanks after
        // the colon.
        const auto at = std::find(LogLines.begin(), LogLines.end(), "Error in function:  " + function);
        // The distance is checked as well, so that the three lines taken below are inside the log
        // even if the heading were near its end.
        if (at == LogLines.end() || LogLines.end() - at < 3)
            return {};
        return {at[0], at[1], at[2]};
    }
};

// --- the vendor probe ------------------------------------------------------------------

struct TProbeCase {
    const char* Name;
    vt::TStringList SysObjectId; // records under 1.3.6.1.2.1.1.2
    int Vendor;                  // -1: the probe raises
};

void PrintTo(const TProbeCase& c, std::ostream* os) {
    *os << c.Name;
}

class VendorProbe : public Stages, public testing::WithParamInterface<TProbeCase> {};

TEST_P(VendorProbe, ClassFromTheEnterpriseNumber) {
    // A copy, since the parameter is constant and the surrounding records have to be added to it.
    vt::TStringList lines = GetParam().SysObjectId;
    // These two records lie just before and just after the probed column. They show that a
    // neighbouring system value is not mistaken for the object id, and they keep the host served
    // in the case without a row, so that the walk comes back empty and does not raise.
    lines.push_back("1.3.6.1.2.1.1.1.0|4|probe");
    lines.push_back("1.3.6.1.2.1.1.5.0|4|after");
    Serve(Switch, RecordsFromLines(lines));
    if (GetParam().Vendor < 0)
        EXPECT_THROW(Run.GetDeviceVendor(Switch), vt::Exception);
    else
        EXPECT_EQ(Run.GetDeviceVendor(Switch), GetParam().Vendor);
    // The probe costs exactly one walk, whatever it finds.
    EXPECT_EQ(Walker.Calls, (std::vector<TTableWalker::TCall>{{Switch, "1.3.6.1.2.1.1.2"}}));
}

// The class follows the arc after 1.3.6.1.4.1: 9 gives 1, 11 gives 2 and another number gives 3.
// No row, two rows or a part that is not a number gives 0, which ends a run. In
// NotUnderEnterprises the text starts with the same characters as the enterprises prefix, but its
// sixth arc is 19849 and not 1, so the arcs have to be compared whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, VendorProbe,
    testing::Values(
        TProbeCase{"Enterprise9", {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.9.1.516"}, 1},
        TProbeCase{"Enterprise11", {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.11.2.3.7.11.50"}, 2},
        TProbeCase{"OtherEnterprise", {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.4526.100.2.2"}, 3},
        TProbeCase{"NonNumeric", {"1.3.6.1.2.1.1.2.0|4|1.3.6.1.4.1.x.1"}, 0}, TProbeCase{"NoRow", {}, 0},
        TProbeCase{"TwoRows",
                   {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.9.1.516", "1.3.6.1.2.1.1.2.1|6|1.3.6.1.4.1.9.1.516"},
                   0},
        // Enterprise unknown: the generic way.
        TProbeCase{"TooShort", {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4"}, 3},
        TProbeCase{"NotUnderEnterprises", {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.19849"}, 3},
        TProbeCase{"NotAnOid", {"1.3.6.1.2.1.1.2.0|2|7"}, 3}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- the whole sequence ----------------------------------------------------------------

TEST_F(Stages, RunWalksEveryColumnInOrderAndAsksNeighboursAtTheirAddresses) {
    // This fixture needs the longest set of standard columns: one interface has a saturated speed,
    // so 1.3.6.1.2.1.31.1.1.1.15 is walked as well, and it has one neighbour to ask over CDP and
    // one over LLDP.
    Serve(Switch, Records("qbridge.snmprec"));
    ServeNeighbours();
    Run.Run(Switch);
    const std::vector<TTableWalker::TCall> expected{
        {Switch, "1.3.6.1.2.1.1.2"},
        {Switch, "1.3.6.1.2.1.2.2.1.1"},
        {Switch, "1.3.6.1.2.1.2.2.1.2"},
        {Switch, "1.3.6.1.2.1.2.2.1.6"},
        {Switch, "1.3.6.1.2.1.2.2.1.3"},
        {Switch, "1.3.6.1.2.1.2.2.1.5"},
        {Switch, "1.3.6.1.2.1.31.1.1.1.15"},
        {Switch, "1.3.6.1.2.1.2.2.1.7"},
        {Switch, "1.3.6.1.2.1.2.2.1.8"},
        {Switch, "1.3.6.1.2.1.31.1.1.1.18"},
        {Switch, "1.3.6.1.2.1.2.2.1.9"},
        {Switch, "1.3.6.1.2.1.1.3"},
        {Switch, "1.3.6.1.2.1.17.1.4.1.1"},
        {Switch, "1.3.6.1.2.1.17.1.4.1.2"},
        {Switch, "1.3.6.1.2.1.10.7.2.1.19"},
        {Switch, "1.3.6.1.2.1.17.7.1.4.5.1.1"},
        {Switch, "1.3.6.1.2.1.17.7.1.4.3.1.1"},
        {Switch, "1.3.6.1.2.1.17.4.3.1.2"},
        {Switch, "1.3.6.1.2.1.17.7.1.2.2.1.2"},
        {Switch, "1.3.6.1.4.1.9.9.23.1.2.1.1.4"},
        {Switch, "1.3.6.1.4.1.9.9.23.1.2.1.1.6"},
        {Switch, "1.3.6.1.4.1.9.9.23.1.2.1.1.7"},
        {"127.0.0.21", "1.3.6.1.2.1.2.2.1.2"},
        {"127.0.0.21", "1.3.6.1.2.1.2.2.1.6"},
        {Switch, "1.0.8802.1.1.2.1.4.1.1.7"},
        {Switch, "1.0.8802.1.1.2.1.4.1.1.8"},
        {Switch, "1.0.8802.1.1.2.1.4.1.1.9"},
        {Switch, "1.0.8802.1.1.2.1.4.1.1.4"},
        {Switch, "1.0.8802.1.1.2.1.4.1.1.5"},
        {Switch, "1.0.8802.1.1.2.1.4.1.1.6"},
        {Switch, "1.0.8802.1.1.2.1.4.2.1.3"},
        {"127.0.0.22", "1.3.6.1.2.1.2.2.1.2"},
        {"127.0.0.22", "1.3.6.1.2.1.2.2.1.6"},
        {Switch, "1.3.6.1.2.1.4.22.1.2"},
        {Switch, "1.3.6.1.2.1.4.35.1.4"},
    };
    EXPECT_EQ(Walker.Calls, expected);
    const auto messages = Messages();
    // The 22 messages are the 21 counted progress steps and one "interfaces ready". Ten steps come
    // before that message, the last of them at 48 percent, and eleven after it, ending at 100.
    ASSERT_EQ(messages.size(), 22u);
    EXPECT_EQ(messages[10].Msg, vt::WM_INTERFACES_READY);
    EXPECT_EQ(messages[9].WParam, 48);
    EXPECT_EQ(messages.back().WParam, 100);
    EXPECT_EQ(Progress.Count(), 21);
}

TEST_F(Stages, NoSysObjectIdEndsTheRunWithNoDeviceFound) {
    // The third argument of Records drops the column, so the probe gets no row and gives class 0.
    // The host itself still answers, which sets this case apart from a silent device.
    Serve(Switch, Records("qbridge.snmprec", {}, {"1.3.6.1.2.1.1.2"}));
    // The text is what the user gets to see, so it is checked along with the type, which
    // EXPECT_THROW could not do.
    try {
        Run.Run(Switch);
        FAIL() << "the run went on";
    } catch (const vt::Exception& e) {
        EXPECT_STREQ(e.what(), "No device found");
    }
    // The run ends before its first progress step, its first interface and its second walk, so a
    // caller finds nothing half done.
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(List.Items.empty());
    EXPECT_EQ(Walker.Calls.size(), 1u);
}

TEST_F(Stages, MoreIfDescrRowsThanInterfacesEndsTheRunKeepingTheEntries) {
    // The added record describes an interface 4 while the ifIndex column gives three entries. The
    // surplus row raises a list error that leaves Run, and the three entries made before it stay
    // in the list.
    Serve(Switch, Records("vendor11.snmprec", {"1.3.6.1.2.1.2.2.1.2.4|4|extra"}));
    EXPECT_THROW(Run.Run(Switch), vt::EListError);
    EXPECT_EQ(List.Items.size(), 3u);
    // The ifIndex step, then the stage's closing step; no "interfaces ready".
    EXPECT_EQ(Percents(), (std::vector<intptr_t>{5, 10}));
}

// Where neighbours may be asked together, the CDP neighbours' columns are handed over as soon as the
// CDP table is in, before the stages walk on; a sweep's filter, which judges by what the stages
// have read, waits for the CDP stage.
TEST_F(Stages, CdpNeighboursGoAheadOnceTheCdpTableIsIn) {
    // The run without a filter comes first because the filter, once set, stays in Run for the next
    // round.
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered);
        // Both lists are emptied for each round: the numbers in Ahead are positions in Calls, and
        // calls left from the first round would make them too large.
        Walker.Calls.clear();
        Walker.Ahead.clear();
        List.Items.clear();
        Serve(Switch, Records("vendor9.snmprec"));
        Serve("127.0.0.31", Records("neighbour.snmprec"));
        Serve("127.0.0.32", Records("neighbour.snmprec"));
        // Without this the hand-overs would be ignored and Ahead would stay empty.
        Walker.Together = true;
        if (filtered)
            Run.NeighbourAllowed = [](const std::string&) { return true; };
        Run.Run(Switch);
        // The neighbour must also show up among the real walks. The hand-over only prepares the
        // answers, and the CDP stage still walks the neighbour in its own turn.
        const auto asked = std::find_if(Walker.Calls.begin(), Walker.Calls.end(),
                                        [](const TTableWalker::TCall& c) { return c.Host == "127.0.0.32"; });
        ASSERT_NE(asked, Walker.Calls.end());
        const auto ahead = std::find_if(Walker.Ahead.begin(), Walker.Ahead.end(),
                                        [](const auto& a) { return a.first == "127.0.0.32"; });
        ASSERT_NE(ahead, Walker.Ahead.end());
        // 1: only the vendor probe had been walked.
        if (filtered)
            EXPECT_GT(ahead->second, 1u);
        else
            EXPECT_EQ(ahead->second, 1u);
        // The early hand-over must not change the result: the port still gets its neighbour's MAC
        // in both rounds.
        ASSERT_TRUE(ByIfIndex(10102) && ByIfIndex(10102)->RemotePort);
        EXPECT_FALSE(ByIfIndex(10102)->RemotePort->MacAddress.empty());
    }
}

TEST_F(Stages, Vendor9SwitchTakesVlansByTheRowIndex) {
    Serve(Switch, Records("vendor9.snmprec"));
    Serve("127.0.0.32", Records("neighbour.snmprec"));
    Run.Run(Switch);
    // VLAN numbers come from the name rows' index, not from column 18 (the VLAN's ifIndex);
    // VLAN 30 has no row: its number and no name.
    const std::map<int32_t, std::pair<int32_t, std::string>> vlans{
        {10101, {20, "voice"}}, {10102, {10, "users"}}, {10103, {30, ""}}, {10104, {1, "default"}}};
    for (const auto& [ifIndex, vlan] : vlans) {
        SCOPED_TRACE(ifIndex);
        ASSERT_NE(ByIfIndex(ifIndex), nullptr);
        EXPECT_EQ(ByIfIndex(ifIndex)->VlanId, vlan.first);
        EXPECT_EQ(ByIfIndex(ifIndex)->VlanName, vlan.second);
    }
    // This is the port VLAN column that the run over the Q-BRIDGE fixture does walk. A switch of
    // class 1 takes its VLANs from its own tables, so it must not be asked for this one.
    EXPECT_FALSE(Walker.Walked("1.3.6.1.2.1.17.7.1.4.5.1.1"));
}

TEST_F(Stages, Vendor9SwitchWithoutVlanRowsKeepsThePortValues) {
    // Without the name rows the port's own VLAN number is still good. It is kept with an empty
    // name, and the stage does not treat the missing table as an error.
    Serve(Switch, Records("vendor9.snmprec", {}, {"1.3.6.1.4.1.9.9.46.1.3.1.1.4"}));
    // The interfaces have to be read first: the VLAN stage fills in entries that already exist and
    // makes none.
    Run.GetInterfaces(Switch);
    Run.GetVendorPortVLAN(Switch);
    for (auto [ifIndex, vlan] :
         std::map<int32_t, int32_t>{{10101, 20}, {10102, 10}, {10103, 30}, {10104, 1}}) {
        SCOPED_TRACE(ifIndex);
        EXPECT_EQ(ByIfIndex(ifIndex)->VlanId, vlan);
        EXPECT_EQ(ByIfIndex(ifIndex)->VlanName, "");
    }
}

// --- what a failing walk does in each stage ---------------------------------------------

struct TFailCase {
    const char* Name;
    // The stage under test as a call, so that one test body serves them all.
    std::function<void(TDiscoveryStages&, const std::string&)> Stage;
    bool EndsTheRun; // the error reaches the caller, else it is logged and the stage ends
    int Steps;       // progress steps when the first walk fails
    // The name in the log heading. For a stage that raises it is used the other way round, to show
    // that no such block was written.
    const char* Function;
    const char* LastOid; // of the logged error
};

void PrintTo(const TFailCase& c, std::ostream* os) {
    *os << c.Name;
}

class FailingWalk : public Stages, public testing::WithParamInterface<TFailCase> {};

TEST_P(FailingWalk, EndsTheRunOrIsLoggedWithItsSteps) {
    Serve(Switch, Records("qbridge.snmprec"));
    // Fills the list while the switch still answers, so that the stage under test starts with
    // interfaces to work on, as it would in a run.
    Run.GetInterfaces(Switch);
    // Throws away the messages of that preparation.
    Messages();
    // Set only now, because an earlier fault would already have stopped GetInterfaces. The empty
    // OID makes the stage fail at its first walk, whichever column that is.
    Walker.Fail(Switch, "");
    const auto& c = GetParam();
    if (c.EndsTheRun) {
        EXPECT_THROW(c.Stage(Run, Switch), vt::Exception);
        // An error is either raised or logged by the stage, not both; otherwise the caller's
        // report would repeat it.
        EXPECT_EQ(LoggedError(c.Function), vt::TStringList{});
    } else {
        EXPECT_NO_THROW(c.Stage(Run, Switch));
        EXPECT_EQ(LoggedError(c.Function),
                  (vt::TStringList{std::string("Error in function:  ") + c.Function,
                                   "Error message:  no answer", std::string("Last OID:  ") + c.LastOid}));
    }
    // GetInterfaces took 7 steps above, so the rest belongs to the stage under test. For the
    // Duplex case the count is 8, and 8 - 7 = 1.
    EXPECT_EQ(Progress.Count() - 7, c.Steps);
}

// Interfaces, bridge ports and the vendor's port VLANs are the stages whose failure ends the run;
// the others log it and let the run go on. The two VLAN stages take no step when their first walk
// fails. The CDP and LLDP stages log "unknown" in place of a column, so a reader of the log must
// not expect an OID there.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingWalk,
    testing::Values(
        TFailCase{"Interfaces", [](TDiscoveryStages& s, const std::string& h) { s.GetInterfaces(h); }, true,
                  1, "GetInterfaces", ""},
        TFailCase{"BridgePorts", [](TDiscoveryStages& s, const std::string& h) { s.GetBridgePorts(h); }, true,
                  1, "GetBridgePorts", ""},
        TFailCase{"Duplex", [](TDiscoveryStages& s, const std::string& h) { s.GetInterfaceDuplex(h); }, false,
                  1, "GetInterfaceDuplex", "1.3.6.1.2.1.10.7.2.1.19"},
        TFailCase{"VendorPortVlan", [](TDiscoveryStages& s, const std::string& h) { s.GetVendorPortVLAN(h); },
                  true, 0, "GetVendorPortVLAN", ""},
        TFailCase{"PortVlan", [](TDiscoveryStages& s, const std::string& h) { s.GetPortVLAN(h); }, false, 0,
                  "GetPortVLAN", "1.3.6.1.2.1.17.7.1.4.3.1.1"},
        TFailCase{"BridgeEntries",
                  [](TDiscoveryStages& s, const std::string& h) { s.GetDeviceBridgeEntries(h); }, false, 1,
                  "GetDeviceBridgeEntries", "1.3.6.1.2.1.17.4.3.1.2"},
        TFailCase{"VlanBridgeEntries",
                  [](TDiscoveryStages& s, const std::string& h) { s.GetDeviceVLANBridgeEntries(h); }, false,
                  1, "GetDeviceVLANBridgeEntries", "1.3.6.1.2.1.17.7.1.2.2.1.2"},
        TFailCase{"Cdp", [](TDiscoveryStages& s, const std::string& h) { s.GetCDPCachedInfo(h); }, false, 1,
                  "GetCDPCachedInfo", "unknown"},
        TFailCase{"Lldp", [](TDiscoveryStages& s, const std::string& h) { s.GetLLDPCachedInfo(h); }, false, 1,
                  "GetLLDPCachedInfo", "unknown"}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- interfaces and speeds ---------------------------------------------------------------

TEST_F(Stages, NoSaturatedSpeedMeansNoIfHighSpeedWalk) {
    // The high-speed row is served so that the walk would find something. The interface reports
    // 1000000000 bit/s, which is below the 32-bit limit, so the exact value is already known and
    // the extra walk is saved.
    Serve(Switch, Records("vendor11.snmprec", {"1.3.6.1.2.1.31.1.1.1.15.1|66|1000"}));
    Run.GetInterfaces(Switch);
    EXPECT_FALSE(Walker.Walked("1.3.6.1.2.1.31.1.1.1.15"));
    EXPECT_EQ(ByIfIndex(1)->IfSpeed, 1000000000);
}

TEST_F(Stages, FailedIfHighSpeedWalkKeepsTheSpeedsAndTheStageGoesOn) {
    Serve(Switch, Records("qbridge.snmprec"));
    // Just this one column fails. Interface 10103 is the reason it is walked at all, since its
    // ordinary speed is at the limit.
    Walker.Fail(Switch, "1.3.6.1.2.1.31.1.1.1.15", "genErr");
    Run.GetInterfaces(Switch);
    // 4294967295 is the largest value of a 32-bit gauge and means "this or more". With the
    // high-speed column unread it stays as it was and is not reset, and speeds below the limit are
    // untouched.
    EXPECT_EQ(ByIfIndex(10103)->IfSpeed, 4294967295);
    EXPECT_EQ(ByIfIndex(10101)->IfSpeed, 100000000);
    EXPECT_EQ(ByIfIndex(10105)->OperStatus, 6); // the columns after it were read
    EXPECT_EQ(LoggedError("GetInterfaces"),
              (vt::TStringList{"Error in function:  GetInterfaces", "Error message:  genErr",
                               "Last OID:  1.3.6.1.2.1.31.1.1.1.15"}));
    // Seven steps, the same number as when the walk succeeds, so the progress percentages of the
    // stages that follow do not shift.
    EXPECT_EQ(Progress.Count(), 7);
}

// Port descriptions (ifAlias) go to the interface of their row's ifIndex, whatever the order;
// an agent without the column, or whose walk fails, leaves them empty and the stage goes on.
struct TAliasCase {
    const char* Name;
    vt::TStringList Extra;                  // records added to qbridge.snmprec
    const char* Failure;                    // a failing walk's message, or nullptr
    // An interface that is missing from the map is expected to have an empty description.
    std::map<int32_t, std::string> Aliases; // ifIndex -> the expected description
};

void PrintTo(const TAliasCase& c, std::ostream* os) {
    *os << c.Name;
}

class PortDescriptions : public Stages, public testing::WithParamInterface<TAliasCase> {};

TEST_P(PortDescriptions, GoToTheirInterfaceByIfIndex) {
    const auto& c = GetParam();
    Serve(Switch, Records("qbridge.snmprec", c.Extra));
    // Applied to the description column alone. In the failing case a row is served all the same,
    // which shows that nothing of it is used once the walk has raised.
    if (c.Failure)
        Walker.Fail(Switch, "1.3.6.1.2.1.31.1.1.1.18", c.Failure);
    EXPECT_NO_THROW(Run.GetInterfaces(Switch));
    // Each interface of the fixture is checked, not just those with a row, so that a description
    // given to the wrong one is noticed.
    for (int32_t ifIndex : {1100, 10101, 10102, 10103, 10104, 10105}) {
        SCOPED_TRACE(ifIndex);
        ASSERT_NE(ByIfIndex(ifIndex), nullptr);
        const auto want = c.Aliases.find(ifIndex);
        EXPECT_EQ(ByIfIndex(ifIndex)->IfAlias, want == c.Aliases.end() ? "" : want->second);
    }
    EXPECT_EQ(ByIfIndex(10105)->OperStatus, 6); // the columns before it were read
    if (c.Failure)
        EXPECT_EQ(LoggedError("GetInterfaces"), (vt::TStringList{"Error in function:  GetInterfaces",
                                                                 std::string("Error message:  ") + c.Failure,
                                                                 "Last OID:  1.3.6.1.2.1.31.1.1.1.18"}));
    else
        EXPECT_EQ(LoggedError("GetInterfaces"), vt::TStringList{});
    EXPECT_EQ(Progress.Count(), 7); // no step of its own
}

// In SomeRowsByIndex the rows belong to 10102 and 10104. Had they been handed out by position,
// they would have gone to the first two interfaces of the list. The row for 99999 matches no
// interface and is dropped without an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortDescriptions,
    testing::Values(TAliasCase{"NoIfXTable", {}, nullptr, {}},
                    // Rows for two interfaces only, the second for an ifIndex the switch does not have.
                    TAliasCase{"SomeRowsByIndex",
                               {"1.3.6.1.2.1.31.1.1.1.18.10102|4|Desk 2.02",
                                "1.3.6.1.2.1.31.1.1.1.18.10104|4|Uplink core",
                                "1.3.6.1.2.1.31.1.1.1.18.99999|4|gone"},
                               nullptr,
                               {{10102, "Desk 2.02"}, {10104, "Uplink core"}}},
                    TAliasCase{"WalkFails", {"1.3.6.1.2.1.31.1.1.1.18.10102|4|Desk 2.02"}, "tooBig", {}}),
    [](const auto& p) { return std::string(p.param.Name); });

// ifLastChange by ifIndex and sysUpTime once; a failing walk leaves both unread and the stage
// goes on without a progress step of its own.
struct TLastChangeCase {
    const char* Name;
    vt::TStringList Extra;
    const char* FailingOid; // nullptr: none fails
    // An interface that is missing from the map is expected to hold -1, the mark for "not read".
    // Zero cannot serve for that, because it is a valid answer.
    std::map<int32_t, int64_t> LastChanges;
    // In hundredths of a second, as the agent counts it; -1 when it was not read.
    int64_t SysUpTime;
};

void PrintTo(const TLastChangeCase& c, std::ostream* os) {
    *os << c.Name;
}

class LastChanges : public Stages, public testing::WithParamInterface<TLastChangeCase> {};

TEST_P(LastChanges, ReadByIfIndexWithTheUptime) {
    const auto& c = GetParam();
    Serve(Switch, Records("qbridge.snmprec", c.Extra));
    if (c.FailingOid)
        Walker.Fail(Switch, c.FailingOid, "genErr");
    // Cut to whole seconds, the unit in which it is compared with ReadAt below. With a finer unit,
    // a stage that starts and ends within one second could seem to have read before it began.
    const int64_t before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    EXPECT_NO_THROW(Run.GetInterfaces(Switch));
    for (int32_t ifIndex : {1100, 10101, 10102, 10103, 10104, 10105}) {
        SCOPED_TRACE(ifIndex);
        const auto want = c.LastChanges.find(ifIndex);
        EXPECT_EQ(ByIfIndex(ifIndex)->LastChange, want == c.LastChanges.end() ? -1 : want->second);
    }
    EXPECT_EQ(List.SysUpTime, c.SysUpTime);
    // The time of reading is checked only where an uptime was read, since the two belong together:
    // the uptime is of use only with the moment at which it was true.
    if (c.SysUpTime >= 0) {
        EXPECT_GE(List.ReadAt, before);
    }
    EXPECT_EQ(Progress.Count(), 7);
}

// ByIfIndex covers the edges: 0 and 4294967295 are both kept, the negative integer for 10105
// counts as not read, and the row for interface 77 has no entry to go to. Its uptime of 345600000
// hundredths is 3456000 seconds, or 40 days. UptimeFails shows that the two columns are
// independent: the 500 of interface 10102 stays although the uptime is lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastChanges,
    testing::Values(TLastChangeCase{"NotAnswered", {}, nullptr, {}, -1},
                    TLastChangeCase{"ByIfIndex",
                                    {"1.3.6.1.2.1.2.2.1.9.10102|67|0",
                                     "1.3.6.1.2.1.2.2.1.9.10104|67|4294967295",
                                     "1.3.6.1.2.1.2.2.1.9.10105|2|-5", "1.3.6.1.2.1.2.2.1.9.77|67|12",
                                     "1.3.6.1.2.1.1.3.0|67|345600000"},
                                    nullptr,
                                    {{10102, 0}, {10104, 4294967295}},
                                    345600000},
                    TLastChangeCase{"UptimeFails",
                                    {"1.3.6.1.2.1.2.2.1.9.10102|67|500", "1.3.6.1.2.1.1.3.0|67|900"},
                                    "1.3.6.1.2.1.1.3",
                                    {{10102, 500}},
                                    -1}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- forwarding tables -----------------------------------------------------------------

// The list keeps what its forwarding tables gave, so that an empty result can say why.
struct TForwardingCase {
    const char* Name;
    // More than one column can fail in the same case, and the order matches that of the expected
    // errors.
    std::vector<const char*> Failing; // columns whose walk fails
    bool Rows;                        // some rows were read
    vt::TStringList Errors;
};

void PrintTo(const TForwardingCase& c, std::ostream* os) {
    *os << c.Name;
}

class ForwardingRecord : public Stages, public testing::WithParamInterface<TForwardingCase> {};

TEST_P(ForwardingRecord, CountsWalksRowsAndErrors) {
    Serve(Switch, Records("qbridge.snmprec"));
    // Each message carries its column, so the list of errors shows which walk failed and in what
    // order.
    for (const char* oid : GetParam().Failing)
        Walker.Fail(Switch, oid, std::string("failed ") + oid);
    Run.GetInterfaces(Switch);
    // Has to come before the forwarding tables, whose rows name a bridge port. Without the port
    // map no row would find its interface.
    Run.GetBridgePorts(Switch);
    Run.GetDeviceBridgeEntries(Switch);
    Run.GetDeviceVLANBridgeEntries(Switch);
    // Failed walks count too. That is how an empty result can be told apart: two walks with
    // errors, or two walks that found nothing.
    EXPECT_EQ(List.ForwardingWalks, 2);
    EXPECT_EQ(List.ForwardingRows > 0, GetParam().Rows);
    EXPECT_EQ(List.ForwardingErrors, GetParam().Errors);
    // A list that is used again must not report the rows or errors of the run before, so Clear has
    // to reset all three records.
    List.Clear();
    EXPECT_EQ(List.ForwardingWalks, 0);
    EXPECT_EQ(List.ForwardingRows, 0);
    EXPECT_TRUE(List.ForwardingErrors.empty());
}

// OneFails still expects rows: the second table is read although the first failed, and its rows
// are enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForwardingRecord,
    testing::Values(TForwardingCase{"BothRead", {}, true, {}},
                    TForwardingCase{
                        "OneFails", {"1.3.6.1.2.1.17.4.3.1.2"}, true, {"failed 1.3.6.1.2.1.17.4.3.1.2"}},
                    TForwardingCase{"BothFail",
                                    {"1.3.6.1.2.1.17.4.3.1.2", "1.3.6.1.2.1.17.7.1.2.2.1.2"},
                                    false,
                                    {"failed 1.3.6.1.2.1.17.4.3.1.2", "failed 1.3.6.1.2.1.17.7.1.2.2.1.2"}}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST_F(Stages, ForwardingRowsGoToTheFirstInterfaceOfTheirBridgePortOnceInFirstSightingOrder) {
    // The smallest switch that shows the rules. A forwarding row's index ends in the six octets of
    // the MAC and its value is a bridge port; the second table has a VLAN number before the
    // octets. The rows 17.1.4.1.1.2 and 17.1.4.1.2.2 say that interface 2 is on bridge port 1 as
    // well.
    Serve(Switch, RecordsFromLines({
                      "1.3.6.1.2.1.2.2.1.1.1|2|1",
                      "1.3.6.1.2.1.2.2.1.1.2|2|2",
                      "1.3.6.1.2.1.2.2.1.1.3|2|3",
                      "1.3.6.1.2.1.17.1.4.1.1.1|2|1",
                      "1.3.6.1.2.1.17.1.4.1.1.2|2|1", // bridge port 1 twice: interface 1 wins
                      "1.3.6.1.2.1.17.1.4.1.2.1|2|1",
                      "1.3.6.1.2.1.17.1.4.1.2.2|2|2",
                      "1.3.6.1.2.1.17.4.3.1.2.0.0.0.0.0.9|2|1",
                      "1.3.6.1.2.1.17.4.3.1.2.0.0.0.0.0.10|2|7", // no such bridge port
                      "1.3.6.1.2.1.17.4.3.1.2.0.0.0.0.0.11|2|1",
                      "1.3.6.1.2.1.17.7.1.2.2.1.2.5.0.0.0.0.0.11|2|1", // seen in the first table
                      "1.3.6.1.2.1.17.7.1.2.2.1.2.5.0.0.0.0.0.8|2|1",
                      "1.3.6.1.2.1.17.7.1.2.2.1.2.6.0.0.0.0.0.9|2|1",
                  }));
    // Only the ifIndex column is served. The other interface columns come back empty, which the
    // stage accepts, so three bare entries are enough for the tests of forwarding.
    Run.GetInterfaces(Switch);
    Run.GetBridgePorts(Switch);
    Run.GetDeviceBridgeEntries(Switch);
    Run.GetDeviceVLANBridgeEntries(Switch);
    // 9 and 11 come from the first table, where 11 is written 0B and 10 is dropped because bridge
    // port 7 is unknown. The second table then adds only 8, since 11 and 9 are there already, the
    // latter under another VLAN.
    EXPECT_EQ(ByIfIndex(1)->Devices,
              (vt::TStringList{"00-00-00-00-00-09", "00-00-00-00-00-0B", "00-00-00-00-00-08"}));
    // Interface 2 shares the bridge port but gets nothing: a MAC is shown once and not on each
    // interface of its port.
    EXPECT_TRUE(ByIfIndex(2)->Devices.empty());
    EXPECT_TRUE(ByIfIndex(3)->Devices.empty());
}

// A trunk: dot1qTpFdbTable says the VLAN (its FDB id) each MAC was learnt in; dot1dTpFdbTable
// says none. A MAC learnt in a second VLAN keeps its first; an index that is no MAC is shown as
// the agent sent it, with no VLAN.
TEST_F(Stages, TrunkKeepsTheVlanEachMacWasLearntIn) {
    // Address 8 is learnt in VLAN 10 and again in 30 and keeps 10. The row 10.0.0.0.0.0.9.1 has
    // seven octets after the VLAN, so it is no MAC: its text is shown, and it must not pass its
    // VLAN on to the real address 9, which is learnt in 20.
    Serve(Switch, RecordsFromLines({
                      "1.3.6.1.2.1.2.2.1.1.1|2|1",
                      "1.3.6.1.2.1.17.1.4.1.1.1|2|1",
                      "1.3.6.1.2.1.17.1.4.1.2.1|2|1",
                      "1.3.6.1.2.1.17.4.3.1.2.0.0.0.0.0.7|2|1",
                      "1.3.6.1.2.1.17.7.1.2.2.1.2.10.0.0.0.0.0.8|2|1",
                      "1.3.6.1.2.1.17.7.1.2.2.1.2.10.0.0.0.0.0.9.1|2|1",
                      "1.3.6.1.2.1.17.7.1.2.2.1.2.20.0.0.0.0.0.9|2|1",
                      "1.3.6.1.2.1.17.7.1.2.2.1.2.30.0.0.0.0.0.8|2|1",
                  }));
    Run.GetInterfaces(Switch);
    Run.GetBridgePorts(Switch);
    Run.GetDeviceBridgeEntries(Switch);
    Run.GetDeviceVLANBridgeEntries(Switch);
    const TInterfaceEntry& trunk = *ByIfIndex(1);
    EXPECT_EQ(trunk.Devices, (vt::TStringList{"00-00-00-00-00-07", "00-00-00-00-00-08",
                                              "00-00-00-00-00-09-01", "00-00-00-00-00-09"}));
    // -1 means that the VLAN is not known, as for address 7, which only the first table lists.
    const std::map<std::string, int32_t> learnt{
        {"00-00-00-00-00-07", -1}, {"00-00-00-00-00-08", 10}, {"00-00-00-00-00-09", 20}};
    for (const auto& [mac, vlan] : learnt)
        EXPECT_EQ(trunk.LearntVlan(TMacAddress::Parse(mac)), vlan) << mac;
    // One each for addresses 8 and 9. The address without a VLAN and the text that is no MAC take
    // no place in the map.
    EXPECT_EQ(trunk.LearntVlans.size(), 2u);
}

// --- neighbours ------------------------------------------------------------------------

TEST_F(Stages, LaterCdpRowForTheSamePortReplacesTheEarlierOneAndBothAreAsked) {
    Serve(Switch, Records("qbridge.snmprec", {"1.3.6.1.4.1.9.9.23.1.2.1.1.4.10102.3|4x|7f000015",
                                              "1.3.6.1.4.1.9.9.23.1.2.1.1.6.10102.3|4|core-b",
                                              "1.3.6.1.4.1.9.9.23.1.2.1.1.7.10102.3|4|Gi0/1"}));
    ServeNeighbours();
    Run.GetInterfaces(Switch);
    Run.GetCDPCachedInfo(Switch);
    const TInterfaceEntry* port = ByIfIndex(10102);
    ASSERT_TRUE(port && port->RemotePort);
    EXPECT_EQ(port->RemotePort->DeviceName, "core-b");
    // The MAC of the neighbour's port Gi0/1, the one named by the later row. It shows that the
    // lookup used the entry that is now on the port.
    EXPECT_EQ(port->RemotePort->MacAddress, "00-0A-0B-00-00-01");
    // Both CDP entries with an address were asked, the replaced one first.
    std::size_t asked = 0;
    // Adds 1 for each call that meets both conditions. Counting the MAC column alone gives one per
    // query, because a query walks two columns. Both rows name the same address, and it is
    // nevertheless asked twice.
    for (const auto& c : Walker.Calls)
        asked += c.Host == "127.0.0.21" && c.Oid == "1.3.6.1.2.1.2.2.1.6";
    EXPECT_EQ(asked, 2u);
}

// --- ARP tables -------------------------------------------------------------------------

// ipNetToMediaPhysAddress (ifIndex.a.b.c.d) and ipNetToPhysicalPhysAddress
// (ifIndex.addressType.length.octets) rows.
std::string MediaRow(const std::string& index, const std::string& macHex) {
    // MediaRow("3.10.0.0.1", "001122334455") gives the row for interface 3 and address 10.0.0.1.
    // The tag 4x says that the value is an octet string written in hex.
    return "1.3.6.1.2.1.4.22.1.2." + index + "|4x|" + macHex;
}
// Here the index carries the type and length of the address: "3.1.4.10.0.0.1" is interface 3, type
// 1 for IPv4, four octets. Type 2 is IPv6 with sixteen octets, and type 4 is IPv6 with a zone,
// twenty octets.
std::string PhysicalRow(const std::string& index, const std::string& macHex) {
    return "1.3.6.1.2.1.4.35.1.4." + index + "|4x|" + macHex;
}

struct TArpCase {
    const char* Name;
    vt::TStringList Rows;
    // From the MAC to its addresses, in the order in which they must be listed.
    std::map<std::string, vt::TStringList> Expected;
};

void PrintTo(const TArpCase& c, std::ostream* os) {
    *os << c.Name;
}

class ArpTable : public Stages, public testing::WithParamInterface<TArpCase> {};

TEST_P(ArpTable, FillsTheIpsOfEachMacInOrderRead) {
    Serve(Switch, RecordsFromLines(GetParam().Rows));
    // No interfaces are read first: the ARP stage works by MAC and needs no entries in the list.
    Run.GetArpTable(Switch);
    std::map<std::string, vt::TStringList> got;
    // Turned into text keys, so that the expected tables can be written as plain strings.
    for (const auto& [mac, ips] : List.ArpIps)
        got[mac.Text()] = ips;
    EXPECT_EQ(got, GetParam().Expected);
    EXPECT_TRUE(LoggedError("GetArpTable").empty());
    EXPECT_TRUE(Messages().empty()); // the ARP stage takes no progress step
    // Both tables are walked even when the first has rows, because the second may hold addresses
    // that the first lacks.
    EXPECT_EQ(Walker.Calls, (std::vector<TTableWalker::TCall>{{Switch, "1.3.6.1.2.1.4.22.1.2"},
                                                              {Switch, "1.3.6.1.2.1.4.35.1.4"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArpTable,
    testing::Values(
        TArpCase{"MediaTableOnly",
                 {MediaRow("3.10.0.0.1", "001122334455"), MediaRow("3.10.0.0.2", "00aabbccddee")},
                 {{"00-11-22-33-44-55", {"10.0.0.1"}}, {"00-AA-BB-CC-DD-EE", {"10.0.0.2"}}}},
        TArpCase{
            "PhysicalTableWhenTheMediaTableIsEmpty",
            {PhysicalRow("3.1.4.10.0.0.1", "001122334455"), PhysicalRow("3.1.4.10.0.0.7", "001122334455")},
            {{"00-11-22-33-44-55", {"10.0.0.1", "10.0.0.7"}}}},
        TArpCase{"PhysicalTableAddsOnlyAddressesTheMediaTableLacked",
                 {MediaRow("3.10.0.0.1", "001122334455"), PhysicalRow("3.1.4.10.0.0.1", "00aabbccddee"),
                  PhysicalRow("3.1.4.10.0.0.9", "00aabbccddee")},
                 {{"00-11-22-33-44-55", {"10.0.0.1"}}, {"00-AA-BB-CC-DD-EE", {"10.0.0.9"}}}},
        // IPv6 rows in their recommended form, after the MAC's IPv4 addresses whatever the
        // table's order (ifIndex 2 sorts before 3); zoned and malformed rows give nothing.
        TArpCase{"Ipv6RowsAfterIpv4",
                 {PhysicalRow("2.2.16.32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.16", "001122334455"),
                  PhysicalRow("3.1.4.10.0.0.1", "001122334455"),
                  PhysicalRow("3.2.16.254.128.0.0.0.0.0.0.2.17.34.255.254.51.68.85", "00aabbccddee"),
                  PhysicalRow("3.4.20.254.128.0.0.0.0.0.0.2.17.34.255.254.51.68.86.0.0.0.3", "00aabbccddee"),
                  PhysicalRow("3.2.16.32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.300", "00aabbccddee"),
                  PhysicalRow("3.2.4.10.0.0.2", "00aabbccddee")},
                 {{"00-11-22-33-44-55", {"10.0.0.1", "2001:db8::10"}},
                  {"00-AA-BB-CC-DD-EE", {"fe80::211:22ff:fe33:4455"}}}},
        TArpCase{"Ipv6RowsAfterTheMediaTable",
                 {MediaRow("3.10.0.0.1", "001122334455"),
                  PhysicalRow("3.2.16.32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.1", "001122334455"),
                  PhysicalRow("3.1.4.10.0.0.1", "001122334455")},
                 {{"00-11-22-33-44-55", {"10.0.0.1", "2001:db8::1"}}}},
        TArpCase{"SeveralIpsPerMacOnceEach",
                 {MediaRow("3.10.0.0.9", "001122334455"), MediaRow("7.10.0.0.4", "001122334455"),
                  MediaRow("7.10.0.0.9", "001122334455")},
                 {{"00-11-22-33-44-55", {"10.0.0.9", "10.0.0.4"}}}},
        TArpCase{"IncompleteEntriesHaveNoMac", {"1.3.6.1.2.1.4.22.1.2.3.10.0.0.1|4|"}, {}},
        TArpCase{"NoArpTable", {"1.3.6.1.2.1.1.5.0|4|switch"}, {}}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST_F(Stages, ArpSourcesAddIpsAfterTheSwitchAndOneThatDoesNotAnswerIsSkipped) {
    Serve(Switch, RecordsFromLines({MediaRow("3.10.0.0.1", "001122334455")}));
    Serve("127.0.0.41", RecordsFromLines({MediaRow("20.10.0.0.1", "001122334455"),
                                          MediaRow("20.10.0.0.2", "00aabbccddee")}));
    Serve("127.0.0.43", RecordsFromLines({PhysicalRow("20.1.4.10.0.0.3", "00aabbccddee")}));
    Walker.Fail("127.0.0.42", "", "no answer from .42");
    // The order of this list is the order of asking, and the silent source stands in the middle to
    // show that the one after it is still reached.
    Run.ArpSources = {"127.0.0.41", "127.0.0.42", "127.0.0.43"};
    // The switch's own table is read first, so its entries take precedence and the sources only
    // add to them.
    Run.GetArpTable(Switch);
    Run.GetArpSources();
    std::map<std::string, vt::TStringList> got;
    for (const auto& [mac, ips] : List.ArpIps)
        got[mac.Text()] = ips;
    EXPECT_EQ(got, (std::map<std::string, vt::TStringList>{{"00-11-22-33-44-55", {"10.0.0.1"}},
                                                           {"00-AA-BB-CC-DD-EE", {"10.0.0.2", "10.0.0.3"}}}));
    // The silent source costs one walk, not two.
    std::vector<std::string> hosts;
    // The hosts alone are compared. Each source that answers appears twice, once for each ARP
    // table.
    for (const auto& c : Walker.Calls)
        hosts.push_back(c.Host);
    EXPECT_EQ(hosts, (std::vector<std::string>{Switch, Switch, "127.0.0.41", "127.0.0.41", "127.0.0.42",
                                               "127.0.0.43", "127.0.0.43"}));
    // A source is read by the same code as the switch, so its failure is logged under GetArpTable.
    // The message is what tells which device it was.
    EXPECT_EQ(LoggedError("GetArpTable"),
              (vt::TStringList{"Error in function:  GetArpTable", "Error message:  no answer from .42",
                               "Last OID:  1.3.6.1.2.1.4.22.1.2"}));
    EXPECT_NE(std::find(LogLines.begin(), LogLines.end(), "ARP source: 127.0.0.43"), LogLines.end());
}

TEST_F(Stages, CdpStopsAtANeighbourThatFailsAndLogsIt) {
    Serve(Switch, Records("vendor9.snmprec"));
    Serve("127.0.0.32", Records("neighbour.snmprec"));
    // The neighbour on the first port fails, and so the error comes before the second neighbour's
    // turn.
    Walker.Fail("127.0.0.31", "", "no answer from .31");
    Run.GetInterfaces(Switch);
    Run.GetCDPCachedInfo(Switch);
    // The CDP stage asks its neighbours one after the other and ends at the first failure, so the
    // second, which would have answered, must not appear here.
    for (const auto& c : Walker.Calls)
        EXPECT_NE(c.Host, "127.0.0.32");
    EXPECT_EQ(LoggedError("GetCDPCachedInfo"),
              (vt::TStringList{"Error in function:  GetCDPCachedInfo", "Error message:  no answer from .31",
                               "Last OID:  unknown"}));
    ASSERT_TRUE(ByIfIndex(10102)->RemotePort);
    // What the switch itself said about the neighbour stays: the entries are filled from the CDP
    // table before the first neighbour is asked, and only the MACs are missing.
    EXPECT_EQ(ByIfIndex(10102)->RemotePort->DeviceName, "answering-neighbour");
}

// A sweep keeps the neighbour-MAC queries inside its prefixes: a refused address is never walked,
// over CDP (.21) or LLDP (.22), and its entry stays without a MAC.
TEST_F(Stages, NeighbourRefusedByTheFilterIsNeverAsked) {
    Serve(Switch, Records("qbridge.snmprec"));
    ServeNeighbours();
    std::vector<std::string> asked;
    // Notes each address it is asked about and refuses both, so the test also shows that the
    // stages do consult the filter.
    Run.NeighbourAllowed = [&](const std::string& address) {
        asked.push_back(address);
        return address != "127.0.0.21" && address != "127.0.0.22";
    };
    Run.Run(Switch);
    // The switch is the one host walked: a refusal has to come before the first packet and not
    // after a failed attempt.
    for (const auto& call : Walker.Calls)
        EXPECT_EQ(call.Host, Switch) << call.Oid;
    // Removes adjacent repeats, since the filter may be consulted more than once for an address.
    // What is left shows the order, CDP before LLDP.
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"127.0.0.21", "127.0.0.22"}));
    for (int32_t ifIndex : {10102, 10103}) {
        // Refused neighbours still appear on their ports with what the switch reported; just the
        // MAC is empty.
        const TInterfaceEntry* e = ByIfIndex(ifIndex);
        ASSERT_TRUE(e && e->RemotePort) << ifIndex;
        EXPECT_EQ(e->RemotePort->MacAddress, "") << ifIndex;
    }
}

// Whatever a neighbour table says, a special address or one that is not strict dotted decimal
// is never asked (127.0.2.300 would go to 127.0.2.44); the entry keeps its text for the rows.
TEST_F(Stages, NeighboursAtSpecialOrMalformedAddressesAreNeverAsked) {
    // The first eight must be refused: unspecified, multicast, broadcast, reserved and link-local
    // addresses, an octet above 255, trailing text, and three parts in place of four. The last two
    // are ordinary addresses that have to be asked, so the test cannot pass by refusing
    // everything.
    const std::vector<std::string> addresses{"0.0.0.0",     "224.0.0.5",   "255.255.255.255", "240.0.0.1",
                                             "169.254.1.1", "127.0.2.300", "127.0.2.44x",     "10.1.2",
                                             "127.0.0.22",  "10.0.0.22"};
    // Sized once before pointers to its elements are taken; growing it later would leave those
    // pointers dangling.
    std::vector<TRemotePortEntry> entries(addresses.size());
    std::vector<TRemotePortEntry*> pointers;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // Even the refused addresses are served. A wrong query would then succeed and show in
        // Calls and in the MAC, and would not be hidden behind an error.
        Serve(addresses[i], Records("neighbour.snmprec"));
        entries[i].IpAddress = addresses[i];
        entries[i].PortName = "eth0";
        pointers.push_back(&entries[i]);
    }
    Serve("127.0.2.44", Records("neighbour.snmprec"));
    Run.LoopbackNeighbours = true;
    Run.CollectRemoteMacAddresses(pointers);
    std::set<std::string> asked;
    for (const auto& call : Walker.Calls)
        asked.insert(call.Host);
    EXPECT_EQ(asked, (std::set<std::string>{"127.0.0.22", "10.0.0.22"}));
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(entries[i].IpAddress, addresses[i]);
        // Ties the two results together: an entry has a MAC exactly when its address was asked.
        EXPECT_EQ(entries[i].MacAddress.empty(), asked.count(addresses[i]) == 0) << addresses[i];
    }
    EXPECT_EQ(LoggedError("CollectRemoteMacAddresses"), vt::TStringList{});
}

// A loopback neighbour is asked only by the stages of a switch that is itself on loopback: a real
// switch that reports 127.0.0.22 must not make this host query itself. The walker here is a table,
// so the switch's address may be any.
struct TLoopbackCase {
    const char* Name;
    std::string Host;
    // The neighbours that must be walked; the switch itself is not listed.
    std::set<std::string> Asked;
};

void PrintTo(const TLoopbackCase& c, std::ostream* os) {
    *os << c.Name;
}

class LoopbackNeighbours : public Stages, public testing::WithParamInterface<TLoopbackCase> {};

TEST_P(LoopbackNeighbours, OnlyFromASwitchOnLoopback) {
    const auto& c = GetParam();
    // Port 4's neighbour gives an address that is not one: asked by neither.
    Serve(c.Host, Records("qbridge.snmprec",
                          {"1.0.8802.1.1.2.1.4.2.1.3.0.4.2.1.4.127.0.2.300|2|2",
                           "1.0.8802.1.1.2.1.4.2.1.3.0.2.3.1.4.10.0.0.24|2|2"},
                          {"1.0.8802.1.1.2.1.4.2.1.3.0.2.3.1.4.127"}));
    for (const char* a : {"127.0.0.22", "10.0.0.24", "127.0.2.44", "127.0.2.300"})
        Serve(a, Records("neighbour.snmprec"));
    Run.GetInterfaces(c.Host);
    // Needed before the LLDP stage, whose rows name a bridge port and not an interface.
    Run.GetBridgePorts(c.Host);
    Run.GetLLDPCachedInfo(c.Host);
    std::set<std::string> asked;
    for (const auto& call : Walker.Calls)
        if (call.Host != c.Host)
            asked.insert(call.Host);
    EXPECT_EQ(asked, c.Asked);
    std::set<std::string> shown;
    for (const auto& e : List.Items)
        if (e->RemotePort && !e->RemotePort->IpAddress.empty())
            shown.insert(e->RemotePort->IpAddress);
    // The same three addresses for both switches. Whether a neighbour may be asked decides about
    // its MAC, not about what is shown.
    EXPECT_EQ(shown, (std::set<std::string>{"10.0.0.24", "127.0.0.22", "127.0.2.300"}));
    EXPECT_EQ(LoggedError("GetLLDPCachedInfo"), vt::TStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LoopbackNeighbours,
    testing::Values(TLoopbackCase{"SwitchOnLoopback", "127.0.0.10", {"10.0.0.24", "127.0.0.22"}},
                    TLoopbackCase{"SwitchElsewhere", "10.0.0.10", {"10.0.0.24"}}),
    [](const auto& p) { return std::string(p.param.Name); });

// LLDP management addresses of port 3's neighbour (local port 3, remote index 1): IPv4 rows as
// before; an IPv6 row (subtype 2, 16 octets) in its recommended form, used only where the
// neighbour gives no IPv4 address, and asked only where a packet may go.
struct TManagementCase {
    const char* Name;
    vt::TStringList Rows; // in place of the fixture's 127.0.0.22 row
    std::string Shown;
    std::set<std::string> Asked;
};

void PrintTo(const TManagementCase& c, std::ostream* os) {
    *os << c.Name;
}

class LldpManagementAddress : public Stages, public testing::WithParamInterface<TManagementCase> {};

TEST_P(LldpManagementAddress, Ipv6WhereThereIsNoIpv4) {
    const auto& c = GetParam();
    // The last argument removes the fixture's IPv4 address of port 3, so the case's own rows are
    // the only management addresses that neighbour has.
    Serve(Switch, Records("qbridge.snmprec", c.Rows, {"1.0.8802.1.1.2.1.4.2.1.3.0.3.1.1.4.127"}));
    // 127.0.0.24: port 2's neighbour, asked first.
    for (const char* a : {"127.0.0.24", "10.0.0.22", "::1", "2001:db8::22", "fe80::22"})
        Serve(a, Records("neighbour.snmprec"));
    Run.GetInterfaces(Switch);
    Run.GetBridgePorts(Switch);
    Run.GetLLDPCachedInfo(Switch);
    // Interface 10103 is the one on bridge port 3.
    const TInterfaceEntry* port = ByIfIndex(10103);
    ASSERT_TRUE(port && port->RemotePort);
    EXPECT_EQ(port->RemotePort->IpAddress, c.Shown);
    std::set<std::string> asked;
    // Leaves out port 2's neighbour, which the fixture brings along in each case and which says
    // nothing about the rows under test.
    for (const auto& call : Walker.Calls)
        if (call.Host != Switch && call.Host != "127.0.0.24")
            asked.insert(call.Host);
    EXPECT_EQ(asked, c.Asked);
    // An address that gives nothing is passed over and not reported: neither the LLDP stage nor
    // the collection of MACs may log an error for it.
    EXPECT_EQ(LoggedError("GetLLDPCachedInfo"), vt::TStringList{});
    EXPECT_EQ(LoggedError("CollectRemoteMacAddresses"), vt::TStringList{});
}

// Ends with a dot, so that the address part can be appended: type, length and octets, then the tag
// and value of the record.
const std::string ManRow = "1.0.8802.1.1.2.1.4.2.1.3.0.3.1.";
const std::string V6Loopback = "2.16.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.1|2|2";
// The last octet 34 is 22 in hex, which makes the address 2001:db8::22.
const std::string V6Doc = "2.16.32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.34|2|2";

// The link-local address is shown but not asked, because it is of no use without knowing the link.
// A length of 15 or an octet of 340 makes the whole row void, and the neighbour is then left
// without an address, not with a shortened one.
INSTANTIATE_TEST_SUITE_P(
    Rows, LldpManagementAddress,
    testing::Values(
        TManagementCase{"Ipv4Only", {ManRow + "1.4.10.0.0.22|2|2"}, "10.0.0.22", {"10.0.0.22"}},
        TManagementCase{"Ipv6LoopbackOnly", {ManRow + V6Loopback}, "::1", {"::1"}},
        TManagementCase{"Ipv6Only", {ManRow + V6Doc}, "2001:db8::22", {"2001:db8::22"}},
        TManagementCase{
            "BothIpv4Preferred", {ManRow + "1.4.10.0.0.22|2|2", ManRow + V6Doc}, "10.0.0.22", {"10.0.0.22"}},
        // The IPv6 row sorts first when its remote index is lower: IPv4 still wins.
        TManagementCase{"BothIpv6RowFirst",
                        {"1.0.8802.1.1.2.1.4.2.1.3.0.3.0.2.16.32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.34|2|2",
                         ManRow + "1.4.10.0.0.22|2|2"},
                        "10.0.0.22",
                        {"10.0.0.22"}},
        TManagementCase{"LinkLocalShownNeverAsked",
                        {ManRow + "2.16.254.128.0.0.0.0.0.0.0.0.0.0.0.0.0.34|2|2"},
                        "fe80::22",
                        {}},
        TManagementCase{
            "WrongLengthGivesNothing", {ManRow + "2.15.32.1.13.184.0.0.0.0.0.0.0.0.0.0.34|2|2"}, "", {}},
        TManagementCase{"OctetAbove255GivesNothing",
                        {ManRow + "2.16.32.1.13.184.0.0.0.0.0.0.0.0.0.0.0.340|2|2"},
                        "",
                        {}}),
    [](const auto& p) { return std::string(p.param.Name); });

// The LLDP neighbours are handed over as soon as the tables walked ahead are in, before the stages
// walk on, and they are exactly the ones the LLDP stage asks: not port 2's (127.0.0.24), whose
// interface has a CDP neighbour, and an IPv6 address only where no IPv4 one is given.
TEST_F(Stages, LldpNeighboursGoAheadOnceTheirTablesAreIn) {
    // Drops the IPv4 address of port 3's neighbour, so that the rows of BothVersions stand in its
    // place.
    const vt::TStringList port3{"1.0.8802.1.1.2.1.4.2.1.3.0.3.1.1.4.127"};
    const struct {
        const char* Name;
        vt::TStringList Rows, Drop;
        bool Filtered;
    } cases[] = {
        {"AsServed", {}, {}, false},
        {"BothVersions", {ManRow + V6Doc, ManRow + "1.4.10.0.0.22|2|2"}, port3, false},
        {"SecondRowOfAPort",
         {"1.0.8802.1.1.2.1.4.1.1.7.0.3.2|4|eth9", "1.0.8802.1.1.2.1.4.2.1.3.0.3.2.1.4.127.0.0.25|2|2"},
         {},
         false},
        {"PortWithoutInterface",
         {"1.0.8802.1.1.2.1.4.1.1.7.0.9.1|4|eth9", "1.0.8802.1.1.2.1.4.2.1.3.0.9.1.1.4.127.0.0.26|2|2"},
         {},
         false},
        {"Filtered", {}, {}, true},
    };
    // The fixture's objects are shared by all cases, so calls, hand-overs, interfaces and filter
    // are put back at the start of each round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Walker.Calls.clear();
        Walker.Ahead.clear();
        List.Items.clear();
        Run.NeighbourAllowed = nullptr;
        Serve(Switch, Records("qbridge.snmprec", c.Rows, c.Drop));
        // More hosts than should be asked, among them port 2's neighbour and one on a port without
        // an interface. A wrong choice would then be answered and seen in the sets below.
        for (const char* a : {"127.0.0.21", "127.0.0.22", "127.0.0.23", "127.0.0.24", "127.0.0.25",
                              "127.0.0.26", "::ffff:127.0.0.23", "10.0.0.22", "2001:db8::22"})
            Serve(a, Records("neighbour.snmprec"));
        Walker.Together = true;
        if (c.Filtered)
            Run.NeighbourAllowed = [](const std::string&) { return true; };
        Run.Run(Switch);
        std::set<std::string> asked, handedOver, lldpAhead;
        for (const auto& call : Walker.Calls)
            if (call.Host != Switch)
                asked.insert(call.Host);
        // Sorts the hand-overs. The switch's own columns may be handed over too and are skipped,
        // and a host counts as early when a single walk had been made by then.
        for (const auto& [host, walks] : Walker.Ahead)
            if (host != Switch) {
                handedOver.insert(host);
                if (host != "127.0.0.21" && walks == 1) // only the vendor probe had been walked
                    lldpAhead.insert(host);
            }
        // Holds in both directions: no neighbour is prepared in vain, and none is asked that was
        // not handed over first.
        EXPECT_EQ(handedOver, asked);
        std::set<std::string> lldpAsked = asked;
        // Takes out the CDP neighbour, so that the LLDP hand-overs are compared with LLDP
        // neighbours only.
        lldpAsked.erase("127.0.0.21");
        // Without this the comparison below could pass with two empty sets.
        EXPECT_FALSE(lldpAsked.empty());
        EXPECT_FALSE(asked.count("127.0.0.24"));
        // With a filter set, none may be handed over early; the first comparison has already shown
        // that they are handed over later.
        EXPECT_EQ(lldpAhead, c.Filtered ? std::set<std::string>{} : lldpAsked);
        EXPECT_EQ(LoggedError("GetLLDPCachedInfo"), vt::TStringList{});
    }
}

// cdpCacheAddress: four octets dotted as before, sixteen as IPv6, and the protocol's own address
// records (NLPID 0xCC for IPv4, 802.2 SNAP 0x86DD for IPv6) with IPv4 first.
struct TCdpAddressCase {
    const char* Name;
    // The raw bytes of the value, which can include zeros.
    std::string Octets;
    std::string Text;
};

// Needs none of the stages, since the decoding is a plain function from bytes to text.
class CdpAddress : public testing::TestWithParam<TCdpAddressCase> {};

TEST_P(CdpAddress, Decodes) {
    EXPECT_EQ(Cdp::AddressText(GetParam().Octets), GetParam().Text);
}

// Builds the string byte by byte. A plain string literal would end at the first zero, and these
// addresses are full of them.
std::string Octets(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

const std::string V6Octets = Octets({0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x21});
// Protocol type 1, protocol length 1, the protocol 0xCC, the address length 0, 4 in two bytes, and
// then the four octets of 127.0.0.21.
const std::string V4Record = Octets({1, 1, 0xCC, 0, 4, 127, 0, 0, 21});
// Protocol type 2 with eight protocol bytes that end in 0x86DD, the address length 0, 16, and then
// the sixteen octets: 28 bytes in all. It uses V6Octets and so has to be defined after it.
const std::string V6Record = Octets({2, 8, 0xAA, 0xAA, 3, 0, 0, 0, 0x86, 0xDD, 0, 16}) + V6Octets;

// A record may follow a count of four bytes, as in the WithCount cases, or stand alone. The IPv4
// address wins even when it is the second of two. A record that is one byte short, an unknown
// protocol and fifteen octets each give an empty text, so no partial address gets out.
INSTANTIATE_TEST_SUITE_P(
    Octets, CdpAddress,
    testing::Values(TCdpAddressCase{"Ipv4", Octets({127, 0, 0, 21}), "127.0.0.21"},
                    TCdpAddressCase{"Ipv6", V6Octets, "2001:db8::21"},
                    TCdpAddressCase{"Ipv4Record", V4Record, "127.0.0.21"},
                    TCdpAddressCase{"Ipv6Record", V6Record, "2001:db8::21"},
                    TCdpAddressCase{"Ipv6ThenIpv4WithCount", Octets({0, 0, 0, 2}) + V6Record + V4Record,
                                    "127.0.0.21"},
                    TCdpAddressCase{"Ipv6RecordWithCount", Octets({0, 0, 0, 1}) + V6Record, "2001:db8::21"},
                    TCdpAddressCase{"Ipv6RecordCut", V6Record.substr(0, V6Record.size() - 1), ""},
                    TCdpAddressCase{"OtherProtocol", Octets({1, 1, 0x81, 0, 4, 1, 2, 3, 4}), ""},
                    TCdpAddressCase{"FifteenOctets", V6Octets.substr(1), ""}),
    [](const auto& p) { return std::string(p.param.Name); });

// A CDP neighbour that gives only an IPv6 address is asked over it (here the table walker).
TEST_F(Stages, CdpIpv6OnlyNeighbourIsAsked) {
    // The first of duplicate records wins: this one over the fixture's 127.0.0.31.
    Serve(Switch, Records("vendor9.snmprec",
                          {"1.3.6.1.4.1.9.9.23.1.2.1.1.4.10101.1|4x|00000000000000000000000000000001"}));
    Serve("::1", Records("neighbour.snmprec"));
    Serve("127.0.0.32", Records("neighbour.snmprec"));
    Run.LoopbackNeighbours = true;
    Run.GetInterfaces(Switch);
    Run.GetCDPCachedInfo(Switch);
    ASSERT_TRUE(ByIfIndex(10101) && ByIfIndex(10101)->RemotePort);
    // Sixteen octets, of which only the last is 1, in their shortened form.
    EXPECT_EQ(ByIfIndex(10101)->RemotePort->IpAddress, "::1");
    EXPECT_FALSE(ByIfIndex(10101)->RemotePort->MacAddress.empty());
}

TEST_F(Stages, CollectRemoteMacAddressesPassesOverEntriesWithoutAddressAndLogsAFailure) {
    Serve("127.0.0.22", Records("neighbour.snmprec"));
    Walker.Fail("127.0.0.31", "", "down");
    // Four entries for the four outcomes: passed over, found, failing, and left behind by the
    // failure.
    TRemotePortEntry noAddress, found, failing, notAsked;
    noAddress.PortName = "eth0";
    found.IpAddress = "127.0.0.22";
    // In capitals, while the neighbour's own description is eth0: the port name is matched without
    // regard to case.
    found.PortName = "ETH0";
    failing.IpAddress = "127.0.0.31";
    failing.PortName = "eth0";
    notAsked.IpAddress = "127.0.0.22";
    notAsked.PortName = "eth0";
    Run.LoopbackNeighbours = true; // as the stages of a switch on loopback set it
    Run.CollectRemoteMacAddresses({&noAddress, &found, &failing, &notAsked});
    EXPECT_EQ(found.MacAddress, "00-0A-0B-00-00-E0");
    EXPECT_EQ(noAddress.MacAddress, "");
    // It has the same address as the entry that was found, but it stands after the failing one.
    // The first failure ends the collection, and what was found before it is kept.
    EXPECT_EQ(notAsked.MacAddress, "");
    // Two walks for the entry that was found, one for the failing host, which raises at its first
    // column, and none for the other two.
    EXPECT_EQ(Walker.Calls.size(), 3u);
    EXPECT_EQ(LoggedError("CollectRemoteMacAddresses"),
              (vt::TStringList{"Error in function:  CollectRemoteMacAddresses", "Error message:  down",
                               "Last OID:  unknown"}));
}

// --- LLDP identifiers --------------------------------------------------------------------

// An LLDP neighbour on bridge port 3 of the Q-BRIDGE fixture with its system name and port
// description emptied, and the chassis id and port id it gives instead.
struct TChassisCase {
    const char* Name;
    // Empty in most cases, because the chassis id is used as a name only when there is no system
    // name.
    const char* SysName;
    const char* Subtype;
    const char* ChassisRecord; // tag and value of its lldpRemChassisId record
    const char* DeviceName;    // what the port's row shows
};

void PrintTo(const TChassisCase& c, std::ostream* os) {
    *os << c.Name;
}

class LldpChassisId : public Stages, public testing::WithParamInterface<TChassisCase> {};

TEST_P(LldpChassisId, NamesANeighbourWithoutSystemName) {
    const auto& c = GetParam();
    // The rest of the index of port 3's neighbour: time mark 0, local port 3, remote index 1, and
    // the bar that ends the OID.
    const std::string row = ".0.3.1|";
    // The column number is appended: 4 and 5 are the type and value of the chassis id, 6 and 7
    // those of the port id, 8 the port description and 9 the system name.
    const std::string lldp = "1.0.8802.1.1.2.1.4.1.1.";
    // Every row of the table has its ids: the columns are read by position.
    Serve(Switch, Records("qbridge.snmprec",
                          {lldp + "4.0.2.3|2|4", lldp + "5.0.2.3|4x|0000000000a1", lldp + "6.0.2.3|2|5",
                           lldp + "4" + row + "2|" + c.Subtype, lldp + "5" + row + c.ChassisRecord,
                           lldp + "6" + row + "2|3", lldp + "4.0.4.2|2|4", lldp + "5.0.4.2|4x|0000000000a2",
                           lldp + "6.0.4.2|2|5", lldp + "8" + row + "4|", lldp + "9" + row + "4|" + c.SysName,
                           lldp + "7" + row + "4x|0000000000b3"}));
    ServeNeighbours();
    Run.GetInterfaces(Switch);
    Run.GetBridgePorts(Switch);
    Run.GetLLDPCachedInfo(Switch);
    EXPECT_EQ(LoggedError("GetLLDPCachedInfo"), vt::TStringList{});
    // The name is checked in the finished tree rows, because that is where the user sees which
    // identifier was chosen.
    const auto rows = BuildTreeRows(List, false, {});
    const auto port = std::find_if(rows.begin(), rows.end(), [](const TTreeRow& r) { return r.Port == "3"; });
    // Stops here if port 3 has no row; the checks below would otherwise read past the end.
    ASSERT_NE(port, rows.end());
    EXPECT_TRUE(port->Lldp);
    EXPECT_EQ(port->DeviceName, c.DeviceName);
    // The port id is a MAC (subtype 3) and there is no port description.
    EXPECT_EQ(port->DevicePort, "00-00-00-00-00-B3");
    for (const char* walk : {"lldpRemChassisIdSubtype  OID: 1.0.8802.1.1.2.1.4.1.1.4",
                             "lldpRemChassisId  OID: 1.0.8802.1.1.2.1.4.1.1.5",
                             "lldpRemPortIdSubtype  OID: 1.0.8802.1.1.2.1.4.1.1.6"})
        EXPECT_NE(std::find(LogLines.begin(), LogLines.end(), std::string("Property: ") + walk),
                  LogLines.end())
            << walk;
}

// How the id is written depends on its type. Type 4 is a MAC whatever the bytes look like, so
// "ABCDEF" becomes 41-42-43-44-45-46. In type 5 the first byte is the address family, 1 for IPv4,
// and 7f000021 after it is 127.0.0.33. The other types are shown as text where they are printable
// and in hex otherwise. SystemNameWins shows that a real name is preferred to a valid id.
INSTANTIATE_TEST_SUITE_P(
    Subtypes, LldpChassisId,
    testing::Values(TChassisCase{"ChassisComponent", "", "1", "4|chassis-1", "chassis-1"},
                    TChassisCase{"InterfaceAlias", "", "2", "4|uplink to core", "uplink to core"},
                    TChassisCase{"PortComponentBinary", "", "3", "4x|0102", "01-02"},
                    TChassisCase{"MacAddress", "", "4", "4x|001c730a207f", "00-1C-73-0A-20-7F"},
                    TChassisCase{"PrintableMacAddress", "", "4", "4|ABCDEF", "41-42-43-44-45-46"},
                    TChassisCase{"NetworkAddressIpv4", "", "5", "4x|017f000021", "127.0.0.33"},
                    TChassisCase{"InterfaceName", "", "6", "4|Ethernet1", "Ethernet1"},
                    TChassisCase{"Local", "", "7", "4|serial 42", "serial 42"},
                    TChassisCase{"LocalBinary", "", "7", "4x|00ff10", "00-FF-10"},
                    TChassisCase{"SystemNameWins", "server-1", "4", "4x|001c730a207f", "server-1"}),
    [](const auto& p) { return std::string(p.param.Name); });

// A neighbour without port description is asked for the port its port id names.
struct TPortIdCase {
    const char* Name;
    const char* PortName;
    int PortIdSubtype;
    const char* PortId;
    const char* Mac; // the port's MAC as the neighbour gives it; "" when no port matches
    bool AsksIfName; // ifName is walked
};

void PrintTo(const TPortIdCase& c, std::ostream* os) {
    *os << c.Name;
}

class LldpPortIdMatch : public Stages, public testing::WithParamInterface<TPortIdCase> {};

TEST_P(LldpPortIdMatch, FallsBackToThePortIdWhenThereIsNoPortName) {
    const auto& c = GetParam();
    // ifName rows in another order than ifDescr's, and only some: the MAC is taken by ifIndex.
    Serve("127.0.0.22", Records("neighbour.snmprec", {"1.3.6.1.2.1.31.1.1.1.1.2|4|xe-0/0/24",
                                                      "1.3.6.1.2.1.31.1.1.1.1.3|4|mgmt0"}));
    // Made by hand and passed straight to the lookup, so the case depends on the neighbour's
    // tables alone.
    TRemotePortEntry entry;
    entry.IpAddress = "127.0.0.22";
    entry.IsLLDP = true;
    entry.PortName = c.PortName;
    entry.PortIdSubtype = c.PortIdSubtype;
    entry.PortId = c.PortId;
    Run.LoopbackNeighbours = true; // as the stages of a switch on loopback set it
    Run.CollectRemoteMacAddresses({&entry});
    EXPECT_EQ(entry.MacAddress, c.Mac);
    // The ifName column costs a further walk and is to be read only when the port id is a name
    // that the descriptions do not have.
    EXPECT_EQ(Walker.Walked("1.3.6.1.2.1.31.1.1.1.1"), c.AsksIfName);
    EXPECT_EQ(LoggedError("CollectRemoteMacAddresses"), vt::TStringList{});
}

// Types 5 and 7 are names, so they are looked up in ifDescr and then in ifName, without regard to
// case. Type 3 is a MAC and is not tried as a name, even when its text would match a port. A port
// name that is present but unknown ends the search: eth9 is not replaced by Gi0/1, although that
// port exists. XE-0/0/24 is found in ifName at index 2, whose MAC ends in 18.
INSTANTIATE_TEST_SUITE_P(
    Cases, LldpPortIdMatch,
    testing::Values(TPortIdCase{"PortNameAsBefore", "ETH0", 5, "Gi0/1", "00-0A-0B-00-00-E0", false},
                    TPortIdCase{"PortNameNotFoundIsNotReplaced", "eth9", 5, "Gi0/1", "", false},
                    TPortIdCase{"InterfaceNameInIfDescr", "", 5, "gi0/24", "00-0A-0B-00-00-18", false},
                    TPortIdCase{"LocalInIfDescr", "", 7, "Gi0/1", "00-0A-0B-00-00-01", false},
                    TPortIdCase{"InterfaceNameInIfName", "", 5, "XE-0/0/24", "00-0A-0B-00-00-18", true},
                    TPortIdCase{"LocalInIfName", "", 7, "mgmt0", "00-0A-0B-00-00-E0", true},
                    TPortIdCase{"NamedNowhere", "", 5, "Ethernet7", "", true},
                    TPortIdCase{"MacPortIdIsNoName", "", 3, "Gi0/1", "", false},
                    TPortIdCase{"NoPortIdNoName", "", 0, "", "", false}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- forwarding tables per VLAN ---------------------------------------------------------

class PerVlan : public Stages {
protected:
    // The fixture switch with VLAN 1 on the plain host and VLANs 10 and 20 on "host@N".
    void ServeVlanSwitch(const vt::TStringList& extra = {}) {
        // The extra records go to the plain host alone, which is where the list of VLANs and their
        // states is read.
        Serve(Switch, Records("vendor9-vlans.snmprec", extra));
        Serve(Switch + "@10", Records("vendor9-vlans@10.snmprec"));
        Serve(Switch + "@20", Records("vendor9-vlans@20.snmprec"));
    }
    // The VLAN contexts walked, each once, in the order first walked.
    vt::TStringList ContextsWalked() const {
        // Returns the suffixes, such as "@10", without the address. The plain host has none and is
        // left out.
        vt::TStringList hosts;
        for (const auto& c : Walker.Calls)
            if (const auto at = c.Host.find('@');
                at != std::string::npos &&
                std::find(hosts.begin(), hosts.end(), c.Host.substr(at)) == hosts.end())
                hosts.push_back(c.Host.substr(at));
        return hosts;
    }
    vt::TStringList DevicesOf(int32_t ifIndex) const {
        const TInterfaceEntry* entry = ByIfIndex(ifIndex);
        // The placeholder keeps a missing interface apart from one without devices; an empty list
        // for both would let a test pass for the wrong reason.
        return entry ? entry->Devices : vt::TStringList{"(no interface)"};
    }
    bool Logged(const std::string& line) const {
        // Compares whole lines, so a change in the wording of the log shows up here.
        return std::find(LogLines.begin(), LogLines.end(), line) != LogLines.end();
    }
};

TEST_F(PerVlan, EachVlanMapsThroughItsOwnPortMapAndOnlyOperationalVlansAreAsked) {
    ServeVlanSwitch();
    Run.Run(Switch);
    // VLAN 1 is the plain instance; 30 is suspended; 1002-1005 have no instance.
    EXPECT_EQ(ContextsWalked(), (vt::TStringList{"@10", "@20"}));
    // VLAN 20 numbers Gi1/0/3 and Gi1/0/4 as its bridge ports 1 and 2; its port 9 is nowhere.
    const std::map<int32_t, vt::TStringList> devices{
        {10101, {"00-00-0A-00-01-01"}},
        {10102, {"00-00-0A-00-10-02"}},
        {10103, {"00-00-0A-00-20-03"}},
        {10104, {"00-00-0A-00-10-04", "00-00-0A-00-20-04"}},
    };
    // Bridge port 1 means another interface in VLAN 20 than on the plain host. A single map for
    // all contexts would put these addresses on the wrong ports.
    for (const auto& [ifIndex, macs] : devices)
        EXPECT_EQ(DevicesOf(ifIndex), macs) << ifIndex;
    // Each MAC keeps the VLAN whose context taught it; the plain instance's table says none.
    const struct {
        int32_t IfIndex;
        const char* Mac;
        int32_t Vlan;
    } learnt[] = {{10101, "00-00-0A-00-01-01", -1},
                  {10102, "00-00-0A-00-10-02", 10},
                  {10104, "00-00-0A-00-10-04", 10},
                  {10104, "00-00-0A-00-20-04", 20}};
    for (const auto& l : learnt)
        EXPECT_EQ(ByIfIndex(l.IfIndex)->LearntVlan(TMacAddress::Parse(l.Mac)), l.Vlan) << l.Mac;
    for (const char* line : {"Property: dot1dBasePortIfIndex vlan 10  OID: 1.3.6.1.2.1.17.1.4.1.2",
                             "Property: dot1dTpFdbPort vlan 10  OID: 1.3.6.1.2.1.17.4.3.1.2",
                             "Property: dot1dBasePortIfIndex vlan 20  OID: 1.3.6.1.2.1.17.1.4.1.2",
                             "Property: dot1dTpFdbPort vlan 20  OID: 1.3.6.1.2.1.17.4.3.1.2"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(LoggedError("GetPerVlanBridgeEntries"), vt::TStringList{});
}

TEST_F(PerVlan, SwitchedOffOrOtherVendorsReadNoVlanTable) {
    ServeVlanSwitch();
    // Set before Run, which decides on the pass while it is going.
    Run.PerVlan = false;
    Run.Run(Switch);
    EXPECT_EQ(ContextsWalked(), vt::TStringList{});
    // The table of VLAN states serves the pass alone, so a run without the pass must not spend a
    // walk on it.
    EXPECT_FALSE(Walker.Walked("1.3.6.1.4.1.9.9.46.1.3.1.1.2"));
    // The one device on this port is known only in VLAN 20, so it is missing when the contexts are
    // not read.
    EXPECT_EQ(DevicesOf(10103), vt::TStringList{});

    // The same tables under another enterprise number: no per-VLAN pass either.
    Serve("127.0.0.11", Records("vendor9-vlans.snmprec", {"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.4526.100.2.2"}));
    Serve("127.0.0.11@10", Records("vendor9-vlans@10.snmprec"));
    // A second list and new stages, because Run still has the pass switched off. With the pass at
    // its default, it is the vendor class alone that keeps it from running. The walker is shared,
    // so the check below covers both runs.
    TInterfaceList other;
    TDiscoveryStages otherRun{Walker, other, Log, Progress};
    otherRun.Run("127.0.0.11");
    EXPECT_EQ(ContextsWalked(), vt::TStringList{});
}

TEST_F(PerVlan, KeepsTheProgressStepsOfARunWithoutIt) {
    ServeVlanSwitch();
    Run.PerVlan = false;
    Run.Run(Switch);
    // Takes the percentages of the first run and empties the queue, so that the next call returns
    // those of the second run alone.
    const auto without = Percents();
    TInterfaceList second;
    TDiscoveryStages withPass{Walker, second, Log, Progress};
    // The counter is shared by both stages, and without the reset the second run would count on
    // from where the first ended.
    Progress.Reset();
    withPass.Run(Switch);
    // The pass must not post steps of its own, or the percentages would go beyond what the rest of
    // the run expects.
    EXPECT_EQ(Percents(), without);
}

struct TContextFailureCase {
    const char* Name;
    vt::TStringList Failing; // "@N" fails every walk; "@N oid" only that column
    vt::TStringList Walked;  // contexts asked, in order
    bool Stopped;            // the pass logged that it stopped
};

void PrintTo(const TContextFailureCase& c, std::ostream* os) {
    *os << c.Name;
}

class ContextFailures : public PerVlan, public testing::WithParamInterface<TContextFailureCase> {};

// VLANs 10, 20, 40 and 50 are operational; 40 and 50 answer with empty tables unless failed.
TEST_P(ContextFailures, TwoInARowStopThePass) {
    const auto& c = GetParam();
    // Adds VLANs 40 and 50 in state 1, which is operational, to the switch's own table.
    ServeVlanSwitch({"1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.40|2|1", "1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.50|2|1"});
    // No records, yet served: the walks succeed and come back empty. Left unserved, these contexts
    // would raise and count as failures.
    Serve(Switch + "@40", {});
    Serve(Switch + "@50", {});
    // Splits the case's shorthand. "@10 1.3.6.1.2.1.17.4.3.1.2" fails that column in VLAN 10;
    // "@10" has no blank, so the OID stays empty and the whole context fails.
    for (const auto& failing : c.Failing) {
        const auto blank = failing.find(' ');
        Walker.Fail(Switch + failing.substr(0, blank),
                    blank == std::string::npos ? "" : failing.substr(blank + 1),
                    "no answer in " + failing.substr(0, blank));
    }
    Run.Run(Switch);
    EXPECT_EQ(ContextsWalked(), c.Walked);
    // Looks at the start of the line only, since the text after the colon can differ.
    const bool stopped = std::any_of(LogLines.begin(), LogLines.end(), [](const std::string& line) {
        return line.rfind("Per-VLAN forwarding tables stopped:", 0) == 0;
    });
    EXPECT_EQ(stopped, c.Stopped);
    // What answered before a failure stays.
    const bool vlan20Read = std::find(c.Failing.begin(), c.Failing.end(), "@20") == c.Failing.end() &&
                            std::find(c.Walked.begin(), c.Walked.end(), "@20") != c.Walked.end();
    // The device on this port is known from VLAN 20 alone, so it tells whether that context was
    // read and kept.
    EXPECT_EQ(DevicesOf(10103), vlan20Read ? vt::TStringList{"00-00-0A-00-20-03"} : vt::TStringList{});
    if (!c.Failing.empty()) {
        // Cuts the number out of "@10" or "@10 1.3...". In the second form the blank is at 3, so
        // two characters are taken. Without a blank the count is huge and substr stops at the end
        // of the text.
        const auto first = c.Failing.front().substr(1, c.Failing.front().find(' ') - 1);
        const auto error = LoggedError("GetPerVlanBridgeEntries");
        // Has to be an assertion, because the next line reads the second of the three lines.
        ASSERT_EQ(error.size(), 3u);
        EXPECT_EQ(error[1], "Error message:  VLAN " + first + ": no answer in @" + first);
    }
}

// One context that answers sets the count back: with 10 and 40 failing, 20 lies between them and
// the pass goes on to the end. A context also fails when its port map was read but its forwarding
// table was not. In the last case nothing is left to skip, and the stop is logged all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContextFailures,
    testing::Values(
        TContextFailureCase{"NoneFails", {}, {"@10", "@20", "@40", "@50"}, false},
        TContextFailureCase{"FirstTwoStopThePass", {"@10", "@20"}, {"@10", "@20"}, true},
        TContextFailureCase{
            "OneFailingThenOneAnsweringGoesOn", {"@10", "@40"}, {"@10", "@20", "@40", "@50"}, false},
        TContextFailureCase{
            "AFailedForwardingTableCountsToo", {"@10 1.3.6.1.2.1.17.4.3.1.2", "@20"}, {"@10", "@20"}, true},
        TContextFailureCase{
            "TheLastTwoStopWithNothingLeft", {"@40", "@50"}, {"@10", "@20", "@40", "@50"}, true}),
    [](const auto& p) { return std::string(p.param.Name); });

// The index ends in a management domain and the VLAN, and the state stands at the same position in
// the other list. VLAN 7 is dropped for its state 2, VLAN 1 and the defaults 1002 and 1005 for
// their numbers, and the second 20, from domain 2, as a repeat. 1006 is just past the defaults and
// is kept. The result keeps the order read, so 20 comes before 5.
TEST(PerVlanContexts, OperationalVlansOnceWithoutVlanOneAndTheDefaults) {
    const vt::TStringList oids{"1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.1",    "1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.20",
                               "1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.5",    "1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.7",
                               "1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.1002", "1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.1005",
                               "1.3.6.1.4.1.9.9.46.1.3.1.1.2.1.1006", "1.3.6.1.4.1.9.9.46.1.3.1.1.2.2.20"};
    const vt::TStringList states{"1", "1", "1", "2", "1", "1", "1", "1"};
    EXPECT_EQ(PerVlanContexts(oids, states), (std::vector<int32_t>{20, 5, 1006}));
}

TEST(VlanContextSettings, CommunityOrContextWithTheShortTimeOut) {
    const struct {
        TSnmpVersion Version;
        const char* Community;
        const char* Context;
    } cases[] = {{TSnmpVersion::V1, "lantor@20", ""},
                 {TSnmpVersion::V2c, "lantor@20", ""},
                 // v3 names the VLAN's context instead of the one the user gave.
                 {TSnmpVersion::V3, "lantor", "vlan-20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(SnmpVersionName(c.Version));
        // New for each case, so nothing carries over. The community is not set here, and the
        // expected texts rest on its default.
        TSnmpSettings settings;
        settings.Credentials.Version = c.Version;
        settings.Credentials.Context = "switch";
        settings.Credentials.User = "ops";
        // The general values and those for VLANs differ, so the checks can tell which were taken:
        // 5000 ms and 3 retries must become 300 ms and 1.
        settings.TimeoutMs = 5000;
        settings.Retries = 3;
        settings.Port = 1161;
        settings.VlanTimeoutMs = 300;
        settings.VlanRetries = 1;
        // Works on a copy: the settings for the switch itself have to stay as they are, because
        // its walks go on with them.
        const TSnmpSettings vlan = VlanContextSettings(settings, 20);
        EXPECT_EQ(vlan.Credentials.Community, c.Community);
        // With v1 and v2c the VLAN goes into the community as "@20" and the context given by the
        // user is left alone, hence "switch" and not the empty text of the case.
        EXPECT_EQ(vlan.Credentials.Context, c.Version == TSnmpVersion::V3 ? c.Context : "switch");
        EXPECT_EQ(vlan.Credentials.User, "ops");
        EXPECT_EQ(vlan.TimeoutMs, 300);
        EXPECT_EQ(vlan.Retries, 1);
        EXPECT_EQ(vlan.Port, 1161);
    }
}

} // namespace
