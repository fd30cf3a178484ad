// Two whole sweeps of the fixture network (data/sweep) at once, each with a connection of its
// own, into one store of sightings: a SQLite file, and a database on the PostgreSQL server that
// scripts/run-ctest starts (reached over its socket, as the agents need a private network
// namespace). The sweeps share switches, places and devices:
//   A: seed core .1, allowed 127.0.1.0/30: core, dist-1, dist-2; the hosts behind dist's uplinks.
//   B: seed dist-2 .3, allowed 127.0.0.0/8: every switch, the dead one too; hosts on their edges.
#include "app/SweepStore.h"
#include "store/SightingStore.h"
#include "sweep/Sweep.h"
#include "tests/DbTestSupport.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <atomic>
#include <barrier>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

// A SQLite store of sightings in dir, opened through its UDL as a user's would be.
void OpenSqliteStore(const dbtest::TTempDir& dir, TSightingStore& store) {
    const std::string udl = dir / "store.udl";
    dbtest::WriteUdl(udl, "Provider=SQLite;Data Source=sightings.db");
    store.Open(udl);
}

const std::string DataDir = PL_SWEEP_DATA;

const std::map<std::string, std::string> Network{{"127.0.1.1", "core"},      {"127.0.1.2", "dist-1"},
                                                 {"127.0.1.3", "dist-2"},    {"127.0.1.11", "access-1"},
                                                 {"127.0.1.12", "access-2"}, {"127.0.1.13", "access-3"},
                                                 {"127.0.1.14", "access-4"}};

enum class StoreBackend { SQLite, PostgreSQL };

// Records a sweep's switches as the program does (each as it finishes, placed at the end), as
// seen at one time. Both sweeps meet once when opening their sweeps and again before their
// first switch is written, so their SNMP runs and their writes overlap whichever finishes
// querying first. The later sweep opens its sweep after the meeting: the newer sweep is the one
// that sees the devices later, as for sweeps started by hand.
class TLockstepSink : public TSweepStoreSink {
public:
    TLockstepSink(TSightingStore& store, int64_t seenAt, bool later, std::barrier<>& meet)
        : TSweepStoreSink(store), FSeenAt(seenAt), FLater(later), FMeet(meet) {
        KeepDays = 0; // its sightings' times are of 1970
    }

    void SweepStarted(const TSweepRecord& record) override {
        if (FLater)
            FMeet.arrive_and_wait();
        TSweepStoreSink::SweepStarted(record);
        if (!FLater)
            FMeet.arrive_and_wait();
    }
    void SwitchDone(const TSwitchRecord& swept) override {
        if (!FWriting) {
            FMeet.arrive_and_wait();
            FWriting = true;
        }
        TSwitchRecord at = swept;
        at.SeenAt = FSeenAt;
        TSweepStoreSink::SwitchDone(at);
    }

private:
    int64_t FSeenAt;
    bool FLater;
    std::barrier<>& FMeet;
    bool FWriting = false;
};

class SweepStore : public testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override {
        if (GetParam() == StoreBackend::PostgreSQL) {
            REQUIRE_PG(pg);
            FPg.emplace(pg);
            dbtest::WriteUdl(Udl(), FPg->ConnectionString());
        } else {
            dbtest::WriteUdl(Udl(), "Provider=SQLite;Data Source=sightings.db");
        }
        for (const auto& [address, name] : Network) {
            FAgents.push_back(std::make_unique<TTestAgent>(
                address, 161, "lantor", LoadSnmpRecFile(DataDir + "/" + name + ".snmprec")));
            FAgents.back()->Start();
        }
    }
    std::string Udl() const { return FDir / "store.udl"; }

    static TSweepOptions Options(const std::string& seed, const std::string& allow) {
        TSweepOptions o;
        o.Seed = seed;
        o.Allowed.Add(ParsePrefix(allow));
        o.HopLimit = 3;
        o.Parallel = 4;
        o.Query.TimeoutMs = 150;
        o.Query.Retries = 1;
        return o;
    }

    dbtest::TTempDir FDir;
    std::optional<dbtest::TPgDatabase> FPg;
    std::vector<std::unique_ptr<TTestAgent>> FAgents;
};

// One sweep in a thread: opens the new store (both at once: one migrates, the other waits).
struct TSweepThread {
    TSweepResult Result;
    int Recorded = 0;
    std::string Error;

