// Portledger: which device is plugged into which port of a managed switch.
#include "platform/ProcessInfo.h"
#include "portledger/Main.h"
#include "portledger/ResultTree.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>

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

// Test aid for scripted runs: after the first query, expand the first row with several devices,
// bring a neighbour row into view, save the window as a PNG and quit.
void SaveWindowAfterQuery(TMainForm& form, const QString& path) {
    QObject::connect(&form, &TMainForm::DiscoveryDone, &form, [&form, path] {
        TResultTree* tree = form.ctlData;
        int expanded = -1;
        int neighbour = -1;
        for (int row = 0; row < tree->TopLevelRowCount(); ++row) {
            if (expanded < 0 && tree->ChildRowCount(row) > 0)
                expanded = row;
            if (neighbour < 0 && !tree->CellText(row, TTreeColumn::DeviceIP).isEmpty())
                neighbour = row;
        }
        if (expanded >= 0)
            tree->SetExpanded(expanded, true);
        if (neighbour >= 0)
            tree->View()->scrollTo(tree->RowIndex(neighbour));
        if (expanded >= 0)
            tree->View()->scrollTo(tree->RowIndex(expanded));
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
