// The store of sightings on a real SQLite file and a real PostgreSQL database: migrations from
// empty and from the previous version, repeated sightings, moves, whole switches only, two
// writers at once, and Find.
#include "platform/Exceptions.h"
#include "store/SightingStore.h"
#include "store/StoreSchema.h"
#include "tests/DbTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <list>
#include <optional>
#include <thread>

namespace {

using dbtest::TTempDir;

enum class StoreBackend { SQLite, PostgreSQL };

TSighting Seen(const std::string& mac, const std::string& port, bool uplink = false,
               std::vector<std::string> ips = {}, const std::string& name = "") {
    TSighting s;
    s.MacAddress = TMacAddress::Parse(mac);
    s.Port = port;
    s.IfIndex = 10;
    s.Vlan = 20;
    s.Uplink = uplink;
    s.Ips = std::move(ips);
    s.DeviceName = name;
    s.Vendor = "Acme";
    return s;
}

TSwitchRecord Switch(const std::string& address, std::vector<TSighting> sightings) {
    TSwitchRecord s;
    s.Address = address;
    s.Name = "sw-" + address;
    s.Sightings = std::move(sightings);
    return s;
}

// One whole sweep of the switches, every switch seen at `at`.
void Sweep(TSightingStore& store, const std::vector<TSwitchRecord>& switches, int64_t at) {
    TSweepRecord record;
    record.Seed = switches.empty() ? "" : switches.front().Address;
    record.Settings = "allow=127.0.0.0/8 hops=3 parallel=8 snmp=2c";
    record.StartedAt = at;
    const int64_t id = store.BeginSweep(record);
    for (const auto& s : switches)
        store.RecordSwitch(id, s, at);
    store.FinishSweep(id, at + 1);
}

// "switch port" of each place of the one device found, in the answer's order; uplinks marked.
std::vector<std::string> PlacesOf(TSightingStore& store, const std::string& text) {
    const TFindResult result = store.Find(text);
    std::vector<std::string> out;
    if (result.Devices.size() != 1) {
        out.push_back(std::to_string(result.Devices.size()) + " devices");
        return out;
    }
    for (const auto& p : result.Devices[0].Places)
        out.push_back(p.SwitchAddress + " " + p.Port + (p.Uplink ? " (uplink)" : ""));
    return out;
}

class StoreTest : public ::testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override {
        if (GetParam() == StoreBackend::PostgreSQL) {
            REQUIRE_PG(pg);
            FPg.emplace(pg);
            dbtest::WriteUdl(Udl(), FPg->ConnectionString());
        } else {
            // The file does not exist yet: the store creates it on first use.
            dbtest::WriteUdl(Udl(), "Provider=SQLite;Data Source=sightings.db");
        }
    }
    std::string Udl() const { return FDir / "store.udl"; }

    // Another empty database of the same backend, named by the UDL returned.
    std::string FreshUdl(const std::string& name) {
        const std::string udl = FDir / (name + ".udl");
        if (GetParam() == StoreBackend::PostgreSQL) {
            dbtest::WriteUdl(udl, FMore.emplace_back(dbtest::PgServer()).ConnectionString());
        } else {
            dbtest::SqliteScript(FDir / (name + ".db"), "");
            dbtest::WriteUdl(udl, "Provider=SQLite;Data Source=" + name + ".db");
        }
        return udl;
    }

    TTempDir FDir;
    std::optional<dbtest::TPgDatabase> FPg;
    std::list<dbtest::TPgDatabase> FMore;
};

TEST_P(StoreTest, MigratesFromEmptyOnceAndOnlyOnce) {
    for (int open = 0; open < 2; ++open) {
        TSightingStore store;
        store.Open(Udl());
        EXPECT_EQ(StoreVersionOf(store.Connection()), StoreSchemaVersion());
        EXPECT_EQ(store.RowCount("store_version"), StoreSchemaVersion());
        for (const char* table : {"sweeps", "sweep_switches", "sightings"})
            EXPECT_EQ(store.RowCount(table), 0) << table;
        // IPs and names live on the sightings only.
        for (const char* table : {"addresses", "names"})
            EXPECT_THROW(store.RowCount(table), vt::Exception) << table;
    }
}

