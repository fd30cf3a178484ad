// The result tree widget: rows from hand-made result lists through the row builder.
#include "discovery/VendorRegistry.h"
#include "gui/ResultTree.h"
#include "gui/StatusImages.h"
#include "gui/TextWidths.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "tree_fixture.h"

// Exercises the result tree through its public calls: a list goes into BuildTree with a name
// lookup, and the tests then read cells, fonts, icons, widths and signals back from the widget and
// its model. Functions ending in _data supply the rows that the test of the same name fetches with
// QFETCH. Each test creates its own objects, so no state passes from one to the next. Tests that
// need real geometry or mouse events show the widget and wait for it to be exposed first. The
// metatype declaration lets the column enum be held in a QVariant.
Q_DECLARE_METATYPE(TTreeColumn)

class TestTree : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in this order and calls a matching _data slot before its
    // test, so the two names must agree apart from the suffix.
    void deviceBand_data();
    void deviceBand();
    void childRows();
    void boldRows();
    void statusImages_data();
    void statusImages();
    void collapsedAndExpandedText();
    void emptyListLeavesTree();
    void virtualPortToggle();
    void emptyTreeSaysWhy();
    void scaledWidth_data();
    void scaledWidth();
    void squeezeWidths_data();
    void squeezeWidths();
    void bestFitAfterBuild();
    void doubleClick_data();
    void doubleClick();
    void doubleClickWithMouse();
    void doubleClickRightOfLastColumn_data();
    void doubleClickRightOfLastColumn();
    void widestTextIsExact();
    void modelPassesTheModelTester();
};

// Each row describes the device columns expected for one item that FillCases makes, and the row
// numbers follow the order of the items in that list. Changing the order in the fixture means
// renumbering here and in the other tests that address rows by number.
void TestTree::deviceBand_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("cdp");
    QTest::addColumn<bool>("lldp");
    QTest::addColumn<int>("children");
    // A neighbour wins over learnt addresses: the port has 12 MACs, yet it shows the neighbour's
    // own name, MAC and IP, and has no child rows.
    QTest::newRow("neighbour with 12 MACs") << 0 << "sw-floor2.example"
                                            << "00-0C-29-00-00-21"
                                            << "127.0.0.21"
                                            << "Gi0/48" << true << false << 0;
    QTest::newRow("neighbour in inventory") << 1 << "CORE-SWITCH (inventory)"
                                            << "00-0C-29-00-00-99"
                                            << "127.0.0.22"
                                            << "Te1/0/1" << false << true << 0;
    QTest::newRow("one known MAC") << 2 << "PC-RECEPTION"
                                   << "AA-BB-CC-00-00-00"
                                   << ""
                                   << "" << false << false << 0;
    // With no name known for the address, the name cell stays empty and the MAC still shows.
    QTest::newRow("one unknown MAC") << 3 << ""
                                     << "AA-BB-CC-00-04-00"
                                     << ""
                                     << "" << false << false << 0;
    // Several MACs without a neighbour give a summary with the count in the name column, an empty
    // MAC cell, and one child row for each MAC.
    QTest::newRow("three MACs") << 4 << "Several devices (3)"
                                << ""
                                << ""
                                << "" << false << false << 3;
    QTest::newRow("nothing") << 5 << ""
                             << ""
                             << ""
                             << "" << false << false << 0;
}

