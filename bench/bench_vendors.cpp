// The installed IEEE registries (ieee-data): the time to read them, and the vendor lookup of
// 10,000 MAC texts as the rows hold them (registered MA-L, MA-M and MA-S prefixes, locally
// administered and unknown ones).
#include "discovery/VendorRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

std::vector<std::string> Macs() {
    static const uint64_t kPrefixes[] = {
        0x00000C000000, // MA-L (Cisco)
        0xB827EB000000, // MA-L (Raspberry Pi)
        0x70B3D5F2F000, // MA-S
        0x1C8779A00000, // MA-M block prefix
        0x020000000000, // locally administered
        0x00000D000000, // likely unknown
    };
    std::mt19937_64 random(7);
    std::vector<std::string> macs;
    macs.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        const uint64_t mac = kPrefixes[i % 6] | (random() & 0xFFF);
        char text[18];
        std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", unsigned(mac >> 40 & 0xFF),
                      unsigned(mac >> 32 & 0xFF), unsigned(mac >> 24 & 0xFF), unsigned(mac >> 16 & 0xFF),
                      unsigned(mac >> 8 & 0xFF), unsigned(mac & 0xFF));
        macs.emplace_back(text);
    }
    return macs;
}

void BM_LoadInstalledRegistries(benchmark::State& state) {
    for (auto _ : state) {
        TVendorRegistry registry(TVendorRegistry::InstalledFolder());
        benchmark::DoNotOptimize(registry.Size());
    }
}
BENCHMARK(BM_LoadInstalledRegistries)->Unit(benchmark::kMillisecond);

void BM_Lookup10000Macs(benchmark::State& state) {
    const TVendorRegistry& registry = TVendorRegistry::Installed();
    const std::vector<std::string> macs = Macs();
    for (auto _ : state)
        for (const std::string& mac : macs)
            benchmark::DoNotOptimize(registry.Vendor(mac));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(macs.size()));
}
BENCHMARK(BM_Lookup10000Macs)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
