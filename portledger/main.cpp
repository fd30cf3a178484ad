// Portledger: which device is plugged into which port of a managed switch.
#include "portledger/Main.h"
#include "platform/ProcessInfo.h"
#include "portledger/ResultTree.h"
#include "shared/vtDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>

namespace {

// The program's icon: a switch front with its port row, drawn at the sizes a desktop asks for.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const double u = size / 16.0;
        p.setPen(QPen(QColor(30, 60, 110), u * 0.8));
        p.setBrush(QColor(70, 120, 190));
        p.drawRoundedRect(QRectF(u * 0.5, u * 4, u * 15, u * 8), u, u);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i == 1 ? QColor(60, 200, 80) : QColor(235, 240, 250));
            p.drawRect(QRectF(u * (2 + i * 3.2), u * 7, u * 2.2, u * 2.4));
        }
        icon.addPixmap(pm);
    }
    return icon;
}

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
        TResultTree* tree = form.ctlData;
        // Expand a row with several devices, preferring one whose devices all have names.
        int expanded = -1;
        int neighbour = -1;
        for (int row = 0; row < tree->TopLevelRowCount(); ++row) {
            if (tree->ChildRowCount(row) > 0 &&
                (expanded < 0 || (AllDevicesNamed(*tree, row) && !AllDevicesNamed(*tree, expanded))))
                expanded = row;
            if (neighbour < 0 && !tree->CellText(row, TTreeColumn::DeviceIP).isEmpty())
                neighbour = row;
        }
        if (expanded >= 0)
            tree->SetExpanded(expanded, true);
        // Devices without an inventory name show only their MAC address.
        if (!tree->IsColumnVisible(TTreeColumn::DeviceMACAddress))
            tree->ColumnAction(TTreeColumn::DeviceMACAddress)->trigger();
        // Wide enough for every visible column, so the picture shows both bands whole.
        QTreeView* view = tree->View();
        const int spare = form.width() - view->viewport()->width();
        const int wanted = view->header()->length() + spare + 24;
        if (wanted > form.width())
            form.resize(wanted, form.height());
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
    QApplication app(argc, argv);
    // After the toolkit has taken its own options out of argv.
    vt::SetProcessArguments(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Portledger"));
    QApplication::setWindowIcon(ProgramIcon());

    TMainForm form;
    if (const char* snapshot = std::getenv("PORTLEDGER_SNAPSHOT"); snapshot && *snapshot)
        SaveWindowAfterQuery(form, QString::fromLocal8Bit(snapshot));
    form.show();
    return QApplication::exec();
}
