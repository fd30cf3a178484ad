#include "gui/ResultTree.h"

#include "discovery/VendorRegistry.h"
#include "gui/BandHeader.h"
#include "gui/ResultTreeColumns.h"
#include "gui/ResultTreeDelegate.h"
#include "gui/ResultTreeModel.h"
#include "gui/StatusImages.h"
#include "gui/TextWidths.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

// Column header that can tell the width its caption needs.
class TDataHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    int CaptionWidth(int logicalIndex) const { return sectionSizeFromContents(logicalIndex).width(); }
};

namespace {

const TTreeColumnInfo& Info(TTreeColumn column) {
    return TreeColumns()[static_cast<std::size_t>(column)];
}

// Menu order differs from column order: "Interface index" comes before "VLAN".
constexpr std::array<TTreeColumn, TreeColumnCount> kMenuOrder = {
    TTreeColumn::SwitchPort,        TTreeColumn::SwitchIfName,     TTreeColumn::SwitchDescription,
    TTreeColumn::SwitchIfIndex,     TTreeColumn::SwitchVLAN,       TTreeColumn::SwitchMACAddress,
    TTreeColumn::SwitchType,        TTreeColumn::SwitchSpeed,      TTreeColumn::SwitchDuplex,
    TTreeColumn::SwitchAdminStatus, TTreeColumn::SwitchOperStatus, TTreeColumn::SwitchLastChange,
    TTreeColumn::DeviceName,        TTreeColumn::DeviceMACAddress, TTreeColumn::DeviceVendor,
    TTreeColumn::DeviceIP,          TTreeColumn::DevicePort,       TTreeColumn::DeviceCDP,
    TTreeColumn::DeviceLLDP,
};

} // namespace

TResultTree::TResultTree(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ctlData"));

    // One frame around the band header and the tree, so the two read as one control.
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    model = new TResultTreeModel(this);
    ctlData = new QTreeView(frame);
    ctlData->setObjectName(QStringLiteral("ctlDataView"));
    ctlData->setFrameShape(QFrame::NoFrame);
    header = new TDataHeader(Qt::Horizontal, ctlData);
    // The style's minimum (58 px under the Windows style) would widen the narrow columns past
    // their designed and fitted widths.
    header->setMinimumSectionSize(16);
    ctlData->setHeader(header);
    ctlData->setModel(model);
    delegate = new TResultTreeDelegate(ctlData);
    ctlData->setItemDelegate(delegate);

    ctlData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ctlData->setSortingEnabled(false);
    ctlData->setRootIsDecorated(true);
    ctlData->setItemsExpandable(true);
    ctlData->setUniformRowHeights(true);
    ctlData->setAlternatingRowColors(true);
    ctlData->setTextElideMode(Qt::ElideRight);
    ctlData->setSelectionBehavior(QAbstractItemView::SelectRows);
    ctlData->setSelectionMode(QAbstractItemView::SingleSelection);
    ctlData->setAllColumnsShowFocus(true);
    ctlData->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette pal = ctlData->palette();
    pal.setColor(QPalette::AlternateBase, pal.color(QPalette::Button));
    ctlData->setPalette(pal);

    header->setSectionsMovable(true);
    // setHeader pins the first section for the tree's expand marks; here the marks follow the
    // leftmost visible column, so "Port" moves like any other column within its band.
    header->setFirstSectionMovable(true);
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    for (int c = 0; c < TreeColumnCount; ++c) {
        const TTreeColumnLook& look = ColumnLook(static_cast<TTreeColumn>(c));
        bandOfColumn[static_cast<std::size_t>(c)] = look.Band;
        const int width = look.DesignWidth > 0 ? look.DesignWidth : header->defaultSectionSize();
        header->resizeSection(c, width);
        if (!look.VisibleAtFirstStart) {
            hiddenWidths[static_cast<std::size_t>(c)] = width;
            header->hideSection(c);
        }
    }

    bandHeader = new TBandHeader(header, frame);
    bandHeader->setObjectName(QStringLiteral("ctlDataBands"));
    bandHeader->SetBands({QString::fromLatin1(BandCaption(0)), QString::fromLatin1(BandCaption(1))});
    bandHeader->SetBandOfColumn([this](int logical) {
        return logical >= 0 && logical < TreeColumnCount ? bandOfColumn[static_cast<std::size_t>(logical)]
                                                         : -1;
    });
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(frame->frameWidth(), frame->frameWidth(), frame->frameWidth(),
                              frame->frameWidth());
    inner->setSpacing(0);
    inner->addWidget(bandHeader);
    inner->addWidget(ctlData);
    lblExplanation = new QLabel(frame);
    lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
    lblExplanation->setWordWrap(true);
    lblExplanation->setMargin(12);
    lblExplanation->setAlignment(Qt::AlignCenter);
    lblExplanation->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblExplanation->hide();

    CreateColumnMenu();

    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!movingColumns)
            KeepBandsTogether();
        UpdateTreePosition();
    });
    connect(ctlData, &QTreeView::expanded, this, &TResultTree::ctlDataExpanded);
    connect(ctlData, &QTreeView::collapsed, this, &TResultTree::ctlDataCollapsed);
    // The view reports a double-click right of the last column with no index, and its current
    // row may be another one: the row is the one under the pointer.
    ctlData->viewport()->installEventFilter(this);
    connect(ctlData, &QTreeView::doubleClicked, this, [this] { ctlDataDblClick(RowAt(lastDoubleClick)); });
    ctlData->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ctlData, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowColumnMenu(ctlData->viewport()->mapToGlobal(pos)); });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowColumnMenu(header->mapToGlobal(pos)); });
    connect(bandHeader, &TBandHeader::contextMenuRequestedAt, this, &TResultTree::ShowColumnMenu);

    UpdateTreePosition();
}

