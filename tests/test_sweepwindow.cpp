// The window's sweep: the dialog and its settings, a sweep of the fixture network (data/sweep)
// filling the list of switches, a switch's ports in the tree, and Find opening the switch with
// the port selected. The agents listen on 127.0.1.N:161, so this runs inside a private network
// namespace; the sightings go to a SQLite store in a temporary folder.
#include "MainFormFixture.h"

#include "app/TreeRows.h"
#include "cli/CliOptions.h"
#include "gui/FindPanel.h"
#include "gui/MapView.h"
#include "gui/ResultTree.h"
#include "gui/SweepDialog.h"
#include "gui/SweepPanel.h"
#include "store/SightingStore.h"

#include <QCheckBox>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const std::string DataDir = PL_SWEEP_DATA;
const int RunTimeoutMs = 30000;

// The fixture network (data/sweep/make_fixtures.py); 127.0.1.9 is CDP's dead switch.
const std::map<std::string, std::string> Network{{"127.0.1.1", "core"},      {"127.0.1.2", "dist-1"},
                                                 {"127.0.1.3", "dist-2"},    {"127.0.1.11", "access-1"},
                                                 {"127.0.1.12", "access-2"}, {"127.0.1.13", "access-3"},
                                                 {"127.0.1.14", "access-4"}};

QSettings Settings() {
    return QSettings(QStringLiteral("Veltrana"), QStringLiteral("Portledger"));
}

// The addresses in the sweep list, in its order.
QStringList ListedAddresses(const TSweepPanel& panel) {
    QStringList a;
    for (int i = 0; i < panel.SwitchCount(); ++i)
        a << panel.lstSwitches->topLevelItem(i)->text(1);
    return a;
}

// The top-level row of the tree that is the view's current index, as its ifIndex cell.
QString CurrentIfIndex(const TResultTree& tree) {
    const QModelIndex current = tree.View()->currentIndex();
    for (int row = 0; row < tree.TopLevelRowCount(); ++row)
        if (current.isValid() && tree.RowIndex(row).row() == current.row() && !current.parent().isValid())
            return tree.CellText(row, TTreeColumn::SwitchIfIndex);
    return QString();
}

} // namespace

class TestSweepWindow : public QObject {
    Q_OBJECT

    QTemporaryDir temp;
    std::vector<std::unique_ptr<TTestAgent>> agents;
    QSet<QString> storedSweeps; // test functions whose store holds a sweep (FindWindow)

    // Each test function sweeps into a store of its own.
    QString StoreUdl() const {
        return temp.filePath(QStringLiteral("%1/Sightings.udl").arg(QTest::currentTestFunction()));
    }

    std::unique_ptr<TTestForm> Start() {
        auto form = std::make_unique<TTestForm>();
        form->Hooks.InventoryUdlPath = temp.filePath(QStringLiteral("nowhere/Meridex.UDL")).toStdString();
        TSightingStore::CreateDefaultUdl(StoreUdl().toStdString());
        form->Hooks.SightingStoreUdlPath = StoreUdl().toStdString();
        form->Hooks.OnConfigureThread = [](TSNMPThread& t) {
            t.Settings.TimeoutMs = 150;
            t.Settings.Retries = 0;
        };
        form->Hooks.OnConfigureSweep = [](TSweepOptions& o) {
            o.Query.TimeoutMs = 150;
            o.Query.Retries = 0;
        };
        QSignalSpy started(form.get(), &TMainForm::StartupDone);
        form->show();
        if (!started.wait(5000))
            qWarning("start-up steps did not run");
        return form;
    }

    // The boxes after the start-up's own (no inventory), as "title: text" lines.
    static QString BoxTexts(const TBoxRecorder& boxes) {
        QStringList lines;
        for (const auto& b : boxes.Boxes)
            if (!b.Text.contains(QStringLiteral("Meridex")))
                lines << b.Title + ": " + b.Text;
        return lines.join('\n');
    }

    // Sweeps from 127.0.1.1 inside 127.0.0.0/8 with this hop limit; true once it is done.
    static bool Sweep(TTestForm& form, int hops) {
        form.Controls().txtHostAddress->setText(QStringLiteral("127.0.1.1"));
        form.Hooks.SweepDialogRunner = [hops](TSweepDialog& d) {
            d.txtPrefixes->setText(QStringLiteral("127.0.0.0/8"));
            d.spnHops->setValue(hops);
            d.spnParallel->setValue(4);
            d.accept();
            return d.result();
        };
        QSignalSpy done(&form, &TMainForm::SweepDone);
        form.Controls().btnSweep->click();
        if (!form.SweepRunning())
            return false;
        return done.wait(RunTimeoutMs);
    }

    // A window to find in: this test function's store holds one whole sweep from another window
    // (swept on the first call only), and the window has swept as well when sweepFirst. Null when
    // a sweep did not end.
    std::unique_ptr<TTestForm> FindWindow(bool sweepFirst) {
        if (!storedSweeps.contains(QString::fromLatin1(QTest::currentTestFunction()))) {
            auto sweeper = Start();
            if (!Sweep(*sweeper, 3))
                return nullptr;
            storedSweeps.insert(QString::fromLatin1(QTest::currentTestFunction()));
        }
        auto form = Start();
        if (sweepFirst && !Sweep(*form, 3))
            return nullptr;
        return form;
    }

    TTestAgent& Agent(const std::string& address) {
        for (auto& a : agents)
            if (a->Address() == address)
                return *a;
        throw std::runtime_error("no agent at " + address);
    }

