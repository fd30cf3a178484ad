#pragma once
// The result tree ctlData: a tree view under a two-band header that displays the rows of the
// row builder, with the column menu popupData and its layout store.
#include "app/TreeRows.h"

#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSettings;
class QTreeView;
class TBandHeader;
class TDataHeader;
class TResultTreeDelegate;
class TResultTreeModel;
class TTextWidths;

class TResultTree : public QWidget {
    Q_OBJECT
public:
    explicit TResultTree(QWidget* parent = nullptr);
    ~TResultTree() override;

    // Rebuilds every row from the result list, holding its Lock for the whole read. An empty
    // list leaves the tree exactly as it is.
    // keep, when set, leaves out the rows it refuses; when it leaves none, noneKept explains.
    void BuildTree(const TInterfaceList& interfaces, bool showVirtualPorts,
                   const TLookupDeviceName& lookupDeviceName,
                   const std::function<bool(const TTreeRow&)>& keep = {}, const QString& noneKept = {});
    // Shows rows built elsewhere: one batch with repainting suspended, then best fit over the
    // expanded rows, x 1.2 for the visible columns, and everything collapsed.
    void ShowRows(std::vector<TTreeRow> rows);
    // Removes all rows (a new query starts).
    void Clear();
    // Why the tree is empty, shown in its place, or why its ports that are up show no device,
    // shown under it; "" shows nothing. BuildTree sets it from the list.
    void SetExplanation(const QString& text);
    QString Explanation() const;

    // Asked before a double-click starts a query; while it gives true nothing happens.
    void SetQueryRunning(std::function<bool()> queryRunning);

    // Layout under the group `key` ("ctlData"): one set of values per column and per band.
    // Restoring applies only to columns and bands that exist.
    void StoreLayout(QSettings& settings, const QString& key = QStringLiteral("ctlData")) const;
    void RestoreLayout(QSettings& settings, const QString& key = QStringLiteral("ctlData"));

    // Columns, addressed by their fixed identity whatever their position.
    bool IsColumnVisible(TTreeColumn column) const;
    void SetColumnVisible(TTreeColumn column, bool visible);
    // Width of a hidden column is the width it gets back when shown.
    int ColumnWidth(TTreeColumn column) const;
    void SetColumnWidth(TTreeColumn column, int width);
    // Position from the left, 0..15, hidden columns included.
    int ColumnPosition(TTreeColumn column) const;
    void MoveColumn(TTreeColumn column, int position);
    int ColumnBand(TTreeColumn column) const;
    // Width a best fit gives the column for the rows now shown (caption included).
    int BestFitWidth(TTreeColumn column) const;
    // A visible column's width after a build: its best-fit width x 1.2, rounded.
    static int ScaledWidth(int bestFitWidth);
    // No column is made wider than this by a build, however long its texts.
    static constexpr int MaxFitWidth = 480;
    // Narrows the visible columns until together they are no wider than available: first each
    // to its content (the last build's best fit) plus FitPadding, then the widest to one level,
    // none below its caption or MinSqueezedWidth; none grows. The neighbour's port is never cut.
    void FitColumnsTo(int available);
    static constexpr int FitPadding = 8;
    static constexpr int MinSqueezedWidth = 90;
    // The widths FitColumnsTo gives: each width no larger than before and no smaller than its
    // floor (or its width, when that is smaller), the widest cut to one level.
    static std::vector<int> SqueezeWidths(const std::vector<int>& widths, const std::vector<int>& floors,
                                          int available);

    // Column menu popupData and its actions actShowSwitchPort ... actShowDeviceLLDP.
    QMenu* ColumnMenu() const { return popupData; }
    QAction* ColumnAction(TTreeColumn column) const;
    void ShowColumn(QAction* action);
    void ShowColumnUpdate(QAction* action);

    // Rows as shown. A child is addressed by its parent's row and its own row.
    int TopLevelRowCount() const;
    int ChildRowCount(int row) const;
    QString CellText(int row, TTreeColumn column) const;
    QString ChildCellText(int row, int child, TTreeColumn column) const;
    bool IsChecked(int row, TTreeColumn column) const;
    // Every cell of the row drawn bold.
    bool IsRowBold(int row) const;
    // One cell's font; child is -1 for the top-level row itself.
    bool IsCellBold(int row, TTreeColumn column, int child = -1) const;
    bool IsExpanded(int row) const;
    void SetExpanded(int row, bool expanded);
    QModelIndex RowIndex(int row, TTreeColumn column = TTreeColumn::SwitchPort) const;

    QTreeView* View() const { return ctlData; }
    TBandHeader* Bands() const { return bandHeader; }

    // Handlers of the tree.
    void ctlDataCollapsed(const QModelIndex& index);
    void ctlDataExpanded(const QModelIndex& index);
    // A double-click on the row of index (any column); nothing for an invalid index.
    void ctlDataDblClick(const QModelIndex& index);
    // The row under a point of the view's viewport, also right of the last column; invalid
    // where there is no row.
    QModelIndex RowAt(const QPoint& viewportPos) const;
    // True on a top-level row with a neighbour address.
    bool HasNeighbourIP(const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A double-click on a neighbour row while no query runs: the window puts ip into the
    // address box and starts a query as Start does.
    void NeighbourQueryRequested(const QString& ip);

private:
    void CreateColumnMenu();
    void KeepBandsTogether();
    void UpdateTreePosition();
    void RefreshActions();
    void ApplyBestFit();
    int BestFit(TTreeColumn column, TTextWidths& normal, TTextWidths& bold) const;
    void ShowColumnMenu(const QPoint& globalPos);
    int Section(TTreeColumn column) const { return static_cast<int>(column); }

    TResultTreeModel* model = nullptr;
    TResultTreeDelegate* delegate = nullptr;
    QTreeView* ctlData = nullptr;
    QLabel* lblExplanation = nullptr; // over the empty viewport, else under the tree
    TDataHeader* header = nullptr;
    TBandHeader* bandHeader = nullptr;
    QMenu* popupData = nullptr;
    std::array<QAction*, TreeColumnCount> actions{};
    std::array<int, TreeColumnCount> bandOfColumn{};
    std::array<int, TreeColumnCount> hiddenWidths{};
    std::array<int, TreeColumnCount> contentWidths{}; // the last build's best fit
    std::array<int, 2> bandOrder{{0, 1}};
    std::function<bool()> queryRunning;
    bool movingColumns = false;
    QPoint lastDoubleClick; // viewport position of the last double-click
};