TResultTree::~TResultTree() = default;

void TResultTree::CreateColumnMenu() {
    popupData = new QMenu(this);
    popupData->setObjectName(QStringLiteral("popupData"));
    for (TTreeColumn column : kMenuOrder) {
        if (column == TTreeColumn::DeviceName)
            popupData->addSeparator();
        auto* action = new QAction(QString::fromLatin1(Info(column).Caption), this);
        action->setObjectName(QString::fromLatin1(ColumnLook(column).Action));
        action->setCheckable(true); // auto-check: the mark flips before ShowColumn runs
        connect(action, &QAction::triggered, this, [this, action] { ShowColumn(action); });
        popupData->addAction(action);
        actions[static_cast<std::size_t>(column)] = action;
    }
    connect(popupData, &QMenu::aboutToShow, this, &TResultTree::RefreshActions);
    RefreshActions();
}

void TResultTree::ShowColumnMenu(const QPoint& globalPos) {
    popupData->popup(globalPos);
}

QAction* TResultTree::ColumnAction(TTreeColumn column) const {
    const auto i = static_cast<std::size_t>(column);
    return i < actions.size() ? actions[i] : nullptr;
}

void TResultTree::ShowColumn(QAction* action) {
    for (int c = 0; c < TreeColumnCount; ++c)
        if (action && actions[static_cast<std::size_t>(c)] == action) {
            SetColumnVisible(static_cast<TTreeColumn>(c), action->isChecked());
            return;
        }
}

void TResultTree::ShowColumnUpdate(QAction* action) {
    for (int c = 0; c < TreeColumnCount; ++c)
        if (action && actions[static_cast<std::size_t>(c)] == action) {
            action->setChecked(IsColumnVisible(static_cast<TTreeColumn>(c)));
            return;
        }
}

void TResultTree::RefreshActions() {
    for (QAction* action : actions)
        ShowColumnUpdate(action);
}

bool TResultTree::IsColumnVisible(TTreeColumn column) const {
    return !header->isSectionHidden(Section(column));
}

void TResultTree::SetColumnVisible(TTreeColumn column, bool visible) {
    const int section = Section(column);
    if (visible == IsColumnVisible(column))
        return;
    // Only visibility changes: no rebuild, no width change.
    if (visible) {
        header->showSection(section);
        header->resizeSection(section, hiddenWidths[static_cast<std::size_t>(section)]);
    } else {
        hiddenWidths[static_cast<std::size_t>(section)] = header->sectionSize(section);
        header->hideSection(section);
    }
    UpdateTreePosition();
    RefreshActions();
    bandHeader->update();
}

int TResultTree::ColumnWidth(TTreeColumn column) const {
    const int section = Section(column);
    return header->isSectionHidden(section) ? hiddenWidths[static_cast<std::size_t>(section)]
                                            : header->sectionSize(section);
}