    void Run(const std::string& udl, const TSweepOptions& options, int64_t seenAt, bool later,
             std::barrier<>& meet) {
        TSightingStore store;
        try {
            store.Open(udl);
        } catch (const std::exception& e) {
            Error = e.what();
            meet.arrive_and_drop(); // the other sweep goes on alone
            return;
        }
        TLockstepSink sink(store, seenAt, later, meet);
        Result = TSweep(options).Run(&sink);
        Recorded = sink.Recorded;
        for (const auto& e : sink.Errors)
            Error += e + "\n";
        Error += sink.Lost;
    }
};

// "switch port edge|uplink first last" of each place of a device.
using TPlaces = std::set<std::string>;

std::string Place(const std::string& address, const std::string& port, bool uplink, int64_t first,
                  int64_t last) {
    return address + " " + port + (uplink ? " uplink " : " edge ") + std::to_string(first) + " " +
           std::to_string(last);
}

TEST_P(SweepStore, TwoConcurrentSweepsLoseNothing) {
    const int64_t atA = 1000, atB = 2000;
    std::barrier<> meet(2);
    TSweepThread a, b;
    std::thread ta([&] { a.Run(Udl(), Options("127.0.1.1", "127.0.1.0/30"), atA, false, meet); });
    std::thread tb([&] { b.Run(Udl(), Options("127.0.1.3", "127.0.0.0/8"), atB, true, meet); });
    ta.join();
    tb.join();
    ASSERT_EQ(a.Error, "");
    ASSERT_EQ(b.Error, "");
    ASSERT_EQ(a.Result.Switches.size(), 3u);
    ASSERT_EQ(b.Result.Switches.size(), 8u);

    // What each sweep saw: a place seen by both keeps A's first and B's last time.
    std::map<std::string, std::map<std::tuple<std::string, std::string, bool>, std::pair<int64_t, int64_t>>>
        seen;
    std::set<std::string> results; // "seed address reached|failed"
    int recordedA = 0, recordedB = 0;
    for (const auto* r : {&a.Result, &b.Result}) {
        const int64_t at = r == &a.Result ? atA : atB;
        for (const auto& s : r->Switches) {
            results.insert(r->Record.Seed + " " + s.Swept.Address +
                           (s.Swept.Error.empty() ? " reached" : " failed"));
            (r == &a.Result ? recordedA : recordedB) += static_cast<int>(s.Swept.Sightings.size());
            for (const auto& g : s.Swept.Sightings) {
                auto [it, added] =
                    seen[g.MacAddress.Text()].try_emplace({s.Swept.Address, g.Port, g.Uplink}, at, at);
                it->second.second = at;
            }
        }
    }
    EXPECT_EQ(a.Recorded, recordedA);
    EXPECT_EQ(b.Recorded, recordedB);

    TSightingStore store;
    store.Open(Udl());
    EXPECT_EQ(store.RowCount("sweeps"), 2);
    EXPECT_EQ(store.RowCount("sweep_switches"), 11);
    std::set<std::string> stored;
    vt::TDbQuery q(store.Connection());
    q.SetSQL("SELECT s.seed, w.address, w.error, s.finished_at FROM sweep_switches w"
             " JOIN sweeps s ON s.id = w.sweep_id");
    for (q.Open(); !q.Eof(); q.Next()) {
        EXPECT_NE(q.FieldByName("finished_at"), "") << q.FieldByName("seed");
        stored.insert(q.FieldByName("seed") + " " + q.FieldByName("address") +
                      (q.FieldByName("error").empty() ? " reached" : " failed"));
    }
    q.Close();
    EXPECT_EQ(stored, results);

    // Every place once, with its times; Find answers each device with all its places.
    std::size_t places = 0, sharedPlaces = 0;
    for (const auto& [mac, where] : seen) {
        SCOPED_TRACE(mac);
        TPlaces expected;
        for (const auto& [key, times] : where) {
            expected.insert(
                Place(std::get<0>(key), std::get<1>(key), std::get<2>(key), times.first, times.second));
            sharedPlaces += times.first != times.second;
        }
        places += where.size();
        const TFindResult found = store.Find(mac);
        ASSERT_EQ(found.Devices.size(), 1u);
        TPlaces got;
        for (const auto& p : found.Devices[0].Places)
            got.insert(Place(p.SwitchAddress, p.Port, p.Uplink, p.FirstSeen, p.LastSeen));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(found.Devices[0].Places.size(), expected.size());
    }
    EXPECT_EQ(store.RowCount("sightings"), static_cast<int64_t>(places));
    EXPECT_GT(sharedPlaces, 0u); // the sweeps did write the same rows

    // A host that A saw behind dist-1's uplink and B on its access port: where it is now comes
    // first. The router's port on the core, seen by both: one place, from A's time to B's.
    const TFindResult host = store.Find("0050.5600.0b02");
    ASSERT_EQ(host.Devices.size(), 1u);
    ASSERT_EQ(host.Devices[0].Places.size(), 2u);
    const auto& now = host.Devices[0].Places[0];
    EXPECT_EQ(Place(now.SwitchAddress, now.Port, now.Uplink, now.FirstSeen, now.LastSeen),
              Place("127.0.1.11", "Gi0/2", false, atB, atB));
    EXPECT_TRUE(host.Devices[0].Places[1].Uplink);
    const TFindResult router = store.Find("00:50:56:00:88:01");
    ASSERT_EQ(router.Devices.size(), 1u);
    ASSERT_EQ(router.Devices[0].Places.size(), 1u);
    const auto& r = router.Devices[0].Places[0];
    EXPECT_EQ(Place(r.SwitchAddress, r.Port, r.Uplink, r.FirstSeen, r.LastSeen),
              Place("127.0.1.1", "Gi0/6", false, atA, atB));
}

