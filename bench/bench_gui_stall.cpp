// How long the window's thread is kept busy during a query of the demo switch: a 5 ms timer
// on the GUI thread records the longest gap between its ticks (a stall the user would feel),
// and the interim and final builds are timed on their own.
// Binds 127.0.0.x:161: run it inside scripts/netns-run.
//   scripts/netns-run build/bench/bench_gui_stall [RUNS]            the demo switch
//   scripts/netns-run build/bench/bench_gui_stall RUNS LARGEDIR     bench/make-large-switch.py LARGEDIR
#include "tests/MainFormFixture.h"

#include "gui/ResultTree.h"
#include "platform/ProcessInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// CPU time of the calling thread: tells the window's own work apart from time the system
// gave to other processes (a loaded machine stretches gaps without the window being busy).
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct TRunFigures {
    double MaxGapMs = 0;
    double MaxBusyMs = 0; // CPU time the GUI thread itself spent inside the longest busy gap
    double InterimBuildMs = 0;
    double FinalBuildMs = 0;
    double RunMs = 0;
    double StartMs = 0;
    int Rows = 0;
};

TRunFigures RunOnce(TTestForm& form) {
    TRunFigures figures;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    double cpuAtTick = ThreadCpuMs();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double cpu = ThreadCpuMs();
        figures.MaxGapMs = std::max(figures.MaxGapMs, sinceTick.nsecsElapsed() / 1e6);
        figures.MaxBusyMs = std::max(figures.MaxBusyMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
        sinceTick.restart();
    });
    // Handler times: AfterMessage runs right after each handler returns.
    QElapsedTimer handler;
    form.AfterMessage = [&](uint32_t msg, intptr_t) {
        const double ms = handler.nsecsElapsed() / 1e6;
        if (msg == vt::WM_INTERFACES_READY)
            figures.InterimBuildMs = ms;
        if (msg == vt::WM_DISCOVERY_DONE)
            figures.FinalBuildMs = ms;
    };
    struct TStartOfHandler : QObject {
        QElapsedTimer* Timer;
        bool eventFilter(QObject*, QEvent* e) override {
            const auto t = static_cast<uint32_t>(e->type());
            if (t == vt::WM_INTERFACES_READY || t == vt::WM_DISCOVERY_DONE)
                Timer->start();
            return false;
        }
    } startOfHandler;
    startOfHandler.Timer = &handler;
    form.installEventFilter(&startOfHandler);

    QSignalSpy done(&form, &TMainForm::DiscoveryDone);
    ticker.start();
    sinceTick.start();
    clock.start();
    form.Controls().btnStart->click();
    figures.StartMs = clock.nsecsElapsed() / 1e6;
    done.wait(60000);
    figures.RunMs = clock.nsecsElapsed() / 1e6;
    ticker.stop();
    form.removeEventFilter(&startOfHandler);
    figures.Rows = form.Controls().ctlData->TopLevelRowCount();
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Portledger"));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    char name[] = "portledger";
    char* args[] = {name};
    vt::SetProcessArguments(1, args);

    // The demo switch and its two neighbours, or the large synthetic switch and its ten.
    std::vector<std::unique_ptr<TTestAgent>> agents;
    QString address = QStringLiteral("127.0.0.10");
    if (argc > 2) {
        const std::string dir = argv[2];
        address = QStringLiteral("127.0.0.100");
        agents.push_back(std::make_unique<TTestAgent>("127.0.0.100", 161, "lantor",
                                                      LoadSnmpRecFile(dir + "/switch.snmprec")));
        const TAgentRecords neighbour = LoadSnmpRecFile(dir + "/neighbour.snmprec");
        for (int i = 101; i <= 110; ++i)
            agents.push_back(
                std::make_unique<TTestAgent>("127.0.0." + std::to_string(i), 161, "lantor", neighbour));
    } else {
        const std::string demo = PL_DEMO_DIR;
        agents.push_back(std::make_unique<TTestAgent>("127.0.0.10", 161, "lantor",
                                                      LoadSnmpRecFile(demo + "/acc-sw-2f-01.snmprec")));
        // Its VLANs' bridge instances, as snmp-test-agent serves them.
        ServeCommunitySiblings(*agents.back(), demo + "/acc-sw-2f-01.snmprec");
        agents.push_back(std::make_unique<TTestAgent>("127.0.0.11", 161, "lantor",
                                                      LoadSnmpRecFile(demo + "/core-sw01.snmprec")));
        agents.push_back(std::make_unique<TTestAgent>("127.0.0.12", 161, "lantor",
                                                      LoadSnmpRecFile(demo + "/backup-srv01.snmprec")));
    }
    for (auto& agent : agents)
        agent->Start();

    TBoxRecorder boxes; // the missing inventory's box must not wait for a click
    TTestForm form;
    form.Hooks.InventoryUdlPath = (config.path() + "/none/Meridex.UDL").toStdString();
    QSignalSpy started(&form, &TMainForm::StartupDone);
    form.show();
    started.wait(5000);
    form.Controls().txtHostAddress->setText(address);
    form.Controls().chkVLANInfo->setChecked(true);

    std::printf(
        "run  rows  query ms  Start ms  interim build ms  final build ms  max GUI gap ms  max GUI busy ms\n");
    double worst = 0;
    double worstBusy = 0;
    for (int i = 1; i <= runs; ++i) {
        const TRunFigures f = RunOnce(form);
        worst = std::max(worst, f.MaxGapMs);
        worstBusy = std::max(worstBusy, f.MaxBusyMs);
        std::printf("%3d  %4d  %8.1f  %8.2f  %16.2f  %14.2f  %14.2f  %15.2f\n", i, f.Rows, f.RunMs, f.StartMs,
                    f.InterimBuildMs, f.FinalBuildMs, f.MaxGapMs, f.MaxBusyMs);
    }
    std::printf("worst GUI-thread gap over %d runs: %.2f ms, of which the window's own work at most %.2f ms "
                "(5 ms timer; goal: none over 50 ms)\n",
                runs, worst, worstBusy);
    return worstBusy <= 50.0 ? 0 : 1;
}