void TResultTree::SetColumnWidth(TTreeColumn column, int width) {
    const int section = Section(column);
    if (header->isSectionHidden(section))
        hiddenWidths[static_cast<std::size_t>(section)] = width;
    header->resizeSection(section, width);
}

int TResultTree::ColumnPosition(TTreeColumn column) const {
    return header->visualIndex(Section(column));
}

void TResultTree::MoveColumn(TTreeColumn column, int position) {
    position = std::clamp(position, 0, TreeColumnCount - 1);
    header->moveSection(header->visualIndex(Section(column)), position);
}

int TResultTree::ColumnBand(TTreeColumn column) const {
    return bandOfColumn[static_cast<std::size_t>(column)];
}

void TResultTree::KeepBandsTogether() {
    // A band's columns stay side by side: a column dragged into another band goes back to
    // the nearest end of its own band, the others keep their order.
    std::vector<int> order;
    for (int v = 0; v < TreeColumnCount; ++v)
        order.push_back(header->logicalIndex(v));
    std::vector<int> wanted;
    for (int band : bandOrder)
        for (int logical : order)
            if (bandOfColumn[static_cast<std::size_t>(logical)] == band)
                wanted.push_back(logical);
    for (int logical : order)
        if (std::find(wanted.begin(), wanted.end(), logical) == wanted.end())
            wanted.push_back(logical);
    if (wanted == order)
        return;
    movingColumns = true;
    for (int v = 0; v < TreeColumnCount; ++v)
        if (header->logicalIndex(v) != wanted[static_cast<std::size_t>(v)])
            header->moveSection(header->visualIndex(wanted[static_cast<std::size_t>(v)]), v);
    movingColumns = false;
    bandHeader->update();
}

void TResultTree::UpdateTreePosition() {
    // The expand marks go into the leftmost visible column, so hiding "Port" keeps them.
    for (int v = 0; v < TreeColumnCount; ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical)) {
            ctlData->setTreePosition(logical);
            return;
        }
    }
}

void TResultTree::SetQueryRunning(std::function<bool()> running) {
    queryRunning = std::move(running);
}

void TResultTree::BuildTree(const TInterfaceList& interfaces, bool showVirtualPorts,
                            const TLookupDeviceName& lookupDeviceName,
                            const std::function<bool(const TTreeRow&)>& keep, const QString& noneKept) {
    std::vector<TTreeRow> rows;
    QString explanation;
    {
        std::lock_guard lock(interfaces.Lock);
        if (interfaces.Items.empty())
            return;
        rows = BuildTreeRows(
            interfaces.Items, showVirtualPorts, lookupDeviceName, MacVendor,
            [&interfaces](const std::string& mac) { return ArpIpText(interfaces, mac); },
            interfaces.SysUpTime, interfaces.ReadAt);
        explanation = QString::fromStdString(DisplayText(EmptyResultText(interfaces, showVirtualPorts)));
    }
    if (keep) {
        std::erase_if(rows, [&keep](const TTreeRow& row) { return !keep(row); });
        if (rows.empty() && explanation.isEmpty())
            explanation = noneKept;
    }
    ShowRows(std::move(rows));
    SetExplanation(explanation);
}