// Builds the whole list afresh for each data row and checks a single tree row, so a failure names
// the case it belongs to. The row count is checked first because the later calls address rows by
// number.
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
    // The fixture's bridge ports run from 1 in row order, so row 0 must show port 1 and row 5 port
    // 6.
    QCOMPARE(tree.CellText(row, C::SwitchPort), QString::number(row + 1));
    QCOMPARE(tree.CellText(row, C::DeviceName), name);
    QCOMPARE(tree.CellText(row, C::DeviceMACAddress), mac);
    // The maker of the row's MAC from the installed registries; none without a MAC.
    QCOMPARE(tree.CellText(row, C::DeviceVendor), QString::fromStdString(MacVendor(mac.toStdString())));
    // The comparison above would also pass if both sides gave the same text for an empty MAC, so
    // emptiness is checked on its own.
    if (mac.isEmpty())
        QVERIFY(tree.CellText(row, C::DeviceVendor).isEmpty());
    QCOMPARE(tree.CellText(row, C::DeviceIP), ip);
    QCOMPARE(tree.CellText(row, C::DevicePort), port);
    QCOMPARE(tree.IsChecked(row, C::DeviceCDP), cdp);
    QCOMPARE(tree.IsChecked(row, C::DeviceLLDP), lldp);
    QCOMPARE(tree.ChildRowCount(row), children);
    // Check-box cells draw no text.
    QVERIFY(tree.RowIndex(row, C::DeviceCDP).data(Qt::DisplayRole).toString().isEmpty());
    // The switch band of a port row.
    QCOMPARE(tree.CellText(row, C::SwitchSpeed), Q("100"));
    // These switch columns hold the same values for all six ports, so they are written out here
    // instead of being columns of the test data.
    QCOMPARE(tree.CellText(row, C::SwitchDuplex), Q("full duplex"));
    QCOMPARE(tree.CellText(row, C::SwitchType), Q("csmacd"));
    QCOMPARE(tree.CellText(row, C::SwitchIfName),
             QString::fromStdString(list.Items[static_cast<std::size_t>(row)]->IfDescr));
}

// Expands on the several-devices port in row 4: its child rows follow the order of the item's
// Devices, carry device details only, and leave the switch columns to the parent row.
void TestTree::childRows() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    const int row = 4;
    QCOMPARE(tree.ChildRowCount(row), 3);
    // Only the second MAC is known to the lookup, so the first and third children have an empty
    // name but still show their MAC.
    const QStringList names = {Q(""), Q("PRINTER-2F"), Q("")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tree.ChildCellText(row, i, C::DeviceMACAddress),
                 QString::fromStdString(list.Items[4]->Devices[static_cast<std::size_t>(i)]));
        QCOMPARE(tree.ChildCellText(row, i, C::DeviceName), names[i]);
        // The fixture's AA-BB-CC MACs have the locally administered bit set.
        QCOMPARE(tree.ChildCellText(row, i, C::DeviceVendor), Q("(locally administered)"));
        for (C other : {C::SwitchPort, C::SwitchIfName, C::SwitchSpeed, C::SwitchOperStatus, C::DeviceIP,
                        C::DevicePort})
            QVERIFY(tree.ChildCellText(row, i, other).isEmpty());
        const QModelIndex child =
            tree.View()->model()->index(i, static_cast<int>(C::DeviceLLDP), tree.RowIndex(row));
        QCOMPARE(child.data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Unchecked));
    }
}

// Follows the explanation text through its states: shown when a list with interfaces yields no
// rows, gone once rows appear or the tree is cleared, and replaced by the caller's own text when a
// filter is what removed the rows.
void TestTree::emptyTreeSaysWhy() {
    // A router's answer: interfaces, none of them a bridge port.
    TInterfaceList list;
    list.Host = "127.0.0.11";
    for (int i = 1; i <= 9; ++i) {
        // Only the interface index is set. Without a bridge port number an entry counts as
        // virtual, so a build with the flag false shows none of the nine and a build with true
        // shows them all.
        list.Items.push_back(std::make_unique<TInterfaceEntry>());
        list.Items.back()->IfIndex = i;
    }
    TResultTree tree;
    tree.resize(800, 300);
    tree.show();
    // The label's geometry is compared with the viewport below, which has its final size only
    // after the window has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.BuildTree(list, false, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 0);
    const QString why =
        Q("127.0.0.11 answered with 9 interfaces but no bridge port: it may be a router, or its "
          "bridge table needs another community or context. Tick Show virtual ports to see the "
          "interfaces.");
    QCOMPARE(tree.Explanation(), why);
    // Shown in the tree's place: over the empty rows, as wide as they are.
    auto* label = tree.findChild<QLabel*>(Q("lblExplanation"));
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), tree.View()->viewport());
    QCOMPARE(label->geometry(), tree.View()->viewport()->rect());
    // The virtual ports fill the tree: nothing to explain.
    tree.BuildTree(list, true, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 9);
    QCOMPARE(tree.Explanation(), QString());
    tree.BuildTree(list, false, Lookup);
    QCOMPARE(tree.Explanation(), why);
    tree.Clear();
    // Clearing is not an answer with nothing to show, so the explanation goes away together with
    // the rows.
    QCOMPARE(tree.Explanation(), QString());
    // A filter that keeps no row says so, in the same place.
    list.Items[0]->BridgePort = 1;
    tree.BuildTree(
        list, false, Lookup, [](const TTreeRow&) { return false; }, Q("No free ports."));
    QCOMPARE(tree.TopLevelRowCount(), 0);
    QCOMPARE(tree.Explanation(), Q("No free ports."));
    // The filter sees finished rows, where the interface index is text, hence the comparison with
    // a string. Item 0 has index 1 and is the only bridge port, so exactly one row remains.
    tree.BuildTree(list, false, Lookup, [](const TTreeRow& row) { return row.InterfaceIndex == "1"; });
    QCOMPARE(tree.TopLevelRowCount(), 1);
    QCOMPARE(tree.Explanation(), QString());
}

