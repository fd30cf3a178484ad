/*
 * Paints and measures tree cells through one style option, which initStyleOption prepares, so that
 * drawing, width measuring and the hint test agree on the font. Status columns take their own path
 * in paint, while other cells go to the base class.
 */
#include "gui/ResultTreeDelegate.h"

#include "gui/ResultTreeModel.h"
#include "gui/StatusImages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

// The style's focus margin plus one pixel on both sides: a margin of 2 gives 2 * (2 + 1) = 6.
int TResultTreeDelegate::TextMargins(const QWidget* widget) {
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1);
}

// Bold comes after the base call, which may set the font from the model. The metrics are renewed
// with it, or bold text would be measured at regular width.
void TResultTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(TResultTreeModel::BoldRole).toBool()) {
        option->font.setBold(true);
        option->fontMetrics = QFontMetrics(option->font);
    }
}

QStyleOptionViewItem TResultTreeDelegate::CellOption(const QModelIndex& index, const QWidget* view) const {
    QStyleOptionViewItem opt;
    if (view) {
        opt.initFrom(view);
        opt.widget = view;
        // initFrom does not set the font, so it is copied before bold is applied to it.
        opt.font = view->font();
        opt.fontMetrics = view->fontMetrics();
    }
    initStyleOption(&opt, index);
    return opt;
}

void TResultTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto column = TResultTreeModel::Column(index.column());
    if (column != TTreeColumn::SwitchAdminStatus && column != TTreeColumn::SwitchOperStatus) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Background, selection and focus as for any cell, then the image centred.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QPixmap image = opt.icon.isNull() ? QPixmap() : index.data(Qt::DecorationRole).value<QPixmap>();
    // With icon, decoration flag and text removed, the style draws only the cell's background and
    // state, not a second image at the usual place.
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (!image.isNull()) {
        const QRect target = QStyle::alignedRect(opt.direction, Qt::AlignCenter,
                                                 QSize(StatusImageSize, StatusImageSize), opt.rect);
        painter->drawPixmap(target, image);
    }
}

bool TResultTreeDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QWidget* widget = opt.widget ? opt.widget : view;
    const QRect textRect = widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // With a text rectangle of 100 and margins of 6, a text 94 wide fits and one of 95 brings up
    // the hint.
    const int room = textRect.width() - TextMargins(widget);
    if (!text.isEmpty() && QFontMetrics(opt.font).horizontalAdvance(text) > room) {
        QToolTip::showText(event->globalPos(), text, view->viewport(), opt.rect);
    } else {
        // Removes a hint still showing from another cell.
        QToolTip::hideText();
    }
    return true;
}
