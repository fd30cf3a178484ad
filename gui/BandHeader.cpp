/*
 * Paints one caption per group of columns and keeps it lined up with the QHeaderView it was given.
 * No band geometry is stored: signals from the header and its scroll bar only ask for a repaint,
 * and painting works out each band again from the current section positions. The captions and the
 * column-to-band function are set separately, and until both are there no band has a rectangle and
 * only the empty header background is drawn.
 */
#include "gui/BandHeader.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <climits>

TBandHeader::TBandHeader(QHeaderView* columnHeader, QWidget* parent) : QWidget(parent), header(columnHeader) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::sectionCountChanged, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    // The column header scrolls by changing its offset; follow it.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(header->parentWidget()))
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

// The size hint is measured on the first caption, so the layout has to be told as well as the
// painting.
void TBandHeader::SetBands(const QStringList& bandCaptions) {
    captions = bandCaptions;
    updateGeometry();
    update();
}

void TBandHeader::SetBandOfColumn(std::function<int(int)> bandOfColumn) {
    bandOf = std::move(bandOfColumn);
    update();
}

// Both widgets are measured against the shared window because neither has to be the parent of the
// other; the header must therefore live in the same window. With the header at x 30 and this
// widget at x 10, the origin is 20.
int TBandHeader::HeaderOrigin() const {
    return header->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
}

QRect TBandHeader::BandRect(int band) const {
    if (!bandOf || band < 0 || band >= BandCount())
        return {};
    // These start values are crossed on purpose: when no visible section matches, left stays above
    // right and the check below returns an empty rectangle.
    int left = INT_MAX;
    int right = INT_MIN;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || bandOf(logical) != band)
            continue;
        // The viewport position already includes the scroll offset, so left can be negative for a
        // band that is partly scrolled out. Sections at 40 to 100 and 100 to 180 give a span of
        // 140 starting at 40. A foreign column moved between two of the band's own is covered by
        // the span too.
        const int x = header->sectionViewportPosition(logical);
        left = std::min(left, x);
        right = std::max(right, x + header->sectionSize(logical));
    }
    if (left >= right)
        return {};
    const int origin = HeaderOrigin();
    return QRect(origin + left, 0, right - left, height());
}

// Adds up section widths instead of measuring the rectangle, so columns of other bands standing in
// between do not count.
int TBandHeader::BandWidth(int band) const {
    int width = 0;
    for (int logical = 0; logical < header->count(); ++logical)
        if (bandOf && !header->isSectionHidden(logical) && bandOf(logical) == band)
            width += header->sectionSize(logical);
    return width;
}

QSize TBandHeader::sizeHint() const {
    QStyleOptionHeader opt;
    opt.initFrom(this);
    // Without captions a single letter stands in, so the row has its text height from the start.
    opt.text = captions.value(0, QStringLiteral("X"));
    opt.orientation = Qt::Horizontal;
    const QSize textSize = fontMetrics().size(0, opt.text);
    const QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, textSize, this);
    return QSize(size.width(), std::max(size.height(), header->sizeHint().height()));
}

void TBandHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int origin = HeaderOrigin();
    const QRect headerArea(origin, 0, header->width(), height());

    QStyleOption empty;
    empty.initFrom(this);
    empty.rect = rect();
    style()->drawControl(QStyle::CE_HeaderEmptyArea, &empty, &painter, this);

    // Bands in their left-to-right order.
    std::vector<std::pair<QRect, int>> spans;
    // Band numbers say nothing about screen order, since sections can be moved. The spans are
    // sorted by their left edge because the first, middle and last positions given to the style
    // below depend on it.
    for (int band = 0; band < BandCount(); ++band) {
        const QRect r = BandRect(band);
        if (!r.isEmpty())
            spans.emplace_back(r, band);
    }
    std::sort(spans.begin(), spans.end(),
              [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });

    // Keeps bands that are scrolled out from painting beside the column header, where this widget
    // may be wider than it.
    painter.setClipRect(headerArea);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        QStyleOptionHeader opt;
        opt.initFrom(this);
        opt.state |= QStyle::State_Raised | QStyle::State_Horizontal;
        if (isEnabled())
            opt.state |= QStyle::State_Enabled;
        opt.orientation = Qt::Horizontal;
        opt.rect = spans[i].first;
        opt.section = spans[i].second;
        opt.text = captions.value(spans[i].second);
        opt.textAlignment = Qt::AlignCenter;
        opt.iconAlignment = Qt::AlignCenter;
        if (spans.size() == 1)
            opt.position = QStyleOptionHeader::OnlyOneSection;
        else if (i == 0)
            opt.position = QStyleOptionHeader::Beginning;
        else if (i + 1 == spans.size())
            opt.position = QStyleOptionHeader::End;
        else
            opt.position = QStyleOptionHeader::Middle;
        opt.selectedPosition = QStyleOptionHeader::NotAdjacent;
        opt.sortIndicator = QStyleOptionHeader::None;
        // The frame spans the whole band; the caption is centred in its visible part, so it
        // stays readable while the band is partly scrolled out.
        style()->drawControl(QStyle::CE_HeaderSection, &opt, &painter, this);
        QStyleOptionHeader label = opt;
        label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this).intersected(headerArea);
        style()->drawControl(QStyle::CE_HeaderLabel, &label, &painter, this);
    }
}

// Passes on the global position, ready for placing a menu, and accepts the event so that it does
// not travel on to the parent widget.
void TBandHeader::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequestedAt(event->globalPos());
    event->accept();
}
