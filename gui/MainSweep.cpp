// The window's sweep and Find: the swept switches beside the tree, the sweep's progress and
// cancel, and opening a found place. Kept apart from the query handlers in Main.cpp.
#include "gui/Main.h"

#include "app/SweepStore.h"
#include "gui/FindPanel.h"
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
#include <QStatusBar>
#include <QString>
#include <QTreeView>

#include <exception>
#include <utility>

TInterfaceList& TMainForm::ShownInterfaces() {
    if (shownSwitch >= 0 && shownSwitch < static_cast<int>(SweptSwitches.size()) &&
        SweptSwitches[shownSwitch].Interfaces)
        return *SweptSwitches[shownSwitch].Interfaces;
    return Interfaces;
}

void TMainForm::SetBusy(bool busy) {
    btnStart->setEnabled(!busy);
    btnSweep->setEnabled(!busy);
}

void TMainForm::btnSweepClick() {
    if (QueryRunning || SweepRunning)
        return;
    std::string seed;
    TSweepOptions options;
    if (!CheckQueryInputs(seed, options.Query))
        return;
    TSweepDialog dialog(this);
    dialog.SetSeed(QString::fromStdString(seed));
    {
        QSettings settings(SettingsOrganization, SettingsApplication);
        dialog.SetSettings(TSweepSettings::Read(settings));
    }
    const int result = SweepDialogRunner ? SweepDialogRunner(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    const TSweepSettings chosen = dialog.Settings();
    options.Seed = seed;
    for (const QString& prefix : chosen.Prefixes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        options.Allowed.Add(ParseAllowedPrefix(prefix.toStdString()));
    options.HopLimit = chosen.HopLimit;
    options.Parallel = chosen.Parallel;
    options.QueryAnyNeighbour = chosen.QueryAnyNeighbour;
    // The inventory's list is only read while the sweep runs.
    options.LookupName = [this](const std::string& mac) { return LookupDeviceName(mac); };
    if (OnConfigureSweep)
        OnConfigureSweep(options);

    // The store opens (and migrates) before any packet is sent: a store that cannot be used
    // costs no sweep.
    auto store = std::make_unique<TSightingStore>();
    try {
        store->Open(SightingStoreUdlPath);
    } catch (const std::exception& e) {
        ShowErrorBox(
            this, QStringLiteral("The sweep was not started: the store of sightings cannot be opened.\r\n") +
                      AnsiToQString(e.what()));
        return;
    }
    if (!sweepRunner)
        sweepRunner = std::make_unique<TSweepRunner>(*this);
    SweepRunning = true;
    SetBusy(true);
    btnCancelSweep->setEnabled(true);
    btnCancelSweep->setVisible(true);
    pbProgress->setValue(0);
    pbProgress->setVisible(true);
    sbPanel1->setText(QStringLiteral("Sweeping from ") + QString::fromStdString(seed) +
                      QStringLiteral("..."));
    sweepRunner->Start(std::move(options), std::move(store));
}

void TMainForm::btnCancelSweepClick() {
    if (!SweepRunning || !sweepRunner)
        return;
    sweepRunner->Cancel();
    btnCancelSweep->setEnabled(false);
    sbPanel1->setText(QStringLiteral("Cancelling the sweep..."));
}

void TMainForm::WMSweepProgress() {
    if (!SweepRunning || !sweepRunner)
        return;
    const TSweepProgress p = sweepRunner->Progress();
    sbPanel0->setText(QStringLiteral("%1 queued, %2 running").arg(p.Queued).arg(p.Running));
    if (btnCancelSweep->isEnabled())
        sbPanel1->setText(QStringLiteral("%1 done, %2 failed").arg(p.Done).arg(p.Failed));
    const int total = p.Queued + p.Running + p.Done + p.Failed;
    pbProgress->setValue(total ? (p.Done + p.Failed) * 100 / total : 0);
}

void TMainForm::WMSweepDone() {
    if (!sweepRunner)
        return;
    TSweepOutcome outcome = sweepRunner->TakeResult();
    SweepRunning = false;
    SetBusy(false);
    btnCancelSweep->setVisible(false);
    pbProgress->setVisible(false);
    pbProgress->setValue(0);
    const TSweepProgress p = sweepRunner->Progress();
    sbPanel0->setText(QStringLiteral("%1 switches, %2 failed").arg(p.Done + p.Failed).arg(p.Failed));
    shownSwitch = -1;
    SweptSwitches = std::move(outcome.Result.Switches);
    pnlSweep->ShowSwitches(SweptSwitches, outcome.Result.Cancelled);
    pnlSweep->setVisible(true);
    if (!SweptSwitches.empty())
        pnlSweep->SelectSwitch(0);
    sbPanel1->setText(outcome.Result.Cancelled ? QStringLiteral("Sweep cancelled")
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
    if (QueryRunning || index < 0 || index >= static_cast<int>(SweptSwitches.size()))
        return;
    const TSweepSwitch& s = SweptSwitches[index];
    shownSwitch = index;
    txtHostAddress->setText(QString::fromStdString(s.Swept.Address));
    ctlData->Clear();
    if (s.Interfaces)
        BuildTree();
    sbPanel1->setText(s.Swept.Error.empty() ? QString::fromStdString(s.Swept.Address)
                                            : AnsiToQString(s.Advice.empty() ? s.Swept.Error : s.Advice));
}

void TMainForm::FindDevice(const QString& text) {
    if (!findStore) {
        auto store = std::make_unique<TSightingStore>();
        store->Open(SightingStoreUdlPath);
        // A sweep whose program has gone is placed first, so that its switches are found; a
        // store that refuses the writes is still searched.
        try {
            PlaceAbandonedSweeps(*store);
        } catch (const std::exception&) {
        }
        findStore = std::move(store);
    }
    try {
        pnlFind->ShowResult(findStore->Find(text.toStdString()));
    } catch (const EFindText& e) {
        pnlFind->ShowProblem(QString::fromStdString(e.Message()));
    }
}

void TMainForm::OpenPlace(const QString& address, int ifIndex) {
    if (QueryRunning || SweepRunning)
        return;
    const int index = pnlSweep->IndexOf(address);
    if (index >= 0 && SweptSwitches[index].Interfaces) {
        pnlSweep->SelectSwitch(index);
        SelectPort(ifIndex);
        return;
    }
    // Not in the last sweep: a query of its own, and the port once it is done.
    txtHostAddress->setText(address);
    btnStartClick();
    if (QueryRunning)
        pendingPort = ifIndex;
}

void TMainForm::SelectPort(int ifIndex) {
    const QString wanted = QString::number(ifIndex);
    for (int row = 0; row < ctlData->TopLevelRowCount(); ++row) {
        if (ctlData->CellText(row, TTreeColumn::SwitchIfIndex) != wanted)
            continue;
        const QModelIndex index = ctlData->RowIndex(row);
        ctlData->View()->setCurrentIndex(index);
        ctlData->View()->scrollTo(index);
        ctlData->View()->setFocus();
        return;
    }
}
