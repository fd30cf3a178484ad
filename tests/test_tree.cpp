// The result tree widget: rows from hand-made result lists through the row builder.
#include "portledger/BandHeader.h"
#include "portledger/ResultTree.h"
#include "portledger/ResultTreeModel.h"
#include "portledger/StatusImages.h"
#include "portledger/TextWidths.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QRandomGenerator>
#include <QToolTip>
#include <QTreeView>

#include <map>
#include <memory>

using C = TTreeColumn;
Q_DECLARE_METATYPE(TTreeColumn)

namespace {

struct TNeighbour {
    std::string Name, Port, Ip, Mac;
    bool Cdp = false, Lldp = false;
};

std::unique_ptr<TInterfaceEntry> Entry(int bridgePort, int ifIndex, std::vector<std::string> macs = {},
                                       const TNeighbour* neighbour = nullptr) {
    auto e = std::make_unique<TInterfaceEntry>();
    e->BridgePort = bridgePort;
    e->IfIndex = ifIndex;
    e->IfDescr = "GigabitEthernet0/" + std::to_string(ifIndex);
    e->VlanName = "VLAN0010";
    e->MacAddress = "00-11-22-33-44-" + std::to_string(10 + ifIndex);
    e->IfType = 6;
    e->IfSpeed = 100000000;
    e->AdminStatus = 1;
    e->OperStatus = 1;
    e->Duplex = 3;
    e->Devices = std::move(macs);
    if (neighbour) {
        e->RemotePort = std::make_unique<TRemotePortEntry>();
        e->RemotePort->DeviceName = neighbour->Name;
        e->RemotePort->PortName = neighbour->Port;
        e->RemotePort->IpAddress = neighbour->Ip;
        e->RemotePort->MacAddress = neighbour->Mac;
        e->RemotePort->IsCDP = neighbour->Cdp;
        e->RemotePort->IsLLDP = neighbour->Lldp;
    }
    return e;
}

std::vector<std::string> Macs(int count, int base = 0) {
    std::vector<std::string> macs;
    for (int i = 0; i < count; ++i)
        macs.push_back(QStringLiteral("AA-BB-CC-00-%1-%2")
                           .arg(base, 2, 16, QLatin1Char('0'))
                           .arg(i, 2, 16, QLatin1Char('0'))
                           .toUpper()
                           .toStdString());
    return macs;
}

const std::map<std::string, std::string> kInventory = {
    {"AA-BB-CC-00-00-00", "PC-RECEPTION"},
    {"AA-BB-CC-00-02-01", "PRINTER-2F"},
    {"AA-BB-CC-00-03-00", "LAPTOP-1"},
    {"00-0C-29-00-00-99", "CORE-SWITCH (inventory)"},
};

std::string Lookup(const std::string& mac) {
    const auto it = kInventory.find(mac);
    return it == kInventory.end() ? std::string() : it->second;
}

// Ports 1..6 covering the device-band cases, then two interfaces without a bridge port.
void FillCases(TInterfaceList& list) {
    const TNeighbour cdp{"sw-floor2.example", "Gi0/48", "127.0.0.21", "00-0C-29-00-00-21", true, false};
    const TNeighbour known{"core-1", "Te1/0/1", "127.0.0.22", "00-0C-29-00-00-99", false, true};
    list.Items.push_back(Entry(1, 1, Macs(12, 9), &cdp)); // neighbour hides 12 MACs
    list.Items.push_back(Entry(2, 2, {}, &known));        // neighbour known to the inventory
    list.Items.push_back(Entry(3, 3, Macs(1, 0)));        // one MAC, known
    list.Items.push_back(Entry(4, 4, Macs(1, 4)));        // one MAC, unknown
    list.Items.push_back(Entry(5, 5, Macs(3, 2)));        // three MACs
    list.Items.push_back(Entry(6, 6));                    // nothing
    auto vlan = Entry(-1, 100);
    vlan->IfDescr = "Vlan10";
    vlan->IfType = 53;
    list.Items.push_back(std::move(vlan));
    list.Items.push_back(Entry(-1, 101));
}

QString Q(const char* s) { return QString::fromUtf8(s); }

} // namespace

class TestTree : public QObject {
    Q_OBJECT
private slots:
    void init();
    void columnsAtFirstStart_data();
    void columnsAtFirstStart();
    void deviceBand_data();
    void deviceBand();
    void childRows();
    void boldRows();
    void statusImages_data();
    void statusImages();
    void collapsedAndExpandedText();
    void emptyListLeavesTree();
    void virtualPortToggle();
    void scaledWidth_data();
    void scaledWidth();
    void bestFitAfterBuild();
    void columnMenuOrder();
    void columnMenuToggles();
    void layoutAcrossRestart();
    void restoreIgnoresUnknownAndBadValues();
    void doubleClick_data();
    void doubleClick();
    void doubleClickWithMouse();
    void bandHeaderFollowsColumns();
    void columnsStayInTheirBand();
    void widestTextIsExact();
    void hintOnlyForCutText();
    void rightClickOpensColumnMenu();
};

