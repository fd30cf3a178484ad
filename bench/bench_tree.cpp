// BuildTree for a switch with 1,000 port rows and 10,000 child rows, repainting suspended.
#include "gui/ResultTree.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

std::string Mac(int a, int b) {
    char text[18];
    std::snprintf(text, sizeof text, "02-00-%02X-%02X-%02X-%02X", (a >> 8) & 0xFF, a & 0xFF, (b >> 8) & 0xFF,
                  b & 0xFF);
    return text;
}

// 1,000 ports: 500 with 20 learnt MACs each (10,000 child rows), 100 with a neighbour, the rest
// with one MAC; plus 50 interfaces without a bridge port.
void FillLargeSwitch(TInterfaceList& list) {
    for (int port = 1; port <= 1000; ++port) {
        auto e = std::make_unique<TInterfaceEntry>();
        e->BridgePort = port;
        e->IfIndex = 10100 + port;
        e->IfDescr =
            "GigabitEthernet" + std::to_string(port / 48 + 1) + "/0/" + std::to_string(port % 48 + 1);
        e->VlanName = "VLAN" + std::to_string(100 + port % 8);
        e->MacAddress = Mac(0xFFFF, port);
        e->IfType = 6;
        e->IfSpeed = 1000000000;
        e->AdminStatus = 1;
        e->OperStatus = port % 3 == 0 ? 2 : 1;
        e->Duplex = 3;
        if (port % 2 == 0) {
            for (int i = 0; i < 20; ++i)
                e->Devices.push_back(Mac(port, i));
        } else if (port % 10 == 1) {
            e->RemotePort = std::make_unique<TRemotePortEntry>();
            e->RemotePort->DeviceName = "access-" + std::to_string(port) + ".example";
            e->RemotePort->PortName = "Gi0/1";
            e->RemotePort->IpAddress = "127.0.1." + std::to_string(port % 250);
            e->RemotePort->MacAddress = Mac(0xEEEE, port);
            e->RemotePort->IsCDP = true;
        } else {
            e->Devices.push_back(Mac(port, 0));
        }
        list.Items.push_back(std::move(e));
    }
    for (int i = 0; i < 50; ++i) {
        auto e = std::make_unique<TInterfaceEntry>();
        e->IfIndex = 20000 + i;
        e->IfDescr = "Vlan" + std::to_string(i);
        e->IfType = 53;
        list.Items.push_back(std::move(e));
    }
}

std::string InventoryName(const std::string& mac) {
    // Every fourth MAC is known; a short map lookup stands in for the inventory.
    return mac.back() == '0' || mac.back() == '4' ? "PC-" + mac.substr(12) : std::string();
}

void BM_BuildTree(benchmark::State& state) {
    TInterfaceList list;
    FillLargeSwitch(list);
    TResultTree tree;
    tree.resize(897, 500);
    if (state.range(0))
        tree.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        tree.BuildTree(list, true, InventoryName);
        benchmark::DoNotOptimize(tree.TopLevelRowCount());
    }
    int children = 0;
    for (int r = 0; r < tree.TopLevelRowCount(); ++r)
        children += tree.ChildRowCount(r);
    state.counters["rows"] = tree.TopLevelRowCount();
    state.counters["children"] = children;
    // The single repaint after the build.
    QCoreApplication::processEvents();
}
BENCHMARK(BM_BuildTree)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The widget's share alone: rows built beforehand.
void BM_ShowRows(benchmark::State& state) {
    TInterfaceList list;
    FillLargeSwitch(list);
    const std::vector<TTreeRow> rows = BuildTreeRows(list, true, InventoryName);
    TResultTree tree;
    tree.resize(897, 500);
    tree.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        tree.ShowRows(rows);
}
BENCHMARK(BM_ShowRows)->Unit(benchmark::kMillisecond);

// A repaint of the shown tree after a build.
void BM_Repaint(benchmark::State& state) {
    TInterfaceList list;
    FillLargeSwitch(list);
    TResultTree tree;
    tree.resize(897, 500);
    tree.show();
    tree.BuildTree(list, true, InventoryName);
    for (auto _ : state) {
        QPixmap shot = tree.grab();
        benchmark::DoNotOptimize(shot.isNull());
    }
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