void TResultTree::SetExplanation(const QString& text) {
    lblExplanation->setText(text);
    auto* inner = static_cast<QVBoxLayout*>(ctlData->parentWidget()->layout());
    const bool empty = model->rowCount() == 0;
    // An empty tree gives its place to the text; under rows it is one line below them.
    inner->removeWidget(lblExplanation);
    if (empty) {
        lblExplanation->setParent(ctlData->viewport());
        lblExplanation->setGeometry(ctlData->viewport()->rect());
    } else {
        lblExplanation->setParent(ctlData->parentWidget());
        inner->addWidget(lblExplanation);
    }
    lblExplanation->setAlignment(empty ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    lblExplanation->setVisible(!text.isEmpty());
}

QString TResultTree::Explanation() const {
    return lblExplanation->isVisible() ? lblExplanation->text() : QString();
}

void TResultTree::ShowRows(std::vector<TTreeRow> rows) {
    SetExplanation({});
    ctlData->setUpdatesEnabled(false);
    bandHeader->setUpdatesEnabled(false);
    model->SetRows(std::move(rows));

    // Expanded first, so that the best fit sees the child rows. expandAll and collapseAll
    // report no single row, so the model hears of them here.
    ctlData->expandAll();
    model->SetAllExpanded(true);
    ApplyBestFit();
    ctlData->collapseAll();
    model->SetAllExpanded(false);

    bandHeader->setUpdatesEnabled(true);
    ctlData->setUpdatesEnabled(true);
}

void TResultTree::Clear() {
    model->Clear();
    SetExplanation({});
}

int TResultTree::ScaledWidth(int bestFitWidth) {
    return static_cast<int>(std::lround(bestFitWidth * 1.2));
}

void TResultTree::ApplyBestFit() {
    QFont boldFont = ctlData->font();
    boldFont.setBold(true);
    TTextWidths normal(ctlData->font());
    TTextWidths bold(boldFont);
    for (int c = 0; c < TreeColumnCount; ++c) {
        const auto column = static_cast<TTreeColumn>(c);
        const int best = BestFit(column, normal, bold);
        contentWidths[static_cast<std::size_t>(c)] = best;
        SetColumnWidth(column, std::min(IsColumnVisible(column) ? ScaledWidth(best) : best, MaxFitWidth));
    }
}

std::vector<int> TResultTree::SqueezeWidths(const std::vector<int>& widths, const std::vector<int>& floors,
                                            int available) {
    const std::size_t n = widths.size();
    auto total = [&](int level) {
        long sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += std::min(widths[i], std::max(level, floors[i]));
        return sum;
    };
    int high = 0;
    for (const int w : widths)
        high = std::max(high, w);
    if (total(high) <= available)
        return widths;
    // The highest level at which the columns fit; at level 0 each stands at its floor.
    int low = 0;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (total(mid) <= available)
            low = mid;
        else
            high = mid - 1;
    }
    std::vector<int> result(n);
    for (std::size_t i = 0; i < n; ++i)
        result[i] = std::min(widths[i], std::max(low, floors[i]));
    return result;
}

void TResultTree::FitColumnsTo(int available) {
    std::vector<int> sections;
    std::vector<int> widths;
    std::vector<int> floors;
    long total = 0;
    for (int c = 0; c < TreeColumnCount; ++c)
        if (!header->isSectionHidden(c)) {
            sections.push_back(c);
            widths.push_back(header->sectionSize(c));
            total += widths.back();
        }
    if (total <= available)
        return;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const int c = sections[i];
        const int content = contentWidths[static_cast<std::size_t>(c)];
        const int snug = content > 0 ? std::min(widths[i], content + FitPadding) : widths[i];
        floors.push_back(static_cast<TTreeColumn>(c) == TTreeColumn::DevicePort
                             ? snug
                             : std::max(header->CaptionWidth(c), MinSqueezedWidth));
        header->resizeSection(c, snug);
        widths[i] = snug;
    }
    const std::vector<int> fitted = SqueezeWidths(widths, floors, available);
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (fitted[i] != widths[i])
            header->resizeSection(sections[i], fitted[i]);
}

int TResultTree::BestFitWidth(TTreeColumn column) const {
    QFont boldFont = ctlData->font();
    boldFont.setBold(true);
    TTextWidths normal(ctlData->font());
    TTextWidths bold(boldFont);
    return BestFit(column, normal, bold);
}

int TResultTree::BestFit(TTreeColumn column, TTextWidths& normal, TTextWidths& bold) const {
    // The widest of the caption and every cell of the rows shown, child rows of expanded
    // rows included; the tree column adds the indentation of each level.
    const int section = Section(column);
    const TTreeColumnInfo& info = Info(column);
    const int margins = TResultTreeDelegate::TextMargins(ctlData);
    const int indent = ctlData->treePosition() == section ? ctlData->indentation() : 0;
    const auto& rows = model->Rows();

    int content = 0;
    switch (info.Kind) {
    case TCellKind::Text: {
        // The widest-text finder keeps pointers to the texts, so they all live until Width.
        struct TCell {
            QString Text;
            bool Bold;
            int Extra;
        };
        std::vector<TCell> cells;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto& row = rows[r];
            const int i = static_cast<int>(r);
            cells.push_back({model->CellText(-1, i, column), row.Bold(), margins + indent});
            content = std::max(content, indent);
            if (row.Children.empty() || !ctlData->isExpanded(model->index(i, 0)))
                continue;
            content = std::max(content, 2 * indent);
            for (int k = 0; k < static_cast<int>(row.Children.size()); ++k)
                cells.push_back({model->CellText(i, k, column), false, margins + 2 * indent});
        }
        TWidestText widest(normal, bold);
        for (const TCell& cell : cells)
            widest.Add(cell.Text, cell.Bold, cell.Extra);
        content = std::max(content, widest.Width());
        break;
    }
    case TCellKind::StatusImage:
        for (const auto& row : rows)
            if (!row.CellText(column).empty()) {
                content = std::max(content, indent + StatusImageSize + margins);
                break;
            }
        break;
    case TCellKind::CheckBox:
        if (!rows.empty())
            content =
                indent + ctlData->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, ctlData) + margins;
        break;
    }
    return std::max(header->CaptionWidth(section), content);
}