// Bold marks rows whose address can be queried as a neighbour. Virtual ports are included here so
// that their rows are checked as plain too.
void TestTree::boldRows() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    // Learnt devices with IPs from ARP tables stay plain: only a neighbour's address makes a row bold.
    AddArpIps(list);
    tree.BuildTree(list, true, Lookup);
    // One entry for each top-level row: two neighbours, two ports with IPs from ARP tables, then
    // four without. Row 3 shows that several IPs for one MAC are joined with a comma and a space.
    const QStringList ips = {Q("127.0.0.21"), Q("127.0.0.22"), Q("10.0.3.1"), Q("10.0.4.1, 10.0.4.2"),
                             Q(""),           Q(""),           Q(""),         Q("")};
    QCOMPARE(tree.TopLevelRowCount(), int(ips.size()));
    for (int row = 0; row < tree.TopLevelRowCount(); ++row) {
        QCOMPARE(tree.CellText(row, C::DeviceIP), ips[row]);
        // Rows 0 and 1 are the neighbours. The row and each of its cells must agree, hidden
        // columns included, because the loop runs over the whole column count.
        const bool neighbour = row < 2;
        QCOMPARE(tree.IsRowBold(row), neighbour);
        for (int c = 0; c < TreeColumnCount; ++c)
            QCOMPARE(tree.IsCellBold(row, static_cast<C>(c)), neighbour);
    }
    // The parent in row 4 has an empty IP cell, since its devices' addresses belong to the child
    // rows.
    QCOMPARE(tree.ChildCellText(4, 0, C::DeviceIP), Q("10.0.5.1"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!tree.IsCellBold(4, C::DeviceName, i));
        QVERIFY(!tree.IsCellBold(4, C::DeviceIP, i));
    }
}

// The image column is an index for StatusImage, and -1 means that the cell has no icon at all.
void TestTree::statusImages_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("oper");
    QTest::addColumn<int>("image");
    QTest::newRow("oper up") << 1 << true << 0;
    QTest::newRow("oper down") << 2 << true << 1;
    QTest::newRow("oper testing") << 3 << true << 2;
    // Operational values 4 and 9 share image 3, so a number outside the named states still gets an
    // icon instead of an empty cell.
    QTest::newRow("oper 4") << 4 << true << 3;
    QTest::newRow("oper 9") << 9 << true << 3;
    QTest::newRow("oper dormant") << 5 << true << 4;
    QTest::newRow("oper notPresent") << 6 << true << 5;
    QTest::newRow("oper lowerLayerDown") << 7 << true << 6;
    QTest::newRow("admin up") << 1 << false << 0;
    QTest::newRow("admin 0") << 0 << false << 3;
    // The same number can give different results in the two columns: 5 is image 4 as an
    // operational status but no image as an administrative one.
    QTest::newRow("admin dormant") << 5 << false << -1;
    QTest::newRow("admin lowerLayerDown") << 7 << false << -1;
}

