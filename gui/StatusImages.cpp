#include "gui/StatusImages.h"

#include <QFont>
#include <QPainter>
#include <QRadialGradient>

#include <array>

namespace {

QPixmap Dot(const QColor& colour) {
    QPixmap pm(StatusImageSize, StatusImageSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A light spot up left gives the dot some depth.
    QRadialGradient g(QPointF(6.5, 6.0), 7.0, QPointF(5.5, 5.0));
    g.setColorAt(0.0, colour.lighter(170));
    g.setColorAt(0.6, colour);
    g.setColorAt(1.0, colour.darker(130));
    p.setBrush(g);
    p.setPen(QPen(colour.darker(170), 1.0));
    p.drawEllipse(QRectF(2.5, 2.5, 11.0, 11.0));
    return pm;
}

QPixmap QuestionMark() {
    QPixmap pm(StatusImageSize, StatusImageSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 40, 130), 1.0));
    p.setBrush(QColor(30, 80, 200));
    p.drawRect(QRectF(1.5, 1.5, 13.0, 13.0));
    QFont f;
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

} // namespace

QPixmap StatusImage(int index) {
    static const std::array<QPixmap, StatusImageCount> images = {
        Dot(QColor(30, 170, 40)),   // up
        Dot(QColor(150, 150, 150)), // down
        Dot(QColor(240, 200, 0)),   // testing
        QuestionMark(),             // unknown
        Dot(QColor(240, 200, 0)),   // dormant
        Dot(QColor(220, 30, 30)),   // notPresent
        Dot(QColor(220, 30, 30)),   // lowerLayerDown
    };
    if (index < 0 || index >= StatusImageCount)
        return {};
    return images[static_cast<std::size_t>(index)];
}
