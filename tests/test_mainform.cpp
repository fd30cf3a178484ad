// TMainForm: start-up order, a whole query through the window's states, the error box, Ctrl+L,
// closing, the double-click rule and the layout kept across starts. Whole queries go to the
// test agents on 127.0.0.21/22:161, so this runs inside a private network namespace.
#include "MainFormFixture.h"

#include "app/TreeRows.h"
#include "gui/BandHeader.h"
#include "gui/ResultTree.h"
#include "gui/ResultTreeColumns.h"
#include "gui/SearchAnimation.h"
#include "gui/SweepPanel.h"
#include "platform/ProcessInfo.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

// Drives a real TMainForm against SNMP test agents held by the test object, and checks what the
// window shows, what reaches QSettings and what the run was given. A test typically stores some
// settings, calls Start, which sets the arguments and hooks, shows the window and waits for
// StartupDone, then presses buttons or keys and waits in WaitDone for DiscoveryDone. A
// TBoxRecorder made before the window collects the message boxes. Agents, temporary directory and
// settings location are shared, so init() resets settings, log and switch faults before each data
// row, and tests that swap an agent's records restore them through a destructor, which also runs
// when a QVERIFY returns early.
Q_DECLARE_METATYPE(QList<Qt::KeyboardModifiers>)

