// Batchrun's start: application, icon, main window, event loop.
#include "batchrun/Program.h"
#include "batchrun/Main.h"
#include "shared/vtProgram.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

// The program's icon: a script page in front of a database drum.
QPixmap BatchrunIconPixmap(int size) {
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
    p.end();
    return pm;
}

int RunProgram(int& argc, char** argv, const std::function<void(TfrmMain&)>& prepare) {
    return RunMainForm<TfrmMain>(argc, argv, QStringLiteral("Batchrun"), BatchrunIconPixmap, prepare);
}
