#pragma once
// The switches of the last sweep, beside the result tree: one row per switch queried (its name,
// address, hop and how it went), and under it the neighbours the sweep did not query and why.
// While a sweep runs, each switch has its row from the moment it is queued, with its state.
#include "gui/SweepRunner.h"
#include "sweep/Sweep.h"

#include <QWidget>

#include <vector>

class QLabel;
class QTreeWidget;

class TSweepPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSweepPanel(QWidget* parent = nullptr);

    // Replaces the list; no row is selected.
    void ShowSwitches(const std::vector<TSweepSwitch>& switches, bool cancelled);
    // The list of a sweep that goes on: row i is switch i in the order queued. Rows are added and
    // their texts follow the switches; the selection stays. cancelling: a cancel waits for the
    // switches still running, and those queued will not be queried. An empty list clears it.
    void UpdateSwitches(const std::vector<TSweepSwitchView>& switches, bool cancelling);
    // Width that shows every column of the list whole.
    int ContentWidth() const;
    int SwitchCount() const;
    // The switch's row as the list shows it: "name|address|hop|state".
    QString RowText(int index) const;
    // Index of the switch with this address, or -1.
    int IndexOf(const QString& address) const;
    // Selects a switch's row, which emits SwitchSelected.
    void SelectSwitch(int index);
    int SelectedSwitch() const;

    QLabel* lblTitle = nullptr;
    QTreeWidget* lstSwitches = nullptr;
    // The links whose two ends disagree on duplex or speed, one line each; hidden when none.
    QLabel* lblMismatches = nullptr;

private:
    void FitColumns();

signals:
    // index into the list given to ShowSwitches.
    void SwitchSelected(int index);
};