// A store at each earlier version, holding a sighting as that version wrote it, is brought to
// this version; what it held is found by MAC, IP and name (the later tables filled from it).
TEST_P(StoreTest, MigratesFromEachEarlierVersion) {
    for (int from = 1; from < StoreSchemaVersion(); ++from) {
        SCOPED_TRACE("from version " + std::to_string(from));
        const std::string udl = FreshUdl("v" + std::to_string(from));
        {
            vt::TDbConnection c;
            c.SetConnectionString("FILE NAME=" + udl);
            c.Open();
            MigrateStore(c, from);
            ASSERT_EQ(StoreVersionOf(c), from);
            if (from >= 4) {
                c.Execute(
                    "INSERT INTO sweeps (seed, settings, started_at, finished_at, ending, alive_at) VALUES"
                    " ('127.0.0.2', '', 100, 101, 'complete', 101),"
                    " ('127.0.0.3', '', 200, 200, 'abandoned', 200)");
            } else {
                c.Execute(
                    "INSERT INTO sweeps (seed, settings, started_at, finished_at) VALUES ('127.0.0.2', '',"
                    " 100, 101)");
                // A sweep of these versions wrote everything at its end: one without its end mark
                // has nothing left to place.
                c.Execute(
                    "INSERT INTO sweeps (seed, settings, started_at, finished_at) VALUES ('127.0.0.3', '',"
                    " 200, NULL)");
            }
            if (from >= 5) {
                // The fifth keeps the lower-case name with the sighting and a reference only to a
                // sweep it holds.
                c.Execute("INSERT INTO sightings (mac, switch_address, switch_name, port, if_index, vlan,"
                          " uplink, ips, vendor, device_name, name_lower, first_seen, last_seen, first_sweep,"
                          " last_sweep) VALUES (187723572702975, '127.0.0.2', 'core', 'Gi0/5', 5, 10, 0,"
                          " '10.0.0.5, 10.0.0.6', 'Acme', 'Printer-3', 'printer-3', 100, 100, 1, 1)");
                c.Execute(
                    "INSERT INTO sightings (mac, switch_address, switch_name, port, if_index, vlan,"
                    " uplink, ips, vendor, device_name, name_lower, first_seen, last_seen, first_sweep,"
                    " last_sweep) VALUES (187723572702974, '127.0.0.4', '', 'Gi0/9', 9, 10, 1, '', 'Acme',"
                    " '', '', 50, 90, NULL, 1)");
            } else {
                c.Execute(
                    "INSERT INTO sightings (mac, switch_address, switch_name, port, if_index, vlan, uplink,"
                    " ips, vendor, device_name, first_seen, last_seen, first_sweep, last_sweep) VALUES"
                    " (187723572702975, '127.0.0.2', 'core', 'Gi0/5', 5, 10, 0, '10.0.0.5, 10.0.0.6', 'Acme',"
                    " 'Printer-3', 100, 100, 1, 1)");
                // A place whose first sweep the store no longer holds.
                c.Execute(
                    "INSERT INTO sightings (mac, switch_address, switch_name, port, if_index, vlan, uplink,"
                    " ips, vendor, device_name, first_seen, last_seen, first_sweep, last_sweep) VALUES"
                    " (187723572702974, '127.0.0.4', '', 'Gi0/9', 9, 10, 1, '', 'Acme', '', 50, 90, 7, 1)");
            }
            if (from >= 2 && from < 5) { // the fifth moved them onto the sightings
                c.Execute(
                    "INSERT INTO addresses (mac, ip, first_seen, last_seen) VALUES"
                    " (187723572702975, '10.0.0.5', 100, 100), (187723572702975, '10.0.0.6', 100, 100)");
                c.Execute("INSERT INTO names (mac, name, name_lower, last_seen) VALUES"
                          " (187723572702975, 'Printer-3', 'printer-3', 100)");
            }
        }
        TSightingStore store;
        store.Open(udl);
        EXPECT_EQ(StoreVersionOf(store.Connection()), StoreSchemaVersion());
        EXPECT_EQ(store.RowCount("sweeps"), 2);
        EXPECT_EQ(store.RowCount("sightings"), 2);
        std::vector<std::string> references;
        vt::TDbQuery r(store.Connection());
        r.SetSQL("SELECT port, first_sweep, last_sweep FROM sightings ORDER BY port");
        for (r.Open(); !r.Eof(); r.Next())
            references.push_back(r.FieldByName("port") + " " + r.FieldByName("first_sweep") + " " +
                                 r.FieldByName("last_sweep"));
        r.Close();
        EXPECT_EQ(references, (std::vector<std::string>{"Gi0/5 1 1", "Gi0/9  1"}));
        // The references hold from now on: a sighting of a sweep that does not exist is refused.
        EXPECT_THROW(
            store.Connection().Execute(
                "INSERT INTO sightings (mac, switch_address, switch_name, port, if_index, vlan, uplink,"
                " ips, vendor, device_name, first_seen, last_seen, first_sweep, last_sweep) VALUES"
                " (1, '127.0.0.2', '', 'Gi0/1', 1, 1, 0, '', '', '', 1, 1, 1, 99)"),
            vt::Exception);
        std::vector<std::string> sweeps;
        vt::TDbQuery q(store.Connection());
        q.SetSQL("SELECT seed, finished_at, ending, alive_at FROM sweeps ORDER BY id");
        for (q.Open(); !q.Eof(); q.Next())
            sweeps.push_back(q.FieldByName("seed") + " " + q.FieldByName("finished_at") + " " +
                             q.FieldByName("ending") + " " + q.FieldByName("alive_at"));
        q.Close();
        EXPECT_EQ(sweeps,
                  (std::vector<std::string>{"127.0.0.2 101 complete 101", "127.0.0.3 200 abandoned 200"}));
        EXPECT_TRUE(store.AbandonedSweeps(0).empty());
        for (const char* text : {"10.0.0.6", "10.0.0.5", "printer", "PRI", "r-3", "aa:bb:cc:dd:ee:ff"})
            EXPECT_EQ(PlacesOf(store, text), std::vector<std::string>{"127.0.0.2 Gi0/5"}) << text;
        EXPECT_EQ(PlacesOf(store, "aa:bb:cc:dd:ee:fe"), std::vector<std::string>{"127.0.0.4 Gi0/9 (uplink)"});
        EXPECT_EQ(PlacesOf(store, "10.0.0.50"), std::vector<std::string>{"0 devices"});
        // Places stored before descriptions were kept have none.
        const TFindResult printer = store.Find("printer");
        ASSERT_EQ(printer.Devices.size(), 1u);
        EXPECT_EQ(printer.Devices[0].Places.at(0).PortDescription, "");
    }
}

