#pragma once
// Item model behind ctlData: the rows of the row builder as cells. Two levels: top-level port
// and virtual-port rows, and the device rows under a port with several devices.
#include "discovery/TreeRows.h"

#include <QAbstractItemModel>
#include <QString>

#include <array>
#include <vector>

class TResultTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The text a cell holds, also for status cells (which show only an image) and check-box
    // cells ("true" / "false").
    static constexpr int CellTextRole = Qt::UserRole + 1;

    struct TChild {
        QString DeviceName;
        QString DeviceMacAddress;
    };
    struct TRow {
        std::array<QString, TreeColumnCount> Cells; // check-box cells stay empty
        bool Cdp = false;
        bool Lldp = false;
        std::vector<TChild> Children;
    };

    explicit TResultTreeModel(QObject* parent = nullptr);

    void SetRows(const std::vector<TTreeRow>& rows);
    void Clear();
    const std::vector<TRow>& Rows() const { return rows; }

    // Device name cell of a top-level row.
    void SetDeviceName(int row, const QString& text);

    static QString Text(const std::string& bytes);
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

    // The text of a cell; parentRow is -1 for a top-level row.
    QString CellText(int parentRow, int row, TTreeColumn column) const;

private:
    std::vector<TRow> rows;
};
