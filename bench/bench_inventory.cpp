// Inventory at scale: loading 100,000 adapter rows from SQLite, and 10,000 name lookups through
// the index beside the plain first-match walk over the same list.
#include "app/Inventory.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

constexpr int InventoryRows = 100000;
constexpr int Lookups = 10000;

std::string Mac(unsigned n) {
    char text[18];
    std::snprintf(text, sizeof(text), "00-1A-%02X-%02X-%02X-%02X", (n >> 24) & 0xFF, (n >> 16) & 0xFF,
                  (n >> 8) & 0xFF, n & 0xFF);
    return text;
}

// A folder with inv.sqlite (InventoryRows adapter rows) and Meridex.UDL, made once per run.
class TBenchInventory {
public:
    TBenchInventory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pl-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        Dir = pattern;
        sqlite3* db = nullptr;
        sqlite3_open((Dir / "inv.sqlite").c_str(), &db);
        sqlite3_exec(
            db,
            "CREATE TABLE SysInfo (SysInfoComputerGroup TEXT, SysInfoComputerName TEXT, SysInfoValue TEXT,"
            " SysInfoCategory TEXT, SysInfoGroup TEXT, SysInfoProperty TEXT); BEGIN;",
            nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO SysInfo VALUES (?, ?, ?, 'Network', 'Adapters', 'MACAddress')",
                           -1, &insert, nullptr);
        for (int i = 0; i < InventoryRows; ++i) {
            const std::string group = "DEPT" + std::to_string(i % 50);
            const std::string name = "PC" + std::to_string(i);
            const std::string mac = Mac(static_cast<unsigned>(i) * 7919u);
            sqlite3_bind_text(insert, 1, group.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, mac.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::ofstream(Dir / "Meridex.UDL") << "[oledb]\r\nProvider=SQLite;Data Source=inv.sqlite\r\n";
    }
    ~TBenchInventory() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    std::string Udl() const { return (Dir / "Meridex.UDL").string(); }
    std::filesystem::path Dir;
};

const TBenchInventory& Files() {
    static TBenchInventory files;
    return files;
}

void Load(TInventory& inv) {
    if (!inv.ConnectInventory(Files().Udl()))
        throw std::runtime_error("cannot open the benchmark inventory");
    inv.LoadInventory();
}

// MACs that a switch reports: three in four are in the inventory, spread over the whole list.
std::vector<std::string> Probes() {
    std::mt19937 random(42);
    std::vector<std::string> macs;
    for (int i = 0; i < Lookups; ++i) {
        const unsigned row = random() % InventoryRows;
        macs.push_back(i % 4 == 3 ? Mac(row * 7919u + 1) : Mac(row * 7919u));
    }
    return macs;
}

void BM_LoadInventory100k(benchmark::State& state) {
    Files();
    for (auto _ : state) {
        TInventory inv([](const std::string& text) { throw std::runtime_error(text); });
        Load(inv);
        benchmark::DoNotOptimize(inv.InventoryDevices().size());
    }
    state.counters["rows"] = InventoryRows;
}
BENCHMARK(BM_LoadInventory100k)->Unit(benchmark::kMillisecond);

void BM_Lookup10k_Index(benchmark::State& state) {
    TInventory inv;
    Load(inv);
    const auto macs = Probes();
    for (auto _ : state)
        for (const auto& mac : macs)
            benchmark::DoNotOptimize(inv.LookupDeviceName(mac));
}
BENCHMARK(BM_Lookup10k_Index)->Unit(benchmark::kMicrosecond);

// The walk the index replaces, on the same list and MACs; "ratio" is walk time / index time,
// both measured here in the same run.
void BM_Lookup10k_LinearWalk(benchmark::State& state) {
    TInventory inv;
    Load(inv);
    const auto macs = Probes();
    using Clock = std::chrono::steady_clock;
    auto indexed = Clock::duration::max();
    for (int round = 0; round < 50; ++round) {
        const auto start = Clock::now();
        for (const auto& mac : macs)
            benchmark::DoNotOptimize(inv.LookupDeviceName(mac));
        indexed = std::min(indexed, Clock::now() - start);
    }
    Clock::duration walked{};
    std::int64_t rounds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const auto& mac : macs) {
            const std::string name = LinearLookupDeviceName(inv.InventoryDevices(), mac);
            benchmark::DoNotOptimize(name);
        }
        walked += Clock::now() - start;
        ++rounds;
    }
    state.counters["ratio"] = std::chrono::duration<double>(walked).count() / static_cast<double>(rounds) /
                              std::chrono::duration<double>(indexed).count();
}
BENCHMARK(BM_Lookup10k_LinearWalk)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
