/*
 * Lets the user search for a device and shows the places where it was found. The panel does no
 * searching itself: Return or the button emits FindRequested, and the owner answers through
 * ShowResult or ShowProblem. ShowResult flattens devices and their places into table rows and
 * stores the switch address, interface index and MAC in each cell. A double-click on a row reads
 * these back and emits PlaceOpened, so opening a place never depends on the displayed text.
 */
#include "gui/FindPanel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order has to match both the header labels in the constructor and the cell list in
// ShowResult, which are filled by position. ColCount stays last, as it sizes the table and bounds
// the loops.
enum TFoundColumn {
    ColPlace,
    ColDevice,
    ColSwitch,
    ColPort,
    ColVlan,
    ColIp,
    ColVendor,
    ColFirstSeen,
    ColLastSeen,
    ColCount
};
const int AddressRole = Qt::UserRole + 1;
const int IfIndexRole = Qt::UserRole + 2;
const int MacRole = Qt::UserRole + 3;

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// Takes seconds since the epoch and shows them in local time.
QString Time(int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The pointers lead into the TFindResult being shown, so rows must not outlive the ShowResult call
// that builds them.
struct TRow {
    const TFoundDevice* Device;
    const TFoundPlace* Place;
    bool Current; // where the device is now; else an earlier place
};

} // namespace