// The PostgreSQL server goes away in the middle of a sweep, after some switches are stored: its
// connection is ended (as a restart ends it), and in the second case new connections are
// refused as well. The switches stored stay; a restarted server gets the rest.
struct TLostCase {
    std::string Name;
    int After;    // switches stored before the server goes
    bool Refuses; // new connections are refused from then on
};

class SweepStoreLost : public testing::TestWithParam<TLostCase> {
protected:
    void SetUp() override {
        for (const auto& [address, name] : Network) {
            FAgents.push_back(std::make_unique<TTestAgent>(
                address, 161, "lantor", LoadSnmpRecFile(DataDir + "/" + name + ".snmprec")));
            FAgents.back()->Start();
        }
    }
    std::vector<std::unique_ptr<TTestAgent>> FAgents;
};

// Ends the store's server connections after some switches, as the server does when it goes.
class TServerGoesSink : public TSweepStoreSink {
public:
    TServerGoesSink(TSightingStore& store, const dbtest::TPgServer& server, const dbtest::TPgDatabase& db,
                    const TLostCase& lost)
        : TSweepStoreSink(store), FServer(server), FDb(db), FCase(lost) {}
    void SwitchDone(const TSwitchRecord& swept) override {
        TSweepStoreSink::SwitchDone(swept);
        if (Switches != FCase.After || FGone)
            return;
        FGone = true;
        vt::TDbConnection admin;
        admin.SetConnectionString(FServer.ConnectionString());
        admin.Open();
        if (FCase.Refuses)
            admin.Execute("ALTER DATABASE " + FDb.Name() + " WITH ALLOW_CONNECTIONS false");
        admin.Execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                      FDb.Name() + "'");
    }

private:
    const dbtest::TPgServer& FServer;
    const dbtest::TPgDatabase& FDb;
    TLostCase FCase;
    bool FGone = false;
};

