// The result tree widget: columns, column menu, layout store, band header and hints.
#include "gui/BandHeader.h"
#include "gui/ResultTree.h"
#include "gui/ResultTreeColumns.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

#include "tree_fixture.h"

// Checks the result tree's columns from the outside: tests change them by method calls, menu
// actions, stored layouts or synthetic mouse events, then compare visibility, width, position,
// check marks and band rectangles. Each test builds its own TResultTree, so no widget state passes
// from one to the next. Where a restart is imitated, one tree or a hand-written set of keys goes
// into an INI file in a temporary directory, and another tree restores from it. The positions
// expected here rest on 12 switch columns in band 0 followed by 7 device columns in band 1.
Q_DECLARE_METATYPE(TTreeColumn)

class TestTreeColumns : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: the data slot fills a table,
    // and the test slot runs once per row. The names must therefore change together.
    void columnsAtFirstStart_data();
    void columnsAtFirstStart();
    void columnMenuOrder();
    void columnMenuToggles();
    void layoutAcrossRestart();
    void restoreIgnoresUnknownAndBadValues();
    void restoreOlderLayoutWithoutVendor();
    void restoreOlderLayoutWithoutDescription();
    void restoreBands();
    void bandHeaderFollowsColumns();
    void columnsStayInTheirBand();
    void dragColumnWithMouse_data();
    void dragColumnWithMouse();
    void hintOnlyForCutText();
    void rightClickOpensColumnMenu();
};

// One row per column, in the order of the addColumn calls below. The streamed values have to match
// those types and that order, because QFETCH looks each one up by name and type at run time.
void TestTreeColumns::columnsAtFirstStart_data() {
    QTest::addColumn<TTreeColumn>("column");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("cellAlign");
    QTest::addColumn<int>("captionAlign");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("width"); // 0: toolkit default
    // Plain ints, because the alignment columns of the table are declared as int and the test
    // compares them with masked role values.
    const int L = Qt::AlignLeft, R = Qt::AlignRight, M = Qt::AlignHCenter;
    QTest::newRow("port") << C::SwitchPort << "Port" << 0 << R << L << true << 53;
    QTest::newRow("ifname") << C::SwitchIfName << "Interface name" << 0 << L << L << true << 0;
    QTest::newRow("description") << C::SwitchDescription << "Description" << 0 << L << L << true << 0;
    QTest::newRow("vlan") << C::SwitchVLAN << "VLAN" << 0 << L << L << true << 0;
    QTest::newRow("ifindex") << C::SwitchIfIndex << "Interface index" << 0 << R << L << false << 87;
    QTest::newRow("mac") << C::SwitchMACAddress << "MAC address" << 0 << M << M << false << 130;
    QTest::newRow("type") << C::SwitchType << "Type" << 0 << L << L << false << 78;
    QTest::newRow("speed") << C::SwitchSpeed << "Speed (mbit/s)" << 0 << R << M << true << 104;
    QTest::newRow("duplex") << C::SwitchDuplex << "Duplex" << 0 << L << L << false << 0;
    QTest::newRow("admin") << C::SwitchAdminStatus << "Admin. status" << 0 << M << M << false << 79;
    QTest::newRow("oper") << C::SwitchOperStatus << "Oper. status" << 0 << M << M << true << 80;
    QTest::newRow("lastchange") << C::SwitchLastChange << "Last change" << 0 << L << L << false << 0;
    QTest::newRow("devname") << C::DeviceName << "Device name" << 1 << L << L << true << 106;
    QTest::newRow("devmac") << C::DeviceMACAddress << "MAC address" << 1 << M << M << true << 123;
    QTest::newRow("vendor") << C::DeviceVendor << "Vendor" << 1 << L << L << true << 150;
    QTest::newRow("ip") << C::DeviceIP << "IP" << 1 << L << L << true << 104;
    QTest::newRow("devport") << C::DevicePort << "Port" << 1 << R << L << true << 52;
    QTest::newRow("cdp") << C::DeviceCDP << "CDP" << 1 << L << L << false << 28;
    QTest::newRow("lldp") << C::DeviceLLDP << "LLDP" << 1 << L << L << false << 32;
}

