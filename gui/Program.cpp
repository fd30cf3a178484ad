#include "gui/Program.h"

#include "gui/Main.h"
#include "shared/vtProgram.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

// The program's icon: a switch front with its port row, drawn at any size.
QPixmap PortledgerIconPixmap(int size) {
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
    p.end();
    return pm;
}

int RunProgram(int& argc, char** argv, const std::function<void(TMainForm&)>& prepare) {
    return RunMainForm<TMainForm>(argc, argv, QStringLiteral("Portledger"), PortledgerIconPixmap, prepare);
}