TEST_P(SweepStoreLost, SwitchesStoredBeforeTheServerWentAreKept) {
    const TLostCase& c = GetParam();
    REQUIRE_PG(pg);
    dbtest::TPgDatabase db(pg);
    dbtest::TTempDir dir;
    const std::string udl = dir / "store.udl";
    dbtest::WriteUdl(udl, db.ConnectionString());
    TSweepOptions o;
    o.Seed = "127.0.1.1";
    o.Allowed.Add(ParsePrefix("127.0.0.0/8"));
    o.Parallel = 1; // one switch at a time: the server goes between two of them
    o.Query.TimeoutMs = 150;
    o.Query.Retries = 1;

    TSightingStore store;
    store.Open(udl);
    TServerGoesSink sink(store, pg, db, c);
    const TSweepResult result = TSweep(o).Run(&sink);
    store.Close();
    {
        vt::TDbConnection admin;
        admin.SetConnectionString(pg.ConnectionString());
        admin.Open();
        admin.Execute("ALTER DATABASE " + db.Name() + " WITH ALLOW_CONNECTIONS true");
    }

    TSightingStore after;
    after.Open(udl);
    EXPECT_EQ(after.RowCount("sweep_switches"), sink.Switches);
    vt::TDbQuery q(after.Connection());
    q.SetSQL("SELECT finished_at, ending FROM sweeps");
    q.Open();
    ASSERT_FALSE(q.Eof());
    if (!c.Refuses) {
        // One reconnect, and the sweep went on to its end.
        EXPECT_EQ(result.Stopped, "");
        EXPECT_EQ(sink.Switches, 8);
        EXPECT_TRUE(sink.Errors.empty()) << sink.Errors.front();
        EXPECT_EQ(q.FieldByName("ending"), SweepEnding::Complete);
        return;
    }
    // The sweep stopped sending and said why; what was stored stays, without an end mark
    // until a later program places it.
    EXPECT_NE(result.Stopped.find("The store of sightings cannot be reached"), std::string::npos)
        << result.Stopped;
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(sink.Switches, c.After);
    EXPECT_LT(static_cast<int>(result.Switches.size()), 8);
    EXPECT_EQ(q.FieldByName("finished_at"), "");
    q.Close();
    // A later program finds it (its owner is this live process: by its silence) and places it.
    const std::vector<int64_t> placed = PlaceAbandonedSweeps(after, 0);
    ASSERT_EQ(placed.size(), 1u);
    q.Open();
    EXPECT_EQ(q.FieldByName("ending"), SweepEnding::Abandoned);
    EXPECT_NE(q.FieldByName("finished_at"), "");
    q.Close();
    // The core (the first switch) was stored: the router on its edge port is found there.
    const TFindResult router = after.Find("00:50:56:00:88:01");
    ASSERT_EQ(router.Devices.size(), 1u);
    EXPECT_EQ(router.Devices[0].Places[0].SwitchAddress, "127.0.1.1");
}

// Each sighting carries the time its switch was read, not the sweep's start or the time of the
// placement: access-4 never answers, so dist-2, which asks it for its port's MAC, is read more
// than a second after the core.
TEST(SweepStoreSink, ASightingIsSeenWhenItsSwitchWasRead) {
    std::vector<std::unique_ptr<TTestAgent>> agents;
    for (const auto& [address, name] : Network) {
        agents.push_back(std::make_unique<TTestAgent>(address, 161, "lantor",
                                                      LoadSnmpRecFile(DataDir + "/" + name + ".snmprec")));
        if (address == "127.0.1.14")
            agents.back()->SetFault(TAgentFault::Silent);
        agents.back()->Start();
    }
    dbtest::TTempDir dir;
    TSightingStore store;
    OpenSqliteStore(dir, store);
    TSweepStoreSink sink(store);
    TSweepOptions o;
    o.Seed = "127.0.1.1";
    o.Allowed.Add(ParsePrefix("127.0.0.0/8"));
    o.Query.TimeoutMs = 1100;
    o.Query.Retries = 0;
    const TSweepResult result = TSweep(o).Run(&sink);
    ASSERT_TRUE(sink.Errors.empty()) << sink.Errors.front();

    std::map<std::string, int64_t> readAt; // switch -> when it was read
    vt::TDbQuery q(store.Connection());
    q.SetSQL("SELECT address, recorded_at FROM sweep_switches");
    for (q.Open(); !q.Eof(); q.Next())
        readAt[q.FieldByName("address")] = std::stoll(q.FieldByName("recorded_at"));
    q.Close();
    for (const auto& s : result.Switches)
        EXPECT_EQ(readAt[s.Swept.Address], s.Swept.SeenAt) << s.Swept.Address;
    ASSERT_LT(readAt["127.0.1.1"], readAt["127.0.1.3"]);
    q.SetSQL("SELECT switch_address, first_seen, last_seen FROM sightings");
    std::set<std::string> switches;
    for (q.Open(); !q.Eof(); q.Next()) {
        const std::string address = q.FieldByName("switch_address");
        switches.insert(address);
        EXPECT_EQ(std::stoll(q.FieldByName("first_seen")), readAt[address]) << address;
        EXPECT_EQ(std::stoll(q.FieldByName("last_seen")), readAt[address]) << address;
    }
    EXPECT_TRUE(switches.count("127.0.1.1") && switches.count("127.0.1.3"));
}