// Uses two trees: a built one for captions, alignment and flags, which come from the model, and an
// unbuilt one for the look a user meets before any data is loaded.
void TestTreeColumns::columnsAtFirstStart() {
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
    // The role may also carry a vertical flag. The mask keeps the horizontal part only, so a value
    // such as AlignRight combined with AlignVCenter still equals AlignRight.
    QCOMPARE(model->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                 Qt::AlignHorizontal_Mask,
             captionAlign);
    if (column != C::DeviceCDP && column != C::DeviceLLDP)
        QCOMPARE(model->index(0, section).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
                 cellAlign);
    QCOMPARE(tree.ColumnBand(column), band);
    QCOMPARE(tree.Bands()->BandCaption(band), band == 0 ? Q("Switch information") : Q("Device information"));

    // No BuildTree call here, so visibility, width and position have to be right from construction
    // on.
    TResultTree fresh;
    QCOMPARE(fresh.IsColumnVisible(column), visible);
    // A table width of 0 stands for the header's default section size, which depends on the style
    // and so cannot be written as a number. Port is expected at exactly 53, for example, while
    // VLAN takes the default.
    QCOMPARE(fresh.ColumnWidth(column), width ? width : fresh.View()->header()->defaultSectionSize());
    // At first start the visual position equals the enum value, which is also the logical section
    // number. Reordering the enum would therefore reorder the columns on screen.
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

void TestTreeColumns::columnMenuOrder() {
    TResultTree tree;
    const QList<QAction*> items = tree.ColumnMenu()->actions();
    // 12 switch columns, one separator and 7 device columns make 20. QCOMPARE leaves the test on a
    // mismatch, so the loop below cannot run past the end of the two lists.
    QCOMPARE(items.size(), 20);
    const QStringList names = {"actShowSwitchPort",
                               "actShowSwitchIfName",
                               "actShowSwitchDescription",
                               "actShowSwitchIfIndex",
                               "actShowSwitchVLAN",
                               "actShowSwitchMACAddress",
                               "actShowSwitchType",
                               "actShowSwitchSpeed",
                               "actShowSwitchDuplex",
                               "actShowSwitchAdminStatus",
                               "actShowSwitchOperStatus",
                               "actShowSwitchLastChange",
                               "",
                               "actShowDeviceName",
                               "actShowDeviceMACAddress",
                               "actShowDeviceVendor",
                               "actShowDeviceIP",
                               "actShowDevicePort",
                               "actShowDeviceCDP",
                               "actShowDeviceLLDP"};
    // The empty entry at index 12 keeps this list in step with the menu's separator. "Port" and
    // "MAC address" occur in both halves, so a caption alone does not identify an action; the
    // object name does.
    const QStringList captions = {"Port",   "Interface name", "Description",  "Interface index",
                                  "VLAN",   "MAC address",    "Type",         "Speed (mbit/s)",
                                  "Duplex", "Admin. status",  "Oper. status", "Last change",
                                  "",       "Device name",    "MAC address",  "Vendor",
                                  "IP",     "Port",           "CDP",          "LLDP"};
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i]->isSeparator(), i == 12);
        if (i == 12)
            continue;
        QCOMPARE(items[i]->objectName(), names[i]);
        QCOMPARE(items[i]->text(), captions[i]);
        QVERIFY(items[i]->isCheckable());
    }
    // Check marks follow the columns visible at first start.
    for (int c = 0; c < TreeColumnCount; ++c)
        QCOMPARE(tree.ColumnAction(static_cast<C>(c))->isChecked(), tree.IsColumnVisible(static_cast<C>(c)));
}

// Follows the link between menu and columns both ways: triggering an action changes the column,
// and ShowColumnUpdate brings the mark back from the column. The expanded row and the recorded
// widths serve as witnesses that nothing else changed.
void TestTreeColumns::columnMenuToggles() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.BuildTree(list, false, Lookup);
    tree.SetExpanded(4, true);
    // Recorded for hidden columns too. QHeaderView reports size 0 for a hidden section, so
    // ColumnWidth has to give the remembered width for the comparison after hiding to hold.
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
    // setChecked emits toggled but not triggered, so the mark goes off while the column stays
    // visible. That is the mismatch ShowColumnUpdate has to undo.
    cdp->setChecked(false);
    tree.ShowColumnUpdate(cdp);
    QVERIFY(cdp->isChecked());
    // An action that is not in the table changes nothing.
    QAction stranger(QStringLiteral("Port"));
    // The stranger shares its caption with two real menu items, so ShowColumn has to recognise an
    // action by something other than its text.
    stranger.setCheckable(true);
    tree.ShowColumn(&stranger);
    for (int c = 0; c < TreeColumnCount; ++c)
        QCOMPARE(tree.ColumnAction(static_cast<C>(c))->isChecked(), tree.IsColumnVisible(static_cast<C>(c)));
}