// Ten sweeps of an unchanged network leave as many sighting rows as one; only the per-sweep
// rows (the sweep and each switch's result in it) grow, and last_seen moves.
TEST_P(StoreTest, RepeatedSightingsOnlyMoveLastSeen) {
    TSightingStore store;
    store.Open(Udl());
    const std::vector<TSwitchRecord> network = {
        Switch("127.0.0.2", {Seen("00-00-00-00-00-01", "Gi0/1", false, {"10.0.0.1"}, "pc-1"),
                             Seen("00-00-00-00-00-02", "Gi0/24", true)}),
        Switch("127.0.0.3", {Seen("00-00-00-00-00-03", "Gi0/2", false, {"10.0.0.3", "10.0.0.4"})})};
    for (int sweep = 0; sweep < 10; ++sweep)
        Sweep(store, network, 1000 + 100 * sweep);
    EXPECT_EQ(store.RowCount("sightings"), 3);
    EXPECT_EQ(store.RowCount("sweeps"), 10);
    EXPECT_EQ(store.RowCount("sweep_switches"), 20);
    const TFindResult r = store.Find("00:00:00:00:00:01");
    ASSERT_EQ(r.Devices.size(), 1u);
    ASSERT_EQ(r.Devices[0].Places.size(), 1u);
    EXPECT_EQ(r.Devices[0].Places[0].FirstSeen, 1000);
    EXPECT_EQ(r.Devices[0].Places[0].LastSeen, 1900);
}

// A device that moves: its new edge place comes first, then the uplink that saw it in the same
// sweep, then its old place, kept. A device seen only behind uplinks is found there.
TEST_P(StoreTest, MovedDeviceShowsNewPlaceFirstAndKeepsTheOld) {
    TSightingStore store;
    store.Open(Udl());
    Sweep(store,
          {Switch("127.0.0.2", {Seen("00-11-22-33-44-55", "Gi0/5", false, {"10.0.0.9"}, "laptop")}),
           Switch("127.0.0.3",
                  {Seen("00-11-22-33-44-55", "Gi0/1", true), Seen("00-11-22-33-44-66", "Gi0/1", true)})},
          1000);
    Sweep(store,
          {Switch("127.0.0.3",
                  {Seen("00-11-22-33-44-55", "Gi0/1", true), Seen("00-11-22-33-44-66", "Gi0/1", true)}),
           Switch("127.0.0.4", {Seen("00-11-22-33-44-55", "Gi0/7", false, {"10.0.0.9"}, "laptop")})},
          2000);
    const std::vector<std::string> moved = {"127.0.0.4 Gi0/7", "127.0.0.3 Gi0/1 (uplink)", "127.0.0.2 Gi0/5"};
    for (const char* text : {"0011.2233.4455", "10.0.0.9", "LAPTOP"})
        EXPECT_EQ(PlacesOf(store, text), moved) << text;
    EXPECT_EQ(PlacesOf(store, "00-11-22-33-44-66"), std::vector<std::string>{"127.0.0.3 Gi0/1 (uplink)"});
}

// Two writers with different facts about one place: the one that read its switch earlier
// writes last. The newer facts stay; the times cover both sightings.
TEST_P(StoreTest, OlderSightingWrittenLastKeepsTheNewerFacts) {
    auto fact = [](int32_t ifIndex, int32_t vlan, const std::string& ip, const std::string& name,
                   const std::string& vendor) {
        TSighting s = Seen("00-11-22-33-44-77", "Gi0/9", false, {ip}, name);
        s.IfIndex = ifIndex;
        s.Vlan = vlan;
        s.Vendor = vendor;
        return s;
    };
    TSightingStore older, newer;
    older.Open(Udl());
    newer.Open(Udl());
    TSweepRecord record;
    record.StartedAt = 900;
    const int64_t oldId = older.BeginSweep(record);
    record.StartedAt = 1900;
    const int64_t newId = newer.BeginSweep(record);
    TSwitchRecord now = Switch("127.0.0.2", {fact(7, 30, "10.0.0.30", "printer-new", "NewCo")});
    now.Name = "core-new";
    TSwitchRecord before = Switch("127.0.0.2", {fact(5, 10, "10.0.0.10", "printer-old", "OldCo")});
    before.Name = "core-old";
    newer.RecordSwitch(newId, now, 2000);
    older.RecordSwitch(oldId, before, 1000);

    const TFindResult r = newer.Find("00-11-22-33-44-77");
    ASSERT_EQ(r.Devices.size(), 1u);
    ASSERT_EQ(r.Devices[0].Places.size(), 1u);
    const TFoundPlace& p = r.Devices[0].Places[0];
    EXPECT_EQ(p.IfIndex, 7);
    EXPECT_EQ(p.Vlan, 30);
    EXPECT_EQ(p.Ips, std::vector<std::string>{"10.0.0.30"});
    EXPECT_EQ(p.DeviceName, "printer-new");
    EXPECT_EQ(p.Vendor, "NewCo");
    EXPECT_EQ(p.SwitchName, "core-new");
    EXPECT_EQ(p.FirstSeen, 1000);
    EXPECT_EQ(p.LastSeen, 2000);
}