void TestTree::init() {}

void TestTree::columnsAtFirstStart_data() {
    QTest::addColumn<TTreeColumn>("column");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("cellAlign");
    QTest::addColumn<int>("captionAlign");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("width"); // 0: toolkit default
    const int L = Qt::AlignLeft, R = Qt::AlignRight, M = Qt::AlignHCenter;
    QTest::newRow("port") << C::SwitchPort << "Port" << 0 << R << L << true << 53;
    QTest::newRow("ifname") << C::SwitchIfName << "Interface name" << 0 << L << L << true << 0;
    QTest::newRow("vlan") << C::SwitchVLAN << "VLAN" << 0 << L << L << true << 0;
    QTest::newRow("ifindex") << C::SwitchIfIndex << "Interface index" << 0 << R << L << false << 87;
    QTest::newRow("mac") << C::SwitchMACAddress << "MAC address" << 0 << M << M << false << 130;
    QTest::newRow("type") << C::SwitchType << "Type" << 0 << L << L << false << 78;
    QTest::newRow("speed") << C::SwitchSpeed << "Speed (mbit/s)" << 0 << R << M << true << 104;
    QTest::newRow("duplex") << C::SwitchDuplex << "Duplex" << 0 << L << L << false << 0;
    QTest::newRow("admin") << C::SwitchAdminStatus << "Admin. status" << 0 << M << M << false << 79;
    QTest::newRow("oper") << C::SwitchOperStatus << "Oper. status" << 0 << M << M << true << 80;
    QTest::newRow("devname") << C::DeviceName << "Device name" << 1 << L << L << true << 106;
    QTest::newRow("devmac") << C::DeviceMACAddress << "MAC address" << 1 << M << M << false << 123;
    QTest::newRow("ip") << C::DeviceIP << "IP" << 1 << L << L << true << 104;
    QTest::newRow("devport") << C::DevicePort << "Port" << 1 << R << L << true << 52;
    QTest::newRow("cdp") << C::DeviceCDP << "CDP" << 1 << L << L << false << 28;
    QTest::newRow("lldp") << C::DeviceLLDP << "LLDP" << 1 << L << L << false << 32;
}

void TestTree::columnsAtFirstStart() {
    QFETCH(TTreeColumn, column);
    QFETCH(QString, caption);
    QFETCH(int, band);
    QFETCH(int, cellAlign);
    QFETCH(int, captionAlign);
    QFETCH(bool, visible);
    QFETCH(int, width);
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    QAbstractItemModel* model = tree.View()->model();
    const int section = static_cast<int>(column);
    QCOMPARE(model->headerData(section, Qt::Horizontal).toString(), caption);
    QCOMPARE(model->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
             captionAlign);
    if (column != C::DeviceCDP && column != C::DeviceLLDP)
        QCOMPARE(model->index(0, section).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
                 cellAlign);
    QCOMPARE(tree.ColumnBand(column), band);
    QCOMPARE(tree.Bands()->BandCaption(band), band == 0 ? Q("Switch information") : Q("Device information"));

    TResultTree fresh;
    QCOMPARE(fresh.IsColumnVisible(column), visible);
    QCOMPARE(fresh.ColumnWidth(column), width ? width : fresh.View()->header()->defaultSectionSize());
    QCOMPARE(fresh.ColumnPosition(column), section);
    // Read-only, no sorting from the header.
    QCOMPARE(fresh.View()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!fresh.View()->isSortingEnabled());
    QVERIFY(!fresh.View()->header()->sectionsClickable());
    QVERIFY(fresh.View()->alternatingRowColors());
    QVERIFY(fresh.View()->rootIsDecorated());
    QCOMPARE(fresh.View()->textElideMode(), Qt::ElideRight);
    QVERIFY(!(model->index(0, section).flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)));
}

void TestTree::deviceBand_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("cdp");
    QTest::addColumn<bool>("lldp");
    QTest::addColumn<int>("children");
    QTest::newRow("neighbour with 12 MACs") << 0 << "sw-floor2.example" << "00-0C-29-00-00-21" << "127.0.0.21"
                                            << "Gi0/48" << true << false << 0;
    QTest::newRow("neighbour in inventory") << 1 << "CORE-SWITCH (inventory)" << "00-0C-29-00-00-99"
                                            << "127.0.0.22" << "Te1/0/1" << false << true << 0;
    QTest::newRow("one known MAC") << 2 << "PC-RECEPTION" << "AA-BB-CC-00-00-00" << "" << "" << false << false << 0;
    QTest::newRow("one unknown MAC") << 3 << "" << "AA-BB-CC-00-04-00" << "" << "" << false << false << 0;
    QTest::newRow("three MACs") << 4 << "Several devices (3)" << "" << "" << "" << false << false << 3;
    QTest::newRow("nothing") << 5 << "" << "" << "" << "" << false << false << 0;
}

