/*
 * Copies the source rows into QString cells once, in SetRows, and answers the view's queries from
 * that copy. An index holds its whole position in row, column and internalId, with no pointer into
 * the rows: index() builds that encoding, and parent(), rowCount(), data() and flags() decode it.
 * Text, check state and status image all come from CellText. The rows are replaced only inside a
 * model reset, while SetDeviceName changes a single cell in place and announces it.
 */
#include "portledger/ResultTreeModel.h"

#include "portledger/StatusImages.h"

namespace {

// internalId of a top-level row; a child row stores its parent's row + 1.
constexpr quintptr kTopLevel = 0;

// AlignCenter already centres both ways; the other two cases need AlignVCenter added to be centred
// vertically.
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

// There is no range check here, so callers must pass a section from 0 to TreeColumnCount - 1.
const TTreeColumnInfo& Info(int section) {
    return TreeColumns()[static_cast<std::size_t>(section)];
}

} // namespace

TResultTreeModel::TResultTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

QString TResultTreeModel::Text(const std::string& bytes) {
    return QString::fromStdString(DisplayText(bytes));
}

// Replaces all rows. The reset makes views drop the indexes they hold, so none encoded against the
// old rows is used on the new ones.
void TResultTreeModel::SetRows(const std::vector<TTreeRow>& source) {
    beginResetModel();
    rows.clear();
    rows.reserve(source.size());
    for (const TTreeRow& r : source) {
        TRow row;
        for (int c = 0; c < TreeColumnCount; ++c)
            if (Info(c).Kind != TCellKind::CheckBox)
                row.Cells[static_cast<std::size_t>(c)] = Text(r.CellText(Column(c)));
        // Kept as flags; CellText turns them into "true" or "false" on request.
        row.Cdp = r.Cdp;
        row.Lldp = r.Lldp;
        row.Children.reserve(r.Children.size());
        for (const TTreeChildRow& child : r.Children)
            row.Children.push_back({Text(child.DeviceName), Text(child.DeviceMacAddress)});
        rows.push_back(std::move(row));
    }
    endResetModel();
}

void TResultTreeModel::Clear() {
    beginResetModel();
    rows.clear();
    endResetModel();
}

// A row outside the model is ignored, and an unchanged text emits no signal.
void TResultTreeModel::SetDeviceName(int row, const QString& text) {
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    QString& cell =
        rows[static_cast<std::size_t>(row)].Cells[static_cast<std::size_t>(TTreeColumn::DeviceName)];
    if (cell == text)
        return;
    cell = text;
    const QModelIndex i = index(row, Section(TTreeColumn::DeviceName));
    // These three roles all read this cell, so a role left out could leave a listener with the old
    // text.
    emit dataChanged(i, i, {Qt::DisplayRole, CellTextRole, Qt::ToolTipRole});
}

QModelIndex TResultTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= TreeColumnCount)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(rows.size()) ? createIndex(row, column, kTopLevel) : QModelIndex();
    // The tree is two levels deep: a device row as parent has nothing below it.
    if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(rows.size()))
        return {};
    const auto& children = rows[static_cast<std::size_t>(parent.row())].Children;
    if (row >= static_cast<int>(children.size()))
        return {};
    // The + 1 keeps child ids clear of kTopLevel: a child of top-level row 0 gets id 1, a child of
    // row 4 gets id 5.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

// Reverses the encoding of index(): id 5 gives top-level row 4. The result is in column 0, the
// column that rowCount() lets have children.
QModelIndex TResultTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int TResultTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(rows.size());
    // Children hang under column 0 alone, the convention Qt's tree views follow; the other cells
    // of a port row report none.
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

// A row position outside the model gives an empty string, so callers may pass plain numbers
// without building an index first.
QString TResultTreeModel::CellText(int parentRow, int row, TTreeColumn column) const {
    if (parentRow < 0) {
        if (row < 0 || row >= static_cast<int>(rows.size()))
            return {};
        const TRow& r = rows[static_cast<std::size_t>(row)];
        if (column == TTreeColumn::DeviceCDP)
            return r.Cdp ? QStringLiteral("true") : QStringLiteral("false");
        if (column == TTreeColumn::DeviceLLDP)
            return r.Lldp ? QStringLiteral("true") : QStringLiteral("false");
        return r.Cells[static_cast<std::size_t>(column)];
    }
    if (parentRow >= static_cast<int>(rows.size()))
        return {};
    const auto& children = rows[static_cast<std::size_t>(parentRow)].Children;
    if (row < 0 || row >= static_cast<int>(children.size()))
        return {};
    const TChild& c = children[static_cast<std::size_t>(row)];
    switch (column) {
    case TTreeColumn::DeviceName:
        return c.DeviceName;
    case TTreeColumn::DeviceMACAddress:
        return c.DeviceMacAddress;
    case TTreeColumn::DeviceCDP:
    case TTreeColumn::DeviceLLDP:
        // A device row carries no flags of its own, so both of its check boxes read as unchecked.
        return QStringLiteral("false");
    default:
        return {};
    }
}

QVariant TResultTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int section = index.column();
    const TTreeColumnInfo& info = Info(section);
    // Gives the parentRow that CellText expects: id 0 becomes -1, id 5 becomes 4.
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
        // The flag tells the operational status column from the other status columns. A negative
        // image index means the text has no image, and the cell then gets no decoration.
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
        return Alignment(Info(section).CaptionAlign).toInt();
    return {};
}

Qt::ItemFlags TResultTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Read-only; check boxes are display only.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The order of the tests matters: the row of a device index counts within its parent, so using
    // it on rows would look at an unrelated port. ItemNeverHasChildren tells a view that it need
    // not ask for children.
    if (index.internalId() != kTopLevel || rows[static_cast<std::size_t>(index.row())].Children.empty())
        f |= Qt::ItemNeverHasChildren;
    return f;
}
