#pragma once
// Item model behind ctlData: the rows of the row builder as cells. Two levels: top-level port
// and virtual-port rows, and the device rows under a port with several devices. Every cell
// text comes from the rows themselves; the model adds only which rows are expanded.
#include "app/TreeRows.h"

#include <QAbstractItemModel>
#include <QString>

#include <vector>

class TResultTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The text a cell holds, also for status cells (which show only an image) and check-box
    // cells ("true" / "false").
    static constexpr int CellTextRole = Qt::UserRole + 1;
    // True on a row drawn bold (one with a neighbour address).
    static constexpr int BoldRole = Qt::UserRole + 2;

    explicit TResultTreeModel(QObject* parent = nullptr);

    // Every row starts collapsed.
    void SetRows(std::vector<TTreeRow> rows);
    void Clear();
    const std::vector<TTreeRow>& Rows() const { return rows; }

    // The view's expanded state of a top-level row; the device name cell follows it.
    void SetExpanded(int row, bool expanded);
    bool IsExpanded(int row) const;
    // The same for every row with children, as the view's expandAll and collapseAll do.
    void SetAllExpanded(bool expanded);

    // The top-level row of an index (the row itself, not its parent, for a child index);
    // nullptr for a child or an invalid index.
    const TTreeRow* TopLevelRow(const QModelIndex& index) const;

    static QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
    static TTreeColumn Column(int section) { return static_cast<TTreeColumn>(section); }
    static int Section(TTreeColumn column) { return static_cast<int>(column); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text of a cell as shown; parentRow is -1 for a top-level row.
    QString CellText(int parentRow, int row, TTreeColumn column) const;

private:
    std::vector<TTreeRow> rows;
    std::vector<bool> expanded; // one per row
};