void TResultTree::ctlDataCollapsed(const QModelIndex& index) {
    if (index.isValid() && !index.parent().isValid())
        model->SetExpanded(index.row(), false);
}

void TResultTree::ctlDataExpanded(const QModelIndex& index) {
    // Only rows with children expand.
    if (index.isValid() && !index.parent().isValid() && model->rowCount(index.siblingAtColumn(0)) > 0)
        model->SetExpanded(index.row(), true);
}

bool TResultTree::HasNeighbourIP(const QModelIndex& index) const {
    return ::HasNeighbourIP(model->TopLevelRow(index));
}

bool TResultTree::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctlData->viewport() && event->type() == QEvent::Resize &&
        lblExplanation->parentWidget() == ctlData->viewport())
        lblExplanation->setGeometry(ctlData->viewport()->rect());
    if (watched == ctlData->viewport() && event->type() == QEvent::MouseButtonDblClick)
        lastDoubleClick = static_cast<QMouseEvent*>(event)->position().toPoint();
    return QWidget::eventFilter(watched, event);
}

QModelIndex TResultTree::RowAt(const QPoint& viewportPos) const {
    if (!ctlData->viewport()->rect().contains(viewportPos))
        return {};
    const QModelIndex hit = ctlData->indexAt(viewportPos);
    if (hit.isValid())
        return hit;
    // Outside every column: the row at that height, through the column of the expand marks.
    const int x = header->sectionViewportPosition(ctlData->treePosition());
    return ctlData->indexAt(QPoint(x, viewportPos.y()));
}

void TResultTree::ctlDataDblClick(const QModelIndex& index) {
    if (!HasNeighbourIP(index))
        return;
    if (queryRunning && queryRunning())
        return;
    emit NeighbourQueryRequested(TResultTreeModel::Text(DisplayText(model->TopLevelRow(index)->Ip)));
}

int TResultTree::TopLevelRowCount() const {
    return model->rowCount();
}

int TResultTree::ChildRowCount(int row) const {
    return model->rowCount(model->index(row, 0));
}

QString TResultTree::CellText(int row, TTreeColumn column) const {
    return model->CellText(-1, row, column);
}

QString TResultTree::ChildCellText(int row, int child, TTreeColumn column) const {
    return model->CellText(row, child, column);
}

bool TResultTree::IsChecked(int row, TTreeColumn column) const {
    return model->index(row, Section(column)).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool TResultTree::IsRowBold(int row) const {
    // True only when every cell of the row is drawn bold.
    for (int c = 0; c < TreeColumnCount; ++c) {
        const QModelIndex i = model->index(row, c);
        if (!i.isValid() || !delegate->CellOption(i, ctlData).font.bold())
            return false;
    }
    return true;
}

bool TResultTree::IsCellBold(int row, TTreeColumn column, int child) const {
    const QModelIndex i = child < 0 ? model->index(row, Section(column))
                                    : model->index(child, Section(column), model->index(row, 0));
    return i.isValid() && delegate->CellOption(i, ctlData).font.bold();
}

bool TResultTree::IsExpanded(int row) const {
    return ctlData->isExpanded(model->index(row, 0));
}

void TResultTree::SetExpanded(int row, bool expanded) {
    ctlData->setExpanded(model->index(row, 0), expanded);
}

QModelIndex TResultTree::RowIndex(int row, TTreeColumn column) const {
    return model->index(row, Section(column));
}