void TestTree::deviceBand() {
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(bool, cdp);
    QFETCH(bool, lldp);
    QFETCH(int, children);
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 6);
    QCOMPARE(tree.CellText(row, C::SwitchPort), QString::number(row + 1));
    QCOMPARE(tree.CellText(row, C::DeviceName), name);
    QCOMPARE(tree.CellText(row, C::DeviceMACAddress), mac);
    QCOMPARE(tree.CellText(row, C::DeviceIP), ip);
    QCOMPARE(tree.CellText(row, C::DevicePort), port);
    QCOMPARE(tree.IsChecked(row, C::DeviceCDP), cdp);
    QCOMPARE(tree.IsChecked(row, C::DeviceLLDP), lldp);
    QCOMPARE(tree.ChildRowCount(row), children);
    // Check-box cells draw no text.
    QVERIFY(tree.RowIndex(row, C::DeviceCDP).data(Qt::DisplayRole).toString().isEmpty());
    // The switch band of a port row.
    QCOMPARE(tree.CellText(row, C::SwitchSpeed), Q("100"));
    QCOMPARE(tree.CellText(row, C::SwitchDuplex), Q("full duplex"));
    QCOMPARE(tree.CellText(row, C::SwitchType), Q("csmacd"));
    QCOMPARE(tree.CellText(row, C::SwitchIfName), QString::fromStdString(list.Items[static_cast<std::size_t>(row)]->IfDescr));
}

void TestTree::childRows() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    const int row = 4;
    QCOMPARE(tree.ChildRowCount(row), 3);
    const QStringList names = {Q(""), Q("PRINTER-2F"), Q("")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tree.ChildCellText(row, i, C::DeviceMACAddress),
                 QString::fromStdString(list.Items[4]->Devices[static_cast<std::size_t>(i)]));
        QCOMPARE(tree.ChildCellText(row, i, C::DeviceName), names[i]);
        for (C other : {C::SwitchPort, C::SwitchIfName, C::SwitchSpeed, C::SwitchOperStatus, C::DeviceIP, C::DevicePort})
            QVERIFY(tree.ChildCellText(row, i, other).isEmpty());
        const QModelIndex child = tree.View()->model()->index(i, static_cast<int>(C::DeviceLLDP), tree.RowIndex(row));
        QCOMPARE(child.data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Unchecked));
    }
}

void TestTree::boldRows() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, true, Lookup);
    for (int row = 0; row < tree.TopLevelRowCount(); ++row) {
        const bool neighbour = !tree.CellText(row, C::DeviceIP).isEmpty();
        QCOMPARE(neighbour, row < 2);
        QCOMPARE(tree.IsRowBold(row), neighbour);
        for (int c = 0; c < TreeColumnCount; ++c)
            QCOMPARE(tree.IsCellBold(row, static_cast<C>(c)), neighbour);
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY(!tree.IsCellBold(4, C::DeviceName, i));
}

void TestTree::statusImages_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("oper");
    QTest::addColumn<int>("image");
    QTest::newRow("oper up") << 1 << true << 0;
    QTest::newRow("oper down") << 2 << true << 1;
    QTest::newRow("oper testing") << 3 << true << 2;
    QTest::newRow("oper 4") << 4 << true << 3;
    QTest::newRow("oper 9") << 9 << true << 3;
    QTest::newRow("oper dormant") << 5 << true << 4;
    QTest::newRow("oper notPresent") << 6 << true << 5;
    QTest::newRow("oper lowerLayerDown") << 7 << true << 6;
    QTest::newRow("admin up") << 1 << false << 0;
    QTest::newRow("admin 0") << 0 << false << 3;
    QTest::newRow("admin dormant") << 5 << false << -1;
    QTest::newRow("admin lowerLayerDown") << 7 << false << -1;
}

void TestTree::statusImages() {
    QFETCH(int, status);
    QFETCH(bool, oper);
    QFETCH(int, image);
    TInterfaceList list;
    list.Items.push_back(Entry(1, 1));
    (oper ? list.Items[0]->OperStatus : list.Items[0]->AdminStatus) = status;
    TResultTree tree;
    tree.BuildTree(list, false, nullptr);
    const QModelIndex cell = tree.RowIndex(0, oper ? C::SwitchOperStatus : C::SwitchAdminStatus);
    QVERIFY(cell.data(Qt::DisplayRole).toString().isEmpty()); // no text in status cells
    const QVariant decoration = cell.data(Qt::DecorationRole);
    if (image < 0) {
        QVERIFY(!decoration.isValid());
        return;
    }
    const QImage shown = decoration.value<QPixmap>().toImage();
    QCOMPARE(shown.size(), QSize(16, 16));
    QCOMPARE(shown, StatusImage(image).toImage());
}

