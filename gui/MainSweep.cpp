// The window's sweep and Find: the swept switches beside the tree, the sweep's progress and
// cancel, and opening a found place. Kept apart from the query handlers in Main.cpp.
#include "gui/Main.h"

#include "app/SweepStore.h"
#include "gui/FindPanel.h"
#ifdef PL_HAVE_MAP
#include "gui/MapView.h"
#endif
#include "gui/ResultTree.h"
#include "gui/SweepDialog.h"
#include "gui/SweepPanel.h"
#include "platform/Exceptions.h"
#include "platform/HostAddress.h"
#include "platform/TextList.h"
#include "shared/vtDialogs.h"
#include "store/SightingStore.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QModelIndex>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QString>
#include <QTreeView>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString PanelWidthKey = QStringLiteral("Sweep/PanelWidth");

// The switches a cancel waits for: those still running, by name and address.
QString WaitingFor(const std::vector<TSweepSwitchView>& switches) {
    QStringList running;
    for (const TSweepSwitchView& view : switches) {
        if (view.Status.State != TSwitchState::Running)
            continue;
        const QString address = QString::fromStdString(view.Switch.Swept.Address);
        running << (view.Status.Name.empty() ? address
                                             : QString::fromStdString(view.Status.Name) +
                                                   QStringLiteral(" (") + address + QStringLiteral(")"));
    }
    return running.isEmpty() ? QString()
                             : QStringLiteral("Waiting for ") + running.join(QStringLiteral(", "));
}

} // namespace

TInterfaceList& TMainForm::ShownInterfaces() {
    if (shownSwitch >= 0 && shownSwitch < static_cast<int>(sweptSwitches.size()) &&
        sweptSwitches[shownSwitch].Interfaces)
        return *sweptSwitches[shownSwitch].Interfaces;
    return Interfaces;
}

void TMainForm::SetBusy(bool busy) {
    ui.btnStart->setEnabled(!busy);
    ui.btnSweep->setEnabled(!busy);
}

