// Batchrun: runs one SQL script file against a database described by a UDL file.
#include "batchrun/Main.h"
#include "platform/ProcessInfo.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdlib>

namespace {

// The program's icon: a script page in front of a database drum.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const double u = size / 16.0;
        p.setPen(QPen(QColor(30, 60, 110), u * 0.6));
        p.setBrush(QColor(70, 120, 190));
        p.drawRect(QRectF(u * 7, u * 4, u * 8, u * 10));
        p.drawEllipse(QRectF(u * 7, u * 2.5, u * 8, u * 3));
        p.setBrush(QColor(250, 250, 245));
        p.drawRect(QRectF(u * 1, u * 1, u * 8, u * 11));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(u * 2.5, u * (3.5 + i * 2)), QPointF(u * 7.5, u * (3.5 + i * 2)));
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // After the toolkit has taken its own options out of argv.
    vt::SetProcessArguments(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Batchrun"));
    QApplication::setWindowIcon(ProgramIcon());

    TfrmMain frmMain;
    frmMain.show();
    // For the README's screenshot: save the window as a PNG and quit.
    if (const char* snapshot = std::getenv("BATCHRUN_SNAPSHOT"); snapshot && *snapshot) {
        const QString path = QString::fromLocal8Bit(snapshot);
        QTimer::singleShot(400, &frmMain, [&frmMain, path] {
            QApplication::exit(frmMain.grab().save(path, "PNG") ? 0 : 1);
        });
    }
    return QApplication::exec();
}