void TestTree::collapsedAndExpandedText() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    for (int row = 0; row < tree.TopLevelRowCount(); ++row)
        QVERIFY(!tree.IsExpanded(row));
    QCOMPARE(tree.CellText(4, C::DeviceName), Q("Several devices (3)"));
    tree.SetExpanded(4, true);
    QVERIFY(tree.IsExpanded(4));
    QCOMPARE(tree.CellText(4, C::DeviceName), QString());
    QCOMPARE(tree.ChildCellText(4, 1, C::DeviceName), Q("PRINTER-2F"));
    tree.SetExpanded(4, false);
    QCOMPARE(tree.CellText(4, C::DeviceName), Q("Several devices (3)"));
    // Rows without children keep their text whatever happens.
    QCOMPARE(tree.CellText(2, C::DeviceName), Q("PC-RECEPTION"));

    // A rebuild forgets the expanded state.
    tree.SetExpanded(4, true);
    tree.BuildTree(list, false, Lookup);
    QVERIFY(!tree.IsExpanded(4));
    QCOMPARE(tree.CellText(4, C::DeviceName), Q("Several devices (3)"));
}

void TestTree::emptyListLeavesTree() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    tree.SetExpanded(4, true);
    TInterfaceList empty;
    tree.BuildTree(empty, true, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 6);
    QVERIFY(tree.IsExpanded(4));
    tree.Clear();
    QCOMPARE(tree.TopLevelRowCount(), 0);
}

void TestTree::virtualPortToggle() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 6);
    // Same list, no new query.
    tree.BuildTree(list, true, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 8);
    for (int row = 0; row < 6; ++row)
        QVERIFY(!tree.CellText(row, C::SwitchPort).isEmpty());
    QCOMPARE(tree.CellText(6, C::SwitchIfIndex), Q("100"));
    QCOMPARE(tree.CellText(6, C::SwitchIfName), Q("Vlan10"));
    QCOMPARE(tree.CellText(6, C::SwitchType), Q("propVirtual"));
    QCOMPARE(tree.CellText(7, C::SwitchIfIndex), Q("101"));
    for (int row = 6; row < 8; ++row)
        for (C empty : {C::SwitchPort, C::SwitchSpeed, C::SwitchDuplex, C::SwitchAdminStatus, C::SwitchOperStatus,
                        C::DeviceName, C::DeviceIP})
            QVERIFY2(tree.CellText(row, empty).isEmpty(), qPrintable(QString::number(static_cast<int>(empty))));
    tree.BuildTree(list, false, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 6);
}

void TestTree::scaledWidth_data() {
    QTest::addColumn<int>("best");
    QTest::addColumn<int>("scaled");
    QTest::newRow("100") << 100 << 120;
    QTest::newRow("85") << 85 << 102;
    QTest::newRow("87") << 87 << 104;
    QTest::newRow("88") << 88 << 106;
    QTest::newRow("53") << 53 << 64;
}

void TestTree::scaledWidth() {
    QFETCH(int, best);
    QFETCH(int, scaled);
    QCOMPARE(TResultTree::ScaledWidth(best), scaled);
}

void TestTree::bestFitAfterBuild() {
    TInterfaceList list;
    FillCases(list);
    // A child name far wider than anything else decides the device name column.
    list.Items[4]->Devices[2] = "AA-BB-CC-00-03-00";
    list.Items[0]->IfDescr = "A rather long interface description that no caption matches";
    auto lookup = [](const std::string& mac) {
        return mac == "AA-BB-CC-00-03-00" ? std::string("A very long inventory name for a laptop in room 4711")
                                          : Lookup(mac);
    };
    TResultTree tree;
    tree.SetColumnVisible(C::SwitchType, true);
    tree.BuildTree(list, false, lookup);

    // The widths were set from the expanded rows: reproduce that state and compare.
    std::array<int, TreeColumnCount> built{};
    for (int c = 0; c < TreeColumnCount; ++c)
        built[static_cast<std::size_t>(c)] = tree.ColumnWidth(static_cast<C>(c));
    tree.SetExpanded(4, true);
    for (int c = 0; c < TreeColumnCount; ++c) {
        const auto column = static_cast<C>(c);
        const int best = tree.BestFitWidth(column);
        const int expected = tree.IsColumnVisible(column) ? TResultTree::ScaledWidth(best) : best;
        QCOMPARE(built[static_cast<std::size_t>(c)], expected);
    }
    const QFontMetrics fm(tree.View()->font());
    QVERIFY(built[static_cast<std::size_t>(C::DeviceName)] >
            fm.horizontalAdvance(Q("A very long inventory name for a laptop in room 4711")));
    QVERIFY(built[static_cast<std::size_t>(C::SwitchIfName)] >
            QFontMetrics(tree.View()->font()).horizontalAdvance(Q("A rather long interface description that no caption matches")));
    // Hidden at first start: best fit only, no x 1.2.
    QVERIFY(!tree.IsColumnVisible(C::SwitchIfIndex));
    QCOMPARE(tree.ColumnWidth(C::SwitchIfIndex), tree.BestFitWidth(C::SwitchIfIndex));
    // Showing it afterwards keeps that width.
    tree.SetColumnVisible(C::SwitchIfIndex, true);
    QCOMPARE(tree.ColumnWidth(C::SwitchIfIndex), built[static_cast<std::size_t>(C::SwitchIfIndex)]);
    // A visible column with a short content is at least its caption x 1.2.
    QVERIFY(tree.ColumnWidth(C::SwitchType) >=
            TResultTree::ScaledWidth(tree.View()->header()->sectionSizeHint(static_cast<int>(C::SwitchType))) - 1);
}

