// The store of sightings at scale. Find on a store of 1,000,000 sightings (100,000 devices,
// each seen at 10 places: its edge port and 9 uplinks), by whole MAC, MAC prefix, IP and a piece
// of a name; the port history of one switch that the free-ports report reads; and the store's size after 10
// sweeps of an unchanged network against one. SQLite always; PostgreSQL when PL_SERVERS_ENV names a running
// test server (bench/find-store starts one).
#include "store/SightingStore.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

constexpr int64_t Sightings = 1000000;
constexpr int64_t PlacesPerDevice = 10;
constexpr int64_t BaseMac = 0x00A0C9000000;
constexpr int64_t At = 1797379200;

void WriteUdl(const std::string& path, const std::string& connectionString) {
    std::ofstream(path, std::ios::binary) << "[oledb]\r\n" << connectionString << "\r\n";
}

// The PostgreSQL test server's connection string for database db, or "" when none runs.
std::string PgConnectionString(const std::string& db = "") {
    const char* envFile = std::getenv("PL_SERVERS_ENV");
    if (!envFile || !*envFile)
        return "";
    std::ifstream in(envFile);
    std::map<std::string, std::string> v;
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            v[line.substr(0, eq)] = line.substr(eq + 1);
    if (v["PL_PG_PORT"].empty())
        return "";
    return "Provider=PostgreSQL OLE DB Provider;Data Source=" + v["PL_PG_HOST"] + ";Port=" + v["PL_PG_PORT"] +
           ";Initial Catalog=" + (db.empty() ? v["PL_PG_DB"] : db) + ";User ID=" + v["PL_PG_USER"] +
           ";Password=" + v["PL_PG_PASSWORD"];
}

// A store of its own: a SQLite file in a temporary folder, or a database of its own on the
// PostgreSQL server; removed with the object.
class TBenchStore {
public:
    TBenchStore(bool postgres, const std::string& tag) : FPostgres(postgres) {
        std::string pattern = (fs::temp_directory_path() / "pl-bench-store-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FDir = pattern;
        if (postgres) {
            FDatabase = "pl_bench_" + tag + "_" + std::to_string(getpid());
            Admin("DROP DATABASE IF EXISTS " + FDatabase);
            Admin("CREATE DATABASE " + FDatabase);
            WriteUdl(Udl(), PgConnectionString(FDatabase));
        } else {
            WriteUdl(Udl(), "Provider=SQLite;Data Source=store.db");
        }
        Store.Open(Udl());
    }
    ~TBenchStore() {
        Store.Close();
        if (FPostgres)
            Admin("DROP DATABASE IF EXISTS " + FDatabase);
        std::error_code ec;
        fs::remove_all(FDir, ec);
    }
    std::string Udl() const { return (FDir / "store.udl").string(); }

    // Fills the store with Sightings rows in one statement, as sweeps would have left them.
    void Fill() {
        const std::string rows =
            FPostgres ? "generate_series(0, " + std::to_string(Sightings - 1) + ") AS g(i)"
                      : "(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(Sightings - 1) + ") SELECT i FROM n) AS g";
        const std::string place = "(i % " + std::to_string(PlacesPerDevice) + ")";
        const std::string device = "(i / " + std::to_string(PlacesPerDevice) + ")";
        auto& c = Store.Connection();
        c.BeginTrans();
        c.Execute(
            "INSERT INTO sightings (mac, switch_address, switch_name, port, if_index, vlan, uplink, ips,"
            " vendor, device_name, name_lower, first_seen, last_seen, first_sweep, last_sweep) SELECT " +
            std::to_string(BaseMac) + " + " + device + ", '10.1.0.' || " + place + ", 'sw-' || " + place +
            ", 'Gi0/' || (" + device + " % 48), 1 + " + device + " % 48, 20, CASE WHEN " + place +
            " = 0 THEN 0 ELSE 1 END, '10.' || (" + device + " / 65536) || '.' || (" + device +
            " / 256 % 256) || '.' || (" + device + " % 256), 'Acme', 'host-' || " + device + ", 'host-' || " +
            device + ", " + std::to_string(At) + ", " + std::to_string(At) + " + 60 * " + place +
            ", NULL, NULL FROM " + rows);
        c.CommitTrans();
        c.Execute("ANALYZE");
    }

    TSightingStore Store;

private:
    void Admin(const std::string& sql) {
        vt::TDbConnection admin;
        admin.SetConnectionString(PgConnectionString());
        admin.Open();
        admin.Execute(sql);
    }
    bool FPostgres;
    fs::path FDir;
    std::string FDatabase;
};