#ifndef _WIN32 // the test server runs beside the Linux tests only
// A TCP door to the test server's socket that can freeze: from then on it passes nothing either
// way, takes no new connection and keeps the open ones, as a stopped server does.
class TFreezingProxy {
public:
    explicit TFreezingProxy(std::string socketPath) : FSocketPath(std::move(socketPath)) {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FListen, 16) != 0 ||
            ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            throw std::runtime_error("the proxy cannot listen");
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TFreezingProxy() {
        FStop = true;
        FThread.join();
        for (int fd : FOpen)
            ::close(fd);
        ::close(FListen);
    }
    int Port() const { return FPort; }
    void Freeze() { FFrozen = true; }

private:
    void Run() {
        std::map<int, int> peer;
        while (!FStop) {
            std::vector<pollfd> fds;
            if (!FFrozen) {
                fds.push_back({FListen, POLLIN, 0});
                for (const auto& [fd, other] : peer)
                    fds.push_back({fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0 || FFrozen)
                continue;
            for (const auto& p : fds) {
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                if (p.fd == FListen) {
                    const int client = ::accept(FListen, nullptr, nullptr);
                    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un u{};
                    u.sun_family = AF_UNIX;
                    std::snprintf(u.sun_path, sizeof u.sun_path, "%s", FSocketPath.c_str());
                    if (::connect(server, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0) {
                        ::close(client);
                        ::close(server);
                        continue;
                    }
                    peer[client] = server;
                    peer[server] = client;
                    FOpen.push_back(client);
                    FOpen.push_back(server);
                    continue;
                }
                char buffer[65536];
                const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                if (n <= 0) {
                    peer.erase(peer[p.fd]);
                    peer.erase(p.fd);
                    continue;
                }
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t w = ::write(peer[p.fd], buffer + sent, static_cast<std::size_t>(n - sent));
                    if (w <= 0)
                        break;
                    sent += w;
                }
            }
        }
    }

    std::string FSocketPath;
    int FListen = -1;
    int FPort = 0;
    std::vector<int> FOpen;
    std::atomic<bool> FFrozen{false};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Freezes the server's door after some switches.
class TFreezeSink : public TSweepStoreSink {
public:
    TFreezeSink(TSightingStore& store, TFreezingProxy& proxy, int after)
        : TSweepStoreSink(store), FProxy(proxy), FAfter(after) {}
    void SwitchDone(const TSwitchRecord& swept) override {
        TSweepStoreSink::SwitchDone(swept);
        if (Switches == FAfter)
            FProxy.Freeze();
    }

private:
    TFreezingProxy& FProxy;
    int FAfter;
};

// A server that stops answering in the middle of a sweep (no time-out of its own ends the wait,
// as it runs nothing): the sweep gives up on it within its deadline, stops sending and says so;
// the switches stored before stay.
TEST(SweepStoreFrozen, AServerThatStopsAnsweringStopsTheSweepInsteadOfHangingIt) {
    REQUIRE_PG(pg);
    if (pg.Host.empty() || pg.Host[0] != '/')
        GTEST_SKIP() << "needs the server's socket folder (inside the private network namespace)";
    std::vector<std::unique_ptr<TTestAgent>> agents;
    for (const auto& [address, name] : Network) {
        agents.push_back(std::make_unique<TTestAgent>(address, 161, "lantor",
                                                      LoadSnmpRecFile(DataDir + "/" + name + ".snmprec")));
        agents.back()->Start();
    }
    dbtest::TPgDatabase db(pg);
    TFreezingProxy proxy(pg.Host + "/.s.PGSQL." + pg.Port);
    dbtest::TPgServer door = pg;
    door.Host = "127.0.0.1";
    door.Port = std::to_string(proxy.Port());
    dbtest::TTempDir dir;
    const std::string udl = dir / "store.udl";
    dbtest::WriteUdl(udl, door.ConnectionString(db.Name()));
    // Left to the call that hangs: it may come back after this test. Held from a static, it is
    // still reachable at exit, as the program's own abandoned store is.
    static TSightingStore* const store = new TSightingStore;
    store->SetTimeoutSeconds(1);
    store->Open(udl);
    TSweepOptions o;
    o.Seed = "127.0.1.1";
    o.Allowed.Add(ParsePrefix("127.0.0.0/8"));
    o.Parallel = 1;
    o.Query.TimeoutMs = 150;
    o.Query.Retries = 1;
    TSweepResult result;
    {
        TFreezeSink sink(*store, proxy, 2);
        result = TSweep(o).Run(&sink);
        EXPECT_TRUE(sink.Hung());
        EXPECT_EQ(sink.Switches, 2);
        EXPECT_NE(result.Stopped.find("did not answer within"), std::string::npos) << result.Stopped;
        EXPECT_TRUE(result.Cancelled);
        EXPECT_LT(static_cast<int>(result.Switches.size()), 8);
    }
    // Straight to the server: the two switches are there, the sweep without its end mark.
    TSightingStore direct;
    const std::string directUdl = dir / "direct.udl";
    dbtest::WriteUdl(directUdl, db.ConnectionString());
    direct.Open(directUdl);
    EXPECT_EQ(direct.RowCount("sweep_switches"), 2);
    vt::TDbQuery q(direct.Connection());
    q.SetSQL("SELECT finished_at FROM sweeps");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("finished_at"), "");
}

#endif

// A switch the store refuses is reported, and the switches after it are still stored.
TEST(SweepStoreSink, GoesOnStoringAfterASwitchTheStoreRefused) {
    dbtest::TTempDir dir;
    TSightingStore store;
    OpenSqliteStore(dir, store);
    TSweepStoreSink sink(store);
    TSweepRecord record;
    record.Seed = "127.0.1.1";
    sink.SweepStarted(record);
    auto swept = [](const std::string& address, const std::string& mac) {
        TSwitchRecord s;
        s.Address = address;
        s.SeenAt = 1000;
        s.Observed.Ports.push_back({1, "Gi0/1", 10, {{TMacAddress::Parse(mac), -1}}, "", ""});
        return s;
    };
    sink.SwitchDone(swept(std::string("127.0.1.1\0", 10), "00-00-00-00-00-01")); // no text the store takes
    sink.SwitchDone(swept("127.0.1.2", "00-00-00-00-00-02"));
    record.FinishedAt = 1001;
    record.Ending = SweepEnding::Complete;
    sink.SweepFinished(record);
    EXPECT_EQ(sink.Lost, "");
    ASSERT_EQ(sink.Errors.size(), 1u);
    EXPECT_NE(sink.Errors[0].find("NUL"), std::string::npos) << sink.Errors[0];
    EXPECT_EQ(sink.Switches, 1);
    EXPECT_EQ(sink.Recorded, 1);
    EXPECT_EQ(store.Find("00-00-00-00-00-02").Devices.size(), 1u);
}

// After the sweep, the store drops the sweeps that ended and the sightings last seen more than
// KeepDays before the sweep's end; 0 keeps everything.
TEST(SweepStoreSink, DropsWhatIsOlderThanItsDaysAfterTheSweep) {
    const int64_t day = 86400, end = 1000 * day;
    for (const int keepDays : {400, 0}) {
        SCOPED_TRACE("keep " + std::to_string(keepDays) + " days");
        dbtest::TTempDir dir;
        TSightingStore store;
        OpenSqliteStore(dir, store);
        auto sweep = [&](int64_t at, const std::string& mac) {
            TSweepStoreSink sink(store);
            sink.KeepDays = keepDays;
            TSweepRecord record;
            record.Seed = "127.0.1.1";
            record.StartedAt = at;
            sink.SweepStarted(record);
            TSwitchRecord s;
            s.Address = "127.0.1.1";
            s.SeenAt = at;
            s.Observed.Ports.push_back({1, "Gi0/1", 10, {{TMacAddress::Parse(mac), -1}}, "", ""});
            sink.SwitchDone(s);
            record.FinishedAt = at + 1;
            record.Ending = SweepEnding::Complete;
            sink.SweepFinished(record);
            EXPECT_TRUE(sink.Errors.empty()) << sink.Errors.front();
            return sink.Removed;
        };
        sweep(end - 401 * day, "00-00-00-00-00-01");
        sweep(end - 399 * day, "00-00-00-00-00-02");
        const TStoreRemoval removed = sweep(end, "00-00-00-00-00-03");
        EXPECT_EQ(removed.Sweeps, keepDays ? 1 : 0);
        EXPECT_EQ(removed.Sightings, keepDays ? 1 : 0);
        EXPECT_EQ(store.RowCount("sweeps"), keepDays ? 2 : 3);
        EXPECT_EQ(store.Find("00-00-00-00-00-01").Devices.size(), keepDays ? 0u : 1u);
        EXPECT_EQ(store.Find("00-00-00-00-00-02").Devices.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepStoreLost,
                         testing::Values(TLostCase{"ServerRestarts", 2, false},
                                         TLostCase{"ServerRefuses", 3, true}),
                         [](const auto& p) { return p.param.Name; });

INSTANTIATE_TEST_SUITE_P(Backends, SweepStore,
                         testing::Values(StoreBackend::SQLite, StoreBackend::PostgreSQL), [](const auto& p) {
                             return std::string(p.param == StoreBackend::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