// Changes visibility, width and order in one tree, stores the layout, checks the raw keys in the
// file, then restores into a second tree and compares it column by column with the recorded
// values.
void TestTreeColumns::layoutAcrossRestart() {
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
        // Position 12 is the first place of the device band, since the switch columns fill 0 to
        // 11. The move stays inside the band and is not corrected.
        tree.MoveColumn(C::DeviceIP, 12);
        for (int c = 0; c < TreeColumnCount; ++c) {
            widths[static_cast<std::size_t>(c)] = tree.ColumnWidth(static_cast<C>(c));
            positions[static_cast<std::size_t>(c)] = tree.ColumnPosition(static_cast<C>(c));
        }
        QCOMPARE(positions[static_cast<std::size_t>(C::SwitchSpeed)], 0);
        QCOMPARE(positions[static_cast<std::size_t>(C::DeviceIP)], 12);
        // The settings object ends with this block, and its destructor writes pending changes to
        // the file. The blocks that follow open the same file with objects of their own.
        QSettings settings(file, QSettings::IniFormat);
        tree.StoreLayout(settings);
    }
    {
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("ctlData/ctlDataDevicePort/Visible")).toBool(), false);
        QCOMPARE(settings.value(QStringLiteral("ctlData/ctlDataSwitchIfName/RealWidth")).toInt(), 217);
        QCOMPARE(settings.value(QStringLiteral("ctlData/ctlDataDeviceIP/BandIndex")).toInt(), 1);
        QCOMPARE(settings.value(QStringLiteral("ctlData/Band1/Caption")).toString(), Q("Device information"));
        // These key names are the stored format. Renaming one would cut the link to layouts that
        // users have already saved.
        for (const char* value : {"Visible", "Index", "LineCount", "ColIndex", "RowIndex", "BandIndex",
                                  "Caption", "SortOrder", "SortIndex", "RealMinWidth", "RealWidth"})
            QVERIFY(settings.contains(QStringLiteral("ctlData/ctlDataSwitchVLAN/") + QLatin1String(value)));
        for (const char* value : {"Caption", "RealMinWidth", "RealWidth", "Visible", "Index"})
            QVERIFY(settings.contains(QStringLiteral("ctlData/Band0/") + QLatin1String(value)));
        // ColIndex counts within the band: the IP column stands at position 12 of the whole tree,
        // which is place 0 of band 1.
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
    // Asks the header itself and not ColumnWidth, because a hidden section has size 0 there. Only
    // a shown section proves that the 61 stored while the column was hidden is really applied.
    QCOMPARE(restored.View()->header()->sectionSize(static_cast<int>(C::DevicePort)), 61);
}

// Mixes entries that must be ignored with two good ones for LLDP. A bad entry may neither disturb
// its neighbours nor make the restore give up on the rest of the file.
void TestTreeColumns::restoreIgnoresUnknownAndBadValues() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("layout.conf"));
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("ctlData/ctlDataBogus/Visible"), true);
        s.setValue(QStringLiteral("ctlData/ctlDataBogus/RealWidth"), 300);
        s.setValue(QStringLiteral("ctlData/Band7/Visible"), false);
        s.setValue(QStringLiteral("ctlData/ctlDataSwitchVLAN/RealWidth"), QStringLiteral("wide"));
        s.setValue(QStringLiteral("ctlData/ctlDataSwitchVLAN/Visible"), QStringLiteral("maybe"));
        // Positions run from 0 to 18 and bands from 0 to 1, so 99 and 5 are both out of range.
        // VLAN has to keep its first-start place and band.
        s.setValue(QStringLiteral("ctlData/ctlDataSwitchVLAN/Index"), 99);
        s.setValue(QStringLiteral("ctlData/ctlDataSwitchVLAN/BandIndex"), 5);
        // LLDP starts hidden with width 32, so being visible at 44 after the restore can only come
        // from the file.
        s.setValue(QStringLiteral("ctlData/ctlDataDeviceLLDP/Visible"), true);
        s.setValue(QStringLiteral("ctlData/ctlDataDeviceLLDP/RealWidth"), 44);
    }
    // The reference for the loop below: apart from LLDP, each column of the restored tree must
    // look as it does in a tree that never read a layout.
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