// One filled store per backend, kept for the whole run and removed before the program ends
// (the ODBC driver manager is gone by the time static objects are destroyed).
std::map<bool, std::unique_ptr<TBenchStore>> FilledStores;

TBenchStore& FilledStore(bool postgres) {
    auto& s = FilledStores[postgres];
    if (!s) {
        s = std::make_unique<TBenchStore>(postgres, "find");
        s->Fill();
    }
    return *s;
}

void BM_Find(benchmark::State& state, bool postgres, std::string text, std::size_t devices) {
    TBenchStore& bench = FilledStore(postgres);
    for (auto _ : state) {
        const TFindResult r = bench.Store.Find(text);
        if (r.Devices.size() != devices)
            state.SkipWithError(("found " + std::to_string(r.Devices.size()) + " devices").c_str());
        benchmark::DoNotOptimize(r);
    }
    state.counters["sightings"] = static_cast<double>(bench.Store.RowCount("sightings"));
}

// The history the free-ports report reads: what was seen on each port of one switch, here one
// that holds 100,000 of the million sightings on its 48 ports.
void BM_FreePortHistory(benchmark::State& state, bool postgres) {
    TBenchStore& bench = FilledStore(postgres);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.Store.HasSwitch("10.1.0.0")); // the filled store has no sweeps
        const auto ports = bench.Store.PortSightings("10.1.0.0");
        if (ports.size() != 48)
            state.SkipWithError(("found " + std::to_string(ports.size()) + " ports").c_str());
        benchmark::DoNotOptimize(ports);
    }
}

// Ten sweeps of 20 switches with 48 devices each; the rows after the first and after the
// tenth. Only sweeps and sweep_switches (one row per sweep and per switch in it) grow.
void BM_StoreSize(benchmark::State& state, bool postgres) {
    for (auto _ : state) {
        TBenchStore bench(postgres, "size");
        std::vector<TSwitchRecord> network;
        for (int s = 0; s < 20; ++s) {
            TSwitchRecord sw;
            sw.Address = "10.2.0." + std::to_string(s);
            for (int p = 0; p < 48; ++p) {
                TSighting seen;
                seen.MacAddress = TMacAddress::FromNumber(static_cast<uint64_t>(BaseMac + s * 100 + p));
                seen.Port = "Gi0/" + std::to_string(p);
                seen.Ips = {"10.3." + std::to_string(s) + "." + std::to_string(p)};
                seen.DeviceName = "dev-" + std::to_string(s * 100 + p);
                sw.Sightings.push_back(seen);
            }
            network.push_back(sw);
        }
        auto rows = [&] { return bench.Store.RowCount("sightings"); };
        for (int sweep = 1; sweep <= 10; ++sweep) {
            const int64_t id = bench.Store.BeginSweep({"10.2.0.0", "", At + sweep * 3600, 0});
            for (const auto& sw : network)
                bench.Store.RecordSwitch(id, sw, At + sweep * 3600);
            bench.Store.FinishSweep(id, At + sweep * 3600);
            if (sweep == 1)
                state.counters["rows_after_1"] = static_cast<double>(rows());
        }
        state.counters["rows_after_10"] = static_cast<double>(rows());
        state.counters["sweep_rows_after_10"] =
            static_cast<double>(bench.Store.RowCount("sweeps") + bench.Store.RowCount("sweep_switches"));
    }
}

void Register(bool postgres) {
    const std::string backend = postgres ? "PostgreSQL" : "SQLite";
    const int64_t device = 77777;
    const struct {
        const char* name;
        std::string text;
        std::size_t devices;
    } finds[] = {
        {"Mac", TMacAddress::FromNumber(static_cast<uint64_t>(BaseMac + device)).Text(), 1},
        {"MacPrefix", "00:a0:c9:01:2", 100}, // 4096 devices match: the first 100
        {"Ip", "10.1.47.209", 1},            // device 77777
        {"Name", "HOST-77777", 1},
        {"Nothing", "no-such-host", 0},
    };
    for (const auto& f : finds)
        benchmark::RegisterBenchmark(("BM_Find/" + backend + "/" + f.name).c_str(), BM_Find, postgres, f.text,
                                     f.devices)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_FreePortHistory/" + backend).c_str(), BM_FreePortHistory, postgres)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_StoreSize/" + backend).c_str(), BM_StoreSize, postgres)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register(false);
    if (!PgConnectionString().empty())
        Register(true);
    else
        std::fprintf(stderr, "bench_store: no PostgreSQL test server (PL_SERVERS_ENV): SQLite only; "
                             "bench/find-store starts one\n");
    benchmark::RunSpecifiedBenchmarks();
    FilledStores.clear();
    benchmark::Shutdown();
}