void TMainForm::btnSweepClick() {
    if (queryRunning || sweepRunning)
        return;
    std::string seed;
    TSweepOptions options;
    if (!CheckQueryInputs(seed, options.Query))
        return;
    TSweepDialog dialog(this);
    dialog.SetSeed(QString::fromStdString(seed));
    QSettings file = OpenMainSettings();
    dialog.SetSettings(TSweepSettings::Read(file));
    const int result = Hooks.SweepDialogRunner ? Hooks.SweepDialogRunner(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    // Accepted fields are kept, also when the store then refuses the sweep.
    const TSweepSettings chosen = dialog.Settings();
    chosen.Write(file);
    file.sync();
    options.Seed = seed;
    for (const QString& prefix : chosen.Prefixes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        options.Allowed.Add(ParseAllowedPrefix(prefix.toStdString()));
    options.HopLimit = chosen.HopLimit;
    options.Parallel = chosen.Parallel;
    options.QueryAnyNeighbour = chosen.QueryAnyNeighbour;
    // The inventory's list is only read while the sweep runs.
    options.LookupName = [this](const std::string& mac) { return LookupDeviceName(mac); };
    if (Hooks.OnConfigureSweep)
        Hooks.OnConfigureSweep(options);

    // The store opens (and migrates) before any packet is sent: a store that cannot be used
    // costs no sweep.
    auto store = std::make_unique<TSightingStore>();
    try {
        store->Open(Hooks.SightingStoreUdlPath);
    } catch (const std::exception& e) {
        ShowErrorBox(
            this, QStringLiteral("The sweep was not started: the store of sightings cannot be opened.\r\n") +
                      AnsiToQString(e.what()));
        return;
    }
    if (!sweepRunner) {
        // The runner emits on the sweep's thread; the handlers run on the window's.
        sweepRunner = std::make_unique<TSweepRunner>();
        connect(
            sweepRunner.get(), &TSweepRunner::ProgressChanged, this,
            [this] { Guarded([this] { SweepProgressed(sweepRunner->Progress()); }); }, Qt::QueuedConnection);
        connect(
            sweepRunner.get(), &TSweepRunner::SwitchesChanged, this,
            [this] { Guarded([this] { SweepSwitchesChanged(); }); }, Qt::QueuedConnection);
        // A width the user gives the list is kept; until then it follows its content.
        connect(ui.splBody, &QSplitter::splitterMoved, this, [this] {
            if (ui.pnlSweep->isVisible())
                OpenMainSettings().setValue(PanelWidthKey, ui.splBody->sizes().value(0));
        });
        connect(
            sweepRunner.get(), &TSweepRunner::Finished, this,
            [this] {
                Guarded([this] { SweepFinished(); });
                emit SweepDone();
            },
            Qt::QueuedConnection);
    }
    sweepRunning = true;
    SetBusy(true);
    ui.btnCancelSweep->setEnabled(true);
    ui.btnCancelSweep->setVisible(true);
    ui.pbProgress->setValue(0);
    ui.pbProgress->setFormat(QStringLiteral("%p%"));
    ui.pbProgress->setVisible(true);
    // The list fills as the switches are queued; a switch of the last sweep leaves the tree.
    if (shownSwitch >= 0)
        ui.ctlData->Clear();
    shownSwitch = -1;
    sweptSwitches.clear();
    ui.pnlSweep->UpdateSwitches({}, false);
#ifdef PL_HAVE_MAP
    ui.mapView->Clear();
#endif
    ui.tabBody->setCurrentIndex(0);
    ui.tabBody->tabBar()->setVisible(false);
    const bool firstShow = !ui.pnlSweep->isVisible();
    ui.pnlSweep->setVisible(true);
    FitSweepPanel(firstShow);
    ui.sbPanel1->setText(QStringLiteral("Sweeping from ") + QString::fromStdString(seed) +
                         QStringLiteral("..."));
    sweepRunner->Start(std::move(options), std::move(store));
}

void TMainForm::btnCancelSweepClick() {
    if (!sweepRunning || !sweepRunner)
        return;
    sweepRunner->Cancel();
    ui.btnCancelSweep->setEnabled(false);
    // Said at once: the switches that were running when the cancel came.
    SweepSwitchesChanged();
}

void TMainForm::SweepProgressed(const TSweepProgress& p) {
    if (!sweepRunning || !sweepRunner)
        return;
    ui.sbPanel0->setText(QStringLiteral("%1 queued, %2 running").arg(p.Queued).arg(p.Running));
    if (ui.btnCancelSweep->isEnabled())
        ui.sbPanel1->setText(QStringLiteral("%1 done, %2 failed").arg(p.Done).arg(p.Failed));
    // The switches through against those known so far: the known ones grow as the sweep goes.
    const int total = p.Queued + p.Running + p.Done + p.Failed;
    if (ui.btnCancelSweep->isEnabled())
        ui.pbProgress->setFormat(QStringLiteral("%1 of %2 switches").arg(p.Done + p.Failed).arg(total));
    ui.pbProgress->setValue(total ? (p.Done + p.Failed) * 100 / total : 0);
}

void TMainForm::SweepSwitchesChanged() {
    if (!sweepRunning || !sweepRunner)
        return;
    const std::vector<TSweepSwitchView> switches = sweepRunner->Switches();
    const bool sweepCancelling = !ui.btnCancelSweep->isEnabled();
    const bool shownHadPorts = shownSwitch >= 0 && shownSwitch < static_cast<int>(sweptSwitches.size()) &&
                               sweptSwitches[shownSwitch].Interfaces;
    sweptSwitches.resize(switches.size());
    for (std::size_t i = 0; i < switches.size(); ++i)
        sweptSwitches[i] = switches[i].Switch;
    ui.pnlSweep->UpdateSwitches(switches, sweepCancelling);
    FitSweepPanel();
    // The switch on show has just finished: its ports come at once.
    if (shownSwitch >= 0 && !shownHadPorts && sweptSwitches[shownSwitch].Interfaces)
        ShowSweptSwitch(shownSwitch);
    // The bar has the room for the switches a cancel waits for; the status panel has not.
    if (sweepCancelling) {
        const QString waiting = WaitingFor(switches);
        ui.sbPanel1->setText(QStringLiteral("Cancelling the sweep..."));
        ui.sbPanel1->setToolTip(waiting);
        ui.pbProgress->setFormat(waiting.isEmpty() ? QStringLiteral("Cancelling") : waiting);
    }
}

void TMainForm::FitSweepPanel(bool firstShow) {
    const QList<int> sizes = ui.splBody->sizes();
    if (sizes.size() != 2 || !ui.pnlSweep->isVisible())
        return;
    const int total = sizes[0] + sizes[1];
    const int kept = OpenMainSettings().value(PanelWidthKey, 0).toInt();
    int wanted = kept;
    if (wanted <= 0) {
        // Its content, up to a third of the window; after the first show it only grows, so that
        // new rows do not make it jump.
        wanted = std::min(ui.pnlSweep->ContentWidth(), width() / 3);
        if (!firstShow && sizes[0] >= wanted)
            return;
    }
    if (sizes[0] != wanted && wanted < total)
        ui.splBody->setSizes({wanted, total - wanted});
}

void TMainForm::SweepFinished() {
    if (!sweepRunner)
        return;
    TSweepOutcome outcome = sweepRunner->TakeResult();
    sweepRunning = false;
    SetBusy(false);
    ui.btnCancelSweep->setVisible(false);
    ui.pbProgress->setVisible(false);
    ui.pbProgress->setValue(0);
    ui.pbProgress->setFormat(QStringLiteral("%p%"));
    ui.sbPanel1->setToolTip(QString());
    const TSweepProgress p = sweepRunner->Progress();
    ui.sbPanel0->setText(QStringLiteral("%1 switches, %2 failed").arg(p.Done + p.Failed).arg(p.Failed));
    // The switch chosen while the sweep ran stays on show; else the seed.
    const QString shown = shownSwitch >= 0 && shownSwitch < static_cast<int>(sweptSwitches.size())
                              ? QString::fromStdString(sweptSwitches[shownSwitch].Swept.Address)
                              : QString();
    shownSwitch = -1;
    // The list now holds the switches queried, placed; those a cancel cut short or never
    // reached leave it.
    sweptSwitches = std::move(outcome.Result.Switches);
    ui.pnlSweep->ShowSwitches(sweptSwitches, outcome.Result.Cancelled);
#ifdef PL_HAVE_MAP
    std::vector<TSwitchRecord> records;
    for (const auto& s : sweptSwitches)
        records.push_back(s.Swept);
    ui.mapView->ShowMap(BuildMap(records, outcome.Result.Record.Links));
    ui.tabBody->tabBar()->setVisible(true);
#endif
    ui.pnlSweep->setVisible(true);
    FitSweepPanel();
    if (!sweptSwitches.empty())
        ui.pnlSweep->SelectSwitch(std::max(0, ui.pnlSweep->IndexOf(shown)));
    else
        ui.ctlData->Clear();
    ui.sbPanel1->setText(outcome.Result.Cancelled ? QStringLiteral("Sweep cancelled")
                                                  : QStringLiteral("Sweep done"));
    if (!outcome.Error.empty())
        ShowErrorBox(this, AnsiToQString(outcome.Error));
    else if (!outcome.StoreError.empty())
        ShowErrorBox(this,
                     QStringLiteral("Not all of the sweep was kept in the store of sightings; %1 switches"
                                    " were.\r\n")
                             .arg(outcome.Stored) +
                         AnsiToQString(outcome.StoreError));
}

void TMainForm::ShowSweptSwitch(int index) {
    if (queryRunning || index < 0 || index >= static_cast<int>(sweptSwitches.size()))
        return;
    const TSweepSwitch& s = sweptSwitches[index];
    shownSwitch = index;
    ui.tabBody->setCurrentIndex(0);
    ui.txtHostAddress->setText(QString::fromStdString(s.Swept.Address));
    ui.ctlData->Clear();
    if (s.Interfaces)
        BuildTree();
    // While the sweep goes on the status bar counts its switches.
    if (sweepRunning)
        return;
    ui.sbPanel1->setText(s.Swept.Error.empty() ? QString::fromStdString(s.Swept.Address)
                                               : AnsiToQString(s.Advice.empty() ? s.Swept.Error : s.Advice));
}

void TMainForm::FindDevice(const QString& text) {
    if (!findStore) {
        auto store = std::make_unique<TSightingStore>();
        store->Open(Hooks.SightingStoreUdlPath);
        // A sweep whose program has gone is placed first, so that its switches are found; a
        // store that refuses the writes is still searched.
        try {
            PlaceAbandonedSweeps(*store);
        } catch (const std::exception&) {
        }
        findStore = std::move(store);
    }
    try {
        ui.pnlFind->ShowResult(findStore->Find(text.toStdString()));
    } catch (const EFindText& e) {
        ui.pnlFind->ShowProblem(QString::fromStdString(e.Message()));
    }
}

void TMainForm::OpenPlace(const QString& address, int ifIndex, const QString& mac) {
    if (queryRunning)
        return;
    // A switch of the sweep with its ports, also one that finished while the sweep goes on.
    const int index = ui.pnlSweep->IndexOf(address);
    if (index >= 0 && index < static_cast<int>(sweptSwitches.size()) && sweptSwitches[index].Interfaces) {
        ui.pnlSweep->SelectSwitch(index);
        SelectPort(ifIndex, mac);
        return;
    }
    if (sweepRunning)
        return;
    // Not in the last sweep: a query of its own, and the port once it is done.
    // A Cancel gives back the address typed before.
    const QString typed = ui.txtHostAddress->text();
    ui.txtHostAddress->setText(address);
    StartQuery(typed);
    if (queryRunning) {
        pendingPort = ifIndex;
        pendingMac = mac;
    }
}

void TMainForm::SelectPort(int ifIndex, const QString& mac) {
    const QString wanted = QString::number(ifIndex);
    for (int row = 0; row < ui.ctlData->TopLevelRowCount(); ++row) {
        if (ui.ctlData->CellText(row, TTreeColumn::SwitchIfIndex) != wanted)
            continue;
        QModelIndex index = ui.ctlData->RowIndex(row);
        // A port with several devices: its row opens on the device's own row.
        for (int child = 0; !mac.isEmpty() && child < ui.ctlData->ChildRowCount(row); ++child) {
            if (ui.ctlData->ChildCellText(row, child, TTreeColumn::DeviceMACAddress)
                    .compare(mac, Qt::CaseInsensitive) != 0)
                continue;
            ui.ctlData->SetExpanded(row, true);
            // Its device cell in view: the MAC when that column shows, else the name.
            const TTreeColumn cell = ui.ctlData->IsColumnVisible(TTreeColumn::DeviceMACAddress)
                                         ? TTreeColumn::DeviceMACAddress
                                         : TTreeColumn::DeviceName;
            index = index.model()->index(child, ui.ctlData->RowIndex(row, cell).column(), index);
            break;
        }
        ui.ctlData->View()->setCurrentIndex(index);
        ui.ctlData->View()->scrollTo(index);
        ui.ctlData->View()->setFocus();
        return;
    }
}