void TestTree::statusImages() {
    QFETCH(int, status);
    QFETCH(bool, oper);
    QFETCH(int, image);
    TInterfaceList list;
    // One bridge port is enough. The line below then sets either its operational or its
    // administrative status, and the matching column is read.
    list.Items.push_back(Entry(1, 1));
    (oper ? list.Items[0]->OperStatus : list.Items[0]->AdminStatus) = status;
    TResultTree tree;
    tree.BuildTree(list, false, nullptr);
    const QModelIndex cell = tree.RowIndex(0, oper ? C::SwitchOperStatus : C::SwitchAdminStatus);
    QVERIFY(cell.data(Qt::DisplayRole).toString().isEmpty()); // no text in status cells
    const QVariant decoration = cell.data(Qt::DecorationRole);
    if (image < 0) {
        // The role must give an invalid QVariant here; an empty pixmap in a valid one would fail
        // the check.
        QVERIFY(!decoration.isValid());
        return;
    }
    const QImage shown = decoration.value<QPixmap>().toImage();
    QCOMPARE(shown.size(), QSize(16, 16));
    // Both pixmaps are turned into images so that their pixels are compared.
    QCOMPARE(shown, StatusImage(image).toImage());
}

// The summary in the name cell stands in for the children while they are hidden. Expanding empties
// it, as the children then show their own names, and collapsing brings it back.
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

// A list without items is ignored and keeps the rows and their expanded state, even though the
// virtual port flag differs. This is unlike a list that has items but yields no rows, which does
// replace the old ones. Only Clear empties the tree here.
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

// The same list object is built three times with the flag switched, so BuildTree must leave the
// list fit for another build.
void TestTree::virtualPortToggle() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 6);
    // Same list, no new query.
    tree.BuildTree(list, true, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 8);
    // Bridge ports come first and virtual ports follow, so rows 0 to 5 keep their place when the
    // flag is on and the two added rows are 6 and 7.
    for (int row = 0; row < 6; ++row)
        QVERIFY(!tree.CellText(row, C::SwitchPort).isEmpty());
    QCOMPARE(tree.CellText(6, C::SwitchIfIndex), Q("100"));
    QCOMPARE(tree.CellText(6, C::SwitchIfName), Q("Vlan10"));
    QCOMPARE(tree.CellText(6, C::SwitchType), Q("propVirtual"));
    QCOMPARE(tree.CellText(7, C::SwitchIfIndex), Q("101"));
    for (int row = 6; row < 8; ++row)
        for (C empty : {C::SwitchPort, C::SwitchSpeed, C::SwitchDuplex, C::SwitchAdminStatus,
                        C::SwitchOperStatus, C::DeviceName, C::DeviceIP})
            QVERIFY2(tree.CellText(row, empty).isEmpty(),
                     qPrintable(QString::number(static_cast<int>(empty))));
    tree.BuildTree(list, false, Lookup);
    QCOMPARE(tree.TopLevelRowCount(), 6);
}

