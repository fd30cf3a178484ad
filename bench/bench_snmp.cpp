// Encoding a GetNextRequest and decoding a GetResponse, with 1 and with 10 varbinds.
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

TvtSNMPInfo Message(int varBinds, int pduType, bool withValues) {
    TvtSNMPInfo info;
    info.Community = "lantor";
    info.PDUType = pduType;
    info.RequestID = 0x1A2B3C4D;
    for (int i = 1; i <= varBinds; ++i) {
        const std::string oid = "1.3.6.1.2.1.2.2.1.2." + std::to_string(10100 + i);
        if (withValues)
            info.AddVarBind(oid, "GigabitEthernet1/0/" + std::to_string(i), asn1::OctetString);
        else
            info.AddVarBind(oid, "", asn1::OctetString);
    }
    return info;
}

void BM_EncodeGetNext(benchmark::State& state) {
    TvtSNMPInfo info = Message(static_cast<int>(state.range(0)), asn1::GetNextRequest, false);
    for (auto _ : state) {
        std::string bytes = info.Encode();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeGetNext)->Arg(1)->Arg(10);

void BM_DecodeGetResponse(benchmark::State& state) {
    const std::string bytes = Message(static_cast<int>(state.range(0)), asn1::GetResponse, true).Encode();
    TvtSNMPInfo info;
    for (auto _ : state) {
        info.Reset();
        benchmark::DoNotOptimize(info.Decode(bytes));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeGetResponse)->Arg(1)->Arg(10);

} // namespace

BENCHMARK_MAIN();