    // A sweep of one switch at a time whose third switch, dist-2, waits on access-4 that never
    // answers (the query of its port's MAC), with a time-out far longer than the test takes:
    // the sweep is caught in the middle. Returns once the list shows it so.
    static const int HungTimeoutMs = 20000;
    static QStringList HungRows() {
        return {"core|127.0.1.1|0|done",      "dist-1|127.0.1.2|1|done",      "dist-2|127.0.1.3|1|running",
                "dead-sw|127.0.1.9|1|queued", "access-1|127.0.1.11|2|queued", "access-2|127.0.1.12|2|queued"};
    }
    // The rows with a running switch's percentage left out.
    static QStringList RowTexts(const TSweepPanel& panel) {
        QStringList rows;
        for (int i = 0; i < panel.SwitchCount(); ++i)
            rows << panel.RowText(i).remove(QRegularExpression(QStringLiteral(" \\d+%$")));
        return rows;
    }
    void StartHungSweep(TTestForm& form) {
        form.Hooks.OnConfigureSweep = [](TSweepOptions& o) {
            o.Query.TimeoutMs = HungTimeoutMs;
            o.Query.Retries = 2;
        };
        Agent("127.0.1.14").SetFault(TAgentFault::Silent);
        form.Controls().txtHostAddress->setText(QStringLiteral("127.0.1.1"));
        form.Hooks.SweepDialogRunner = [](TSweepDialog& d) {
            d.txtPrefixes->setText(QStringLiteral("127.0.0.0/8"));
            d.spnHops->setValue(3);
            d.spnParallel->setValue(1);
            d.accept();
            return d.result();
        };
        form.Controls().btnSweep->click();
        QVERIFY(form.SweepRunning());
        QTRY_COMPARE_WITH_TIMEOUT(RowTexts(*form.Controls().pnlSweep), HungRows(), RunTimeoutMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(temp.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           temp.filePath(QStringLiteral("config")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           temp.filePath(QStringLiteral("config")));
        for (const auto& [address, name] : Network) {
            agents.push_back(std::make_unique<TTestAgent>(
                address, 161, "lantor", LoadSnmpRecFile(DataDir + "/" + name + ".snmprec")));
            agents.back()->Start();
        }
    }
    void init() { Settings().clear(); }
    void cleanup() {
        for (auto& a : agents)
            a->ClearFaults();
    }
    void cleanupTestCase() { agents.clear(); }

    // After a sweep the Map tab shows its switches and links, drawn off the window's thread; a
    // double-click on a swept switch opens its ports, on a neighbour that was not swept nothing.
    void mapTabAfterASweep() {
        TBoxRecorder boxes;
        auto form = Start();
        const TMainControls& ui = form->Controls();
        QVERIFY(!ui.tabBody->tabBar()->isVisible());
        QVERIFY(Sweep(*form, 3));
        QVERIFY(ui.tabBody->tabBar()->isVisible());
        QCOMPARE(ui.tabBody->currentIndex(), 0);
        ui.tabBody->setCurrentWidget(ui.mapView);
        QTRY_VERIFY_WITH_TIMEOUT(!ui.mapView->LayingOut(), RunTimeoutMs);
        QCOMPARE(static_cast<int>(ui.mapView->Map().Nodes.size()), 10);
        QCOMPARE(static_cast<int>(ui.mapView->Map().Edges.size()), 9);
        QVERIFY(ui.mapView->lblStatus->text().startsWith(
            QStringLiteral("8 switches swept, 2 neighbours not swept, 9 links.")));
        auto box = [&](const QString& address) -> QGraphicsItem* {
            for (QGraphicsItem* item : ui.mapView->View->scene()->items())
                if (item->data(0).toString() == address)
                    return item;
            return nullptr;
        };
        QGraphicsItem* router = box(QStringLiteral("10.99.0.1"));
        QGraphicsItem* dist = box(QStringLiteral("127.0.1.2"));
        QVERIFY(router && dist);
        auto doubleClick = [&](QGraphicsItem* item) {
            const QPoint at = ui.mapView->View->mapFromScene(item->sceneBoundingRect().center());
            QTest::mouseDClick(ui.mapView->View->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick(router);
        QCOMPARE(ui.tabBody->currentWidget(), static_cast<QWidget*>(ui.mapView));
        doubleClick(dist);
        QCOMPARE(ui.tabBody->currentIndex(), 0);
        QCOMPARE(ui.pnlSweep->SelectedSwitch(), ui.pnlSweep->IndexOf(QStringLiteral("127.0.1.2")));
        QCOMPARE(ui.txtHostAddress->text(), QStringLiteral("127.0.1.2"));
        QString error;
        const QString svg = temp.filePath(QStringLiteral("map.svg"));
        QVERIFY2(ui.mapView->ExportSvg(svg, error), qPrintable(error));
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("<svg"));
        QVERIFY(!ui.mapView->ExportSvg(temp.filePath(QStringLiteral("no/such/folder/map.svg")), error));
        QVERIFY(error.contains(QStringLiteral("could not be written")));
    }

    // Accepted fields go to the settings and come back in the next dialog; refused ones do not.
    void dialogSavesSettings_data() {
        QTest::addColumn<QString>("prefixes");
        QTest::addColumn<int>("hops");
        QTest::addColumn<int>("parallel");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("anyNeighbour");
        QTest::newRow("one prefix") << "10.20.0.0/16" << 2 << 4 << true << "10.20.0.0/16" << false;
        QTest::newRow("commas and blanks")
            << " 10.20.0.0/16, 127.0.0.0/8 " << 0 << 16 << true << "10.20.0.0/16 127.0.0.0/8" << false;
        QTest::newRow("a host address") << "10.20.1.7" << 5 << 1 << true << "10.20.1.7" << false;
        QTest::newRow("every neighbour") << "10.20.0.0/16" << 2 << 4 << true << "10.20.0.0/16" << true;
        QTest::newRow("host bits below the length") << "10.20.1.0/16" << 2 << 4 << false << "" << false;
        QTest::newRow("not an address") << "10.20.0.0/16 core" << 2 << 4 << false << "" << false;
        QTest::newRow("no prefix") << "  " << 2 << 4 << false << "" << false;
        QTest::newRow("everything") << "0.0.0.0/0" << 2 << 4 << false << "" << false;
        QTest::newRow("wider than /8") << "127.0.0.0/8 10.0.0.0/7" << 2 << 4 << false << "" << true;
    }
    void dialogSavesSettings() {
        QFETCH(QString, prefixes);
        QFETCH(int, hops);
        QFETCH(int, parallel);
        QFETCH(bool, accepted);
        QFETCH(QString, kept);
        QFETCH(bool, anyNeighbour);
        TBoxRecorder boxes;
        auto form = Start();
        form->Controls().txtHostAddress->setText(QStringLiteral("127.0.1.1"));
        std::optional<bool> sweptAnyNeighbour;
        form->Hooks.OnConfigureSweep = [&](TSweepOptions& o) { sweptAnyNeighbour = o.QueryAnyNeighbour; };
        // The first dialog shows the defaults and the seed.
        form->Hooks.SweepDialogRunner = [&](TSweepDialog& d) -> int {
            [&] {
                QCOMPARE(d.lblSeed->text(), QStringLiteral("Seed switch: 127.0.1.1"));
                QCOMPARE(d.txtPrefixes->text(), QString());
                QCOMPARE(d.spnHops->value(), 3);
                QCOMPARE(d.spnParallel->value(), 8);
                QVERIFY(!d.chkQueryAnyNeighbour->isChecked());
                QVERIFY(d.chkQueryAnyNeighbour->toolTip().contains(QStringLiteral("Warning")));
            }();
            d.txtPrefixes->setText(prefixes);
            d.spnHops->setValue(hops);
            d.spnParallel->setValue(parallel);
            d.chkQueryAnyNeighbour->setChecked(anyNeighbour);
            d.accept();
            [&] { QCOMPARE(d.lblProblem->isHidden(), accepted); }();
            if (prefixes.contains(QStringLiteral("/0")) || prefixes.contains(QStringLiteral("/7")))
                [&] {
                    QVERIFY2(d.lblProblem->text().contains(QStringLiteral("is wider than /8")),
                             qPrintable(d.lblProblem->text()));
                }();
            // A refused dialog stays open; the user gives up.
            if (!accepted)
                d.reject();
            return d.result();
        };
        form->Controls().btnSweep->click();
        QCOMPARE(form->SweepRunning(), accepted);
        QCOMPARE(sweptAnyNeighbour, accepted ? std::optional<bool>(anyNeighbour) : std::nullopt);
        if (accepted) {
            form->Controls().btnCancelSweep->click();
            QSignalSpy done(form.get(), &TMainForm::SweepDone);
            QVERIFY(!form->SweepRunning() || done.wait(RunTimeoutMs));
        }
        {
            QSettings s = Settings();
            QCOMPARE(s.contains(QStringLiteral("Sweep/HopLimit")), accepted);
            QCOMPARE(s.value(QStringLiteral("Sweep/AllowedPrefixes")).toString(), kept);
            if (accepted) {
                QCOMPARE(s.value(QStringLiteral("Sweep/HopLimit")).toInt(), hops);
                QCOMPARE(s.value(QStringLiteral("Sweep/Parallel")).toInt(), parallel);
                QCOMPARE(s.value(QStringLiteral("Sweep/QueryAnyNeighbour")).toBool(), anyNeighbour);
            }
        }
        // The next dialog, in a new window, starts from what was kept.
        form = Start();
        form->Controls().txtHostAddress->setText(QStringLiteral("127.0.1.1"));
        bool shown = false;
        form->Hooks.SweepDialogRunner = [&](TSweepDialog& d) -> int {
            shown = true;
            [&] {
                QCOMPARE(d.txtPrefixes->text(), kept);
                QCOMPARE(d.spnHops->value(), accepted ? hops : 3);
                QCOMPARE(d.spnParallel->value(), accepted ? parallel : 8);
                QCOMPARE(d.chkQueryAnyNeighbour->isChecked(), accepted && anyNeighbour);
            }();
            return int(QDialog::Rejected);
        };
        form->Controls().btnSweep->click();
        QVERIFY(shown);
        QVERIFY(!form->SweepRunning());
        QCOMPARE(BoxTexts(boxes), QString());
    }

    // The dialog's spin boxes take exactly what the command line's --hops and --parallel take.
    void dialogRangesAreTheCommandLines() {
        TSweepDialog d;
        const struct {
            QSpinBox* Box;
            const char* Option;
        } boxes[] = {{d.spnHops, "--hops"}, {d.spnParallel, "--parallel"}};
        auto takes = [](const char* option, int value) {
            try {
                ParseSweepArguments({"h", "--allow", "127.0.0.0/8", option, std::to_string(value)},
                                    [](const std::string&) { return std::optional<std::string>(); });
                return true;
            } catch (const ECliUsage&) {
                return false;
            }
        };
        for (const auto& b : boxes) {
            QVERIFY2(takes(b.Option, b.Box->minimum()) && takes(b.Option, b.Box->maximum()), b.Option);
            QVERIFY2(!takes(b.Option, b.Box->minimum() - 1) && !takes(b.Option, b.Box->maximum() + 1),
                     b.Option);
        }
    }

    // A sweep queries each switch with the settings a single query of the window gets: the
    // community, the version, the per-VLAN pass, the ARP sources and the trace log.
    void sweepUsesTheQuerySettings_data() {
        QTest::addColumn<bool>("perVlan");
        QTest::addColumn<QStringList>("arpSources");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<QString>("community");
        QTest::newRow("defaults") << true << QStringList() << false << "lantor";
        QTest::newRow("no per-VLAN pass") << false << QStringList() << false << "lantor";
        QTest::newRow("ARP source, log, community")
            << true << QStringList{QStringLiteral("127.0.1.1")} << true << " lantor ";
    }
    void sweepUsesTheQuerySettings() {
        QFETCH(bool, perVlan);
        QFETCH(QStringList, arpSources);
        QFETCH(bool, logging);
        QFETCH(QString, community);
        TBoxRecorder boxes;
        auto form = Start();
        const std::string logDir = temp.filePath(QStringLiteral("logs")).toStdString();
        TSnmpChoices snmp = form->SnmpSettings();
        snmp.PerVlan = perVlan;
        snmp.ArpSources = arpSources;
        form->SetSnmpSettings(snmp);
        if (logging) // Ctrl+L, and its box
            QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(form->LoggingEnabled(), logging);
        boxes.Boxes.clear();
        form->Controls().txtCommunity->setText(community);
        TQuerySettings query, swept;
        auto configureThread = form->Hooks.OnConfigureThread;
        form->Hooks.OnConfigureThread = [&](TSNMPThread& t) {
            configureThread(t);
            t.Settings.LogDirectory = logDir;
            query = t.Settings;
        };
        auto configureSweep = form->Hooks.OnConfigureSweep;
        form->Hooks.OnConfigureSweep = [&](TSweepOptions& o) {
            configureSweep(o);
            o.Query.LogDirectory = logDir;
            swept = o.Query;
        };
        form->Controls().txtHostAddress->setText(QStringLiteral("127.0.1.1"));
        QSignalSpy queried(form.get(), &TMainForm::DiscoveryDone);
        form->Controls().btnStart->click();
        QVERIFY(queried.wait(RunTimeoutMs));
        QVERIFY(Sweep(*form, 0));
        QCOMPARE(BoxTexts(boxes), QString());
        QCOMPARE(query.Credentials.Community, std::string("lantor"));
        QCOMPARE(swept.Credentials.Community, query.Credentials.Community);
        QVERIFY(swept.Credentials.Version == query.Credentials.Version);
        QCOMPARE(query.PerVlan, perVlan);
        QCOMPARE(swept.PerVlan, perVlan);
        QCOMPARE(query.ArpSources.size(), std::size_t(arpSources.size()));
        QCOMPARE(swept.ArpSources, query.ArpSources);
        QCOMPARE(query.Logging, logging);
        QCOMPARE(swept.Logging, logging);
        QCOMPARE(swept.VlanTimeoutMs, query.VlanTimeoutMs);
        QCOMPARE(swept.VlanRetries, query.VlanRetries);
        // A failed switch of the sweep says what to check, as a failed query does.
        QVERIFY(Sweep(*form, 1));
        const int dead = form->Controls().pnlSweep->IndexOf(QStringLiteral("127.0.1.9"));
        QVERIFY(dead >= 0);
        const QString row = form->Controls().pnlSweep->RowText(dead);
        QVERIFY2(
            row.endsWith(QStringLiteral("|127.0.1.9 refused the request at once: nothing listens on UDP port "
                                        "161 there.")),
            qPrintable(row));
    }

    // The list holds every switch queried, the dead one with its error; selecting a switch shows
    // its own ports in the tree.
    void sweepFillsList_data() {
        QTest::addColumn<int>("hops");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("counts");
        QTest::newRow("seed only") << 0 << QStringList{"127.0.1.1"} << "1 switches, 0 failed";
        QTest::newRow("one hop") << 1 << QStringList{"127.0.1.1", "127.0.1.2", "127.0.1.3", "127.0.1.9"}
                                 << "4 switches, 1 failed";
        QTest::newRow("whole network")
            << 3 << QStringList{"127.0.1.1",  "127.0.1.2",  "127.0.1.3",  "127.0.1.9",
                                "127.0.1.11", "127.0.1.12", "127.0.1.13", "127.0.1.14"}
            << "8 switches, 1 failed";
    }
    void sweepFillsList() {
        QFETCH(int, hops);
        QFETCH(QStringList, listed);
        QFETCH(QString, counts);
        TBoxRecorder boxes;
        auto form = Start();
        QVERIFY(!form->Controls().pnlSweep->isVisible());
        QVERIFY(Sweep(*form, hops));
        QVERIFY(form->Controls().pnlSweep->isVisible());
        QStringList got = ListedAddresses(*form->Controls().pnlSweep);
        got.sort();
        listed.sort();
        QCOMPARE(got, listed);
        QCOMPARE(BoxTexts(boxes), QString());
        QVERIFY(form->Controls().btnStart->isEnabled());
        QVERIFY(!form->Controls().btnCancelSweep->isVisible());
        QCOMPARE(form->Controls().sbPanel0->text(), counts);
        QCOMPARE(form->StatusText(), QStringLiteral("Sweep done"));

        for (int i = 0; i < form->Controls().pnlSweep->SwitchCount(); ++i) {
            const QString row = form->Controls().pnlSweep->RowText(i);
            const QString address = form->Controls().pnlSweep->lstSwitches->topLevelItem(i)->text(1);
            const bool dead = address == QStringLiteral("127.0.1.9");
            QVERIFY2(row.endsWith(QStringLiteral("|done")) != dead, qPrintable(row));
            form->Controls().pnlSweep->SelectSwitch(i);
            QCOMPARE(form->Controls().txtHostAddress->text(), address);
            if (dead) {
                QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 0);
                continue;
            }
            // The fixture's distribution switches have 4 ports, the others 6.
            const bool dist =
                address == QStringLiteral("127.0.1.2") || address == QStringLiteral("127.0.1.3");
            const int ports = dist ? 4 : 6;
            QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), ports);
            QCOMPARE(form->Controls().ctlData->CellText(0, TTreeColumn::SwitchIfName),
                     QStringLiteral("Gi0/1"));
            if (address == QStringLiteral("127.0.1.11"))
                QCOMPARE(form->Controls().ctlData->CellText(2, TTreeColumn::DeviceMACAddress),
                         QStringLiteral("00-50-56-00-0B-03"));
        }
        // The router outside the prefixes is listed under the core, not queried.
        const QTreeWidgetItem* core = form->Controls().pnlSweep->lstSwitches->topLevelItem(
            form->Controls().pnlSweep->IndexOf(QStringLiteral("127.0.1.1")));
        QStringList notQueried;
        for (int c = 0; c < core->childCount(); ++c)
            notQueried << core->child(c)->text(1) + " " + core->child(c)->text(3);
        QVERIFY2(notQueried.join(";").contains(
                     QStringLiteral("10.99.0.1 not queried: outside the allowed prefixes")),
                 qPrintable(notQueried.join(";")));
    }