namespace {

const std::string DataDir = PL_GUI_TEST_DATA;
// Upper limit for one whole query. WaitDone returns as soon as the run reports its end, so a large
// value costs time only when a test is failing anyway.
const int RunTimeoutMs = 15000;

// Returned by value although QSettings can be neither copied nor moved: this relies on C++17
// building the result directly in the caller. Organisation and application name must match what
// the window uses, or the tests would fill and read another store. Objects on the same file within
// one process see each other's values at once, so a test can write here and start a window
// straight after.
QSettings Settings() {
    return QSettings(QStringLiteral("Veltrana"), QStringLiteral("Portledger"));
}

// Every column's text of a top-level row, for readable failure output.
QString DeviceBand(const TResultTree& tree, int row) {
    // Joins name, MAC, IP and port in that order with bars, so one comparison covers four cells. A
    // row without a device gives "|||", and one that knows only the MAC gives
    // "|00-50-56-0A-0B-0C||". The vendor column is left out, so these comparisons do not depend on
    // vendor names.
    return tree.CellText(row, TTreeColumn::DeviceName) + "|" +
           tree.CellText(row, TTreeColumn::DeviceMACAddress) + "|" +
           tree.CellText(row, TTreeColumn::DeviceIP) + "|" + tree.CellText(row, TTreeColumn::DevicePort);
}

// Truncate replaces an earlier file of that name. The file is closed, and its bytes flushed, when
// f goes out of scope, so the window can read it as soon as this returns. A failed QVERIFY leaves
// only this helper: the test is marked failed, but its next line still runs.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A SQLite inventory: sql runs as one script.
void MakeInventory(const QString& dbPath, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(dbPath.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The message belongs to SQLite and is gone after sqlite3_free, so it is copied first. The
    // check on rc comes last, after the close, so that a failing script still leaves the database
    // closed.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// The three MACs are ones the fixture switch reports: SRV1 is the neighbour on row 0, PC17 the
// second of the several devices on row 1, PRN2 the single device on row 2. The window shows a
// match as group, backslash, name, so 'SALES','PC17' is expected as SALES\PC17.
const char* const InventorySql =
    "CREATE TABLE SysInfo (SysInfoComputerGroup TEXT, SysInfoComputerName TEXT, SysInfoValue TEXT,"
    " SysInfoCategory TEXT, SysInfoGroup TEXT, SysInfoProperty TEXT);"
    "INSERT INTO SysInfo VALUES ('SALES','PC17','00-50-56-01-02-04','Network','Adapters','MACAddress');"
    "INSERT INTO SysInfo VALUES ('SALES','PRN2','00-50-56-0A-0B-0C','Network','Adapters','MACAddress');"
    "INSERT INTO SysInfo VALUES ('IT','SRV1','00-0A-0B-00-00-E0','Network','Adapters','MACAddress');";

// The fixture switch answers from its recording with one text replaced, until this goes out of
// scope. Ok is false when the recording cannot be read.
struct TPatchedSwitch {
    // Plain takes its copy of the agent's records in the initialiser list, before the body
    // replaces them, so the destructor has the true earlier state. A constructor cannot end the
    // test with QVERIFY, hence Ok, which callers check right after. The replacement hits every
    // occurrence of from, so callers include a delimiter such as the bar or the line end to keep
    // the match narrow.
    TPatchedSwitch(TTestAgent& agent, const QString& from, const QString& to, const char* name)
        : Agent(agent), Plain(agent.Records()) {
        QFile file(QString::fromStdString(DataDir + "/switch.snmprec"));
        Ok = file.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(file.readAll());
        text.replace(from, to);
        Agent.SetRecords(ParseSnmpRec(text.toStdString(), name));
    }
    // Restoring here rather than at the end of a test covers the early return of a failed check
    // too. Without it the patched recording would stay in the shared agent for the tests that
    // follow.
    ~TPatchedSwitch() { Agent.SetRecords(Plain); }
    // A copy would restore the records a second time, at a moment when another test may have set
    // its own, so copying is ruled out.
    TPatchedSwitch(const TPatchedSwitch&) = delete;
    TPatchedSwitch& operator=(const TPatchedSwitch&) = delete;
    TTestAgent& Agent;
    const TAgentRecords Plain;
    bool Ok = false;
};

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT

    QTemporaryDir temp;
    // One set of agents serves all tests, made in initTestCase and released in cleanupTestCase.
    // What a test changes in them lasts until something puts it back: init() clears the faults of
    // Switch, while changed records and faults of Neighbour are left to the test that made them.
    std::unique_ptr<TTestNetwork> network;

    // The directory "nowhere" is not created by any test, so this path leads to no file and the
    // inventory step raises its "Could not find" box. Tests that do not care about the inventory
    // therefore count one box after Start.
    QString MissingUdl() const { return temp.filePath(QStringLiteral("nowhere/Meridex.UDL")); }

    // A window started with these arguments; waits until its start-up steps are through.
    std::unique_ptr<TTestForm> Start(const QStringList& args, const QString& udl = QString()) {
        // The first entry stands for the program name, as in a real argument vector; the options
        // under test follow it.
        std::vector<std::string> argv{"portledger"};
        for (const QString& a : args)
            argv.push_back(a.toStdString());
        // The pointers are collected in a second pass, once argv is complete. Taken while argv was
        // still growing, they could dangle, because a reallocation moves the strings and short
        // ones keep their characters inside the object.
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        vt::SetProcessArguments(static_cast<int>(raw.size()), raw.data());
        auto form = std::make_unique<TTestForm>();
        // An empty udl stands for "no inventory file", so a caller must name a file to get past
        // the box. The hooks have to be set before show(), since the start-up steps that use them
        // run once the window is shown.
        form->Hooks.InventoryUdlPath = (udl.isEmpty() ? MissingUdl() : udl).toStdString();
        // The hook stays in the form after Start has returned, so it holds its own copy of the
        // directory rather than a reference to a local.
        const std::string logDir = temp.path().toStdString();
        form->Hooks.OnConfigureThread = [logDir](TSNMPThread& t) {
            // Runs on each thread object before its query. With 150 ms and no retry a silent agent
            // costs one short time-out per request, which keeps the failing cases fast; deadSwitch
            // reads the same two numbers back in the error text.
            t.Settings.TimeoutMs = 150;
            t.Settings.Retries = 0;
            t.Settings.LogDirectory = logDir;
        };
        // The spy must be connected before show(), and wait() counts only signals that arrive
        // while it waits. StartupDone is thus expected from the event loop after show() has
        // returned.
        QSignalSpy started(form.get(), &TMainForm::StartupDone);
        form->show();
        // A function that returns a value cannot use QVERIFY, which expands to a plain return. A
        // missing start-up is therefore only logged, and the caller's own checks on the returned
        // form fail.
        if (!started.wait(5000))
            qWarning("start-up steps did not run");
        return form;
    }

    // The running test comes first because a spy sees only later signals: for a run that has
    // already ended it would wait the full time and report false. Callers wrap the result in
    // QVERIFY, so a run that outlasts RunTimeoutMs fails the test there.
    static bool WaitDone(TMainForm& form) {
        if (!form.QueryRunning())
            return true;
        QSignalSpy done(&form, &TMainForm::DiscoveryDone);
        return done.wait(RunTimeoutMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(temp.isValid());
        QCoreApplication::setApplicationName(QStringLiteral("Portledger"));
        // Sends every later QSettings object to the temporary directory, so the tests neither read
        // nor overwrite the settings of the user who runs them. It must come before the first
        // Settings() call, because setPath does not affect objects that exist already.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           temp.filePath(QStringLiteral("config")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           temp.filePath(QStringLiteral("config")));
        network = std::make_unique<TTestNetwork>(DataDir);
    }
    // Qt calls this before each test and before each row of a data-driven one. The cleared
    // settings make every row a first start unless it stores values itself, the cleared faults
    // undo a Silent that an aborted test left behind, and the removed log lets QFile::exists speak
    // for the current test alone.
    void init() {
        Settings().clear();
        network->Switch.ClearFaults();
        QFile::remove(temp.filePath(QStringLiteral("Portledger.log")));
    }
    void cleanupTestCase() { network.reset(); }

    void windowLayout() {
        // Declared before the form in this and the other tests: the inventory box comes up inside
        // Start, so the recorder has to be in place by then, and it is destroyed after the form.
        TBoxRecorder boxes;
        auto form = Start({});
        QCOMPARE(form->windowTitle(), QStringLiteral("Portledger"));
        QCOMPARE(form->size(), TMainForm::OpeningSize(form->screen()->availableGeometry()));
        QCOMPARE(form->Controls().txtCommunity->text(), QStringLiteral("lantor"));
        QVERIFY(form->Controls().btnStart->isDefault());
        QCOMPARE(form->Controls().sbPanel0->width(), 175);
        QCOMPARE(form->Controls().sbPanel1->width(), 200);
        QVERIFY(form->Controls().sbPanel0->text().isEmpty());
        QVERIFY(!form->Controls().pbProgress->isVisible());
        QCOMPARE(form->Controls().pbProgress->maximum(), 100);
        QVERIFY(form->Controls().pbProgress->isTextVisible());
        QVERIFY(form->Controls().ctlData->isVisible());
        QVERIFY(!form->Controls().aviSearch->isVisible());
        // A switch's IPv6 address with a port shows whole in the address box.
        {
            // Measures the drawn text against the area the style leaves inside the frame, since
            // the widget's own width includes the border. A wider font or a thicker frame thus
            // fails here even while the box keeps its 145 pixels; the width is printed on failure.
            QLineEdit* box = form->Controls().txtHostAddress;
            QStyleOptionFrame panel;
            panel.initFrom(box);
            panel.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, box);
            const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &panel, box);
            QVERIFY(box->width() >= 145);
            QVERIFY2(box->fontMetrics().horizontalAdvance(QStringLiteral("[2001:db8:10:20::1]:1161")) <=
                         contents.width() - 4,
                     qPrintable(QString::number(box->width())));
        }
        // Tab order: address, community, Start, check box.
        form->activateWindow();
        // QApplication::focusWidget() is null while no window is active, so the Tab presses below
        // need the activation to have happened, not just to have been asked for.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Controls().txtHostAddress->setFocus();
        const QList<QWidget*> order = {form->Controls().txtCommunity, form->Controls().btnStart,
                                       form->Controls().chkVLANInfo};
        // Each Tab goes to whatever has the focus at that moment, so the loop walks the chain as a
        // user would. A wrong step fails at the widget where the order breaks.
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // The start-up steps: settings, "IP", layout, inventory, "AUTORUN", in that order.
    void startup_data() {
        QTest::addColumn<QVariant>("storedHost");
        QTest::addColumn<QVariant>("storedVlan");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("runs");
        // An invalid QVariant means the key is not written at all, which startup() tests with
        // isValid(). That differs from a stored empty text or a stored 0.
        const QVariant none;
        QTest::newRow("first start") << none << none << QStringList{} << "" << false << false;
        QTest::newRow("stored, blanks kept")
            << QVariant(" 10.0.0.1 ") << QVariant(1) << QStringList{} << " 10.0.0.1 " << true << false;
        // The value is read as a number and written back as a flag: 7 checks the box, and
        // startup() then finds 1 in the settings after the close.
        QTest::newRow("any non-zero is checked")
            << none << QVariant(7) << QStringList{} << "" << true << false;
        QTest::newRow("zero is unchecked")
            << QVariant("10.0.0.1") << QVariant(0) << QStringList{} << "10.0.0.1" << false << false;
        QTest::newRow("/IP wins") << QVariant("10.0.0.1") << none << QStringList{"/IP=10.9.8.7"} << "10.9.8.7"
                                  << false << false;
        // Option names are matched without regard to case, so this row expects the same as the one
        // before it.
        QTest::newRow("/ip lower case")
            << QVariant("10.0.0.1") << none << QStringList{"/ip=10.9.8.7"} << "10.9.8.7" << false << false;
        QTest::newRow("bare /IP empties")
            << QVariant("10.0.0.1") << none << QStringList{"/IP"} << "" << false << false;
        // An empty address is refused with a box, and nothing runs.
        QTest::newRow("/AUTORUN, empty address")
            << none << none << QStringList{"/AUTORUN"} << "" << false << false;
        QTest::newRow("/AUTORUN, stored address")
            << QVariant("127.0.0.21") << none << QStringList{"/AUTORUN"} << "127.0.0.21" << false << true;
        QTest::newRow("/IP and /AUTORUN")
            << QVariant("10.0.0.1") << none << QStringList{"/IP=127.0.0.21", "/AUTORUN"} << "127.0.0.21"
            << false << true;
    }
    void startup() {
        QFETCH(QVariant, storedHost);
        QFETCH(QVariant, storedVlan);
        QFETCH(QStringList, args);
        QFETCH(QString, address);
        QFETCH(bool, checked);
        QFETCH(bool, runs);
        {
            // The block ends the QSettings object before any window is made, so the values are
            // written out by then.
            QSettings s = Settings();
            if (storedHost.isValid())
                s.setValue(QStringLiteral("HostAddress"), storedHost);
            if (storedVlan.isValid())
                s.setValue(QStringLiteral("ShowVLANInfo"), storedVlan);
        }
        TBoxRecorder boxes;
        // Nothing of the start-up happens before the window is on the screen.
        auto form = std::make_unique<TTestForm>();
        // Checked on a form that is built but never shown. It shows that the constructor leaves
        // the stored values alone; the assignment below then replaces it with a fresh one that
        // goes through the whole start-up.
        QVERIFY(form->Controls().txtHostAddress->text().isEmpty());
        QVERIFY(!form->Controls().chkVLANInfo->isChecked());
        form = Start(args);

        // Only the first box is looked at, because the row with /AUTORUN and an empty address
        // brings a second one for the refused address. That the inventory's box comes first is
        // itself part of the expected order.
        QVERIFY(!boxes.Boxes.empty());
        QCOMPARE(boxes.Boxes.front().Title, QStringLiteral("Fel"));
        QCOMPARE(boxes.Boxes.front().Text,
                 QStringLiteral("Could not find \"%1\".\n\nPlease use Meridex\u00AE "
                                "Configuration Manager to configure the database connection.")
                     .arg(MissingUdl()));
        QCOMPARE(form->Controls().txtHostAddress->text(), address);
        QCOMPARE(form->Controls().chkVLANInfo->isChecked(), checked);
        QCOMPARE(form->Controls().txtCommunity->text(), QStringLiteral("lantor"));
        QCOMPARE(form->QueryRunning(), runs);
        // At a first start the window must agree with the ColumnLook table column by column, so a
        // changed default needs a change in that table only.
        for (int c = 0; c < TreeColumnCount; ++c)
            QCOMPARE(form->Controls().ctlData->IsColumnVisible(TTreeColumn(c)),
                     ColumnLook(TTreeColumn(c)).VisibleAtFirstStart);
        if (runs) {
            // The status names the address without its blanks while the box keeps them. Start
            // returns with the run still under way, so the "Querying" text can be read before
            // WaitDone lets it finish.
            QCOMPARE(form->StatusText(), QStringLiteral("Querying device %1...").arg(address.trimmed()));
            QVERIFY(WaitDone(*form));
            QCOMPARE(form->StatusText(), QStringLiteral("Done"));
        } else {
            QVERIFY(form->StatusText().isEmpty());
        }
        QVERIFY(form->close());
        QCOMPARE(Settings().value(QStringLiteral("HostAddress")).toString(), address);
        QCOMPARE(Settings().value(QStringLiteral("ShowVLANInfo")).toInt(), checked ? 1 : 0);
    }

    // The boxes are filled before the inventory is opened, the run starts after it.
    void startupOrder() {
        {
            QSettings s = Settings();
            s.setValue(QStringLiteral("HostAddress"), QStringLiteral("10.0.0.1"));
            s.setValue(QStringLiteral("ShowVLANInfo"), 1);
        }
        TBoxRecorder boxes;
        // The three variables start with the opposite of what is expected, above all
        // runningAtInventory = true. If the box never came up, the checks below would fail instead
        // of passing on untouched defaults.
        QString addressAtInventory;
        bool checkedAtInventory = false;
        bool runningAtInventory = true;
        // Called while the start-up is held at the inventory's box, which makes the box a probe
        // into the middle of the sequence. The values are only noted here and compared after
        // Start, because a failed check inside the lambda leaves just the lambda.
        boxes.OnBox = [&](QMessageBox& box) {
            auto* form = qobject_cast<TMainForm*>(DialogMainWindow());
            QVERIFY(form);
            QCOMPARE(box.windowTitle(), QStringLiteral("Fel"));
            addressAtInventory = form->Controls().txtHostAddress->text();
            checkedAtInventory = form->Controls().chkVLANInfo->isChecked();
            runningAtInventory = form->QueryRunning();
        };
        auto form = Start({"/IP=127.0.0.21", "/AUTORUN"});
        QCOMPARE(boxes.Boxes.size(), std::size_t(1));
        QCOMPARE(addressAtInventory, QStringLiteral("127.0.0.21"));
        QVERIFY(checkedAtInventory);
        QVERIFY(!runningAtInventory);
        QVERIFY(form->QueryRunning());
        // The run that /AUTORUN started is seen through to its end before the form is destroyed
        // and the next test uses the agents.
        QVERIFY(WaitDone(*form));
    }

    // Inventory at start-up: names in the tree, and a read error that skips AUTORUN.
    void inventory() {
        const QString db = temp.filePath(QStringLiteral("inventory.db"));
        // A database left by an earlier run of this test would make CREATE TABLE fail.
        QFile::remove(db);
        MakeInventory(db, InventorySql);
        const QString udl = temp.filePath(QStringLiteral("Meridex.UDL"));
        // Written with CRLF line ends and a comment line under the section name, as OLE DB writes
        // such files; the reader has to skip the comment to find the connection string. The
        // read-error test below leaves the comment out, so both forms are covered.
        WriteFile(udl, "[oledb]\r\n; Everything after this line is an OLE DB "
                       "initstring\r\nProvider=SQLite;Data Source=" +
                           db.toUtf8() + "\r\n");
        TBoxRecorder boxes;
        auto form = Start({"/IP=127.0.0.21", "/AUTORUN"}, udl);
        QVERIFY(boxes.Boxes.empty());
        QCOMPARE(form->InventoryDevices().size(), std::size_t(3));
        QVERIFY(WaitDone(*form));
        TResultTree& tree = *form->Controls().ctlData;
        QCOMPARE(tree.TopLevelRowCount(), 4);
        // The neighbour's MAC is in the inventory: its name wins over the neighbour's own.
        QCOMPARE(tree.CellText(0, TTreeColumn::DeviceName), QStringLiteral("IT\\SRV1"));
        // Within the group on row 1 only the second MAC is in the inventory. The first child stays
        // without a name, so a name reaches exactly the device whose MAC matches.
        QCOMPARE(tree.ChildCellText(1, 1, TTreeColumn::DeviceName), QStringLiteral("SALES\\PC17"));
        QCOMPARE(tree.ChildCellText(1, 0, TTreeColumn::DeviceName), QString());
        QCOMPARE(tree.CellText(2, TTreeColumn::DeviceName), QStringLiteral("SALES\\PRN2"));
    }

    void inventoryReadErrorSkipsAutorun() {
        const QString db = temp.filePath(QStringLiteral("empty.db"));
        QFile::remove(db);
        // A valid database that opens without trouble but has no SysInfo table, so the failure
        // comes from reading and not from a missing file. That is why the box is titled
        // "Portledger" here and "Fel" when the file cannot be found.
        MakeInventory(db, "CREATE TABLE Other (x TEXT);");
        const QString udl = temp.filePath(QStringLiteral("Empty.UDL"));
        WriteFile(udl, "[oledb]\r\nProvider=SQLite;Data Source=" + db.toUtf8() + "\r\n");
        TBoxRecorder boxes;
        auto form = Start({"/IP=127.0.0.21", "/AUTORUN"}, udl);
        QCOMPARE(boxes.Boxes.size(), std::size_t(1));
        QCOMPARE(boxes.Boxes[0].Title, QStringLiteral("Portledger"));
        QVERIFY2(boxes.Boxes[0].Text.contains(QStringLiteral("SysInfo")), qPrintable(boxes.Boxes[0].Text));
        // The /AUTORUN option is dropped after a read error, although the address from /IP stays
        // in its box. A missing file, by contrast, does not stop it, as startupOrder shows.
        QVERIFY(!form->QueryRunning());
        QVERIFY(form->StatusText().isEmpty());
        QCOMPARE(form->Controls().txtHostAddress->text(), QStringLiteral("127.0.0.21"));
        // The window stays usable: Start runs a query.
        form->Controls().btnStart->click();
        QVERIFY(form->QueryRunning());
        QVERIFY(WaitDone(*form));
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 4);
    }

    // The Free ports button filters the tree by the free-ports rule and says when none is free;
    // the fixture switch gives no ifLastChange, so no port is known to be unused.
    void freePortsButton() {
        TBoxRecorder boxes;
        auto form = Start({});
        form->Controls().txtHostAddress->setText(QStringLiteral("127.0.0.21"));
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 4);
        // The number of days set here has to come back in the explanation, which shows that the
        // filter uses the spin box's value.
        form->Controls().spnFreeDays->setValue(45);
        form->Controls().btnFreePorts->setChecked(true);
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 0);
        QCOMPARE(form->Controls().ctlData->Explanation(),
                 QStringLiteral(
                     "No free ports: no port has been down, unchanged and without a device for 45 days."));
        // Taking the filter off must bring back all four rows and empty the explanation; the
        // filter hides rows and does not drop the result.
        form->Controls().btnFreePorts->setChecked(false);
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 4);
        QCOMPARE(form->Controls().ctlData->Explanation(), QString());
    }

    // A whole query through the window's states; Enter presses Start.
    void wholeQuery() {
        TBoxRecorder boxes;
        auto form = Start({});
        form->GateInterimView = true;
        std::vector<int> progress;
        // The value -1 cannot come from a real query, so a message that never arrives is told
        // apart from a progress of 0 or an empty tree.
        int progressAtInterim = -1;
        int rowsAtInterim = -1;
        QStringList interimDevices;
        bool interimStateOk = false;
        // Looks at the window right after it has dealt with a message. The interim view exists
        // only for the moment after WM_INTERFACES_READY, so it is sampled here into variables and
        // judged after the run, where a failed check can end the test.
        form->AfterMessage = [&](uint32_t msg, intptr_t wParam) {
            if (msg == vt::WM_DISCOVERY_PROGRESS)
                progress.push_back(int(wParam));
            if (msg != vt::WM_INTERFACES_READY)
                return;
            progressAtInterim = form->Controls().pbProgress->value();
            rowsAtInterim = form->Controls().ctlData->TopLevelRowCount();
            for (int r = 0; r < rowsAtInterim; ++r)
                interimDevices << DeviceBand(*form->Controls().ctlData, r) +
                                      QString::number(form->Controls().ctlData->ChildRowCount(r));
            interimStateOk =
                form->Controls().ctlData->isVisible() && !form->Controls().aviSearch->isVisible() &&
                !form->Controls().aviSearch->Active() && form->Controls().pbProgress->isVisible() &&
                form->Controls().btnStart->isEnabled() &&
                form->Controls().btnStart->text() == QLatin1String("Cancel") && form->QueryRunning() &&
                form->StatusText() == QLatin1String("Querying device 127.0.0.21...");
        };
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Controls().txtHostAddress->setFocus();
        // The blanks are typed on purpose: the run must get the address without them, while the
        // settings keep the text as typed. Both are checked further down.
        QTest::keyClicks(form->Controls().txtHostAddress, QStringLiteral(" 127.0.0.21 "));
        form->Controls().txtCommunity->setFocus();
        QTest::keyClick(form->Controls().txtCommunity, Qt::Key_Return);

        // Running, before the interface data is in: Start is Cancel.
        QVERIFY(form->QueryRunning());
        QVERIFY(form->Controls().btnStart->isEnabled());
        QCOMPARE(form->Controls().btnStart->text(), QStringLiteral("Cancel"));
        QVERIFY(!form->Controls().ctlData->isVisible());
        QVERIFY(form->Controls().pnlSearch->isVisible());
        QVERIFY(form->Controls().aviSearch->isVisible());
        QVERIFY(form->Controls().aviSearch->Active());
        QCOMPARE(form->Controls().aviSearch->StartFrame(), 1);
        QCOMPARE(form->Controls().aviSearch->StopFrame(), 15);
        QVERIFY(form->Controls().pbProgress->isVisible());
        QCOMPARE(form->StatusText(), QStringLiteral("Querying device 127.0.0.21..."));
        QCOMPARE(form->LastRun()->HostAddress, std::string("127.0.0.21"));
        QCOMPARE(form->LastRun()->Settings.Credentials.Community, std::string("lantor"));
        // A close is refused without a word, but the address is stored as typed.
        form->Controls().chkVLANInfo->setChecked(false);
        // close() returns false while a query runs, and the window must stay visible. The settings
        // are saved all the same, so the saving comes before the refusal.
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QCOMPARE(Settings().value(QStringLiteral("HostAddress")).toString(), QStringLiteral(" 127.0.0.21 "));
        QCOMPARE(Settings().value(QStringLiteral("ShowVLANInfo")).toInt(), 0);
        QVERIFY(boxes.Boxes.size() == 1); // only the inventory's box of the start-up

        QVERIFY(WaitDone(*form));
        QVERIFY(interimStateOk);
        // The interface data is in after 10 of the 21 progress steps: 10 * 100 / 21 = 47.6, shown
        // as 48.
        QCOMPARE(progressAtInterim, 48);
        QCOMPARE(rowsAtInterim, 4);
        // The interim rows have the ports and no devices yet.
        QCOMPARE(interimDevices, QStringList({"|||0", "|||0", "|||0", "|||0"}));
        // Step k of 21 shown as a rounded percentage: 1 gives 4.76 and so 5, 3 gives 14.29 and so
        // 14, 21 gives 100. A query with one step more or less changes nearly the whole list as
        // well as the count in virtualPortsDuringRun.
        const std::vector<int> expected = {5,  10, 14, 19, 24, 29, 33, 38, 43, 48, 52,
                                           57, 62, 67, 71, 76, 81, 86, 90, 95, 100};
        QCOMPARE(progress, expected);

        // Idle after the run.
        QVERIFY(!form->QueryRunning());
        QVERIFY(form->Controls().btnStart->isEnabled());
        QCOMPARE(form->Controls().btnStart->text(), QStringLiteral("Start"));
        QVERIFY(!form->Controls().pbProgress->isVisible());
        QCOMPARE(form->Controls().pbProgress->value(), 0);
        QCOMPARE(form->StatusText(), QStringLiteral("Done"));
        QVERIFY(form->Controls().ctlData->isVisible());
        QVERIFY(!form->Controls().aviSearch->isVisible());
        TResultTree& tree = *form->Controls().ctlData;
        QCOMPARE(tree.TopLevelRowCount(), 4);
        QCOMPARE(tree.CellText(1, TTreeColumn::SwitchPort), QStringLiteral("2"));
        QCOMPARE(tree.CellText(1, TTreeColumn::SwitchIfName), QStringLiteral("Port 2"));
        QCOMPARE(tree.CellText(1, TTreeColumn::SwitchVLAN), QStringLiteral("users"));
        QCOMPARE(tree.CellText(3, TTreeColumn::SwitchOperStatus), QStringLiteral("down"));
        // The four rows cover the cases a port can be in. Row 0 has a neighbour with an address,
        // is bold and has no children; row 1 has three devices, which become child rows under a
        // summary text; row 2 has a single device, shown in the row itself; row 3 has none.
        QCOMPARE(DeviceBand(tree, 0), QStringLiteral("server-1|00-0A-0B-00-00-E0|127.0.0.22|ETH0"));
        QVERIFY(tree.IsChecked(0, TTreeColumn::DeviceLLDP));
        QVERIFY(tree.IsRowBold(0));
        QCOMPARE(tree.ChildRowCount(0), 0);
        QCOMPARE(DeviceBand(tree, 1), QStringLiteral("Several devices (3)|||"));
        QCOMPARE(tree.ChildRowCount(1), 3);
        QVERIFY(!tree.IsRowBold(1));
        QCOMPARE(DeviceBand(tree, 2), QStringLiteral("|00-50-56-0A-0B-0C||"));
        QCOMPARE(DeviceBand(tree, 3), QStringLiteral("|||"));
        // Still the one box from the start-up: a query that succeeds reports through the status
        // bar alone.
        QCOMPARE(boxes.Boxes.size(), std::size_t(1));
        QVERIFY(form->close());
    }

    // Rebuilds from the check box while the worker still writes (the ThreadSanitizer case),
    // then the virtual-port toggle without a new query.
    void virtualPortsDuringRun() {
        TBoxRecorder boxes;
        auto form = Start({"/IP=127.0.0.21"});
        int rebuilds = 0;
        form->AfterMessage = [&](uint32_t msg, intptr_t) {
            // Toggling the check box rebuilds the tree from the run's data while the worker thread
            // is still adding to it, once per progress message. QueryRunning keeps a message
            // outside a run from changing the count.
            if (msg == vt::WM_DISCOVERY_PROGRESS && form->QueryRunning()) {
                form->Controls().chkVLANInfo->toggle();
                ++rebuilds;
            }
        };
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        // One rebuild for each of the 21 progress messages of this switch. The box starts
        // unchecked, since the settings are empty, so 21 toggles leave it checked and the virtual
        // port is shown at the end.
        QCOMPARE(rebuilds, 21);
        QVERIFY(form->Controls().chkVLANInfo->isChecked()); // toggled an odd number of times
        TResultTree& tree = *form->Controls().ctlData;
        QCOMPARE(tree.TopLevelRowCount(), 5);
        // The virtual port is added as the fifth row, with an interface name but no port number.
        // The four physical rows are the same ones the other tests count.
        QCOMPARE(tree.CellText(4, TTreeColumn::SwitchIfName), QStringLiteral("VLAN 10"));
        QCOMPARE(tree.CellText(4, TTreeColumn::SwitchPort), QString());
        // Both values are taken after the run has ended. If they are unchanged after the toggles,
        // the rows came from the data already held: no request reached the switch and no new
        // thread object was made.
        const auto requests = network->Switch.RequestCount();
        const TSNMPThread* thread = form->LastRun();
        form->Controls().chkVLANInfo->setChecked(false);
        QCOMPARE(tree.TopLevelRowCount(), 4);
        form->Controls().chkVLANInfo->setChecked(true);
        QCOMPARE(tree.TopLevelRowCount(), 5);
        QCOMPARE(network->Switch.RequestCount(), requests);
        QCOMPARE(form->LastRun(), thread);
    }

    // An address that is not IPv4 gets a box naming it; no query starts and the rows stay.
    void badAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("part above 255") << "999.1.1.1"
                                        << "'999.1.1.1' is not an IPv4 or IPv6 address";
        QTest::newRow("last part above 255") << "127.0.0.300"
                                             << "'127.0.0.300' is not an IPv4 or IPv6 address";
        // The message quotes the address without its blanks, so ' 1.2.3 ' appears as '1.2.3'.
        // Letter case is kept, as the FF02::1 row below shows.
        QTest::newRow("three parts, blanks around") << " 1.2.3 "
                                                    << "'1.2.3' is not an IPv4 or IPv6 address";
        QTest::newRow("empty") << ""
                               << "'' is not an IPv4 or IPv6 address";
        QTest::newRow("name that does not resolve") << "not-an-ip"
                                                    << "'not-an-ip' is not an IPv4 or IPv6 address, and no "
                                                       "IPv4 or IPv6 address was found for that host name";
        // From here on some of the addresses are well formed but may not be sent to. Their
        // messages end with "nothing was sent", which tells them apart from text that cannot be
        // read as an address.
        QTest::newRow("multicast") << "224.0.0.5"
                                   << "'224.0.0.5' is a multicast address: nothing was sent.";
        QTest::newRow("broadcast") << "255.255.255.255"
                                   << "'255.255.255.255' is the broadcast address: nothing was sent.";
        QTest::newRow("this host") << "0.0.0.0"
                                   << "'0.0.0.0' is an address of this host (0.0.0.0/8): nothing was sent.";
        QTest::newRow("link-local")
            << "169.254.7.7"
            << "'169.254.7.7' is a link-local address (169.254.0.0/16): nothing was sent.";
        QTest::newRow("ipv6 multicast") << "FF02::1"
                                        << "'FF02::1' is a multicast address (ff00::/8): nothing was sent.";
        // Given in brackets with a port, so the rule has to apply to the address inside them,
        // while the message still quotes the whole text as typed.
        QTest::newRow("ipv6 link-local")
            << "[fe80::1]:161"
            << "'[fe80::1]:161' is a link-local address (fe80::/10) without a zone: nothing was sent.";
        // 70000 is above 65535, the highest port, so the text as a whole is refused and the
        // message explains the bracket form.
        QTest::newRow("ipv6 port too high") << "[::1]:70000"
                                            << "'[::1]:70000' is not an IPv4 or IPv6 address (brackets hold "
                                               "an IPv6 address, and a port follows as "
                                               "[address]:port)";
        QTest::newRow("ipv6 two gaps") << "1::2::3"
                                       << "'1::2::3' is not an IPv4 or IPv6 address";
    }
    void badAddress() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TBoxRecorder boxes;
        auto form = Start({"/IP=127.0.0.21"});
        // A good query comes first, so that there are rows, a last run and a "Done" that the
        // refused address could disturb.
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 4);
        // Drops the start-up's box, so that the count after the click is that of the refusal
        // alone. The box is expected without any waiting: the address is judged within the click,
        // before a thread is made.
        boxes.Boxes.clear();
        form->Controls().txtHostAddress->setText(typed);
        form->Controls().btnStart->click();
        QCOMPARE(boxes.Boxes.size(), std::size_t(1));
        QCOMPARE(boxes.Boxes[0].Title, QStringLiteral("Error"));
        QCOMPARE(boxes.Boxes[0].Icon, int(QMessageBox::Critical));
        QCOMPARE(boxes.Boxes[0].Text, message);
        QVERIFY(!form->QueryRunning());
        QVERIFY(form->Controls().btnStart->isEnabled());
        // The last run is still the first query's, which shows that no thread object was made for
        // the refused address.
        QCOMPARE(form->LastRun()->HostAddress, std::string("127.0.0.21"));
        QCOMPARE(form->StatusText(), QStringLiteral("Done"));
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 4);
    }

    // A switch that does not answer; also: a second query clears the first one's rows.
    // An IPv6 literal with its port in brackets: the switch on [::1] answers at that port.
    void ipv6Address() {
        TBoxRecorder boxes;
        // Port 0 lets the system choose a free port, so this agent needs no fixed one and cannot
        // clash with those of the shared network. The real number is known only once the agent has
        // started, so Port() is read after that.
        TTestAgent v6("::1", 0, "lantor", LoadSnmpRecFile(DataDir + "/switch.snmprec"));
        v6.Start();
        auto form = Start({});
        form->Controls().txtHostAddress->setText(QStringLiteral(" [0::1]:%1 ").arg(v6.Port()));
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(form->StatusText(), QStringLiteral("Done"));
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 4);
        // The run gets the address in its short form and without brackets, port or blanks: "
        // [0::1]:port " becomes "::1". That the agent counted requests shows the port was taken
        // over as well.
        QCOMPARE(form->LastRun()->HostAddress, std::string("::1"));
        QVERIFY(v6.RequestCount() > 0);
        QCOMPARE(boxes.Boxes.size(), std::size_t(1)); // only the inventory's box of the start-up
    }

    void deadSwitch() {
        TBoxRecorder boxes;
        auto form = Start({"/IP=127.0.0.21"});
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 4);
        network->Switch.SetFault(TAgentFault::Silent);
        form->Controls().btnStart->click();
        // Checked right after the click, before the query has any result: the old rows go when a
        // query starts, not when it fails.
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 0);
        QVERIFY(WaitDone(*form));
        QCOMPARE(form->StatusText(), QStringLiteral("Failed"));
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 0);
        QVERIFY(form->Controls().ctlData->isVisible());
        QVERIFY(!form->Controls().aviSearch->isVisible());
        QVERIFY(!form->Controls().pbProgress->isVisible());
        // The start-up's box and the error's. The working query at the end must leave the count at
        // two.
        QCOMPARE(boxes.Boxes.size(), std::size_t(2));
        const TShownBox& box = boxes.Boxes.back();
        QCOMPARE(box.Title, QStringLiteral("Error"));
        QCOMPARE(box.Icon, int(QMessageBox::Critical));
        QVERIFY(!form->LastRun()->ErrorMessage.empty());
        // The plain sentence leads; the run's own texts are under Details.
        QCOMPARE(box.Text,
                 QStringLiteral("No answer from 127.0.0.21 after 1 try of 0.15 s: check the address, "
                                "the community, and that the switch allows SNMP from this host."));
        // The run keeps its messages with CRLF line ends and the box shows plain line feeds, so
        // the expected text is converted before the comparison.
        QCOMPARE(box.Details, AnsiToQString(form->LastRun()->ErrorMessage).replace("\r\n", "\n"));
        QVERIFY2(box.Details.startsWith(QStringLiteral("Error, setting for number of retries reached.\n"
                                                       "Due to previous exception: ")),
                 qPrintable(box.Details));
        // A query that works again says Done.
        network->Switch.ClearFaults();
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(form->StatusText(), QStringLiteral("Done"));
        QCOMPARE(boxes.Boxes.size(), std::size_t(2));
    }

    void ctrlL_data() {
        // The modifiers travel as an int, a type the data table knows without registration, and
        // are cast back where the key is sent.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("Ctrl+L") << int(Qt::ControlModifier) << true;
        // Further modifiers beside Ctrl do not stop the shortcut; what counts is that Ctrl is
        // held, which the two rows without it confirm.
        QTest::newRow("Ctrl+Shift+L") << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
        QTest::newRow("Ctrl+Alt+L") << int(Qt::ControlModifier | Qt::AltModifier) << true;
        QTest::newRow("L alone") << int(Qt::NoModifier) << false;
        QTest::newRow("Shift+L") << int(Qt::ShiftModifier) << false;
    }
    void ctrlL() {
        QFETCH(int, modifiers);
        QFETCH(bool, toggles);
        TBoxRecorder boxes;
        auto form = Start({});
        boxes.Boxes.clear();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Controls().txtHostAddress->setFocus();
        // Counts the L presses that reach the focused box after the window has seen them.
        struct TKeyCounter : QObject {
            int Count = 0;
            // Returning false passes the event on, so the filter only counts and the box still
            // gets its key.
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_L)
                    ++Count;
                return false;
            }
        } counter;
        form->Controls().txtHostAddress->installEventFilter(&counter);
        // Two presses, so that the state has to go on and then off again. Character 8 of the text
        // is the 'e' of "enabled" or the 'd' of "disabled" and selects the expected number of
        // boxes, 1 then 2, and the expected state.
        for (const char* expected : {"Logging enabled", "Logging disabled"}) {
            QTest::keyClick(form->Controls().txtHostAddress, Qt::Key_L, Qt::KeyboardModifiers(modifiers));
            if (toggles) {
                QCOMPARE(boxes.Boxes.size(), std::size_t(expected[8] == 'e' ? 1 : 2));
                QCOMPARE(boxes.Boxes.back().Title, QStringLiteral("Information"));
                QCOMPARE(boxes.Boxes.back().Text, QString::fromLatin1(expected));
                QCOMPARE(form->LoggingEnabled(), expected[8] == 'e');
            }
        }
        // Holds in all rows: the window acts on Ctrl+L but does not swallow the key, so the
        // focused box sees both presses either way.
        QCOMPARE(counter.Count, 2);
        if (!toggles) {
            QVERIFY(boxes.Boxes.empty());
            QVERIFY(!form->LoggingEnabled());
            // Without Ctrl the key is ordinary typing and lands in the address box. Lower case is
            // compared so that the row with Shift passes as well.
            QCOMPARE(form->Controls().txtHostAddress->text().toLower(), QStringLiteral("ll"));
        }
        form->Controls().txtHostAddress->removeEventFilter(&counter);
    }

    // The logging state of a run is the one it was started with.
    void loggingAppliesFromNextRun() {
        TBoxRecorder boxes;
        auto form = Start({"/IP=127.0.0.21"});
        const QString log = temp.filePath(QStringLiteral("Portledger.log"));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier); // on
        form->Controls().btnStart->click();
        // The flag is copied into the thread's settings at the start. The Ctrl+L that follows
        // changes the window's state only, which is why the log is still written for this run.
        QVERIFY(form->LastRun()->Settings.Logging);
        QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier); // off, during the run
        QVERIFY(WaitDone(*form));
        QVERIFY(QFile::exists(log));
        // The status bar says where the log went.
        QCOMPARE(form->Controls().sbLog->text(),
                 QStringLiteral("Trace log: ") + QFileInfo(log).absoluteFilePath());
        // Removed between the runs, so that a file found after the second one could come only from
        // that run.
        QVERIFY(QFile::remove(log));
        form->Controls().btnStart->click();
        QVERIFY(!form->LastRun()->Settings.Logging);
        QVERIFY(WaitDone(*form));
        QVERIFY(!QFile::exists(log));
        QCOMPARE(form->Controls().sbLog->text(), QString());
    }

    // Double-click: a neighbour row queries that neighbour, other rows and running queries do nothing.
    void doubleClick() {
        TBoxRecorder boxes;
        auto form = Start({"/IP=127.0.0.21"});
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QTreeView* view = form->Controls().ctlData->View();
        auto dblClick = [&](int row) {
            // The position is in the viewport's coordinates, which leave out the headers, so the
            // click must go to the viewport too. An invalid rectangle would mean the row is not
            // shown and the click would hit something else.
            const QRect r =
                view->visualRect(form->Controls().ctlData->RowIndex(row, TTreeColumn::SwitchIfName));
            QVERIFY(r.isValid());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
        };
        // This row stands for several devices and has no address of its own, so there is nothing
        // to query and the address box keeps its text.
        dblClick(1); // several devices, no IP
        QVERIFY(!form->QueryRunning());
        QCOMPARE(form->Controls().txtHostAddress->text(), QStringLiteral("127.0.0.21"));
        // As while a run goes on: the tree asks the window, and now hears yes.
        bool running = true;
        // Puts a stand-alone answer in the place of the window's own, so that the refusal can be
        // tested at leisure instead of racing a real query. The same row then serves for the
        // refused and the accepted double-click.
        form->Controls().ctlData->SetQueryRunning([&running] { return running; });
        dblClick(0);
        QCOMPARE(form->Controls().txtHostAddress->text(), QStringLiteral("127.0.0.21"));
        QCOMPARE(form->LastRun()->HostAddress, std::string("127.0.0.21"));
        QCOMPARE(form->StatusText(), QStringLiteral("Done"));
        TTestForm* window = form.get();
        // Once the test's flag is down the window's real state decides again, which the query
        // started by the next double-click needs. The form is passed as a plain pointer, since the
        // tree that keeps the function lives inside that form.
        form->Controls().ctlData->SetQueryRunning(
            [&running, window] { return running || window->QueryRunning(); });
        running = false;
        dblClick(0); // the neighbour row
        QCOMPARE(form->Controls().txtHostAddress->text(), QStringLiteral("127.0.0.22"));
        QVERIFY(form->QueryRunning());
        QCOMPARE(form->LastRun()->HostAddress, std::string("127.0.0.22"));
        // Only the address is taken from the row; the community stays the one in the box.
        QCOMPARE(form->Controls().txtCommunity->text(), QStringLiteral("lantor"));
        QCOMPARE(form->StatusText(), QStringLiteral("Querying device 127.0.0.22..."));
        QVERIFY(WaitDone(*form));
    }

    // A neighbour whose address may not be sent to, or is no address, is shown; a double-click on
    // it says why in a box and starts nothing.
    void doubleClickRefusedNeighbour_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("multicast") << "224.0.0.5"
                                   << "'224.0.0.5' is a multicast address: nothing was sent.";
        // A part of an OID may be larger than 255, so a recording can carry this value where the
        // neighbour's address is coded. The tree shows it, and only the double-click refuses it.
        QTest::newRow("part above 255") << "127.0.0.300"
                                        << "'127.0.0.300' is not an IPv4 or IPv6 address";
    }
    void doubleClickRefusedNeighbour() {
        QFETCH(QString, address);
        QFETCH(QString, message);
        TBoxRecorder boxes;
        // The neighbour's address is coded as the last parts of the OID. The bar that ends the OID
        // field belongs to the search text, so nothing longer is matched by accident.
        const TPatchedSwitch patched(network->Switch, QStringLiteral(".1.4.127.0.0.22|"),
                                     QStringLiteral(".1.4.") + address + QStringLiteral("|"),
                                     "switch+neighbour");
        QVERIFY(patched.Ok);
        auto form = Start({"/IP=127.0.0.21"});
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(form->Controls().ctlData->CellText(0, TTreeColumn::DeviceIP), address);
        boxes.Boxes.clear();
        QTreeView* view = form->Controls().ctlData->View();
        const QRect r = view->visualRect(form->Controls().ctlData->RowIndex(0, TTreeColumn::SwitchIfName));
        QVERIFY(r.isValid());
        // The view takes a double-click on the row its last press was on.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
        // The refused address does stay in the box, where the user can see and correct it, while
        // the last run and the rows remain those of the switch.
        QCOMPARE(form->Controls().txtHostAddress->text(), address);
        QCOMPARE(boxes.Boxes.size(), std::size_t(1));
        QCOMPARE(boxes.Boxes[0].Text, message);
        QVERIFY(!form->QueryRunning());
        QCOMPARE(form->LastRun()->HostAddress, std::string("127.0.0.21"));
        QCOMPARE(form->Controls().ctlData->TopLevelRowCount(), 4);
    }

    // An IP from the switch's ARP table fills a learnt device's cell without making its row bold or
    // queryable, and belongs to its query: the next query, of a switch without it, shows none.
    void learntDeviceIps() {
        TBoxRecorder boxes;
        // A copy, and declared before restore, which only refers to it: locals are destroyed in
        // reverse order, so the copy is still there when the destructor uses it. TPatchedSwitch
        // does not fit here because a line is added, not replaced.
        const TAgentRecords plain = network->Switch.Records();
        struct TRestore {
            TTestAgent& Agent;
            const TAgentRecords& Records;
            ~TRestore() { Agent.SetRecords(Records); }
        } restore{network->Switch, plain};
        QFile file(QString::fromStdString(DataDir + "/switch.snmprec"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        network->Switch.SetRecords(ParseSnmpRec(file.readAll().toStdString() +
                                                    "\n1.3.6.1.2.1.4.22.1.2.5.10.0.0.12|4x|0050560a0b0c\n",
                                                "switch+arp"));
        auto form = Start({"/IP=127.0.0.21"});
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        TResultTree& tree = *form->Controls().ctlData;
        int row = -1; // bridge port 3: the one MAC 00-50-56-0A-0B-0C
        for (int r = 0; r < tree.TopLevelRowCount(); ++r)
            if (tree.CellText(r, TTreeColumn::SwitchPort) == QStringLiteral("3"))
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(tree.CellText(row, TTreeColumn::DeviceIP), QStringLiteral("10.0.0.12"));
        QVERIFY(!tree.IsRowBold(row));
        const QRect r = tree.View()->visualRect(tree.RowIndex(row, TTreeColumn::DeviceIP));
        QVERIFY(r.isValid());
        // The row now shows an IP, but it comes from the ARP table and not from a neighbour's
        // announcement, so the double-click must leave the address box and the query state alone.
        QTest::mouseDClick(tree.View()->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(!form->QueryRunning());
        QCOMPARE(form->Controls().txtHostAddress->text(), QStringLiteral("127.0.0.21"));

        // The second query meets the switch without the added entry. An address left in the cell
        // afterwards could only have been carried over from the first query.
        network->Switch.SetRecords(plain);
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        // The row number is reused after a rebuild, so the port is compared first to make sure it
        // still names the same port.
        QCOMPARE(tree.CellText(row, TTreeColumn::SwitchPort), QStringLiteral("3"));
        QCOMPARE(tree.CellText(row, TTreeColumn::DeviceIP), QString());
    }

    // The column layout survives a restart and is in place before the inventory is opened.
    void layoutPersistence() {
        TBoxRecorder boxes;
        int widthIfName = 0;
        int positionIp = 0;
        {
            auto form = Start({});
            TResultTree& tree = *form->Controls().ctlData;
            // Triggering a column's action flips it. DevicePort is shown at first start and
            // SwitchIfIndex is not, so one is hidden and the other brought in, and both directions
            // have to survive.
            tree.ColumnAction(TTreeColumn::DevicePort)->trigger();
            tree.ColumnAction(TTreeColumn::SwitchIfIndex)->trigger();
            QVERIFY(!tree.IsColumnVisible(TTreeColumn::DevicePort));
            QVERIFY(tree.IsColumnVisible(TTreeColumn::SwitchIfIndex));
            tree.SetColumnWidth(TTreeColumn::SwitchIfName, 222);
            tree.MoveColumn(TTreeColumn::DeviceIP, tree.ColumnPosition(TTreeColumn::DeviceName));
            // The values are read back from the tree after all changes and serve as the
            // expectation for the second start, so the test does not depend on how a move affects
            // the rest.
            widthIfName = tree.ColumnWidth(TTreeColumn::SwitchIfName);
            positionIp = tree.ColumnPosition(TTreeColumn::DeviceIP);
            // The layout is stored on close. The block then destroys the first window before the
            // second one reads the settings.
            QVERIFY(form->close());
        }
        QVERIFY(Settings().childGroups().contains(QStringLiteral("ctlData")));
        bool hiddenAtInventory = false;
        // Set only now, so it looks at the second start alone. A column already hidden while the
        // inventory's box is up shows that the layout was applied before that step.
        boxes.OnBox = [&](QMessageBox&) {
            auto* form = qobject_cast<TMainForm*>(DialogMainWindow());
            hiddenAtInventory = form && !form->Controls().ctlData->IsColumnVisible(TTreeColumn::DevicePort);
        };
        auto form = Start({});
        QVERIFY(hiddenAtInventory);
        TResultTree& tree = *form->Controls().ctlData;
        QVERIFY(!tree.IsColumnVisible(TTreeColumn::DevicePort));
        QVERIFY(tree.IsColumnVisible(TTreeColumn::SwitchIfIndex));
        QCOMPARE(tree.ColumnWidth(TTreeColumn::SwitchIfName), widthIfName);
        QCOMPARE(tree.ColumnPosition(TTreeColumn::DeviceIP), positionIp);
        tree.ColumnMenu()->popup(QPoint(0, 0)); // the menu's check marks follow the layout
        QVERIFY(!tree.ColumnAction(TTreeColumn::DevicePort)->isChecked());
        QVERIFY(tree.ColumnAction(TTreeColumn::SwitchIfIndex)->isChecked());
        tree.ColumnMenu()->close();
    }

    // Cancel during a query (Start's or a double-clicked neighbour's) of an agent that takes the
    // requests and never answers: the run stops within one time-out, and the window is as it was
    // before the query, with "Cancelled".
    void cancelQuery_data() {
        QTest::addColumn<bool>("neighbour");
        QTest::newRow("Start") << false;
        QTest::newRow("double-clicked neighbour") << true;
    }
    void cancelQuery() {
        QFETCH(bool, neighbour);
        TBoxRecorder boxes;
        auto form = Start({"/IP=127.0.0.21"});
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        TResultTree& tree = *form->Controls().ctlData;
        QCOMPARE(tree.TopLevelRowCount(), 4);
        QStringList before;
        for (int r = 0; r < tree.TopLevelRowCount(); ++r)
            before << DeviceBand(tree, r);
        boxes.Boxes.clear();

        // Time-outs far longer than the test waits: only the stop flag can end the run in time.
        const int timeoutMs = 3000;
        const std::string logDir = temp.path().toStdString();
        // Replaces the hook from Start, so it applies from the next query on; the one that filled
        // the tree ran with the short time-out. The constant timeoutMs needs no capture, as only
        // its value is used. With 3 retries of 3 s each, a request left alone would take 12 s.
        form->Hooks.OnConfigureThread = [logDir](TSNMPThread& t) {
            t.Settings.TimeoutMs = timeoutMs;
            t.Settings.Retries = 3;
            t.Settings.LogDirectory = logDir;
        };
        // Only the agent that will be asked is silenced. TClear matters for the neighbour above
        // all, because init() clears the faults of Switch alone.
        TTestAgent& silent = neighbour ? network->Neighbour : network->Switch;
        silent.SetFault(TAgentFault::Silent);
        struct TClear {
            TTestAgent& Agent;
            ~TClear() { Agent.ClearFaults(); }
        } clear{silent};
        const auto requests = silent.RequestCount();
        if (neighbour) {
            const QRect r = tree.View()->visualRect(tree.RowIndex(0, TTreeColumn::SwitchIfName));
            QVERIFY(r.isValid());
            // The view takes a double-click on the row its last press was on.
            QTest::mouseClick(tree.View()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(tree.View()->viewport(), Qt::LeftButton, {}, r.center());
            QCOMPARE(form->Controls().txtHostAddress->text(), QStringLiteral("127.0.0.22"));
        } else {
            form->Controls().btnStart->click();
        }
        QVERIFY(form->QueryRunning());
        QCOMPARE(form->Controls().btnStart->text(), QStringLiteral("Cancel"));
        QVERIFY(form->Controls().btnStart->isEnabled());
        QCOMPARE(tree.TopLevelRowCount(), 0);
        // The first request is out and its answer awaited.
        QTRY_VERIFY_WITH_TIMEOUT(silent.RequestCount() > requests, 2000);

        // Enter, which presses Start, never presses Cancel.
        QTest::keyClick(form->Controls().txtHostAddress, Qt::Key_Return);
        QVERIFY(form->QueryRunning());
        QVERIFY(form->StatusText().startsWith(QStringLiteral("Querying device ")));
        QVERIFY(form->Controls().btnStart->isEnabled());

        QSignalSpy done(form.get(), &TMainForm::DiscoveryDone);
        form->Controls().btnStart->click();
        QVERIFY(form->QueryRunning());
        QVERIFY(!form->Controls().btnStart->isEnabled()); // pressed once is enough
        // The limit is one time-out, counted from the click. A run that went on with its retries
        // would need four and fail here.
        QVERIFY(done.wait(timeoutMs));
        QVERIFY(!form->QueryRunning());
        QCOMPARE(form->StatusText(), QStringLiteral("Cancelled"));
        // A cancel is the user's own choice and not an error, so it is reported in the status bar
        // without a box.
        QVERIFY(boxes.Boxes.empty());
        QCOMPARE(form->Controls().btnStart->text(), QStringLiteral("Start"));
        QVERIFY(form->Controls().btnStart->isEnabled());
        QVERIFY(form->Controls().btnSweep->isEnabled());
        QVERIFY(!form->Controls().pbProgress->isVisible());
        QVERIFY(tree.isVisible());
        QVERIFY(!form->Controls().aviSearch->isVisible());
        QCOMPARE(form->Controls().txtHostAddress->text(), QStringLiteral("127.0.0.21"));
        QStringList after;
        for (int r = 0; r < tree.TopLevelRowCount(); ++r)
            after << DeviceBand(tree, r);
        QCOMPARE(after, before);
        // The rows are the earlier query's again, also for a rebuild.
        form->Controls().chkVLANInfo->setChecked(true);
        QCOMPARE(tree.TopLevelRowCount(), 5);
        // No request went out after the cancel.
        const auto sent = silent.RequestCount();
        QTest::qWait(300);
        QCOMPARE(silent.RequestCount(), sent);
    }

    // The device's MAC column shows at first start; a layout saved before keeps its choice.
    void defaultColumns_data() {
        QTest::addColumn<QString>("savedLayout"); // "" : first start
        QTest::addColumn<bool>("macShown");
        QTest::newRow("first start") << "" << true;
        QTest::newRow("layout saved with the MAC column hidden") << "older-layout.conf" << false;
    }
    void defaultColumns() {
        QFETCH(QString, savedLayout);
        QFETCH(bool, macShown);
        if (!savedLayout.isEmpty()) {
            const QString target = Settings().fileName();
            // The directory may not exist before the first settings are written. The removal is
            // needed because QFile::copy refuses to overwrite.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::remove(target);
            QVERIFY(QFile::copy(QString::fromStdString(DataDir + "/settings/") + savedLayout, target));
            // A copy takes over the permissions of its source, which may be read-only in a source
            // tree. The window has to write to this file when it closes.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        TBoxRecorder boxes;
        auto form = Start({});
        TResultTree& tree = *form->Controls().ctlData;
        QCOMPARE(tree.IsColumnVisible(TTreeColumn::DeviceMACAddress), macShown);
        QCOMPARE(tree.ColumnAction(TTreeColumn::DeviceMACAddress)->isChecked(), macShown);
        for (TTreeColumn column :
             {TTreeColumn::SwitchPort, TTreeColumn::SwitchIfName, TTreeColumn::DeviceName,
              TTreeColumn::DeviceVendor, TTreeColumn::DeviceIP, TTreeColumn::DevicePort})
            QVERIFY(tree.IsColumnVisible(column));
        QVERIFY(form->close());
        // The choice is written back as it was.
        QCOMPARE(Settings().value(QStringLiteral("ctlData/ctlDataDeviceMACAddress/Visible")).toBool(),
                 macShown);
    }

    // At its opening size on a 1366x768 screen every column of the first start is in view
    // before a query; after one the columns fit the tree, also in a narrower window, where the
    // widest give way (the long interface name), and the band header spans the columns.
    void columnsFitTheWindow_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1366x768 screen") << TMainForm::OpeningSize(QRect(0, 0, 1366, 728)).width();
        QTest::newRow("narrower window") << 1000;
    }
    void columnsFitTheWindow() {
        QFETCH(int, width);
        TBoxRecorder boxes;
        auto form = Start({"/IP=127.0.0.21"});
        form->resize(width, 600);
        QTest::qWait(50);
        TResultTree& tree = *form->Controls().ctlData;
        // Adds up the shown columns only. It is a lambda because the sum is needed before and
        // after the query, when the columns have been fitted anew.
        auto visibleWidth = [&] {
            int sum = 0;
            for (int c = 0; c < TreeColumnCount; ++c)
                if (tree.IsColumnVisible(TTreeColumn(c)))
                    sum += tree.ColumnWidth(TTreeColumn(c));
            return sum;
        };
        // Before a query the columns keep their first widths, which have to fit at the opening
        // size; the 1000 pixel row is judged only after the query.
        if (width > 1000)
            QVERIFY2(visibleWidth() <= tree.View()->viewport()->width(),
                     qPrintable(QString::number(visibleWidth())));
        // Long texts, so that the columns need more than the window has.
        const TPatchedSwitch patched(network->Switch, QStringLiteral("|Port 2\n"),
                                     QStringLiteral("|A rather long interface description, port 2\n"),
                                     "long texts");
        QVERIFY(patched.Ok);
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(tree.CellText(1, TTreeColumn::SwitchIfName),
                 QStringLiteral("A rather long interface description, port 2"));
        // Lets pending layout work finish first, so that the widths and the viewport measured
        // below belong together.
        QCoreApplication::processEvents();
        const int viewport = tree.View()->viewport()->width();
        QVERIFY2(visibleWidth() <= viewport,
                 qPrintable(QStringLiteral("%1 > %2").arg(visibleWidth()).arg(viewport)));
        // A maximum of 0 means there is nothing to scroll to, which confirms the sum above by the
        // view's own reckoning.
        QCOMPARE(tree.View()->horizontalScrollBar()->maximum(), 0);
        // The neighbour's port keeps the width of its content.
        QVERIFY(tree.ColumnWidth(TTreeColumn::DevicePort) >= tree.BestFitWidth(TTreeColumn::DevicePort));
        // Each band spans its columns.
        for (int band = 0; band < 2; ++band) {
            int sum = 0;
            for (int c = 0; c < TreeColumnCount; ++c)
                if (tree.IsColumnVisible(TTreeColumn(c)) && tree.ColumnBand(TTreeColumn(c)) == band)
                    sum += tree.ColumnWidth(TTreeColumn(c));
            // The bands are painted separately from the columns, so their widths have to be kept
            // in step. Hidden columns count on neither side.
            QCOMPARE(tree.Bands()->BandRect(band).width(), sum);
        }
        // QRect::right() is left + width - 1, the last pixel inside, so "less than" the widget's
        // width means the second band ends within it.
        QVERIFY(tree.Bands()->BandRect(1).right() < tree.Bands()->width());
    }

    // The window's size, place and splitter are kept across a restart.
    void windowPlaceKept() {
        TBoxRecorder boxes;
        QList<int> sizes;
        {
            auto form = Start({});
            form->resize(760, 500);
            form->move(40, 30);
            // A splitter reports size 0 for a hidden pane, so the panel is shown before the sizes
            // are set and again in the second window before they are compared.
            form->Controls().pnlSweep->setVisible(true);
            form->Controls().splBody->setSizes({300, 700});
            QTest::qWait(50);
            // The requested 300 and 700 add up to more than this window offers, so the splitter
            // scales them. What it made of them is read back and becomes the expectation.
            sizes = form->Controls().splBody->sizes();
            QVERIFY(form->close());
        }
        QCOMPARE(Settings().value(QStringLiteral("Window/Width")).toInt(), 760);
        QCOMPARE(Settings().value(QStringLiteral("Window/Height")).toInt(), 500);
        auto form = Start({});
        QCOMPARE(form->size(), QSize(760, 500));
        QCOMPARE(form->pos(), QPoint(40, 30));
        form->Controls().pnlSweep->setVisible(true);
        QTest::qWait(50);
        QCOMPARE(form->Controls().splBody->sizes(), sizes);
    }

    // A stored place is used while it is on a screen and of a usable size; otherwise the window
    // opens centred at its opening size.
    void storedPlace_data() {
        QTest::addColumn<QVariantList>("stored"); // Left, Top, Width, Height; empty: nothing stored
        // Place and size are judged apart: -5000 loses the place but keeps 760 by 500, and 120 by
        // 90 loses the size but keeps 40, 30.
        QTest::addColumn<bool>("keepsPlace");
        QTest::addColumn<bool>("keepsSize");
        QTest::newRow("nothing stored") << QVariantList{} << false << false;
        QTest::newRow("on the screen") << QVariantList{40, 30, 760, 500} << true << true;
        QTest::newRow("off every screen") << QVariantList{-5000, -5000, 760, 500} << false << true;
        QTest::newRow("too small to be chosen") << QVariantList{40, 30, 120, 90} << true << false;
        QTest::newRow("not numbers") << QVariantList{"left", "top", "wide", "high"} << false << false;
    }
    void storedPlace() {
        QFETCH(QVariantList, stored);
        QFETCH(bool, keepsPlace);
        QFETCH(bool, keepsSize);
        if (!stored.isEmpty()) {
            QSettings s = Settings();
            // In the same order as the list in the data table, since index i links the two. The
            // texts of the "not numbers" row are stored unchanged, so the window has to cope with
            // them when reading.
            const char* keys[] = {"Window/Left", "Window/Top", "Window/Width", "Window/Height"};
            for (int i = 0; i < 4; ++i)
                s.setValue(QString::fromLatin1(keys[i]), stored[i]);
        }
        TBoxRecorder boxes;
        auto form = Start({});
        const QRect available = form->screen()->availableGeometry();
        // The list is indexed only when the size is to be kept, so the empty list of "nothing
        // stored" is never touched.
        const QSize size =
            keepsSize ? QSize(stored[2].toInt(), stored[3].toInt()) : TMainForm::OpeningSize(available);
        QCOMPARE(form->size(), size);
        if (keepsPlace) {
            QCOMPARE(form->pos(), QPoint(stored[0].toInt(), stored[1].toInt()));
        } else {
            // Uses QRect's own integer arithmetic, so odd differences round the same way as a
            // window centred with moveCenter. For 760 by 500 on an area of 1366 by 728 at 0, 0 the
            // centre is 682, 363 and the corner 303, 114.
            QRect centred(QPoint(0, 0), size);
            centred.moveCenter(available.center());
            QCOMPARE(form->pos(), centred.topLeft());
        }
    }
};

QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