void TestTree::scaledWidth_data() {
    QTest::addColumn<int>("best");
    QTest::addColumn<int>("scaled");
    // The factor is 1.2, rounded to the nearest whole pixel: 87 gives 104.4 and so 104, while 88
    // gives 105.6 and so 106.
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

// The widths are cut until their sum fits the available space, taking from the widest first and
// never going below a column's floor. The lists are matched by position.
void TestTree::squeezeWidths_data() {
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("floors");
    QTest::addColumn<int>("available");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("fits: unchanged") << QList<int>{50, 200, 100} << QList<int>{40, 90, 90} << 350
                                     << QList<int>{50, 200, 100};
    // The sum is 450 and 350 is available, so the 100 too many come from the column of 300 alone.
    QTest::newRow("the widest gives way")
        << QList<int>{50, 300, 100} << QList<int>{40, 90, 90} << 350 << QList<int>{50, 200, 100};
    // 150 must go: 300 first drops to 250, level with its neighbour, and then both give 50 and end
    // at 200.
    QTest::newRow("the widest two to one level")
        << QList<int>{50, 300, 250, 100} << QList<int>{40, 90, 90, 90} << 550
        << QList<int>{50, 200, 200, 100};
    // 200 must go. The third column can give only 10 before it meets its floor of 240, so the
    // second gives the other 190 and ends at 110.
    QTest::newRow("a floor holds") << QList<int>{50, 300, 250} << QList<int>{40, 90, 240} << 400
                                   << QList<int>{50, 110, 240};
    // A floor limits shrinking only. The column of 30 is already below its floor of 90 and stays,
    // and the other gives the whole 130.
    QTest::newRow("narrow columns never grow to a floor")
        << QList<int>{30, 300} << QList<int>{90, 90} << 200 << QList<int>{30, 170};
    // The floors add up to 250, more than the 100 available, so the result is wider than asked
    // for.
    QTest::newRow("cannot fit: every column at its floor")
        << QList<int>{50, 300, 250} << QList<int>{40, 90, 120} << 100 << QList<int>{40, 90, 120};
}

void TestTree::squeezeWidths() {
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, floors);
    QFETCH(int, available);
    QFETCH(QList<int>, expected);
    // The data columns use QList, whereas the function works on std::vector, so the values are
    // copied across in both directions.
    const std::vector<int> got =
        TResultTree::SqueezeWidths(std::vector<int>(widths.begin(), widths.end()),
                                   std::vector<int>(floors.begin(), floors.end()), available);
    QCOMPARE(QList<int>(got.begin(), got.end()), expected);
}

void TestTree::bestFitAfterBuild() {
    TInterfaceList list;
    FillCases(list);
    // A child name far wider than anything else decides the device name column.
    list.Items[4]->Devices[2] = "AA-BB-CC-00-03-00";
    list.Items[0]->IfDescr =
        "A rather long interface description that no caption matches, written out at such "
        "length that it wants more than the widest a fitted column may take";
    auto lookup = [](const std::string& mac) {
        return mac == "AA-BB-CC-00-03-00"
                   ? std::string("A very long inventory name for a laptop in room 4711")
                   : Lookup(mac);
    };
    TResultTree tree;
    // Visibility is set before the build because the build chooses between the plain and the
    // scaled width by it.
    tree.SetColumnVisible(C::SwitchType, true);
    tree.BuildTree(list, false, lookup);

    // The widths were set from the expanded rows: reproduce that state and compare.
    std::array<int, TreeColumnCount> built{};
    // The widths are copied now, so that the expanding and showing of columns further down cannot
    // affect the values compared.
    for (int c = 0; c < TreeColumnCount; ++c)
        built[static_cast<std::size_t>(c)] = tree.ColumnWidth(static_cast<C>(c));
    tree.SetExpanded(4, true);
    for (int c = 0; c < TreeColumnCount; ++c) {
        const auto column = static_cast<C>(c);
        const int best = tree.BestFitWidth(column);
        // The cap applies after scaling, so a visible column reaches it sooner than a hidden one
        // with the same content.
        const int expected = std::min(tree.IsColumnVisible(column) ? TResultTree::ScaledWidth(best) : best,
                                      TResultTree::MaxFitWidth);
        const int got = built[static_cast<std::size_t>(c)];
        QVERIFY2(got == expected, qPrintable(QStringLiteral("column %1: built %2, best fit %3, expected %4")
                                                 .arg(c)
                                                 .arg(got)
                                                 .arg(best)
                                                 .arg(expected)));
    }
    // The long interface description would want more than the cap.
    QVERIFY(TResultTree::ScaledWidth(tree.BestFitWidth(C::SwitchIfName)) > TResultTree::MaxFitWidth);
    QCOMPARE(built[static_cast<std::size_t>(C::SwitchIfName)], TResultTree::MaxFitWidth);
    const QFontMetrics fm(tree.View()->font());
    // The long name exists only in a child of row 4, which was collapsed during the build, so this
    // holds only if hidden children were measured.
    QVERIFY(built[static_cast<std::size_t>(C::DeviceName)] >
            fm.horizontalAdvance(Q("A very long inventory name for a laptop in room 4711")));
    QVERIFY(built[static_cast<std::size_t>(C::SwitchIfName)] >
            QFontMetrics(tree.View()->font())
                .horizontalAdvance(Q("A rather long interface description that no caption matches")));
    // Hidden at first start: best fit only, no x 1.2.
    QVERIFY(!tree.IsColumnVisible(C::SwitchIfIndex));
    QCOMPARE(tree.ColumnWidth(C::SwitchIfIndex), tree.BestFitWidth(C::SwitchIfIndex));
    // Showing it afterwards keeps that width.
    tree.SetColumnVisible(C::SwitchIfIndex, true);
    QCOMPARE(tree.ColumnWidth(C::SwitchIfIndex), built[static_cast<std::size_t>(C::SwitchIfIndex)]);
    // A visible column with a short content is at least its caption x 1.2.
    QVERIFY(
        tree.ColumnWidth(C::SwitchType) >=
        TResultTree::ScaledWidth(tree.View()->header()->sectionSizeHint(static_cast<int>(C::SwitchType))) -
            1);
}