void TestTreeColumns::restoreOlderLayoutWithoutVendor() {
    // A layout stored before the Vendor column existed: the user's order and looks stay, and the
    // new column takes its first-start place after the device MAC address, wherever that went.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("older.conf"));
    // Turns the positions round: order[v] becomes the column at visual position v. It is declared
    // outside the block because the renumbering further down needs it after the tree is gone.
    std::vector<C> order;
    {
        TResultTree tree;
        tree.MoveColumn(C::SwitchSpeed, 0);
        tree.MoveColumn(C::DeviceMACAddress, 12);
        tree.MoveColumn(C::DeviceLLDP, 13);
        tree.SetColumnVisible(C::DeviceMACAddress, true);
        tree.SetColumnWidth(C::DeviceIP, 140);
        QSettings s(file, QSettings::IniFormat);
        tree.StoreLayout(s);
        // QSettings::remove on a group deletes all keys below it, so the file then holds nothing
        // about the Vendor column.
        s.remove(QStringLiteral("ctlData/ctlDataDeviceVendor"));
        for (int v = 0; v < TreeColumnCount; ++v)
            for (int c = 0; c < TreeColumnCount; ++c)
                if (tree.ColumnPosition(static_cast<C>(c)) == v)
                    order.push_back(static_cast<C>(c));
    }
    // The stored indices of the older, shorter column set.
    {
        QSettings s(file, QSettings::IniFormat);
        for (int c = 0; c < TreeColumnCount; ++c) {
            const auto column = static_cast<C>(c);
            if (column == C::DeviceVendor)
                continue;
            // The search cannot miss: positions are unique and cover 0 to TreeColumnCount - 1, so
            // each column was pushed exactly once.
            const int index = static_cast<int>(std::find(order.begin(), order.end(), column) - order.begin());
            const int vendor =
                static_cast<int>(std::find(order.begin(), order.end(), C::DeviceVendor) - order.begin());
            // Closes the gap left by Vendor, as a shorter column set would have numbered itself.
            // If Vendor stood at 15, a column at 16 is stored as 15, while one at 14 keeps its 14.
            s.setValue(QStringLiteral("ctlData/%1/Index").arg(QLatin1String(ColumnLook(column).Name)),
                       index > vendor ? index - 1 : index);
        }
    }
    TResultTree tree;
    QSettings s(file, QSettings::IniFormat);
    tree.RestoreLayout(s);
    QCOMPARE(tree.ColumnPosition(C::SwitchSpeed), 0);
    // The stored order begins the device band with MAC address 12, LLDP 13, Name 14. Vendor is
    // inserted after the MAC address at 13, which pushes LLDP to 14 and Name to 15.
    QCOMPARE(tree.ColumnPosition(C::DeviceMACAddress), 12);
    QCOMPARE(tree.ColumnPosition(C::DeviceVendor), 13);
    QCOMPARE(tree.ColumnPosition(C::DeviceLLDP), 14);
    QCOMPARE(tree.ColumnPosition(C::DeviceName), 15);
    QVERIFY(tree.IsColumnVisible(C::DeviceVendor));
    QVERIFY(tree.ColumnAction(C::DeviceVendor)->isChecked());
    QCOMPARE(tree.ColumnBand(C::DeviceVendor), 1);
    QCOMPARE(tree.ColumnWidth(C::DeviceIP), 140);
    QVERIFY(tree.IsColumnVisible(C::DeviceMACAddress));
}