    // An answer names the switch and port; a double-click shows that switch with the port
    // selected, from the last sweep when the window has it, else by a query of its own.
    void findOpensSwitch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sweepFirst");
        QTest::addColumn<int>("answers");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("ifIndex");
        QTest::newRow("MAC, colons") << "00:50:56:00:0b:03" << true << 1 << "127.0.1.11" << 3;
        QTest::newRow("MAC, dots") << "0050.5600.0d02" << true << 1 << "127.0.1.13" << 2;
        QTest::newRow("MAC prefix") << "00-50-56-00-0E" << true << 2 << "127.0.1.14" << 2;
        QTest::newRow("IP from the core's ARP table") << "10.20.11.3" << true << 1 << "127.0.1.11" << 3;
        QTest::newRow("not in the window: a query") << "00-50-56-00-0C-02" << false << 1 << "127.0.1.12" << 2;
    }
    void findOpensSwitch() {
        QFETCH(QString, text);
        QFETCH(bool, sweepFirst);
        QFETCH(int, answers);
        QFETCH(QString, address);
        QFETCH(int, ifIndex);
        TBoxRecorder boxes;
        auto form = FindWindow(sweepFirst);
        QVERIFY(form);
        form->Controls().pnlFind->txtFind->setText(text);
        QTest::keyClick(form->Controls().pnlFind->txtFind, Qt::Key_Return);
        TFindPanel& find = *form->Controls().pnlFind;
        QVERIFY2(find.AnswerCount() == answers,
                 qPrintable(find.lblAnswer->text() + " " + find.AnswerText(0)));
        QVERIFY(find.tblFound->isVisible());
        const QStringList cells = find.AnswerText(0).split('|');
        QVERIFY2(cells.value(0) == QStringLiteral("current") && cells.value(2).contains(address) &&
                     cells.value(3) == QStringLiteral("Gi0/%1").arg(ifIndex),
                 qPrintable(find.AnswerText(0)));

        // The table has just been shown: let the layout give it its size first.
        QCoreApplication::processEvents();
        const QRect cell = find.tblFound->visualItemRect(find.tblFound->item(0, 2));
        QVERIFY(find.tblFound->viewport()->rect().contains(cell.center()));
        QSignalSpy queried(form.get(), &TMainForm::DiscoveryDone);
        QSignalSpy opened(&find, &TFindPanel::PlaceOpened);

        QTest::mouseDClick(find.tblFound->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(opened.count(), 1);
        if (!sweepFirst)
            QVERIFY(queried.wait(RunTimeoutMs));
        else
            QCOMPARE(form->Controls().pnlSweep->SelectedSwitch(),
                     form->Controls().pnlSweep->IndexOf(address));
        QCOMPARE(form->Controls().txtHostAddress->text(), address);
        QCOMPARE(CurrentIfIndex(*form->Controls().ctlData), QString::number(ifIndex));
        QCOMPARE(BoxTexts(boxes), QString());
    }

    // The sweep's counts reach the window while it runs, on the window's own thread: the status
    // bar's "queued, running" panel and the progress bar, which ends full and is then reset.
    void progressShowsOnTheWindowThread() {
        TBoxRecorder boxes;
        auto form = Start();
        QStringList panels;
        std::vector<int> values;
        bool elsewhere = false;
        connect(
            form->Controls().pbProgress, &QProgressBar::valueChanged, form.get(),
            [&](int value) {
                elsewhere = elsewhere || QThread::currentThread() != form->thread();
                values.push_back(value);
                panels << form->Controls().sbPanel0->text();
            },
            Qt::DirectConnection);
        QVERIFY(Sweep(*form, 1));
        QVERIFY(!elsewhere);
        QVERIFY(values.size() >= 2);
        QCOMPARE(values.back(), 0);
        QCOMPARE(values[values.size() - 2], 100);
        const QRegularExpression counts(QStringLiteral("^\\d+ queued, \\d+ running$"));
        for (const QString& panel : panels)
            QVERIFY2(counts.match(panel).hasMatch(), qPrintable(panel));
        QCOMPARE(form->Controls().sbPanel0->text(), QStringLiteral("4 switches, 1 failed"));
        QCOMPARE(BoxTexts(boxes), QString());
    }

    // Cancel at once: no switch starts after it, the seed at most is kept, and the window says so.
    void cancel() {
        TBoxRecorder boxes;
        auto form = Start();
        form->Controls().txtHostAddress->setText(QStringLiteral("127.0.1.1"));
        form->Hooks.SweepDialogRunner = [](TSweepDialog& d) {
            d.txtPrefixes->setText(QStringLiteral("127.0.0.0/8"));
            d.spnParallel->setValue(1);
            d.accept();
            return d.result();
        };
        QSignalSpy done(form.get(), &TMainForm::SweepDone);
        form->Controls().btnSweep->click();
        QVERIFY(form->Controls().btnCancelSweep->isVisible());
        QVERIFY(!form->Controls().btnStart->isEnabled());
        form->Controls().btnCancelSweep->click();
        QVERIFY(done.wait(RunTimeoutMs));
        QCOMPARE(form->StatusText(), QStringLiteral("Sweep cancelled"));
        QVERIFY(form->Controls().pnlSweep->SwitchCount() <= 1);
        if (form->Controls().pnlSweep->SwitchCount() == 1)
            QVERIFY2(form->Controls().pnlSweep->RowText(0).endsWith(QStringLiteral("|127.0.1.1|0|done")),
                     qPrintable(form->Controls().pnlSweep->RowText(0)));
        QVERIFY(form->Controls().pnlSweep->lblTitle->text().endsWith(QStringLiteral("(cancelled)")));
        QVERIFY(form->Controls().btnStart->isEnabled());
        QCOMPARE(BoxTexts(boxes), QString());
    }

    // The neighbours a sweep sends nothing to are listed under their switch with the reason.
    void neighboursNotQueriedSayWhy() {
        TBoxRecorder boxes;
        TTestAgent special("127.0.1.50", 161, "lantor", LoadSnmpRecFile(DataDir + "/special.snmprec"));
        special.Start();
        auto form = Start();
        form->Controls().txtHostAddress->setText(QStringLiteral("127.0.1.50"));
        form->Hooks.SweepDialogRunner = [](TSweepDialog& d) {
            d.txtPrefixes->setText(QStringLiteral("127.0.1.0/24 224.0.0.0/8"));
            d.accept();
            return d.result();
        };
        QSignalSpy done(form.get(), &TMainForm::SweepDone);
        form->Controls().btnSweep->click();
        QVERIFY(done.wait(RunTimeoutMs));
        const QTreeWidgetItem* seed = form->Controls().pnlSweep->lstSwitches->topLevelItem(0);
        QStringList notQueried;
        for (int c = 0; c < seed->childCount(); ++c)
            notQueried << seed->child(c)->text(1) + " " + seed->child(c)->text(3);
        const QString listed = notQueried.join(';');
        for (const char* line :
             {"127.0.1.51 not queried: not a switch (capabilities: station only), on Gi0/6",
              "224.0.0.5 not queried: a multicast address, on Gi0/2",
              "0.0.0.0 not queried: outside the allowed prefixes, on Gi0/1",
              " not queried: no address, on Gi0/7"})
            QVERIFY2(listed.contains(QString::fromLatin1(line)), qPrintable(listed));
        QCOMPARE(form->Controls().pnlSweep->SwitchCount(), 1);
        QCOMPARE(BoxTexts(boxes), QString());
    }

    // A seed no packet may go to is refused as a typed address is, before the dialog: one box.
    void specialSeedIsRefused() {
        TBoxRecorder boxes;
        auto form = Start();
        form->Controls().txtHostAddress->setText(QStringLiteral("224.0.0.5"));
        bool shown = false;
        form->Hooks.SweepDialogRunner = [&](TSweepDialog&) {
            shown = true;
            return int(QDialog::Rejected);
        };
        form->Controls().btnSweep->click();
        QVERIFY(!shown);
        QVERIFY(!form->SweepRunning());
        QCOMPARE(BoxTexts(boxes),
                 QStringLiteral("Error: '224.0.0.5' is a multicast address: nothing was sent."));
    }

    // A store that cannot be opened costs no sweep: the window says so and sends nothing.
    void storeThatCannotBeOpenedCostsNoSweep() {
        TBoxRecorder boxes;
        auto form = Start();
        const QString udl = temp.filePath(QStringLiteral("broken/Sightings.udl"));
        TSightingStore::CreateDefaultUdl(udl.toStdString());
        QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("broken/Sightings.db")))); // a folder, no database
        form->Hooks.SightingStoreUdlPath = udl.toStdString();
        for (auto& a : agents)
            a->ResetRequestCount();
        QVERIFY(!Sweep(*form, 3));
        QVERIFY(!form->SweepRunning());
        QVERIFY(form->Controls().btnSweep->isEnabled());
        QVERIFY2(BoxTexts(boxes).contains(
                     QStringLiteral("The sweep was not started: the store of sightings cannot be opened.")),
                 qPrintable(BoxTexts(boxes)));
        for (const auto& a : agents)
            QCOMPARE(a->RequestCount(), 0u);
    }

    // Closing the window in the middle of a sweep cancels it: the walk in flight stops, and
    // what was done is kept in the store, with the sweep marked cancelled.
    void closingTheWindowCancelsTheSweep() {
        TBoxRecorder boxes;
        auto form = Start();
        form->Hooks.OnConfigureSweep = [](TSweepOptions& o) {
            o.Query.TimeoutMs = 20000; // a run that waited it out would fail the test's own time limit
            o.Query.Retries = 2;
        };
        // access-4 never answers: dist-2, which asks it for its port's MAC, stays in flight.
        TTestAgent* silent = nullptr;
        for (auto& a : agents)
            if (a->Address() == "127.0.1.14")
                silent = a.get();
        QVERIFY(silent);
        silent->SetFault(TAgentFault::Silent);
        silent->ResetRequestCount();
        struct TAnswerAgain {
            TTestAgent& Agent;
            ~TAnswerAgain() { Agent.ClearFaults(); }
        } answerAgain{*silent};
        form->Controls().txtHostAddress->setText(QStringLiteral("127.0.1.1"));
        form->Hooks.SweepDialogRunner = [](TSweepDialog& d) {
            d.txtPrefixes->setText(QStringLiteral("127.0.0.0/8"));
            d.spnParallel->setValue(1);
            d.accept();
            return d.result();
        };
        form->Controls().btnSweep->click();
        QVERIFY(form->SweepRunning());
        QTRY_VERIFY_WITH_TIMEOUT(silent->RequestCount() > 0, RunTimeoutMs);
        QVERIFY(form->close());
        form.reset(); // waits for the sweep's thread
        TSightingStore store;
        store.Open(StoreUdl().toStdString());
        vt::TDbQuery q(store.Connection());
        q.SetSQL("SELECT ending, finished_at FROM sweeps");
        q.Open();
        QVERIFY(!q.Eof());
        QCOMPARE(QString::fromStdString(q.FieldByName("ending")), QStringLiteral("cancelled"));
        QVERIFY(!q.FieldByName("finished_at").empty());
        q.Close();
        QStringList stored;
        q.SetSQL("SELECT address FROM sweep_switches");
        for (q.Open(); !q.Eof(); q.Next())
            stored << QString::fromStdString(q.FieldByName("address"));
        QVERIFY2(stored.contains(QStringLiteral("127.0.1.1")), qPrintable(stored.join(' ')));
        QVERIFY2(!stored.contains(QStringLiteral("127.0.1.3")), qPrintable(stored.join(' '))); // in flight
    }

    // While the sweep goes on, each switch has its row with its state from the moment it is
    // queued, the bar counts the switches through against those known, and a finished switch's
    // ports show at once when it is selected.
    void switchesShowWhileTheSweepRuns() {
        TBoxRecorder boxes;
        auto form = Start();
        StartHungSweep(*form);
        if (QTest::currentTestFailed())
            return;
        TSweepPanel& panel = *form->Controls().pnlSweep;
        QVERIFY(form->SweepRunning());
        QVERIFY(panel.isVisible());
        QVERIFY2(panel.RowText(2).contains(QRegularExpression(QStringLiteral("\\|running \\d+%$"))),
                 qPrintable(panel.RowText(2)));
        QCOMPARE(form->Controls().pbProgress->format(), QStringLiteral("2 of 6 switches"));
        QCOMPARE(form->Controls().pbProgress->value(), 33);
        // dist-1, then the core: each shows its ports while dist-2 still runs.
        for (const auto& [index, ports] : std::vector<std::pair<int, int>>{{1, 4}, {0, 6}}) {
            panel.SelectSwitch(index);
            QCOMPARE(form->Controls().txtHostAddress->text(),
                     panel.lstSwitches->topLevelItem(index)->text(1));
            QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), ports);
            QCOMPARE(form->Controls().ctlData->CellText(0, TTreeColumn::SwitchIfName),
                     QStringLiteral("Gi0/1"));
        }
        // A switch still running has no ports to show yet.
        panel.SelectSwitch(2);
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 0);
        QVERIFY(form->SweepRunning());
        // The router the core did not query is already listed under it.
        QStringList notQueried;
        for (int c = 0; c < panel.lstSwitches->topLevelItem(0)->childCount(); ++c)
            notQueried << panel.lstSwitches->topLevelItem(0)->child(c)->text(3);
        QVERIFY2(notQueried.join(';').contains(QStringLiteral("not queried: outside the allowed prefixes")),
                 qPrintable(notQueried.join(';')));
        QSignalSpy done(form.get(), &TMainForm::SweepDone);
        form->Controls().btnCancelSweep->click();
        QVERIFY(done.wait(HungTimeoutMs));
        QCOMPARE(BoxTexts(boxes), QString());
    }

    // A cancel ends the sweep within one time-out (the walk in flight stops at once), and while it
    // waits the window names the switches it waits for; those queued are not queried.
    void cancelNamesTheSwitchesItWaitsFor() {
        TBoxRecorder boxes;
        auto form = Start();
        StartHungSweep(*form);
        if (QTest::currentTestFailed())
            return;
        TSweepPanel& panel = *form->Controls().pnlSweep;
        QSignalSpy done(form.get(), &TMainForm::SweepDone);
        form->Controls().btnCancelSweep->click();
        QCOMPARE(form->StatusText(), QStringLiteral("Cancelling the sweep..."));
        QCOMPARE(form->Controls().pbProgress->format(), QStringLiteral("Waiting for dist-2 (127.0.1.3)"));
        QCOMPARE(RowTexts(panel),
                 (QStringList{"core|127.0.1.1|0|done", "dist-1|127.0.1.2|1|done",
                              "dist-2|127.0.1.3|1|running, cancelling",
                              "dead-sw|127.0.1.9|1|not queried: the sweep was cancelled",
                              "access-1|127.0.1.11|2|not queried: the sweep was cancelled",
                              "access-2|127.0.1.12|2|not queried: the sweep was cancelled"}));
        QVERIFY(done.wait(HungTimeoutMs));
        QCOMPARE(form->StatusText(), QStringLiteral("Sweep cancelled"));
        // What is kept is what was queried.
        QCOMPARE(RowTexts(panel), (QStringList{"core|127.0.1.1|0|done", "dist-1|127.0.1.2|1|done"}));
        QVERIFY(panel.lblTitle->text().endsWith(QStringLiteral("(cancelled)")));
        QCOMPARE(form->Controls().pbProgress->format(), QStringLiteral("%p%"));
        QCOMPARE(BoxTexts(boxes), QString());
    }

    // The list takes its content's width on first show, up to a third of the window; a width the
    // user drags it to is kept, also for the next window.
    void sweepPanelWidth() {
        TBoxRecorder boxes;
        int dragged = 0;
        {
            auto form = Start();
            form->resize(1200, 700);
            QSplitter& splitter = *form->Controls().splBody;
            QVERIFY(Sweep(*form, 1));
            const int third = form->width() / 3;
            const int content = form->Controls().pnlSweep->ContentWidth();
            const int fitted = splitter.sizes().value(0);
            QVERIFY2(fitted <= third && fitted >= std::min(content, third) - 2,
                     qPrintable(QStringLiteral("%1 of %2, content %3").arg(fitted).arg(third).arg(content)));
            // A drag of the handle, as a user's.
            QSplitterHandle* handle = splitter.handle(1);
            const QPoint from(handle->width() / 2, handle->height() / 2);
            QTest::mousePress(handle, Qt::LeftButton, {}, from);
            QTest::mouseMove(handle, from - QPoint(60, 0));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(60, 0));
            dragged = splitter.sizes().value(0);
            QVERIFY2(dragged < fitted, qPrintable(QStringLiteral("%1 after %2").arg(dragged).arg(fitted)));
            // Another sweep keeps it.
            QVERIFY(Sweep(*form, 1));
            QCOMPARE(splitter.sizes().value(0), dragged);
        }
        auto form = Start();
        form->resize(1200, 700);
        QVERIFY(Sweep(*form, 0));
        QCOMPARE(form->Controls().splBody->sizes().value(0), dragged);
        QCOMPARE(BoxTexts(boxes), QString());
    }

    // A port with several devices: Find's double-click opens its row on the device's own row,
    // from the last sweep or by a query of its own.
    void findSelectsTheDeviceRow_data() {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<bool>("sweepFirst");
        QTest::addColumn<int>("child");
        QTest::newRow("first device, swept") << "00-50-56-00-0B-02" << true << 0;
        QTest::newRow("second device, swept") << "00-50-56-00-0B-05" << true << 1;
        QTest::newRow("second device, a query") << "00-50-56-00-0B-05" << false << 1;
    }
    void findSelectsTheDeviceRow() {
        QFETCH(QString, mac);
        QFETCH(bool, sweepFirst);
        QFETCH(int, child);
        TBoxRecorder boxes;
        // access-1 learns a second host on Gi0/2, where it has no neighbour.
        TTestAgent& access1 = Agent("127.0.1.11");
        const TAgentRecords original = access1.Records();
        struct TRestore {
            TTestAgent& Agent;
            const TAgentRecords& Records;
            ~TRestore() { Agent.SetRecords(Records); }
        } restore{access1, original};
        TAgentRecords records = original;
        const TAgentRecords added = RecordsFromLines({"1.3.6.1.2.1.17.4.3.1.2.0.80.86.0.11.5|2|2"});
        const auto at = std::find_if(records.begin(), records.end(),
                                     [&](const TAgentRecord& r) { return r.Arcs > added[0].Arcs; });
        records.insert(at, added[0]);
        access1.SetRecords(records);
        auto form = FindWindow(sweepFirst);
        QVERIFY(form);
        TFindPanel& find = *form->Controls().pnlFind;
        find.txtFind->setText(mac);
        QTest::keyClick(find.txtFind, Qt::Key_Return);
        QCOMPARE(find.AnswerCount(), 1);
        QVERIFY2(find.AnswerText(0).startsWith(QStringLiteral("current|")), qPrintable(find.AnswerText(0)));
        QSignalSpy queried(form.get(), &TMainForm::DiscoveryDone);
        QCoreApplication::processEvents();
        const QRect cell = find.tblFound->visualItemRect(find.tblFound->item(0, 1));
        QTest::mouseDClick(find.tblFound->viewport(), Qt::LeftButton, {}, cell.center());
        if (!sweepFirst)
            QVERIFY(queried.wait(RunTimeoutMs));
        QCOMPARE(form->Controls().txtHostAddress->text(), QStringLiteral("127.0.1.11"));
        const TResultTree& tree = *form->Controls().ctlData;
        QCOMPARE(tree.CellText(1, TTreeColumn::SwitchIfName), QStringLiteral("Gi0/2"));
        QCOMPARE(tree.ChildRowCount(1), 2);
        QVERIFY(tree.IsExpanded(1));
        const QModelIndex current = tree.View()->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(current.parent().row(), tree.RowIndex(1).row());
        QCOMPARE(current.row(), child);
        QCOMPARE(tree.ChildCellText(1, child, TTreeColumn::DeviceMACAddress), mac);
        QCOMPARE(BoxTexts(boxes), QString());
    }

    // Find's columns: where the device is now or was before first, the times last.
    void findColumnsMarkFirstTimesLast() {
        TBoxRecorder boxes;
        auto form = Start();
        const QTableWidget& table = *form->Controls().pnlFind->tblFound;
        QStringList headers;
        for (int c = 0; c < table.columnCount(); ++c)
            headers << table.horizontalHeaderItem(c)->text();
        QCOMPARE(headers.first(), QStringLiteral("Place"));
        QCOMPARE(headers.mid(headers.size() - 2), (QStringList{"First seen", "Last seen"}));
    }

    // A text that is no search says why, in the panel.
    void findRefusesBrokenMac() {
        TBoxRecorder boxes;
        auto form = Start();
        form->Controls().pnlFind->txtFind->setText(QStringLiteral("00:50-56"));
        QTest::keyClick(form->Controls().pnlFind->txtFind, Qt::Key_Return);
        QCOMPARE(form->Controls().pnlFind->AnswerCount(), 0);
        QVERIFY(!form->Controls().pnlFind->lblAnswer->text().isEmpty());
        QVERIFY(!form->Controls().pnlFind->tblFound->isVisible());
        QCOMPARE(BoxTexts(boxes), QString());
    }
};

QTEST_MAIN(TestSweepWindow)
#include "test_sweepwindow.moc"
