#include "gui/ResultTreeModel.h"

#include "gui/ResultTreeColumns.h"
#include "gui/StatusImages.h"

namespace {

// internalId of a top-level row; a child row stores its parent's row + 1.
constexpr quintptr kTopLevel = 0;

Qt::Alignment Alignment(TCellAlign align) {
    switch (align) {
    case TCellAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TCellAlign::Center:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

const TTreeColumnInfo& Info(int section) {
    return TreeColumns()[static_cast<std::size_t>(section)];
}

} // namespace

TResultTreeModel::TResultTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void TResultTreeModel::SetRows(std::vector<TTreeRow> source) {
    beginResetModel();
    rows = std::move(source);
    expanded.assign(rows.size(), false);
    endResetModel();
}

void TResultTreeModel::Clear() {
    SetRows({});
}

void TResultTreeModel::SetExpanded(int row, bool value) {
    if (row < 0 || row >= static_cast<int>(rows.size()) || expanded[static_cast<std::size_t>(row)] == value)
        return;
    expanded[static_cast<std::size_t>(row)] = value;
    const QModelIndex i = index(row, Section(TTreeColumn::DeviceName));
    emit dataChanged(i, i, {Qt::DisplayRole, CellTextRole, Qt::ToolTipRole});
}

void TResultTreeModel::SetAllExpanded(bool value) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        expanded[r] = value && !rows[r].Children.empty();
    if (rows.empty())
        return;
    const int column = Section(TTreeColumn::DeviceName);
    emit dataChanged(index(0, column), index(static_cast<int>(rows.size()) - 1, column),
                     {Qt::DisplayRole, CellTextRole, Qt::ToolTipRole});
}

bool TResultTreeModel::IsExpanded(int row) const {
    return row >= 0 && row < static_cast<int>(rows.size()) && expanded[static_cast<std::size_t>(row)];
}

const TTreeRow* TResultTreeModel::TopLevelRow(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() != kTopLevel)
        return nullptr;
    return &rows[static_cast<std::size_t>(index.row())];
}

QModelIndex TResultTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= TreeColumnCount)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(rows.size()) ? createIndex(row, column, kTopLevel) : QModelIndex();
    if (parent.internalId() != kTopLevel || parent.column() != 0 ||
        parent.row() >= static_cast<int>(rows.size()))
        return {};
    const auto& children = rows[static_cast<std::size_t>(parent.row())].Children;
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex TResultTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int TResultTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(rows.size());
    if (parent.internalId() != kTopLevel || parent.column() != 0)
        return 0;
    return static_cast<int>(rows[static_cast<std::size_t>(parent.row())].Children.size());
}

int TResultTreeModel::columnCount(const QModelIndex&) const {
    return TreeColumnCount;
}

bool TResultTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QString TResultTreeModel::CellText(int parentRow, int row, TTreeColumn column) const {
    if (parentRow < 0) {
        if (row < 0 || row >= static_cast<int>(rows.size()))
            return {};
        const auto r = static_cast<std::size_t>(row);
        return Text(rows[r].DisplayCellText(column, expanded[r]));
    }
    if (parentRow >= static_cast<int>(rows.size()))
        return {};
    const auto& children = rows[static_cast<std::size_t>(parentRow)].Children;
    if (row < 0 || row >= static_cast<int>(children.size()))
        return {};
    return Text(DisplayChildCellText(children[static_cast<std::size_t>(row)], column));
}

QVariant TResultTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int section = index.column();
    const TTreeColumnInfo& info = Info(section);
    const int parentRow = index.internalId() == kTopLevel ? -1 : static_cast<int>(index.internalId() - 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Status and check-box cells show no text.
        if (info.Kind != TCellKind::Text)
            return {};
        return CellText(parentRow, index.row(), Column(section));
    case CellTextRole:
        return CellText(parentRow, index.row(), Column(section));
    case BoldRole: {
        const TTreeRow* row = TopLevelRow(index);
        return row != nullptr && row->Bold();
    }
    case Qt::TextAlignmentRole:
        return Alignment(info.CellAlign).toInt();
    case Qt::CheckStateRole:
        if (info.Kind != TCellKind::CheckBox)
            return {};
        return CellText(parentRow, index.row(), Column(section)) == QLatin1String("true") ? Qt::Checked
                                                                                          : Qt::Unchecked;
    case Qt::DecorationRole: {
        if (info.Kind != TCellKind::StatusImage)
            return {};
        const QString text = CellText(parentRow, index.row(), Column(section));
        const int image =
            StatusImageIndex(text.toStdString(), Column(section) == TTreeColumn::SwitchOperStatus);
        return image < 0 ? QVariant() : QVariant(StatusImage(image));
    }
    default:
        return {};
    }
}

QVariant TResultTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= TreeColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(Info(section).Caption);
    if (role == Qt::TextAlignmentRole)
        return Alignment(ColumnLook(Column(section)).CaptionAlign).toInt();
    return {};
}

Qt::ItemFlags TResultTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Read-only; check boxes are display only.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.internalId() != kTopLevel || rows[static_cast<std::size_t>(index.row())].Children.empty())
        f |= Qt::ItemNeverHasChildren;
    return f;
}