void TestTree::columnMenuOrder() {
    TResultTree tree;
    const QList<QAction*> items = tree.ColumnMenu()->actions();
    QCOMPARE(items.size(), 17);
    const QStringList names = {"actShowSwitchPort",        "actShowSwitchIfName",     "actShowSwitchIfIndex",
                               "actShowSwitchVLAN",        "actShowSwitchMACAddress", "actShowSwitchType",
                               "actShowSwitchSpeed",       "actShowSwitchDuplex",     "actShowSwitchAdminStatus",
                               "actShowSwitchOperStatus",  "",                        "actShowDeviceName",
                               "actShowDeviceMACAddress",  "actShowDeviceIP",         "actShowDevicePort",
                               "actShowDeviceCDP",         "actShowDeviceLLDP"};
    const QStringList captions = {"Port",          "Interface name", "Interface index", "VLAN",   "MAC address",
                                  "Type",          "Speed (mbit/s)", "Duplex",          "Admin. status",
                                  "Oper. status",  "",               "Device name",     "MAC address",
                                  "IP",            "Port",           "CDP",             "LLDP"};
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i]->isSeparator(), i == 10);
        if (i == 10)
            continue;
        QCOMPARE(items[i]->objectName(), names[i]);
        QCOMPARE(items[i]->text(), captions[i]);
        QVERIFY(items[i]->isCheckable());
    }
    // Check marks follow the columns visible at first start.
    for (int c = 0; c < TreeColumnCount; ++c)
        QCOMPARE(tree.ColumnAction(static_cast<C>(c))->isChecked(), tree.IsColumnVisible(static_cast<C>(c)));
}

void TestTree::columnMenuToggles() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    tree.SetExpanded(4, true);
    std::array<int, TreeColumnCount> widths{};
    for (int c = 0; c < TreeColumnCount; ++c)
        widths[static_cast<std::size_t>(c)] = tree.ColumnWidth(static_cast<C>(c));

    QAction* port = tree.ColumnAction(C::DevicePort);
    QVERIFY(port->isChecked());
    port->trigger(); // auto-check flips the mark, then ShowColumn
    QVERIFY(!port->isChecked());
    QVERIFY(!tree.IsColumnVisible(C::DevicePort));
    QVERIFY(tree.IsColumnVisible(C::SwitchPort)); // same caption, other column
    // No rebuild and no width change.
    QVERIFY(tree.IsExpanded(4));
    QCOMPARE(tree.TopLevelRowCount(), 6);
    for (int c = 0; c < TreeColumnCount; ++c)
        QCOMPARE(tree.ColumnWidth(static_cast<C>(c)), widths[static_cast<std::size_t>(c)]);
    port->trigger();
    QVERIFY(tree.IsColumnVisible(C::DevicePort));
    QCOMPARE(tree.ColumnWidth(C::DevicePort), widths[static_cast<std::size_t>(C::DevicePort)]);

    // ShowColumnUpdate puts the mark back in line with the column.
    tree.SetColumnVisible(C::DeviceCDP, true);
    QAction* cdp = tree.ColumnAction(C::DeviceCDP);
    cdp->setChecked(false);
    tree.ShowColumnUpdate(cdp);
    QVERIFY(cdp->isChecked());
    // An action that is not in the table changes nothing.
    QAction stranger(QStringLiteral("Port"));
    stranger.setCheckable(true);
    tree.ShowColumn(&stranger);
    for (int c = 0; c < TreeColumnCount; ++c)
        QCOMPARE(tree.ColumnAction(static_cast<C>(c))->isChecked(), tree.IsColumnVisible(static_cast<C>(c)));
}

