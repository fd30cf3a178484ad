#include "gui/SearchAnimation.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

TSearchAnimation::TSearchAnimation(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    timer.setInterval(FrameIntervalMs);
    connect(&timer, &QTimer::timeout, this, &TSearchAnimation::NextFrame);
}

void TSearchAnimation::SetStartFrame(int value) {
    startFrame = std::clamp(value, 1, FrameCount);
}

void TSearchAnimation::SetStopFrame(int value) {
    stopFrame = std::clamp(value, 1, FrameCount);
}

void TSearchAnimation::SetActive(bool active) {
    if (active) {
        frame = startFrame;
        timer.start();
    } else {
        timer.stop();
    }
    update();
}

void TSearchAnimation::NextFrame() {
    frame = (frame >= stopFrame || frame < startFrame) ? startFrame : frame + 1;
    update();
}

void TSearchAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();

    // A folder on the left, a sheet of paper flying to a second folder on the right, and the
    // magnifying glass sweeping over the path: the same story frame by frame.
    auto folder = [&](QRectF r) {
        QPainterPath tab;
        tab.addRoundedRect(QRectF(r.left(), r.top() - 5, r.width() * 0.4, 8), 2, 2);
        p.setPen(QPen(QColor(150, 115, 20), 1));
        p.setBrush(QColor(235, 190, 70));
        p.drawPath(tab);
        p.drawRoundedRect(r, 2, 2);
    };
    folder(QRectF(14, 24, 44, 30));
    folder(QRectF(214, 24, 44, 30));

    const double t = (frame - 1) / double(FrameCount - 1); // 0..1 over the clip
    const double x = 40 + t * 170;
    const double y = 30 - std::sin(t * M_PI) * 20;
    p.setPen(QPen(pal.color(QPalette::Mid), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x, y, 14, 18));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(x + 3, y + 5 + i * 4), QPointF(x + 11, y + 5 + i * 4));

    const double gx = 70 + std::fmod(t * 2, 1.0) * 110;
    const double gy = 26 + std::cos(t * 2 * M_PI) * 6;
    p.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(gx + 9, gy + 9), QPointF(gx + 18, gy + 18));
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(170, 210, 255, 160));
    p.drawEllipse(QPointF(gx, gy), 10, 10);
}