void TestTreeColumns::restoreOlderLayoutWithoutDescription() {
    // A layout stored before the Description column existed, with the interface name moved and
    // the type shown: the new column comes back visible, right after the interface name.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("older.conf"));
    {
        TResultTree tree;
        // Type is hidden at first start, so finding it visible after the restore shows that the
        // stored look was applied although the file lacks a column.
        tree.SetColumnVisible(C::SwitchType, true);
        tree.MoveColumn(C::SwitchIfName, 5);
        QSettings s(file, QSettings::IniFormat);
        tree.StoreLayout(s);
        s.remove(QStringLiteral("ctlData/ctlDataSwitchDescription"));
        // The tree is still alive here, so positions can be read from it directly while the keys
        // are rewritten. Indices above that of Description drop by one, and lower ones stay.
        const int description = tree.ColumnPosition(C::SwitchDescription);
        for (int c = 0; c < TreeColumnCount; ++c) {
            const auto column = static_cast<C>(c);
            const int index = tree.ColumnPosition(column);
            if (column != C::SwitchDescription)
                s.setValue(QStringLiteral("ctlData/%1/Index").arg(QLatin1String(ColumnLook(column).Name)),
                           index > description ? index - 1 : index);
        }
    }
    TResultTree tree;
    QSettings s(file, QSettings::IniFormat);
    tree.RestoreLayout(s);
    QVERIFY(tree.IsColumnVisible(C::SwitchDescription));
    QVERIFY(tree.ColumnAction(C::SwitchDescription)->isChecked());
    QVERIFY(tree.IsColumnVisible(C::SwitchType));
    QCOMPARE(tree.ColumnBand(C::SwitchDescription), 0);
    // Compared with the interface name's position and not with a fixed number, because the new
    // column has to follow its neighbour wherever the user moved it.
    QCOMPARE(tree.ColumnPosition(C::SwitchDescription), tree.ColumnPosition(C::SwitchIfName) + 1);
    QCOMPARE(tree.ColumnPosition(C::SwitchPort), 0);
}

// Compares the band rectangles with ones worked out from the header sections after each kind of
// change: build, resize, move, hide, scroll, and a band losing its last visible column.
void TestTreeColumns::bandHeaderFollowsColumns() {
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
        // Starts as a null rectangle, and uniting with a null rectangle yields the other one. A
        // band without visible columns therefore stays null, and BandRect has to return the same
        // for it.
        QRect span;
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical) || tree.ColumnBand(static_cast<C>(logical)) != band)
                continue;
            // The section position is relative to the header's viewport and already includes
            // scrolling. Mapping goes up to the tree and down again because mapTo and mapFrom need
            // an ancestor, and the tree is one for both headers.
            const QPoint topLeft = bands->mapFrom(
                &tree, header->mapTo(&tree, QPoint(header->sectionViewportPosition(logical), 0)));
            span = span.united(QRect(topLeft.x(), 0, header->sectionSize(logical), bands->height()));
        }
        return span;
    };
    // Events are processed first so that pending layout work reaches the band header. A failing
    // QVERIFY2 returns from this lambda only, so the step name in the message tells which change
    // went wrong.
    auto check = [&](const char* step) {
        QCoreApplication::processEvents();
        for (int band = 0; band < 2; ++band)
            QVERIFY2(bands->BandRect(band) == expected(band), step);
        // QRect::right() is left + width - 1, hence the + 1: a band from 0 with width 200 has
        // right 199, and its neighbour begins at 200 with neither gap nor overlap.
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
    // Without something to scroll, the comparison after scrolling would hold trivially, so the
    // narrow window has to produce a real range first.
    QVERIFY(scroll->maximum() > 0);
    const int before = bands->BandRect(1).left();
    scroll->setValue(scroll->maximum());
    check("scroll");
    // The scroll bar starts at 0 and moves in pixels, so the band shifts left by the full value:
    // with a maximum of 300, a left edge of 500 becomes 200.
    QCOMPARE(bands->BandRect(1).left(), before - scroll->maximum());
    // All columns of a band hidden: the band disappears.
    for (C column : {C::DeviceName, C::DeviceMACAddress, C::DeviceVendor, C::DeviceIP, C::DevicePort,
                     C::DeviceCDP, C::DeviceLLDP})
        tree.SetColumnVisible(column, false);
    scroll->setValue(0);
    check("band hidden");
    QVERIFY(!bands->IsBandVisible(1));
    // The band header is as high as a header section, and no taller than twice that.
    QVERIFY(bands->height() >= header->height() - 2 && bands->height() <= 2 * header->height());
}

void TestTreeColumns::columnsStayInTheirBand() {
    TResultTree tree;
    // Dragging "IP" to the far left puts it back at the front of its own band.
    tree.MoveColumn(C::DeviceIP, 0);
    QCOMPARE(tree.ColumnPosition(C::SwitchPort), 0);
    QCOMPARE(tree.ColumnPosition(C::DeviceIP), 12);
    // Holds for the whole tree: positions 0 to 11 belong to band 0 and the rest to band 1, so a
    // move may reorder columns inside a band but never mix the two.
    for (int c = 0; c < TreeColumnCount; ++c)
        QCOMPARE(tree.ColumnPosition(static_cast<C>(c)) < 12, tree.ColumnBand(static_cast<C>(c)) == 0);
    // Within a band a move stays where it was put.
    tree.MoveColumn(C::DevicePort, 12);
    QCOMPARE(tree.ColumnPosition(C::DevicePort), 12);
    // IP was first in its band at 12; putting Port there moves it one place to the right.
    QCOMPARE(tree.ColumnPosition(C::DeviceIP), 13);
}