// Where a device is now is its newest sighting, whatever the order of the sweeps' ids; within
// one sweep, its edge port comes before the uplinks that also saw it, even a little later.
TEST_P(StoreTest, CurrentPlaceIsTheNewestSightingNotTheNewestSweep) {
    TSightingStore first, second;
    first.Open(Udl());
    second.Open(Udl());
    TSweepRecord record;
    const int64_t a = first.BeginSweep(record);  // the lower id, the newer sightings
    const int64_t b = second.BeginSweep(record); // the higher id, read earlier
    second.RecordSwitch(b, Switch("127.0.0.5", {Seen("00-11-22-33-44-88", "Gi0/1")}), 1000);
    first.RecordSwitch(a, Switch("127.0.0.6", {Seen("00-11-22-33-44-88", "Gi0/2")}), 2001);
    first.RecordSwitch(a, Switch("127.0.0.7", {Seen("00-11-22-33-44-88", "Gi0/24", true)}), 2002);
    EXPECT_EQ(PlacesOf(first, "00-11-22-33-44-88"),
              (std::vector<std::string>{"127.0.0.6 Gi0/2", "127.0.0.7 Gi0/24 (uplink)", "127.0.0.5 Gi0/1"}));
}

// A lost race is told by its code, not its text: SQLite's BUSY, PostgreSQL's serialization
// failure; a broken statement is no race.
TEST_P(StoreTest, LostRacesAreToldByTheirCodes) {
    TSightingStore one, two;
    one.Open(Udl());
    two.Open(Udl());
    auto failure = [](const std::function<void()>& step) -> std::optional<vt::EDbError> {
        try {
            step();
        } catch (const vt::EDbError& e) {
            return e;
        }
        return std::nullopt;
    };
    if (GetParam() == StoreBackend::SQLite) {
        two.Connection().Execute("PRAGMA busy_timeout = 50");
        one.Connection().BeginTrans();
        const auto busy = failure([&] { two.Connection().BeginTrans(); });
        one.Connection().RollbackTrans();
        ASSERT_TRUE(busy);
        EXPECT_EQ(busy->Code(), 5); // SQLITE_BUSY
        EXPECT_TRUE(busy->Retryable());
    } else {
        one.Connection().Execute("CREATE TABLE race (n INTEGER)");
        for (TSightingStore* s : {&one, &two}) {
            s->Connection().BeginTrans();
            s->Connection().Execute("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE");
            s->Connection().Execute("SELECT count(*) FROM race");
        }
        one.Connection().Execute("INSERT INTO race VALUES (1)");
        two.Connection().Execute("INSERT INTO race VALUES (2)");
        one.Connection().CommitTrans();
        const auto lost = failure([&] { two.Connection().CommitTrans(); });
        ASSERT_TRUE(lost);
        EXPECT_EQ(lost->SqlState(), "40001");
        EXPECT_TRUE(lost->Retryable());
    }
    const auto broken = failure([&] { one.Connection().Execute("INSERT INTO nowhere VALUES (1)"); });
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->Retryable());
}

// A store that does not answer in time fails the switch instead of holding the sweep: another
// program holds the lock the switch needs, longer than the store's time-out.
TEST_P(StoreTest, AWriteWaitsNoLongerThanTheTimeOut) {
    TSightingStore holder, writer;
    holder.Open(Udl());
    writer.SetTimeoutSeconds(1);
    writer.Open(Udl());
    TSweepRecord record;
    const int64_t id = writer.BeginSweep(record);
    holder.Connection().BeginTrans();
    if (GetParam() == StoreBackend::PostgreSQL)
        holder.Connection().Execute("LOCK TABLE sightings IN ACCESS EXCLUSIVE MODE");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(writer.RecordSwitch(id, Switch("127.0.0.2", {Seen("00-00-00-00-00-01", "Gi0/1")}), 1000),
                 vt::Exception);
    const auto waited = std::chrono::steady_clock::now() - start;
    holder.Connection().RollbackTrans();
    EXPECT_LT(waited, std::chrono::seconds(30)); // a wait without a time-out would end only with the holder
    EXPECT_EQ(writer.RowCount("sweep_switches"), 0);
}