void TestTree::layoutAcrossRestart() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Portledger.conf"));
    std::array<int, TreeColumnCount> widths{};
    std::array<int, TreeColumnCount> positions{};
    {
        TResultTree tree;
        TInterfaceList list;
        FillCases(list);
        tree.BuildTree(list, false, Lookup);
        tree.ColumnAction(C::DevicePort)->trigger();
        tree.SetColumnVisible(C::SwitchIfIndex, true);
        tree.SetColumnWidth(C::SwitchIfName, 217);
        tree.SetColumnWidth(C::DevicePort, 61); // hidden column keeps its width
        tree.MoveColumn(C::SwitchSpeed, 0);
        tree.MoveColumn(C::DeviceIP, 10);
        for (int c = 0; c < TreeColumnCount; ++c) {
            widths[static_cast<std::size_t>(c)] = tree.ColumnWidth(static_cast<C>(c));
            positions[static_cast<std::size_t>(c)] = tree.ColumnPosition(static_cast<C>(c));
        }
        QCOMPARE(positions[static_cast<std::size_t>(C::SwitchSpeed)], 0);
        QCOMPARE(positions[static_cast<std::size_t>(C::DeviceIP)], 10);
        QSettings settings(file, QSettings::IniFormat);
        tree.StoreLayout(settings);
    }
    {
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("ctlData/ctlDataDevicePort/Visible")).toBool(), false);
        QCOMPARE(settings.value(QStringLiteral("ctlData/ctlDataSwitchIfName/RealWidth")).toInt(), 217);
        QCOMPARE(settings.value(QStringLiteral("ctlData/ctlDataDeviceIP/BandIndex")).toInt(), 1);
        QCOMPARE(settings.value(QStringLiteral("ctlData/Band1/Caption")).toString(), Q("Device information"));
        for (const char* value : {"Visible", "Index", "LineCount", "ColIndex", "RowIndex", "BandIndex", "Caption",
                                  "SortOrder", "SortIndex", "RealMinWidth", "RealWidth"})
            QVERIFY(settings.contains(QStringLiteral("ctlData/ctlDataSwitchVLAN/") + QLatin1String(value)));
        for (const char* value : {"Caption", "RealMinWidth", "RealWidth", "Visible", "Index"})
            QVERIFY(settings.contains(QStringLiteral("ctlData/Band0/") + QLatin1String(value)));
        QCOMPARE(settings.value(QStringLiteral("ctlData/ctlDataDeviceIP/ColIndex")).toInt(), 0);
    }
    TResultTree restored;
    QSettings settings(file, QSettings::IniFormat);
    restored.RestoreLayout(settings);
    for (int c = 0; c < TreeColumnCount; ++c) {
        const auto column = static_cast<C>(c);
        QCOMPARE(restored.ColumnWidth(column), widths[static_cast<std::size_t>(c)]);
        QCOMPARE(restored.ColumnPosition(column), positions[static_cast<std::size_t>(c)]);
        QCOMPARE(restored.ColumnAction(column)->isChecked(), restored.IsColumnVisible(column));
    }
    QVERIFY(!restored.IsColumnVisible(C::DevicePort));
    QVERIFY(!restored.ColumnAction(C::DevicePort)->isChecked());
    QVERIFY(restored.IsColumnVisible(C::SwitchIfIndex));
    // Showing the hidden column again brings back its stored width.
    restored.ColumnAction(C::DevicePort)->trigger();
    QCOMPARE(restored.View()->header()->sectionSize(static_cast<int>(C::DevicePort)), 61);
}

void TestTree::restoreIgnoresUnknownAndBadValues() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("layout.conf"));
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("ctlData/ctlDataBogus/Visible"), true);
        s.setValue(QStringLiteral("ctlData/ctlDataBogus/RealWidth"), 300);
        s.setValue(QStringLiteral("ctlData/Band7/Visible"), false);
        s.setValue(QStringLiteral("ctlData/ctlDataSwitchVLAN/RealWidth"), QStringLiteral("wide"));
        s.setValue(QStringLiteral("ctlData/ctlDataSwitchVLAN/Visible"), QStringLiteral("maybe"));
        s.setValue(QStringLiteral("ctlData/ctlDataSwitchVLAN/Index"), 99);
        s.setValue(QStringLiteral("ctlData/ctlDataSwitchVLAN/BandIndex"), 5);
        s.setValue(QStringLiteral("ctlData/ctlDataDeviceLLDP/Visible"), true);
        s.setValue(QStringLiteral("ctlData/ctlDataDeviceLLDP/RealWidth"), 44);
    }
    TResultTree fresh;
    TResultTree tree;
    QSettings s(file, QSettings::IniFormat);
    tree.RestoreLayout(s);
    for (int c = 0; c < TreeColumnCount; ++c) {
        const auto column = static_cast<C>(c);
        if (column == C::DeviceLLDP)
            continue;
        QCOMPARE(tree.IsColumnVisible(column), fresh.IsColumnVisible(column));
        QCOMPARE(tree.ColumnWidth(column), fresh.ColumnWidth(column));
        QCOMPARE(tree.ColumnPosition(column), fresh.ColumnPosition(column));
        QCOMPARE(tree.ColumnBand(column), fresh.ColumnBand(column));
    }
    QVERIFY(tree.IsColumnVisible(C::DeviceLLDP));
    QCOMPARE(tree.ColumnWidth(C::DeviceLLDP), 44);
    QVERIFY(tree.ColumnAction(C::DeviceLLDP)->isChecked());
    QVERIFY(tree.Bands()->IsBandVisible(0));
    QVERIFY(tree.Bands()->IsBandVisible(1));
}