void TestTreeColumns::dragColumnWithMouse_data() {
    QTest::addColumn<TTreeColumn>("dragged");
    QTest::addColumn<TTreeColumn>("onto");
    QTest::addColumn<bool>("rightHalf");     // dropped on the right or the left half of "onto"
    QTest::addColumn<QList<int>>("leading"); // the first visible columns afterwards
    // Logical section numbers, the same values that logicalIndex returns, so they can be compared
    // directly with what the header shows.
    const int port = int(C::SwitchPort), name = int(C::SwitchIfName), description = int(C::SwitchDescription),
              vlan = int(C::SwitchVLAN), speed = int(C::SwitchSpeed), oper = int(C::SwitchOperStatus);
    QTest::newRow("port after vlan") << C::SwitchPort << C::SwitchVLAN << true
                                     << QList<int>{name, description, vlan, port};
    QTest::newRow("interface name before port")
        << C::SwitchIfName << C::SwitchPort << false << QList<int>{name, port, description, vlan};
    // Into the other band: back to the nearest end of its own band.
    QTest::newRow("port into the device band")
        << C::SwitchPort << C::DeviceIP << true << QList<int>{name, description, vlan, speed, oper, port};
    // Device name falls back to the front of its own band, so the six visible switch columns must
    // lead unchanged.
    QTest::newRow("device name before port")
        << C::DeviceName << C::SwitchPort << false << QList<int>{port, name, description, vlan, speed, oper};
}

