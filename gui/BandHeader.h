#pragma once
// A row of band captions above a QHeaderView. Qt has no banded header, so this one paints its
// bands with the native header style and follows the sections below it: each band spans the
// visible sections that belong to it, through resize, move, hide and horizontal scroll.
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QHeaderView;

class TBandHeader : public QWidget {
    Q_OBJECT
public:
    // header: the column header to follow. Its sections are logical columns; bandOf tells
    // which band a logical column belongs to.
    TBandHeader(QHeaderView* header, QWidget* parent = nullptr);

    void SetBands(const QStringList& captions);
    void SetBandOfColumn(std::function<int(int logicalIndex)> bandOf);

    int BandCount() const { return static_cast<int>(captions.size()); }
    QString BandCaption(int band) const { return captions.value(band); }
    // The band's span in this widget's coordinates; empty when none of its columns is visible.
    QRect BandRect(int band) const;
    bool IsBandVisible(int band) const { return !BandRect(band).isEmpty(); }
    // Sum of the widths of the band's visible columns.
    int BandWidth(int band) const;

    QSize sizeHint() const override;
    // Never wider than asked for: the bands scroll with the columns.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

signals:
    void contextMenuRequestedAt(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // x of the column header's left edge in this widget's coordinates.
    int HeaderOrigin() const;

    QHeaderView* header;
    QStringList captions;
    std::function<int(int)> bandOf;
};