TFindPanel::TFindPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlFind"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Find"), this);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setPlaceholderText(QStringLiteral("MAC, IP address or name"));
    txtFind->setClearButtonEnabled(true);
    label->setBuddy(txtFind);
    btnFind = new QPushButton(QStringLiteral("Find"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    // Inside a dialog, an auto-default button would be clicked by Return in addition to the line
    // edit's own signal, and one key press would ask for the search twice.
    btnFind->setAutoDefault(false);
    lblAnswer = new QLabel(this);
    lblAnswer->setObjectName(QStringLiteral("lblAnswer"));
    line->addWidget(label);
    line->addWidget(txtFind, 1);
    line->addWidget(btnFind);
    line->addWidget(lblAnswer, 1);
    column->addLayout(line);

    tblFound = new QTableWidget(0, ColCount, this);
    tblFound->setObjectName(QStringLiteral("tblFound"));
    tblFound->setHorizontalHeaderLabels(
        {QStringLiteral("Place"), QStringLiteral("Device"), QStringLiteral("Switch"), QStringLiteral("Port"),
         QStringLiteral("VLAN"), QStringLiteral("IP"), QStringLiteral("Vendor"), QStringLiteral("First seen"),
         QStringLiteral("Last seen")});
    tblFound->verticalHeader()->setVisible(false);
    tblFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblFound->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblFound->setSelectionMode(QAbstractItemView::SingleSelection);
    tblFound->horizontalHeader()->setStretchLastSection(true);
    tblFound->setMaximumHeight(150);
    tblFound->setVisible(false);
    column->addWidget(tblFound);

    // Shared by Return and the button. Surrounding blanks are cut off, and a blank field emits
    // nothing, leaving the previous answer on display.
    const auto find = [this] {
        const QString text = txtFind->text().trimmed();
        if (!text.isEmpty())
            emit FindRequested(text);
    };
    connect(txtFind, &QLineEdit::returnPressed, this, find);
    connect(btnFind, &QPushButton::clicked, this, find);
    // The viewport's double-click itself, as the result tree takes it: the view's own signal
    // needs the press to land on the same cell first.
    tblFound->viewport()->installEventFilter(this);
}

// Only a left double-click on a cell is consumed, which keeps it from the table's own handling.
// Other buttons and clicks on the empty area below the rows go on as usual.
bool TFindPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tblFound->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = tblFound->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            OpenAnswer(index.row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFindPanel::ShowResult(const TFindResult& result) {
    std::vector<TRow> rows;
    // The first place of a device counts as its current one, so Places has to arrive with that
    // entry in front. The mark is set here, before sorting mixes the devices and the index is
    // lost.
    for (const TFoundDevice& d : result.Devices)
        for (std::size_t i = 0; i < d.Places.size(); ++i)
            rows.push_back({&d, &d.Places[i], i == 0});
    // Latest sighting first, across all devices; ties keep the order of the result. If device A
    // was seen at 300 and 100 and device B at 200, the rows are A current, B current, A earlier.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TRow& a, const TRow& b) { return a.Place->LastSeen > b.Place->LastSeen; });
    tblFound->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TFoundPlace& p = *rows[r].Place;
        QString device = Text(rows[r].Device->MacAddress);
        if (!p.DeviceName.empty())
            device = Text(p.DeviceName) + QStringLiteral(" (") + device + QStringLiteral(")");
        QString where = p.SwitchName.empty() ? Text(p.SwitchAddress)
                                             : Text(p.SwitchName) + QStringLiteral(" (") +
                                                   Text(p.SwitchAddress) + QStringLiteral(")");
        QString port = Text(p.Port);
        if (!p.PortDescription.empty())
            port += QStringLiteral(" \u201C") + Text(p.PortDescription) + QStringLiteral("\u201D");
        // Marks a port that only leads towards the device through another switch, rather than one
        // it is plugged into.
        if (p.Uplink)
            port = QStringLiteral("behind uplink ") + port;
        QStringList ips;
        for (const auto& ip : p.Ips)
            ips << Text(ip);
        // One text per column in TFoundColumn order. A negative VLAN means none is known and
        // leaves its cell empty, while 0 would be shown as a number.
        const QStringList cells{rows[r].Current ? QStringLiteral("current") : QStringLiteral("earlier"),
                                device,
                                where,
                                port,
                                p.Vlan < 0 ? QString() : QString::number(p.Vlan),
                                ips.join(QStringLiteral(", ")),
                                Text(p.Vendor),
                                Time(p.FirstSeen),
                                Time(p.LastSeen)};
        for (int c = 0; c < ColCount; ++c) {
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // searches do not pile up items.
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            item->setData(AddressRole, Text(p.SwitchAddress));
            item->setData(IfIndexRole, p.IfIndex);
            item->setData(MacRole, Text(rows[r].Device->MacAddress));
            tblFound->setItem(r, c, item);
        }
    }
    // Widths are measured afresh for every result before the cap is applied, so a column narrowed
    // for one answer can grow again for the next. A device column of 260 is cut to 190, one of 120
    // stays.
    tblFound->resizeColumnsToContents();
    // Long vendor and device names give way to the times; their tooltips hold them whole.
    for (int c : {ColDevice, ColSwitch, ColVendor})
        tblFound->setColumnWidth(c, std::min(tblFound->columnWidth(c), 190));
    tblFound->setVisible(!rows.empty());
    // The test is on rows, not devices, so devices without a single place also read as not seen.
    // Two devices with two places and one place give "2 device(s), 3 place(s); double-click to
    // open".
    if (rows.empty())
        lblAnswer->setText(QStringLiteral("Not seen in any sweep"));
    else
        lblAnswer->setText(QStringLiteral("%1 device(s), %2 place(s)%3; double-click to open")
                               .arg(result.Devices.size())
                               .arg(rows.size())
                               .arg(result.Truncated ? QStringLiteral(", more not shown") : QString()));
}

// Drops the old rows as well as hiding the table, so AnswerCount reports 0 and no earlier answer
// can be opened beside the message.
void TFindPanel::ShowProblem(const QString& text) {
    tblFound->setRowCount(0);
    tblFound->setVisible(false);
    lblAnswer->setText(text);
}

// Empties the answer only; the text typed into the search field stays.
void TFindPanel::Clear() {
    ShowProblem(QString());
}

int TFindPanel::AnswerCount() const {
    return tblFound->rowCount();
}

// Joins the cells of a row with bars. A cell without an item adds an empty text, so a row outside
// the table gives just the eight separators.
QString TFindPanel::AnswerText(int row) const {
    QStringList cells;
    for (int c = 0; c < ColCount; ++c)
        cells << (tblFound->item(row, c) ? tblFound->item(row, c)->text() : QString());
    return cells.join(QLatin1Char('|'));
}

// Column 0 is enough because every cell of a row carries the same data. For a row outside the
// table there is no item, and nothing is emitted.
void TFindPanel::OpenAnswer(int row) {
    const QTableWidgetItem* item = tblFound->item(row, 0);
    if (item)
        emit PlaceOpened(item->data(AddressRole).toString(), item->data(IfIndexRole).toInt(),
                         item->data(MacRole).toString());
}