void TestTree::doubleClick_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("child");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("expected"); // "" : no query
    QTest::newRow("neighbour, idle") << 0 << -1 << false << "127.0.0.21";
    QTest::newRow("other neighbour, idle, other column") << 1 << -1 << false << "127.0.0.22";
    QTest::newRow("neighbour, running") << 0 << -1 << true << "";
    QTest::newRow("one MAC, idle") << 2 << -1 << false << "";
    QTest::newRow("several devices, idle") << 4 << -1 << false << "";
    QTest::newRow("child row, idle") << 4 << 0 << false << "";
    QTest::newRow("empty port, idle") << 5 << -1 << false << "";
}

void TestTree::doubleClick() {
    QFETCH(int, row);
    QFETCH(int, child);
    QFETCH(bool, running);
    QFETCH(QString, expected);
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    tree.SetQueryRunning([running] { return running; });
    QSignalSpy spy(&tree, &TResultTree::NeighbourQueryRequested);
    QModelIndex index = tree.RowIndex(row, row == 1 ? C::SwitchSpeed : C::SwitchPort);
    if (child >= 0) {
        tree.SetExpanded(row, true);
        index = tree.View()->model()->index(child, 0, index);
    }
    tree.View()->setCurrentIndex(index);
    tree.ctlDataDblClick();
    if (expected.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), expected);
    }
}

void TestTree::doubleClickWithMouse() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.resize(900, 400);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.BuildTree(list, false, Lookup);
    bool running = false;
    tree.SetQueryRunning([&running] { return running; });
    QSignalSpy spy(&tree, &TResultTree::NeighbourQueryRequested);
    QWidget* viewport = tree.View()->viewport();
    const QPoint neighbour = tree.View()->visualRect(tree.RowIndex(1, C::DeviceName)).center();
    const QPoint plain = tree.View()->visualRect(tree.RowIndex(3, C::DeviceName)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, plain);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, plain);
    QCOMPARE(spy.count(), 0);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, neighbour);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, neighbour);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), Q("127.0.0.22"));
    running = true;
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, neighbour);
    QCOMPARE(spy.count(), 1);
}

void TestTree::bandHeaderFollowsColumns() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.resize(400, 300); // narrower than the columns, so it scrolls
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.BuildTree(list, false, Lookup);
    QHeaderView* header = tree.View()->header();
    TBandHeader* bands = tree.Bands();

    // Where a band should be: over its visible sections, in band header coordinates.
    auto expected = [&](int band) {
        QRect span;
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical) || tree.ColumnBand(static_cast<C>(logical)) != band)
                continue;
            const QPoint topLeft =
                bands->mapFrom(&tree, header->mapTo(&tree, QPoint(header->sectionViewportPosition(logical), 0)));
            span = span.united(QRect(topLeft.x(), 0, header->sectionSize(logical), bands->height()));
        }
        return span;
    };
    auto check = [&](const char* step) {
        QCoreApplication::processEvents();
        for (int band = 0; band < 2; ++band)
            QVERIFY2(bands->BandRect(band) == expected(band), step);
        if (bands->IsBandVisible(0) && bands->IsBandVisible(1))
            QVERIFY2(bands->BandRect(0).right() + 1 == bands->BandRect(1).left(), step);
    };
    check("built");
    QCOMPARE(bands->BandRect(0).left(), bands->mapFrom(&tree, header->mapTo(&tree, QPoint(0, 0))).x());
    tree.SetColumnWidth(C::SwitchVLAN, 150);
    check("resize");
    tree.MoveColumn(C::SwitchIfName, 5);
    check("move");
    tree.SetColumnVisible(C::SwitchSpeed, false);
    check("hide");
    QScrollBar* scroll = tree.View()->horizontalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    const int before = bands->BandRect(1).left();
    scroll->setValue(scroll->maximum());
    check("scroll");
    QCOMPARE(bands->BandRect(1).left(), before - scroll->maximum());
    // All columns of a band hidden: the band disappears.
    for (C column : {C::DeviceName, C::DeviceMACAddress, C::DeviceIP, C::DevicePort, C::DeviceCDP, C::DeviceLLDP})
        tree.SetColumnVisible(column, false);
    scroll->setValue(0);
    check("band hidden");
    QVERIFY(!bands->IsBandVisible(1));
    // The band header is as high as a header section, and no taller than twice that.
    QVERIFY(bands->height() >= header->height() - 2 && bands->height() <= 2 * header->height());
}

