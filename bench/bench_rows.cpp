// BuildTreeRows for a 52-port switch with 10,000 learnt MACs (5,000 on the uplinks, the rest
// spread over the access ports), with and without an inventory lookup, and the json output.
#include "app/TreeRows.h"
#include "cli/CliFormat.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unordered_map>

namespace {

std::string Mac(int a, int b) {
    char text[18];
    std::snprintf(text, sizeof text, "02-00-%02X-%02X-%02X-%02X", (a >> 8) & 0xFF, a & 0xFF, (b >> 8) & 0xFF,
                  b & 0xFF);
    return text;
}

TInterfaceEntries LargeSwitch() {
    TInterfaceEntries entries;
    int macs = 0;
    for (int port = 1; port <= 52; ++port) {
        auto e = std::make_unique<TInterfaceEntry>();
        e->BridgePort = port;
        e->IfIndex = 10100 + port;
        e->IfDescr = "GigabitEthernet1/0/" + std::to_string(port);
        e->VlanName = "VLAN" + std::to_string(100 + port % 8);
        e->MacAddress = Mac(0xFFFF, port);
        e->IfType = 6;
        e->IfSpeed = port > 48 ? 10000000000LL : 1000000000;
        e->AdminStatus = 1;
        e->OperStatus = 1;
        e->Duplex = 3;
        const int count = port > 48 ? 1250 : 104; // 4 x 1250 + 48 x 104 = 9,992
        for (int i = 0; i < count; ++i, ++macs)
            e->Devices.push_back(Mac(port, i));
        entries.push_back(std::move(e));
    }
    for (int i = 0; macs < 10000; ++i, ++macs)
        entries[static_cast<std::size_t>(i)]->Devices.push_back(Mac(0xEEEE, i));
    return entries;
}

void BM_BuildTreeRows(benchmark::State& state) {
    const TInterfaceEntries entries = LargeSwitch();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildTreeRows(entries, true, {}));
}
BENCHMARK(BM_BuildTreeRows)->Unit(benchmark::kMicrosecond);

void BM_BuildTreeRowsWithInventory(benchmark::State& state) {
    const TInterfaceEntries entries = LargeSwitch();
    std::unordered_map<std::string, std::string> inventory;
    for (int i = 0; i < 5000; ++i)
        inventory.emplace(Mac(1 + i % 52, i / 52), "pc-" + std::to_string(i));
    const TLookupDeviceName lookup = [&](const std::string& mac) {
        const auto it = inventory.find(mac);
        return it == inventory.end() ? std::string() : it->second;
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildTreeRows(entries, true, lookup));
}
BENCHMARK(BM_BuildTreeRowsWithInventory)->Unit(benchmark::kMicrosecond);

void BM_FormatJson(benchmark::State& state) {
    const auto rows = BuildTreeRows(LargeSwitch(), true, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatJson("127.0.0.10", "", rows));
}
BENCHMARK(BM_FormatJson)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
