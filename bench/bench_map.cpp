// The map of a large sweep: 500 generated switches (a core, 12 distribution switches, 487 access
// switches on two of them each) and 240 neighbours that were not swept (phones, access points,
// a router), laid out by Graphviz and drawn in the window's Map view. Times the layout, the
// drawing and the SVG, and, while the view lays the map out on its own thread, the longest gap
// between the ticks of a 5 ms timer on the window's thread. No network.
//   build/bench/bench_map [RUNS]
#include "gui/MapView.h"
#include "map/NetworkMap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string Address(int n) {
    return "10." + std::to_string(n / 65536 % 256) + "." + std::to_string(n / 256 % 256) + "." +
           std::to_string(n % 256);
}

TLinkEnd End(const TSwitchRecord& s, const std::string& port) {
    return {s.Address, s.Name, 1, port, 3, 1000000000};
}

void Generate(int switches, std::vector<TSwitchRecord>& records, std::vector<TSweptLink>& links) {
    const int distribution = 12;
    auto record = [&](const std::string& name, int hop) {
        TSwitchRecord r;
        r.Address = Address(static_cast<int>(records.size()) + 1);
        r.Name = name;
        r.Hop = hop;
        records.push_back(r);
        return records.size() - 1;
    };
    const std::size_t core = record("core-sw01", 0);
    std::vector<std::size_t> dist;
    for (int d = 0; d < distribution; ++d) {
        dist.push_back(record("dist-sw" + std::to_string(d + 1), 1));
        links.push_back({End(records[core], "TenGigabitEthernet1/0/" + std::to_string(d + 1)),
                         End(records[dist.back()], "TenGigabitEthernet1/0/49"), true});
    }
    for (int a = 0; static_cast<int>(records.size()) < switches; ++a) {
        const std::size_t acc = record("acc-sw-" + std::to_string(a + 1), 2);
        // Each access switch on two distribution switches, as a redundant pair would be.
        for (int k = 0; k < 2; ++k) {
            const std::size_t d = dist[static_cast<std::size_t>((a + k * 5) % distribution)];
            links.push_back({End(records[d], "GigabitEthernet1/0/" + std::to_string(a / distribution + 1)),
                             End(records[acc], "GigabitEthernet1/0/" + std::to_string(49 + k)), true});
        }
        // Every other one has a phone or an access point that was not swept.
        if (a % 2 == 0)
            links.push_back({End(records[acc], "GigabitEthernet1/0/5"),
                             {"", (a % 4 ? "AP-" : "SEP00") + std::to_string(a), 0, "eth0", 0, 0},
                             false});
    }
    links.push_back(
        {End(records[core], "GigabitEthernet0/0"), {"192.0.2.1", "edge-router", 0, "ge-0/0/0", 0, 0}, false});
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<TSwitchRecord> records;
    std::vector<TSweptLink> links;
    Generate(500, records, links);
    QElapsedTimer clock;
    clock.start();
    const TNetworkMap map = BuildMap(records, links);
    const double buildMs = clock.nsecsElapsed() / 1e6;
    std::printf("map: %zu nodes (%zu swept), %zu links; built in %.1f ms\n", map.Nodes.size(), records.size(),
                map.Edges.size(), buildMs);

    TMapView view;
    view.resize(1200, 800);
    view.show();
    std::printf(
        "run  layout ms  layout CPU ms  shown ms  draw ms  items  max GUI gap ms  max GUI busy ms  svg ms\n");
    double worstShown = 0;
    double worstBusy = 0;
    for (int run = 1; run <= runs; ++run) {
        clock.restart();
        const double cpu0 = ThreadCpuMs();
        const TMapLayout layout = LayoutMap(map);
        const double layoutMs = clock.nsecsElapsed() / 1e6;
        const double layoutCpuMs = ThreadCpuMs() - cpu0;

        double maxGap = 0, maxBusy = 0;
        QElapsedTimer sinceTick;
        double cpuAtTick = ThreadCpuMs();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        // The gap is measured while the layout runs: ticks after the layout is ready belong to
        // the drawing, which is timed on its own.
        std::atomic<double> laidOutAt{0};
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (laidOutAt > 0)
                return;
            const double cpu = ThreadCpuMs();
            maxGap = std::max(maxGap, sinceTick.nsecsElapsed() / 1e6);
            maxBusy = std::max(maxBusy, cpu - cpuAtTick);
            cpuAtTick = cpu;
            sinceTick.restart();
        });
        QElapsedTimer sinceShow;
        const auto ready = QObject::connect(
            &view, &TMapView::LayoutReady, &view, [&] { laidOutAt = sinceShow.nsecsElapsed() / 1e6; },
            Qt::DirectConnection);
        QSignalSpy shown(&view, &TMapView::MapShown);
        sinceTick.start();
        cpuAtTick = ThreadCpuMs();
        ticker.start();
        sinceShow.start();
        view.ShowMap(map);
        shown.wait(30000);
        const double shownMs = sinceShow.nsecsElapsed() / 1e6;
        const double drawStart = laidOutAt;
        ticker.stop();
        QObject::disconnect(ready);
        clock.restart();
        const std::string svg = MapSvg(map);
        const double svgMs = clock.nsecsElapsed() / 1e6;
        worstShown = std::max(worstShown, shownMs);
        worstBusy = std::max(worstBusy, maxBusy);
        std::printf("%3d  %9.1f  %13.1f  %8.1f  %7.1f  %5lld  %14.2f  %15.2f  %6.1f\n", run, layoutMs,
                    layoutCpuMs, shownMs, shownMs - drawStart,
                    static_cast<long long>(view.View->scene()->items().size()), maxGap, maxBusy, svgMs);
        (void)svg;
    }
    std::printf("worst: laid out and drawn in %.0f ms (goal: under 2000), the window's thread busy at most "
                "%.1f ms at a time while it was laid out (goal: under 50)\n",
                worstShown, worstBusy);
    return worstShown < 2000 && worstBusy < 50 ? 0 : 1;
}