void TestTree::columnsStayInTheirBand() {
    TResultTree tree;
    // Dragging "IP" to the far left puts it back at the front of its own band.
    tree.MoveColumn(C::DeviceIP, 0);
    QCOMPARE(tree.ColumnPosition(C::SwitchPort), 0);
    QCOMPARE(tree.ColumnPosition(C::DeviceIP), 10);
    for (int c = 0; c < TreeColumnCount; ++c)
        QCOMPARE(tree.ColumnPosition(static_cast<C>(c)) < 10, tree.ColumnBand(static_cast<C>(c)) == 0);
    // Within a band a move stays where it was put.
    tree.MoveColumn(C::DevicePort, 10);
    QCOMPARE(tree.ColumnPosition(C::DevicePort), 10);
    QCOMPARE(tree.ColumnPosition(C::DeviceIP), 11);
}

void TestTree::widestTextIsExact() {
    // The shortcut must give what measuring every text gives, kerning pairs and bold included.
    QFont normalFont = QApplication::font();
    QFont boldFont = normalFont;
    boldFont.setBold(true);
    TTextWidths normal(normalFont);
    TTextWidths bold(boldFont);
    const QFontMetrics nm(normalFont);
    const QFontMetrics bm(boldFont);
    const QString alphabet = Q("AVWTYLPFojkrvwy.-,0123456789ABCDEFaefilmt ()\u00e5\u00e4\u00f6\u00c5");
    QRandomGenerator random(4711);
    for (int round = 0; round < 200; ++round) {
        std::vector<QString> texts;
        std::vector<bool> bolds;
        std::vector<int> extras;
        const int count = 1 + random.bounded(40);
        for (int i = 0; i < count; ++i) {
            QString text;
            const int length = random.bounded(25);
            for (int k = 0; k < length; ++k)
                text += alphabet[random.bounded(alphabet.size())];
            texts.push_back(text);
            bolds.push_back(random.bounded(4) == 0);
            extras.push_back(random.bounded(3) * 20);
        }
        texts.push_back(Q("\u0645\u0631\u062d\u0628\u0627")); // shaped script: measured exactly
        bolds.push_back(false);
        extras.push_back(0);
        TWidestText widest(normal, bold);
        int expected = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            widest.Add(texts[i], bolds[i], extras[i]);
            if (!texts[i].isEmpty())
                expected = std::max(expected, (bolds[i] ? bm : nm).horizontalAdvance(texts[i]) + extras[i]);
        }
        QCOMPARE(widest.Width(), expected);
    }
    TWidestText none(normal, bold);
    QCOMPARE(none.Width(), 0);
}

void TestTree::hintOnlyForCutText() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.resize(900, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.BuildTree(list, false, Lookup);
    QWidget* viewport = tree.View()->viewport();
    auto hover = [&](TTreeColumn column) {
        const QRect r = tree.View()->visualRect(tree.RowIndex(2, column));
        QHelpEvent event(QEvent::ToolTip, r.center(), viewport->mapToGlobal(r.center()));
        QApplication::sendEvent(viewport, &event);
    };
    tree.SetColumnWidth(C::SwitchIfName, 40);
    QCoreApplication::processEvents();
    hover(C::SwitchIfName);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), Q("GigabitEthernet0/3"));
    tree.SetColumnWidth(C::SwitchIfName, 400);
    QCoreApplication::processEvents();
    hover(C::SwitchIfName);
    QTRY_VERIFY(!QToolTip::isVisible());
    // Status cells have no text to hint at.
    tree.SetColumnWidth(C::SwitchOperStatus, 10);
    hover(C::SwitchOperStatus);
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestTree::rightClickOpensColumnMenu() {
    TResultTree tree;
    tree.resize(600, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    for (QWidget* target : {tree.View()->viewport(), tree.View()->header()->viewport(),
                            static_cast<QWidget*>(tree.Bands())}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5), target->mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(target, &event);
        QTRY_VERIFY2(tree.ColumnMenu()->isVisible(), qPrintable(target->metaObject()->className()));
        tree.ColumnMenu()->close();
        QTRY_VERIFY(!tree.ColumnMenu()->isVisible());
    }
}

QTEST_MAIN(TestTree)
#include "test_tree.moc"