// A child of -1 means the top-level row itself. Only an idle tree and a neighbour's row may lead
// to a query, and the expected text is the address the signal carries.
void TestTree::doubleClick_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("child");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("expected"); // "" : no query
    QTest::newRow("neighbour, idle") << 0 << -1 << false << "127.0.0.21";
    QTest::newRow("other neighbour, idle, other column") << 1 << -1 << false << "127.0.0.22";
    QTest::newRow("neighbour, running") << 0 << -1 << true << "";
    // Rows 2 and 3 and row 4's first child show IPs from ARP tables: still no query.
    QTest::newRow("one MAC with an ARP IP, idle") << 2 << -1 << false << "";
    QTest::newRow("one MAC with two ARP IPs, idle") << 3 << -1 << false << "";
    QTest::newRow("several devices, idle") << 4 << -1 << false << "";
    QTest::newRow("child row, idle") << 4 << 0 << false << "";
    QTest::newRow("empty port, idle") << 5 << -1 << false << "";
}

// Calls the double-click handler directly with a model index, so the window need not be shown. Row
// 1 is tried in another column, since the address must come from the row and not from the cell
// that was hit.
void TestTree::doubleClick() {
    QFETCH(int, row);
    QFETCH(int, child);
    QFETCH(bool, running);
    QFETCH(QString, expected);
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    AddArpIps(list);
    tree.BuildTree(list, false, Lookup);
    tree.SetQueryRunning([running] { return running; });
    QSignalSpy spy(&tree, &TResultTree::NeighbourQueryRequested);
    QModelIndex index = tree.RowIndex(row, row == 1 ? C::SwitchSpeed : C::SwitchPort);
    if (child >= 0) {
        tree.SetExpanded(row, true);
        index = tree.View()->model()->index(child, 0, index);
    }
    tree.ctlDataDblClick(index);
    if (expected.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), expected);
    }
}

// Sends real mouse events to the viewport, which also covers the connection from the view to the
// handler that the direct call skips.
void TestTree::doubleClickWithMouse() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    AddArpIps(list); // the plain row below has an IP from an ARP table
    tree.resize(900, 400);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.BuildTree(list, false, Lookup);
    bool running = false;
    // The variable is captured by reference and changed further down, so the tree must ask the
    // function at each double click and not keep its first answer.
    tree.SetQueryRunning([&running] { return running; });
    QSignalSpy spy(&tree, &TResultTree::NeighbourQueryRequested);
    QWidget* viewport = tree.View()->viewport();
    // Positions are taken after the build, because the rows and the fitted widths decide where the
    // cells lie.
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
    // The count covers the whole test, so it stays at 1 when the double click during a running
    // query sends nothing.
    QCOMPARE(spy.count(), 1);
}

