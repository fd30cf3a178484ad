// sweep-snapshot: the README's picture of a sweep and a Find. Serves the demo network
// (tools/demo/*.snmprec) on 127.0.0.10-22 in this process, opens Portledger, sweeps from the
// 2nd-floor switch, lets the roaming laptop move to the 1st floor and sweeps again, finds the
// laptop and opens its newest place, then saves the window as the PNG named by
// $PORTLEDGER_SNAPSHOT and quits. Run it inside a private network namespace (scripts/netns-run);
// the sightings go to the store named by $PORTLEDGER_STORE (a UDL file). With
// $PORTLEDGER_MAP_SNAPSHOT set, the window with its Map tab open is saved there too. Not shipped.
#include "gui/FindPanel.h"
#include "gui/Main.h"
#ifdef PL_HAVE_MAP
#include "gui/MapView.h"
#endif
#include "gui/Program.h"
#include "gui/SweepDialog.h"
#include "gui/SweepPanel.h"
#include "shared/vtDialogs.h"
#include "store/SightingStore.h"
#include "tools/TestAgent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const Laptop = "8c16.453f.0505";

struct TDemoNetwork {
    explicit TDemoNetwork(const std::string& dir) : Dir(dir) {
        for (const auto& [address, file] :
             std::vector<std::pair<std::string, std::string>>{{"127.0.0.10", "acc-sw-2f-01"},
                                                              {"127.0.0.11", "core-sw01"},
                                                              {"127.0.0.12", "backup-srv01"},
                                                              {"127.0.0.21", "acc-sw-3f-01"},
                                                              {"127.0.0.22", "acc-sw-1f-01"}}) {
            Agents.push_back(std::make_unique<TTestAgent>(address, 161, "lantor", Records(file)));
            // The Cisco switch's VLAN bridge instances (F@N.snmprec), as snmp-test-agent serves them.
            ServeCommunitySiblings(*Agents.back(), Dir + "/" + file + ".snmprec");
            Agents.back()->Start();
        }
    }
    TAgentRecords Records(const std::string& name) const {
        return LoadSnmpRecFile(Dir + "/" + name + ".snmprec");
    }
    // The laptop moves from the 3rd floor to the 1st.
    void Later() {
        Agents[3]->SetRecords(Records("acc-sw-3f-01-later"));
        Agents[4]->SetRecords(Records("acc-sw-1f-01-later"));
    }
    std::string Dir;
    std::vector<std::unique_ptr<TTestAgent>> Agents;
};

void Sweep(TMainForm& form) {
    form.Controls().txtHostAddress->setText(QStringLiteral("127.0.0.10"));
    form.Controls().btnSweep->click();
}

// network: null when another program serves the demo network (the Windows demo under wine, which
// cannot serve several 127.0.0.N addresses on one port): then one sweep, and the laptop stays put.
void SnapshotAfterSweeps(TMainForm& form, TDemoNetwork* network, const QString& path,
                         const std::string& store) {
    SetDialogRunner([](QMessageBox& box) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(box.windowTitle()), qPrintable(box.text()));
        if (!box.buttons().isEmpty())
            box.buttons().first()->click();
    });
    form.Hooks.SightingStoreUdlPath = store;
    form.Hooks.SweepDialogRunner = [](TSweepDialog& d) {
        // The core and the floor switches; the backup server (127.0.0.12) stays outside.
        d.txtPrefixes->setText(QStringLiteral("127.0.0.11/32 127.0.0.16/28"));
        d.spnHops->setValue(3);
        d.accept();
        return d.result();
    };
    QTimer::singleShot(120000, &form, [] {
        std::fprintf(stderr, "sweep-snapshot: no sweep result within two minutes\n");
        QApplication::exit(1);
    });
    auto sweeps = std::make_shared<int>(0);
    QObject::connect(&form, &TMainForm::StartupDone, &form, [&form] { Sweep(form); });
    QObject::connect(&form, &TMainForm::SweepDone, &form, [&form, network, path, sweeps] {
        if (network && ++*sweeps == 1) {
            network->Later();
            // A second apart, so that the two places have their own times.
            QTimer::singleShot(1100, &form, [&form] { Sweep(form); });
            return;
        }
        form.Controls().pnlFind->txtFind->setText(QString::fromLatin1(Laptop));
        form.Controls().pnlFind->btnFind->click();
        form.Controls().pnlFind->tblFound->selectRow(0);
        // The window as a user sees it after the double-click: its own size and columns.
        form.Controls().pnlFind->OpenAnswer(0);
        QTimer::singleShot(400, &form, [&form, path] {
            if (!form.grab().save(path, "PNG")) {
                QApplication::exit(1);
                return;
            }
            const char* map = std::getenv("PORTLEDGER_MAP_SNAPSHOT");
            if (!map || !*map) {
                QApplication::exit(0);
                return;
            }
#ifdef PL_HAVE_MAP
            const QString mapPath = QString::fromLocal8Bit(map);
            auto save = [&form, mapPath] {
                QTimer::singleShot(300, &form, [&form, mapPath] {
                    QApplication::exit(form.grab().save(mapPath, "PNG") ? 0 : 1);
                });
            };
            form.Controls().tabBody->setCurrentWidget(form.Controls().mapView);
            if (form.Controls().mapView->LayingOut())
                QObject::connect(form.Controls().mapView, &TMapView::MapShown, &form, save);
            else
                save();
#else
            std::fprintf(stderr, "sweep-snapshot: this build has no map\n");
            QApplication::exit(1);
#endif
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    const char* snapshot = std::getenv("PORTLEDGER_SNAPSHOT");
    const char* store = std::getenv("PORTLEDGER_STORE");
    const char* demo = std::getenv("PORTLEDGER_DEMO_DIR");
    if (!snapshot || !*snapshot || !store || !*store || !demo || !*demo) {
        std::fprintf(stderr, "sweep-snapshot: set PORTLEDGER_SNAPSHOT (the picture), PORTLEDGER_STORE (a UDL "
                             "file) and PORTLEDGER_DEMO_DIR (tools/demo, or \"served\" when another program "
                             "serves the demo network)\n");
        return 2;
    }
    TSightingStore::CreateDefaultUdl(store);
    std::unique_ptr<TDemoNetwork> served;
    if (std::string(demo) != "served")
        served = std::make_unique<TDemoNetwork>(demo);
    TDemoNetwork* network = served.get();
    const QString path = QString::fromLocal8Bit(snapshot);
    const std::string storePath = store;
    return RunProgram(argc, argv,
                      [&](TMainForm& form) { SnapshotAfterSweeps(form, network, path, storePath); });
}
