// portledger-snapshot: Portledger as shipped, plus a hook for scripted runs (scripts/demo without
// a display, the program's end-to-end test) that saves the window as the PNG named by
// $PORTLEDGER_SNAPSHOT after the first query and quits. Not part of the shipped program.
#include "gui/Main.h"
#include "gui/Program.h"
#include "gui/ResultTree.h"
#include "shared/vtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>

namespace {

bool AllDevicesNamed(const TResultTree& tree, int row) {
    for (int c = 0; c < tree.ChildRowCount(row); ++c)
        if (tree.ChildCellText(row, c, TTreeColumn::DeviceName).isEmpty())
            return false;
    return true;
}

// Test aid for scripted runs: after the first query, expand the first row with several devices,
// bring a neighbour row into view, save the window as a PNG and quit.
void SaveWindowAfterQuery(TMainForm& form, const QString& path) {
    // Nobody is there to close a box: report it and go on.
    SetDialogRunner([](QMessageBox& box) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(box.windowTitle()), qPrintable(box.text()));
        if (!box.buttons().isEmpty())
            box.buttons().first()->click();
    });
    QTimer::singleShot(120000, &form, [] {
        std::fprintf(stderr, "portledger: no query result within two minutes\n");
        QApplication::exit(1);
    });
    QObject::connect(&form, &TMainForm::DiscoveryDone, &form, [&form, path] {
        TResultTree* tree = form.Controls().ctlData;
        // Expand a row with several devices, preferring one whose devices all have names.
        int expanded = -1;
        int neighbour = -1;
        for (int row = 0; row < tree->TopLevelRowCount(); ++row) {
            if (tree->ChildRowCount(row) > 0 &&
                (expanded < 0 || (AllDevicesNamed(*tree, row) && !AllDevicesNamed(*tree, expanded))))
                expanded = row;
            // Learnt devices have IPs too; a neighbour's row is the one with a queryable address.
            if (neighbour < 0 && tree->HasNeighbourIP(tree->RowIndex(row)))
                neighbour = row;
        }
        if (expanded >= 0)
            tree->SetExpanded(expanded, true);
        // The window as a user gets it: its own size and columns.
        QTreeView* view = tree->View();
        if (neighbour >= 0)
            view->scrollTo(tree->RowIndex(neighbour));
        if (expanded >= 0)
            view->scrollTo(tree->RowIndex(expanded));
        QTimer::singleShot(400, &form, [&form, path] {
            const bool saved = form.grab().save(path, "PNG");
            QApplication::exit(saved ? 0 : 1);
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    const char* snapshot = std::getenv("PORTLEDGER_SNAPSHOT");
    if (!snapshot || !*snapshot) {
        std::fprintf(stderr, "portledger-snapshot: set PORTLEDGER_SNAPSHOT to the picture's path\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(snapshot);
    return RunProgram(argc, argv, [&path](TMainForm& form) { SaveWindowAfterQuery(form, path); });
}