// Which devices each kind of text finds: MAC prefixes in any notation, IPs, name pieces in any
// letter case, hex that may be either, and nothing.
TEST_P(StoreTest, FindsByMacPrefixIpAndName) {
    TSightingStore store;
    store.Open(Udl());
    Sweep(store,
          {Switch("127.0.0.2", {Seen("CA-FE-00-00-00-01", "Gi0/1", false, {"10.1.0.1"}, "Lab 100% printer"),
                                Seen("CA-FE-00-00-00-02", "Gi0/2", false, {"10.1.0.2"}, "cafe-kiosk"),
                                Seen("00-00-0C-00-00-03", "Gi0/3", false, {"10.1.0.3"}, "Cafe_Till"),
                                Seen("00-00-0C-00-00-04", "Gi0/4", false, {"10.1.0.4"}, ""),
                                Seen("00-00-0C-00-00-05", "Gi0/5", false, {"10.1.0.5", "2001:db8::5"}, "")})},
          1000);
    // Sweeps store the ports' descriptions with their sightings; a later sweep's replaces them.
    auto described = [](const std::string& mac, const std::string& port, const std::string& description) {
        TSighting s = Seen(mac, port);
        s.PortDescription = description;
        return s;
    };
    Sweep(store,
          {Switch("127.0.0.2", {described("00-00-0C-00-00-04", "Gi0/4", "Room Fjord"),
                                described("00-00-0C-00-00-03", "Gi0/3", "old text")})},
          1500);
    Sweep(store, {Switch("127.0.0.2", {described("00-00-0C-00-00-03", "Gi0/3", "Desk 4-17 NORD")})}, 2000);
    struct Case {
        const char* text;
        std::vector<std::string> macs;
    };
    const std::vector<Case> cases = {
        {"ca:fe:00", {"CA-FE-00-00-00-01", "CA-FE-00-00-00-02"}},
        {"cafe.0000.0002", {"CA-FE-00-00-00-02"}},
        {"10.1.0.3", {"00-00-0C-00-00-03"}},
        {"10.1.0.30", {}},
        {"CAFE", {"00-00-0C-00-00-03", "CA-FE-00-00-00-01", "CA-FE-00-00-00-02"}}, // MACs and names
        {"e_t", {"00-00-0C-00-00-03"}},                                            // "_" is no wildcard
        {"100%", {"CA-FE-00-00-00-01"}},
        {"kiosk", {"CA-FE-00-00-00-02"}},
        {"t\"x", {}},                  // a quote is text
        {"Ti", {"00-00-0C-00-00-03"}}, // too short for trigrams
        {"nowhere", {}},
        {"fjord", {"00-00-0C-00-00-04"}},       // a piece of a port's description
        {"desk 4-17 n", {"00-00-0C-00-00-03"}}, // the newest description
        {"old text", {}},
        {"Fj", {"00-00-0C-00-00-04"}},
        // IPv6 in any standard form finds the stored form, whole.
        {"2001:DB8:0:0:0:0:0:5", {"00-00-0C-00-00-05"}},
        {"[2001:db8::5]", {"00-00-0C-00-00-05"}},
        {"2001:db8::", {}},
        {"2001:db8::50", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> macs;
        for (const auto& d : store.Find(c.text).Devices)
            macs.push_back(d.MacAddress);
        EXPECT_EQ(macs, c.macs) << c.text;
    }
    const TFindResult room = store.Find("room fjord");
    ASSERT_EQ(room.Devices.size(), 1u);
    ASSERT_EQ(room.Devices[0].Places.size(), 1u);
    EXPECT_EQ(room.Devices[0].Places[0].Port, "Gi0/4");
    EXPECT_EQ(room.Devices[0].Places[0].PortDescription, "Room Fjord");
    EXPECT_EQ(room.Devices[0].Places[0].SwitchAddress, "127.0.0.2");
    const TFindResult some = store.Find("ca", 1);
    EXPECT_TRUE(some.Truncated);
    EXPECT_EQ(some.Devices.size(), 1u);
    EXPECT_THROW(store.Find("ca:fe:zz"), EFindText);
}

// What was seen on each port of a switch: the newest sighting, uplink or not, and its VLANs.
TEST_P(StoreTest, PortSightingsOfASwitch) {
    TSightingStore store;
    store.Open(Udl());
    EXPECT_FALSE(store.HasSwitch("127.0.0.2"));
    auto at = [](const std::string& mac, const std::string& port, int32_t vlan, bool uplink = false) {
        TSighting s = Seen(mac, port, uplink);
        s.Vlan = vlan;
        return s;
    };
    Sweep(store,
          {Switch("127.0.0.2", {at("00-00-00-00-00-01", "Gi0/1", 10), at("00-00-00-00-00-02", "Gi0/2", 10)})},
          1000);
    Sweep(store,
          {Switch("127.0.0.2",
                  {at("00-00-00-00-00-01", "Gi0/1", 10), at("00-00-00-00-00-03", "Gi0/24", 10, true),
                   at("00-00-00-00-00-04", "Gi0/24", 20, true), at("00-00-00-00-00-05", "Gi0/24", -1, true)}),
           Switch("127.0.0.3", {at("00-00-00-00-00-06", "Gi0/2", 30)})},
          2000);
    EXPECT_TRUE(store.HasSwitch("127.0.0.2"));
    EXPECT_FALSE(store.HasSwitch("127.0.0.9"));
    std::vector<std::string> ports;
    for (const auto& [port, seen] : store.PortSightings("127.0.0.2"))
        ports.push_back(port + " " + std::to_string(seen.LastSeen) + (seen.Uplink ? " uplink " : " edge ") +
                        std::to_string(seen.Vlans));
    EXPECT_EQ(ports,
              (std::vector<std::string>{"Gi0/1 2000 edge 1", "Gi0/2 1000 edge 1", "Gi0/24 2000 uplink 2"}));
}

// Each port's status as the sweeps read it: the newest reading counts, and the last time a sweep
// found it up stays until a later one finds it up again. A reading older than the stored one
// (a slow switch of an earlier sweep) changes nothing.
TEST_P(StoreTest, PortStatesKeepTheLastTimeAPortWasUp) {
    TSightingStore store;
    store.Open(Udl());
    auto states = [](std::vector<TPortState> ports) {
        TSwitchRecord s = Switch("127.0.0.2", {});
        s.PortStates = std::move(ports);
        return s;
    };
    Sweep(store, {states({{"Gi0/1", 1, 0}, {"Gi0/2", 2, 500}})}, 1000);
    Sweep(store, {states({{"Gi0/1", 2, 1500}, {"Gi0/2", 2, 500}})}, 2000);
    Sweep(store, {states({{"Gi0/1", 1, 0}})}, 1800); // older than the last reading
    auto lastUp = [&] {
        std::vector<std::string> out;
        for (const auto& [port, seen] : store.PortSightings("127.0.0.2"))
            out.push_back(port + " " + std::to_string(seen.LastUp) + " " + std::to_string(seen.LastSeen));
        return out;
    };
    EXPECT_EQ(lastUp(), (std::vector<std::string>{"Gi0/1 1800 0"}));
    vt::TDbQuery q(store.Connection());
    q.SetSQL("SELECT port, oper_status, changed_at, read_at FROM port_states ORDER BY port");
    std::vector<std::string> rows;
    for (q.Open(); !q.Eof(); q.Next())
        rows.push_back(q.FieldByName("port") + " " + q.FieldByName("oper_status") + " " +
                       q.FieldByName("changed_at") + " " + q.FieldByName("read_at"));
    EXPECT_EQ(rows, (std::vector<std::string>{"Gi0/1 2 1500 2000", "Gi0/2 2 500 2000"}));
}

// A sweep's links come back in the order it found them, with both ends; a sweep without any
// has none, and the newest finished sweep is the map's default.
TEST_P(StoreTest, SweepLinksComeBackAsTheSweepSawThem) {
    TSightingStore store;
    store.Open(Udl());
    EXPECT_EQ(store.LastFinishedSweep(), 0);
    TSweepRecord record;
    record.Seed = "127.0.0.2";
    record.StartedAt = 100;
    const int64_t first = store.BeginSweep(record);
    TSweptLink a{
        {"127.0.0.2", "core", 5, "Te1/0/19", 3, 10000000000}, {"127.0.0.3", "acc", 1, "Te1/0/1", 2, 0}, true};
    TSweptLink b{{"127.0.0.2", "core", 6, "Gi1/0/24", 0, 0}, {"", "phone", 0, "Port 1", 0, 0}, false};
    store.RecordSwitch(first, Switch("127.0.0.2", {}), 100);
    store.RecordPlacement(first, {}, 200, SweepEnding::Complete, {a, b});
    const int64_t second = store.BeginSweep(record);
    store.RecordPlacement(second, {}, 300, SweepEnding::Complete);
    const int64_t unfinished = store.BeginSweep(record);
    EXPECT_EQ(store.LastFinishedSweep(), second);
    EXPECT_TRUE(store.SweepLinks(second).empty());
    EXPECT_TRUE(store.SweepLinks(unfinished).empty());
    const auto links = store.SweepLinks(first);
    ASSERT_EQ(links.size(), 2u);
    auto text = [](const TLinkEnd& e) {
        return e.Address + "|" + e.Name + "|" + std::to_string(e.IfIndex) + "|" + e.Port + "|" +
               std::to_string(e.Duplex) + "|" + std::to_string(e.Speed);
    };
    EXPECT_EQ(text(links[0].Near), "127.0.0.2|core|5|Te1/0/19|3|10000000000");
    EXPECT_EQ(text(links[0].Far), "127.0.0.3|acc|1|Te1/0/1|2|0");
    EXPECT_TRUE(links[0].FarSwept && links[0].DuplexMismatch());
    EXPECT_EQ(text(links[1].Far), "|phone|0|Port 1|0|0");
    EXPECT_FALSE(links[1].FarSwept);
    EXPECT_EQ(store.Sweep(first).FinishedAt, 200);
    EXPECT_THROW(store.Sweep(99), EStore);
    // The links go with their sweep when it grows too old.
    store.RemoveOlderThan(250);
    EXPECT_TRUE(store.SweepLinks(first).empty());
    EXPECT_EQ(store.RowCount("sweep_links"), 0);
}

// Sweeps that ended before the limit go with their switches' results, and the sightings last
// seen before it; a place seen since keeps its first-seen time and loses only its reference to
// the removed sweep. An unfinished sweep stays, whatever its age.
TEST_P(StoreTest, OldSweepsAndSightingsAreRemovedWithTheirOrphans) {
    TSightingStore store;
    store.Open(Udl());
    const int64_t day = 86400;
    Sweep(store,
          {Switch("127.0.0.2", {Seen("00-00-00-00-00-01", "Gi0/1", false, {"10.0.0.1"}, "gone-pc"),
                                Seen("00-00-00-00-00-02", "Gi0/2", false, {"10.0.0.2"}, "kept-pc")})},
          1000);
    TSweepRecord unfinished;
    unfinished.StartedAt = 900;
    store.BeginSweep(unfinished);
    Sweep(store, {Switch("127.0.0.2", {Seen("00-00-00-00-00-02", "Gi0/2", false, {"10.0.0.2"}, "kept-pc")})},
          1000 + 100 * day);
    const TStoreRemoval removed = store.RemoveOlderThan(1000 + 50 * day);
    EXPECT_EQ(removed.Sweeps, 1);
    EXPECT_EQ(removed.Sightings, 1);
    EXPECT_EQ(store.RowCount("sweeps"), 2);
    EXPECT_EQ(store.RowCount("sweep_switches"), 1);
    EXPECT_EQ(store.RowCount("sightings"), 1);
    for (const char* text : {"00-00-00-00-00-01", "10.0.0.1", "gone"})
        EXPECT_TRUE(store.Find(text).Devices.empty()) << text;
    for (const char* text : {"00-00-00-00-00-02", "10.0.0.2", "kept"})
        EXPECT_EQ(PlacesOf(store, text), std::vector<std::string>{"127.0.0.2 Gi0/2"}) << text;
    const TFindResult kept = store.Find("kept-pc");
    ASSERT_EQ(kept.Devices.size(), 1u);
    EXPECT_EQ(kept.Devices[0].Places[0].FirstSeen, 1000);
    vt::TDbQuery q(store.Connection());
    q.SetSQL("SELECT first_sweep, last_sweep FROM sightings");
    q.Open();
    EXPECT_EQ(q.FieldByName("first_sweep"), "");
    EXPECT_EQ(q.FieldByName("last_sweep"), "3");
    q.Close();
    // Nothing older is left: a second pass removes nothing.
    const TStoreRemoval again = store.RemoveOlderThan(1000 + 50 * day);
    EXPECT_EQ(again.Sweeps + again.Sightings, 0);
}

// A switch whose write fails half-way (the database refuses one of its addresses) leaves
// nothing; the switches before it stay whole, and the next one is written.
TEST_P(StoreTest, FailedSwitchLeavesNothingOfItself) {
    TSightingStore store;
    store.Open(Udl());
    if (GetParam() == StoreBackend::PostgreSQL) {
        store.Connection().Execute("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION"
                                   " 'refused'; END $$ LANGUAGE plpgsql");
        store.Connection().Execute("CREATE TRIGGER refuse BEFORE INSERT ON sightings FOR EACH ROW"
                                   " WHEN (NEW.ips = '10.6.6.6') EXECUTE FUNCTION refuse()");
    } else {
        store.Connection().Execute(
            "CREATE TRIGGER refuse BEFORE INSERT ON sightings WHEN NEW.ips = '10.6.6.6'"
            " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    TSweepRecord record;
    record.Seed = "127.0.0.2";
    const int64_t id = store.BeginSweep(record);
    store.RecordSwitch(id, Switch("127.0.0.2", {Seen("00-00-00-00-00-01", "Gi0/1")}), 1000);
    const auto broken = Switch("127.0.0.3", {Seen("00-00-00-00-00-02", "Gi0/1", false, {"10.0.0.2"}),
                                             Seen("00-00-00-00-00-03", "Gi0/2", false, {"10.6.6.6"})});
    try {
        store.RecordSwitch(id, broken, 1000);
        ADD_FAILURE() << "the refused address raised nothing";
    } catch (const vt::Exception& e) {
        EXPECT_NE(e.Message().find("refused"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(store.Connection().InTransaction());
    EXPECT_EQ(store.RowCount("sweep_switches"), 1);
    EXPECT_EQ(store.RowCount("sightings"), 1);
    EXPECT_TRUE(store.Find("10.0.0.2").Devices.empty());
    store.RecordSwitch(id, Switch("127.0.0.4", {Seen("00-00-00-00-00-04", "Gi0/1")}), 1000);
    EXPECT_EQ(store.RowCount("sightings"), 2);
}

// Two writers open the same new store at once (one migrates, the other waits) and record the
// same switches in opposite orders: nothing is lost and no place is doubled.
TEST_P(StoreTest, ConcurrentWritersLoseNothing) {
    const int switches = 8, macsPerSwitch = 40;
    std::vector<TSwitchRecord> network;
    for (int s = 0; s < switches; ++s) {
        std::vector<TSighting> seen;
        for (int m = 0; m < macsPerSwitch; ++m) {
            char mac[32];
            std::snprintf(mac, sizeof mac, "00-00-00-00-%02X-%02X", m % 24, m); // 24 shared MACs
            seen.push_back(Seen(mac, "Gi0/" + std::to_string(m), m == 0, {"10.0." + std::to_string(m) + ".1"},
                                "host-" + std::to_string(m)));
        }
        network.push_back(Switch("127.0.1." + std::to_string(s), seen));
    }
    auto writer = [&](bool reverse, int64_t at, int& recorded, std::string& error) {
        try {
            TSightingStore store;
            store.Open(Udl());
            TSweepRecord record;
            record.StartedAt = at;
            const int64_t id = store.BeginSweep(record);
            for (int i = 0; i < switches; ++i)
                recorded += store.RecordSwitch(
                    id, network[static_cast<std::size_t>(reverse ? switches - 1 - i : i)], at + i);
            store.FinishSweep(id, at + switches);
        } catch (const std::exception& e) {
            error = e.what();
        }
    };
    int recordedA = 0, recordedB = 0;
    std::string errorA, errorB;
    std::thread a(writer, false, 1000, std::ref(recordedA), std::ref(errorA));
    std::thread b(writer, true, 2000, std::ref(recordedB), std::ref(errorB));
    a.join();
    b.join();
    EXPECT_EQ(errorA, "");
    EXPECT_EQ(errorB, "");
    EXPECT_EQ(recordedA, switches * macsPerSwitch);
    EXPECT_EQ(recordedB, switches * macsPerSwitch);

    TSightingStore store;
    store.Open(Udl());
    EXPECT_EQ(store.RowCount("store_version"), StoreSchemaVersion());
    EXPECT_EQ(store.RowCount("sweeps"), 2);
    EXPECT_EQ(store.RowCount("sweep_switches"), 2 * switches);
    EXPECT_EQ(store.RowCount("sightings"), switches * macsPerSwitch);
    // Each device found once by its IP and by its name, at every switch that saw it.
    for (const char* text : {"10.0.5.1", "host-5"}) {
        const TFindResult found = store.Find(text);
        ASSERT_EQ(found.Devices.size(), 1u) << text;
        EXPECT_EQ(found.Devices[0].MacAddress, "00-00-00-00-05-05") << text;
        EXPECT_EQ(found.Devices[0].Places.size(), static_cast<std::size_t>(switches)) << text;
    }
    // Whichever writer came first, a place keeps the earliest first-seen and the latest last-seen.
    const TFindResult r = store.Find("00-00-00-00-00-00");
    ASSERT_EQ(r.Devices.size(), 1u);
    ASSERT_EQ(r.Devices[0].Places.size(), static_cast<std::size_t>(switches));
    for (const auto& p : r.Devices[0].Places) {
        EXPECT_GE(p.LastSeen, 2000);
        EXPECT_LT(p.FirstSeen, 2000);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest,
                         ::testing::Values(StoreBackend::SQLite, StoreBackend::PostgreSQL),
                         [](const auto& p) {
                             return std::string(p.param == StoreBackend::SQLite ? "SQLite" : "PostgreSQL");
                         });

// Without a UDL the store lives beside the user's settings and is made on first use.
TEST(StoreDefault, CreatedBesideTheSettingsOnFirstUse) {
    TTempDir home;
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1), 0);
    const std::string udl = TSightingStore::DefaultUdlPath();
    EXPECT_EQ(udl, home / "Veltrana/Sightings.udl");
    {
        TSightingStore store;
        store.Open();
        Sweep(store, {Switch("127.0.0.2", {Seen("00-00-00-00-00-01", "Gi0/1")})}, 1000);
    }
    EXPECT_TRUE(std::filesystem::exists(home / "Veltrana/Sightings.db"));
    TSightingStore again;
    again.Open(udl);
    EXPECT_EQ(again.RowCount("sightings"), 1);
}

// The upserts are SQLite's and PostgreSQL's: another database is refused at once, by name.
TEST(StoreDefault, OtherDatabasesAreRefusedByName) {
    TTempDir dir;
    dbtest::WriteUdl(dir / "store.udl", dbtest::ScriptedOdbcConnectionString());
    TSightingStore store;
    try {
        store.Open(dir / "store.udl");
        ADD_FAILURE() << "opened";
    } catch (const vt::Exception& e) {
        EXPECT_EQ(e.Message(), "The store of sightings at " + dir / "store.udl" +
                                   " needs SQLite or PostgreSQL, not 'Scripted'.");
    }
    EXPECT_FALSE(store.Connection().Connected());
}

} // namespace