// In the empty space beside the last column, the row at the height of the mouse counts and not the
// focused one. Each data row makes the two differ, so using the focused row would give a wrong
// address or a query too many.
void TestTree::doubleClickRightOfLastColumn_data() {
    QTest::addColumn<int>("focused");
    QTest::addColumn<int>("clicked"); // -1: below the last row
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain row focused, neighbour clicked") << 3 << 1 << "127.0.0.22";
    QTest::newRow("neighbour focused, other neighbour clicked") << 1 << 0 << "127.0.0.21";
    QTest::newRow("neighbour focused, plain row clicked") << 0 << 3 << "";
    QTest::newRow("neighbour focused, no row there") << 0 << -1 << "";
}

void TestTree::doubleClickRightOfLastColumn() {
    QFETCH(int, focused);
    QFETCH(int, clicked);
    QFETCH(QString, expected);
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    // The window is made 300 wider than all columns together, which leaves free space on the
    // right. The build must come first, since it sets the widths that are added up here.
    tree.resize(tree.View()->header()->length() + 300, 400);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy spy(&tree, &TResultTree::NeighbourQueryRequested);
    QWidget* viewport = tree.View()->viewport();
    // The header length is read again once the window is up, so the point lies 100 past the
    // columns as they are now shown.
    const int x = tree.View()->header()->length() + 100;
    QVERIFY(x < viewport->width());
    const QPoint focus = tree.View()->visualRect(tree.RowIndex(focused, C::DeviceName)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, focus);
    QCOMPARE(tree.View()->currentIndex().row(), focused);
    const QRect last = tree.View()->visualRect(tree.RowIndex(tree.TopLevelRowCount() - 1));
    // For the case without a row, the point lies three row heights below the last one; otherwise
    // it is level with the middle of the clicked row.
    const int y = clicked < 0 ? last.bottom() + 3 * last.height()
                              : tree.View()->visualRect(tree.RowIndex(clicked)).center().y();
    // Makes sure the point hits no cell. Otherwise the ordinary double-click path would answer and
    // the test would prove nothing about the empty space.
    QVERIFY(!tree.View()->indexAt(QPoint(x, y)).isValid());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(x, y));
    if (expected.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), expected);
    }
}

// Compares TWidestText with a plain maximum over QFontMetrics for 200 rounds of random texts. The
// test is exact, so an estimate that is one pixel off fails.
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
    // A fixed seed gives the same texts in every run, so a failure can be repeated.
    QRandomGenerator random(4711);
    for (int round = 0; round < 200; ++round) {
        std::vector<QString> texts;
        std::vector<bool> bolds;
        std::vector<int> extras;
        // A round has 1 to 40 texts of 0 to 24 characters. About a quarter are bold, and the extra
        // width is 0, 20 or 40.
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
            // An empty text adds nothing, not even its extra width, so an empty entry with an
            // extra of 40 must leave the result as it was.
            if (!texts[i].isEmpty())
                expected = std::max(expected, (bolds[i] ? bm : nm).horizontalAdvance(texts[i]) + extras[i]);
        }
        QCOMPARE(widest.Width(), expected);
    }
    TWidestText none(normal, bold);
    QCOMPARE(none.Width(), 0);
}

// The tester listens to the model's signals and checks its indexes and parents after each change,
// so the calls below matter more than the few comparisons at the end.
void TestTree::modelPassesTheModelTester() {
    TResultTree tree;
    // It is attached before the first build so that it sees the change from an empty model. In
    // QtTest mode a broken rule is reported as a failure of this test.
    QAbstractItemModelTester tester(tree.View()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, true, Lookup);
    tree.SetExpanded(4, true);
    tree.SetExpanded(4, false);
    tree.View()->expandAll();
    tree.View()->collapseAll();
    list.Items[2]->AddDevice("AA-BB-CC-00-07-00"); // a refresh with other rows
    tree.BuildTree(list, false, Lookup);
    // Row 2 had a single MAC and no children. The second device turns it into a several-devices
    // row with one child for each.
    QCOMPARE(tree.ChildRowCount(2), 2);
    tree.Clear();
    QCOMPARE(tree.TopLevelRowCount(), 0);
}

// Supplies main with a QApplication, which widgets and fonts need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTree)
#include "test_tree.moc"
