#pragma once
// The switches of the last sweep, beside the result tree: one row per switch queried (its name,
// address, hop and how it went), and under it the neighbours the sweep did not query and why.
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

signals:
    // index into the list given to ShowSwitches.
    void SwitchSelected(int index);
};