void TestTreeColumns::dragColumnWithMouse() {
    QFETCH(TTreeColumn, dragged);
    QFETCH(TTreeColumn, onto);
    QFETCH(bool, rightHalf);
    QFETCH(QList<int>, leading);
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    // The visible columns with a fixed first-start width add up to 772 pixels, which leaves 628
    // for the three at the default size. Drop points in the device band can then be reached
    // without scrolling.
    tree.resize(1400, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.BuildTree(list, false, Lookup);
    QHeaderView* header = tree.View()->header();
    QWidget* viewport = header->viewport();
    // Gives a point inside a section at a fraction of its width: for a section at 100 that is 50
    // wide, 0.2 gives 110 and 0.8 gives 140. Pressing at 0.5 keeps clear of the edges, where the
    // header would start a resize.
    auto at = [&](TTreeColumn column, double fraction) {
        const int section = static_cast<int>(column);
        return QPoint(header->sectionViewportPosition(section) +
                          static_cast<int>(header->sectionSize(section) * fraction),
                      header->height() / 2);
    };
    // The user's drag: press, one move past the drag distance, release.
    const QPoint from = at(dragged, 0.5);
    const QPoint to = at(onto, rightHalf ? 0.8 : 0.2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // Built by hand to carry the held button: a move has no button of its own, hence NoButton, but
    // QHeaderView drops the drag when buttons() is empty.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);

    QList<int> shown;
    // Walks visual positions and skips hidden sections, stopping at the length of the expected
    // list, so only the leading part of the order is compared.
    for (int v = 0; v < header->count() && shown.size() < leading.size(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            shown.append(header->logicalIndex(v));
    QCOMPARE(shown, leading);
    for (int c = 0; c < TreeColumnCount; ++c)
        QCOMPARE(tree.ColumnPosition(static_cast<C>(c)) < 12, tree.ColumnBand(static_cast<C>(c)) == 0);
    // The expand marks stay in the leftmost visible column.
    QCOMPARE(tree.View()->treePosition(), leading.first());
}

void TestTreeColumns::hintOnlyForCutText() {
    TResultTree tree;
    TInterfaceList list;
    FillCases(list);
    tree.resize(900, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.BuildTree(list, false, Lookup);
    QWidget* viewport = tree.View()->viewport();
    // Sends the tooltip event straight to the viewport, which avoids waiting for the hover delay.
    // The point is the centre of the cell in row 2, so the column's current width decides where it
    // lands.
    auto hover = [&](TTreeColumn column) {
        const QRect r = tree.View()->visualRect(tree.RowIndex(2, column));
        QHelpEvent event(QEvent::ToolTip, r.center(), viewport->mapToGlobal(r.center()));
        QApplication::sendEvent(viewport, &event);
    };
    tree.SetColumnWidth(C::SwitchIfName, 40);
    // Lets the view finish its layout after the width change before the cell rectangle is read.
    QCoreApplication::processEvents();
    hover(C::SwitchIfName);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), Q("GigabitEthernet0/3"));
    tree.SetColumnWidth(C::SwitchIfName, 400);
    QCoreApplication::processEvents();
    hover(C::SwitchIfName);
    // QToolTip hides after a short delay, so the check has to poll and not look just once.
    QTRY_VERIFY(!QToolTip::isVisible());
    // Status cells have no text to hint at.
    tree.SetColumnWidth(C::SwitchOperStatus, 10);
    hover(C::SwitchOperStatus);
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestTreeColumns::rightClickOpensColumnMenu() {
    TResultTree tree;
    tree.resize(600, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    // The three areas a user can right-click: the rows, the column header and the band header. All
    // of them have to open the same menu.
    for (QWidget* target :
         {tree.View()->viewport(), tree.View()->header()->viewport(), static_cast<QWidget*>(tree.Bands())}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5), target->mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(target, &event);
        // sendEvent has to return with the menu still open, so the menu must be shown without
        // blocking; exec() would hold the test here until someone closed it.
        QTRY_VERIFY2(tree.ColumnMenu()->isVisible(), qPrintable(target->metaObject()->className()));
        // Closed and checked before the next target, so that a menu left over from this one cannot
        // pass for a new one.
        tree.ColumnMenu()->close();
        QTRY_VERIFY(!tree.ColumnMenu()->isVisible());
    }
}

void TestTreeColumns::restoreBands() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bands.conf"));
    {
        QSettings s(file, QSettings::IniFormat);
        // The file holds only the two band indices and no column keys, so a partial layout has to
        // be enough to swap the bands.
        s.setValue(QStringLiteral("ctlData/Band0/Index"), 1);
        s.setValue(QStringLiteral("ctlData/Band1/Index"), 0);
    }
    TResultTree tree;
    {
        QSettings s(file, QSettings::IniFormat);
        tree.RestoreLayout(s);
    }
    // Device information now comes first, each band's columns in their own order.
    QCOMPARE(tree.ColumnPosition(C::DeviceName), 0);
    // The 7 device columns now fill positions 0 to 6 and the switch columns start at 7. The
    // logical sections are unchanged; only the visual order moved.
    QCOMPARE(tree.ColumnPosition(C::DeviceLLDP), 6);
    QCOMPARE(tree.ColumnPosition(C::SwitchPort), 7);
    QVERIFY(tree.Bands()->BandRect(1).right() < tree.Bands()->BandRect(0).left());
    // Stored again, the order survives another restart.
    {
        QSettings s(file, QSettings::IniFormat);
        tree.StoreLayout(s);
        QCOMPARE(s.value(QStringLiteral("ctlData/Band1/Index")).toInt(), 0);
    }
    {
        QSettings s(file, QSettings::IniFormat);
        // Added to the file just stored, so the swapped order remains and only the visibility of
        // band 1 changes.
        s.setValue(QStringLiteral("ctlData/Band1/Visible"), false);
    }
    TResultTree again;
    QSettings s(file, QSettings::IniFormat);
    again.RestoreLayout(s);
    // The hidden device columns still occupy positions 0 to 6, because positions count hidden
    // sections as well.
    QCOMPARE(again.ColumnPosition(C::SwitchPort), 7);
    for (int c = 0; c < TreeColumnCount; ++c)
        if (again.ColumnBand(static_cast<C>(c)) == 1)
            QVERIFY(!again.IsColumnVisible(static_cast<C>(c)));
    QVERIFY(again.IsColumnVisible(C::SwitchPort));
    // Hiding a band through the layout hides its columns and clears their menu marks, the same
    // state as hiding them one by one.
    QVERIFY(!again.Bands()->IsBandVisible(1));
    QVERIFY(!again.ColumnAction(C::DeviceName)->isChecked());
}

// Provides main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestTreeColumns)
#include "test_tree_columns.moc"
