#pragma once
// Draws the cells of ctlData: bold rows for neighbours, status images centred without text,
// and the full text as a hint only when the cell shows it cut short.
#include <QStyledItemDelegate>

class TResultTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The option a cell is drawn with (font included).
    QStyleOptionViewItem CellOption(const QModelIndex& index, const QWidget* view) const;

    // Horizontal room a cell needs around its text (left plus right).
    static int TextMargins(const QWidget* widget);

protected:
    // ctlDataCustomDrawCell: every cell of a row with a neighbour IP is bold.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
