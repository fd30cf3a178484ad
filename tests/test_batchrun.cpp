// TfrmMain (Batchrun): the window as designed, its start parameters and file dialogs, and runs
// of real scripts against a SQLite file and the PostgreSQL test server.
#include "tests/DbTestSupport.h"

#include "batchrun/Main.h"
#include "platform/ProcessInfo.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>
#include <set>

namespace {

using dbtest::TTempDir;

// One message box as the window built it.
struct TBox {
    QMessageBox::Icon Icon;
    QString Title;
    QString Text;
    QMessageBox::StandardButtons Buttons;
    QString OkText;
};

// The program's version text as its resource carries it: four parts.
QString FourPartVersion() {
    QStringList parts = QStringLiteral(PL_TEST_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.join(QLatin1Char('.'));
}

// A window started with the given arguments (after the program path), whose boxes are
// recorded instead of shown.
class TForm {
public:
    explicit TForm(const std::vector<std::string>& args = {}) {
        FArgs = {"/opt/batchrun/batchrun"};
        FArgs.insert(FArgs.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : FArgs)
            argv.push_back(a.data());
        vt::SetProcessArguments(static_cast<int>(argv.size()), argv.data());
        Form = std::make_unique<TfrmMain>();
        Form->MessageBoxRunner = [this](QMessageBox& box) {
            QAbstractButton* ok = box.button(QMessageBox::Ok);
            Boxes.push_back({box.icon(), box.windowTitle(), box.text(), box.standardButtons(),
                             ok ? ok->text() : QString()});
        };
    }
    TfrmMain* operator->() const { return Form.get(); }
    // Waits for the end of the run that done watches (the script runs on a thread of its own).
    static bool WaitDone(QSignalSpy& done) { return !done.isEmpty() || done.wait(60000); }
    // Presses "Kör script" and returns the box the run ended with.
    TBox Run() {
        const std::size_t before = Boxes.size();
        QSignalSpy done(Form.get(), &TfrmMain::RunDone);
        QTest::mouseClick(Form->btnRun, Qt::LeftButton);
        if (!WaitDone(done) || Boxes.size() != before + 1)
            return {QMessageBox::NoIcon,
                    QString(),
                    QStringLiteral("<%1 boxes>").arg(Boxes.size() - before),
                    {},
                    QString()};
        return Boxes.back();
    }

    std::unique_ptr<TfrmMain> Form;
    std::vector<TBox> Boxes;

private:
    std::vector<std::string> FArgs;
};

// The suite's database on the PostgreSQL test server; dropped in cleanupTestCase, before the
// ODBC libraries go away at exit.
std::optional<dbtest::TPgDatabase>& SharedPg() {
    static auto* db = new std::optional<dbtest::TPgDatabase>;
    return *db;
}

// A test database of one backend, with a UDL file that describes it.
class TTestDb {
public:
    explicit TTestDb(const QString& backend, const std::string& name = "db") : FBackend(backend) {
        FUdl = FDir / (name + ".udl");
        if (backend == QLatin1String("sqlite")) {
            const std::string file = FDir / (name + ".sqlite");
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_exec(db, "CREATE TABLE seed(x INTEGER);", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            dbtest::WriteUdl(FUdl, "Provider=SQLite;Data Source=" + file);
            return;
        }
        if (backend == QLatin1String("scripted")) {
            dbtest::WriteUdl(FUdl, dbtest::ScriptedOdbcConnectionString());
            return;
        }
        // One database on the server for the whole suite, emptied for each test: creating a
        // database per test costs half a second each.
        auto& shared = SharedPg();
        static std::string why;
        if (!shared && why.empty()) {
            const dbtest::TPgServer pg = dbtest::PgServer();
            if (pg.Found)
                shared.emplace(pg);
            else
                why = pg.Why;
        }
        if (!shared) {
            Why = why;
            return;
        }
        vt::TDbConnection admin;
        admin.SetConnectionString(shared->ConnectionString());
        admin.Open();
        admin.Execute("DROP SCHEMA public CASCADE; CREATE SCHEMA public;");
        dbtest::WriteUdl(FUdl, shared->ConnectionString());
    }
    bool Ready() const { return Why.empty(); }
    const std::string& Udl() const { return FUdl; }
    std::string Path(const std::string& name) const { return FDir / name; }
    bool IsPostgres() const { return FBackend == QLatin1String("postgresql"); }

    // The column "v" of every row of sql, read over a connection of its own.
    QStringList Column(const std::string& sql) const {
        vt::TDbConnection conn;
        conn.SetConnectionString("FILE NAME=" + FUdl);
        conn.Open();
        vt::TDbQuery query(conn);
        query.SetSQL(sql);
        query.Open();
        QStringList values;
        for (; !query.Eof(); query.Next())
            values << QString::fromStdString(query.FieldByName("v"));
        return values;
    }

    std::string Why;

private:
    QString FBackend;
    TTempDir FDir;
    std::string FUdl;
};

#define REQUIRE_DB(db)                                                                                       \
    if (!(db).Ready())                                                                                       \
    QFAIL((db).Why.c_str())

void WriteFile(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Bytes of a literal, NUL bytes included.
template <std::size_t N> QByteArray Bytes(const char (&text)[N]) {
    return QByteArray(text, static_cast<qsizetype>(N - 1));
}

void AddBackendRows() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

const QString Done = QStringLiteral("Scriptet har utförts!");

void VerifyInformation(const TBox& box) {
    QCOMPARE(box.Text, Done);
    QCOMPARE(box.Title, QStringLiteral("Information"));
    QCOMPARE(box.Icon, QMessageBox::Information);
    QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.OkText, QStringLiteral("OK"));
}

void VerifyError(const TBox& box) {
    QCOMPARE(box.Title, QStringLiteral("Error"));
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.OkText, QStringLiteral("OK"));
}

} // namespace

class TestBatchrun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Batchrun")); }
    void cleanupTestCase() { SharedPg().reset(); }

    void windowAsDesigned() {
        TForm form;
        QCOMPARE(form->windowTitle(), QStringLiteral("Batchrun"));
        QCOMPARE(form->size(), QSize(397, 129));
        QCOMPARE(form->minimumWidth(), 277);
        QCOMPARE(form->minimumHeight(), 129);
        QCOMPARE(form->maximumHeight(), 129);
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form->font().pixelSize(), 11);
        QCOMPARE(form->lblUDL->text(), QStringLiteral("UDL"));
        QCOMPARE(form->lblScript->text(), QStringLiteral("Script"));
        QCOMPARE(form->btnRun->text(), QStringLiteral("Kör script"));
        QVERIFY(form->btnRun->isDefault());
        for (QLabel* label : {form->lblUDL, form->lblScript})
            QCOMPARE(label->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
        const QString hint = QStringLiteral("Dubbelklicka för att bläddra efter filen");
        QCOMPARE(form->txtUDL->toolTip(), hint);
        QCOMPARE(form->txtScript->toolTip(), hint);
        QVERIFY(!form->connDB.Connected());
    }

    // Client geometry at the designed width and after the user widened or narrowed the window:
    // the edits grow, the button keeps its distance to the right and bottom edges.
    void anchors_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("designed") << 397;
        QTest::newRow("wider") << 600;
        QTest::newRow("narrowest") << 277;
    }
    void anchors() {
        QFETCH(int, width);
        const int dw = width - 397;
        const std::pair<const char*, QRect> expected[] = {
            {"lblUDL", QRect(15, 15, 50, 21)},        {"lblScript", QRect(15, 45, 50, 21)},
            {"txtUDL", QRect(65, 15, 322 + dw, 21)},  {"txtScript", QRect(65, 45, 322 + dw, 21)},
            {"btnRun", QRect(287 + dw, 75, 100, 25)}, {"sbMain", QRect(0, 110, width, 19)},
        };
        TForm form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Form.get()));
        // The height is fixed: asking for more changes only the width.
        form->resize(width, 300);
        QCOMPARE(form->size(), QSize(width, 129));
        for (const auto& [name, geometry] : expected) {
            auto* widget = form->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(widget, name);
            QCOMPARE(QRect(widget->mapTo(form.Form.get(), QPoint(0, 0)), widget->size()), geometry);
        }
    }

    void tabOrderStartsAtUdl() {
        TForm form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Form.get()));
        QApplication::setActiveWindow(form.Form.get());
        QTRY_COMPARE(QApplication::focusWidget(), form->txtUDL);
        const QList<QWidget*> expected = {form->txtScript, form->btnRun, form->txtUDL};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QCOMPARE(form->lblUDL->focusPolicy(), Qt::NoFocus);
    }

    // The test program carries its own version section, as Batchrun does.
    void statusPanels() {
        TForm form;
        QCOMPARE(form->sbPanel0->text(), QStringLiteral("Copyright " PL_TEST_COPYRIGHT));
        QCOMPARE(form->sbPanel1->text(), QStringLiteral("Version ") + FourPartVersion());
        QCOMPARE(form->sbPanel2->text(), QString());
        QCOMPARE(form->sbPanel0->width(), 160);
        QCOMPARE(form->sbPanel1->width(), 100);
        QVERIFY(form->sbPanel2->minimumWidth() >= 50);
        QCOMPARE(form->sbPanel0->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(form->sbPanel1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(form->sbPanel2->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QVERIFY(form->sbPanel0->x() < form->sbPanel1->x());
        QVERIFY(form->sbPanel1->x() < form->sbPanel2->x());
    }

    void dialogsFilterAndExtension_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("suffix");
        // Qt's Windows dialogs spell "every file" the Windows way.
#ifdef _WIN32
        const QString all = QStringLiteral("Alla filer (*.*)");
#else
        const QString all = QStringLiteral("Alla filer (*)");
#endif
        QTest::newRow("udl") << "dlgOpenUDL" << QStringList{"Universal Data Link (*.udl)", all} << "UDL";
        QTest::newRow("script") << "dlgOpenScript" << QStringList{"SQL script (*.sql)", all} << "sql";
    }
    void dialogsFilterAndExtension() {
        QFETCH(QString, dialog);
        QFETCH(QStringList, filters);
        QFETCH(QString, suffix);
        TForm form;
        auto* dlg = form->findChild<QFileDialog*>(dialog);
        QVERIFY(dlg);
        QCOMPARE(dlg->nameFilters(), filters);
        QCOMPARE(dlg->defaultSuffix(), suffix);
        QVERIFY(dlg->testOption(QFileDialog::HideNameFilterDetails));
        QCOMPARE(dlg->acceptMode(), QFileDialog::AcceptOpen);
    }

    // Parameters only fill the fields: nothing runs, no box, no connection.
    void parametersFillFields_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("udl");
        QTest::addColumn<QString>("script");
        QTest::newRow("both") << QStringList{"/UDL=/data/x.udl", "/SCRIPT=/data/y.sql"} << "/data/x.udl"
                              << "/data/y.sql";
        QTest::newRow("lower case") << QStringList{"/udl=/data/x.udl", "/script=/data/y.sql"} << "/data/x.udl"
                                    << "/data/y.sql";
        QTest::newRow("blank in path") << QStringList{"/UDL=/data/Stock db.udl"} << "/data/Stock db.udl"
                                       << "";
        QTest::newRow("none") << QStringList{} << ""
                              << "";
        QTest::newRow("script only") << QStringList{"/SCRIPT=C:\\y.sql"} << ""
                                     << "C:\\y.sql";
    }
    void parametersFillFields() {
        QFETCH(QStringList, args);
        QFETCH(QString, udl);
        QFETCH(QString, script);
        std::vector<std::string> argv;
        for (const QString& a : args)
            argv.push_back(a.toStdString());
        TForm form(argv);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Form.get()));
        QCoreApplication::processEvents();
        QCOMPARE(form->txtUDL->text(), udl);
        QCOMPARE(form->txtScript->text(), script);
        QVERIFY(form.Boxes.empty());
        QVERIFY(!form->connDB.Connected());
    }

    // Double-click: the field's text is proposed; cancel keeps it, a confirmed file replaces it
    // with the full path, and a typed name without extension gets the dialog's default one.
    void browse_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("action");   // cancel, pick, type
        QTest::addColumn<QString>("expected"); // file name in the temp folder; "" = unchanged
        QTest::newRow("udl cancel") << "txtUDL"
                                    << "cancel"
                                    << "";
        QTest::newRow("udl pick") << "txtUDL"
                                  << "pick"
                                  << "picked.udl";
        QTest::newRow("udl typed") << "txtUDL"
                                   << "type"
                                   << "typed.UDL";
        QTest::newRow("script cancel") << "txtScript"
                                       << "cancel"
                                       << "";
        QTest::newRow("script pick") << "txtScript"
                                     << "pick"
                                     << "picked.udl";
        QTest::newRow("script typed") << "txtScript"
                                      << "type"
                                      << "typed.sql";
    }
    void browse() {
        QFETCH(QString, edit);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        TTempDir dir;
        const QString proposed = QString::fromStdString(dir / "current.txt");
        WriteFile(dir / "current.txt", "x");
        WriteFile(dir / "picked.udl", "x");
        TForm form;
        auto* field = form->findChild<QLineEdit*>(edit);
        QVERIFY(field);
        field->setText(proposed);
        int shown = 0;
        QStringList offered;
        form->FileDialogRunner = [&](QFileDialog& dlg) {
            ++shown;
            offered = dlg.selectedFiles();
            if (action == QLatin1String("cancel")) {
                dlg.reject();
            } else if (action == QLatin1String("pick")) {
                dlg.selectFile(QString::fromStdString(dir / "picked.udl"));
                static_cast<QDialog&>(dlg).accept(); // the dialog's own accept logic
            } else {
                // A relative name is what typing into the name field gives.
                dlg.selectFile(QStringLiteral("typed"));
                static_cast<QDialog&>(dlg).accept(); // the dialog's own accept logic
            }
        };
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Form.get()));
        QTest::mouseDClick(field, Qt::LeftButton);
        QCOMPARE(shown, 1);
        QCOMPARE(offered, QStringList{proposed});
        QCOMPARE(field->text(),
                 expected.isEmpty() ? proposed : QString::fromStdString(dir / expected.toStdString()));
        QVERIFY(form.Boxes.empty());
    }

    // LF, CR and CR LF in one file: the database gets CR LF only, and a final CR LF.
    void lineEndsBecomeCrLf_data() {
        AddBackendRows();
    }
    void lineEndsBecomeCrLf() {
        QFETCH(QString, backend);
        TTestDb db(backend);
        REQUIRE_DB(db);
        const QByteArray script = "CREATE TABLE t (id INTEGER, body VARCHAR(100));\n"
                                  "INSERT INTO t VALUES (1, 'a\rb\nc\r\nd');\r"
                                  "INSERT INTO t VALUES (2, 'single line');\n"
                                  "CREATE TABLE seen AS SELECT 'x' AS v;";
        WriteFile(db.Path("mixed.sql"), script);
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + db.Path("mixed.sql")});
        VerifyInformation(form.Run());
        QCOMPARE(db.Column("SELECT body AS v FROM t ORDER BY id"),
                 (QStringList{"a\r\nb\r\nc\r\nd", "single line"}));
        if (db.IsPostgres()) {
            // The server's own record of the one query it received.
            form->txtScript->setText(QString::fromStdString(db.Path("echo.sql")));
            const QByteArray echo =
                "DROP TABLE seen;\nCREATE TABLE seen AS SELECT current_query() AS v;\nSELECT 1;";
            WriteFile(db.Path("echo.sql"), echo);
            VerifyInformation(form.Run());
            QCOMPARE(db.Column("SELECT v FROM seen"),
                     QStringList{"DROP TABLE seen;\r\nCREATE TABLE seen AS SELECT current_query() AS "
                                 "v;\r\nSELECT 1;\r\n"});
        }
    }

    // 8-bit text: UTF-8 as it stands (without its BOM), a Windows-1252 file (not valid UTF-8) by
    // that code page.
    void scriptCodePage_data() {
        AddBackendRows();
    }
    void scriptCodePage() {
        QFETCH(QString, backend);
        TTestDb db(backend);
        REQUIRE_DB(db);
        WriteFile(db.Path("utf8.sql"), "CREATE TABLE t (id INTEGER, v VARCHAR(50));\n"
                                       "INSERT INTO t VALUES (1, 'Sm\xC3\xB6rg\xC3\xA5s \xE2\x82\xAC');\n");
        WriteFile(db.Path("cp1252.sql"), "INSERT INTO t VALUES (2, 'Sm\xF6rg\xE5s \x80');\n");
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + db.Path("utf8.sql")});
        VerifyInformation(form.Run());
        form->txtScript->setText(QString::fromStdString(db.Path("cp1252.sql")));
        VerifyInformation(form.Run());
        WriteFile(db.Path("bom.sql"),
                  "\xEF\xBB\xBFINSERT INTO t VALUES (3, 'Sm\xC3\xB6rg\xC3\xA5s \xE2\x82\xAC');\n");
        form->txtScript->setText(QString::fromStdString(db.Path("bom.sql")));
        VerifyInformation(form.Run());
        const QString smorgas = QStringLiteral("Smörgås €");
        QCOMPARE(db.Column("SELECT v FROM t ORDER BY id"), (QStringList{smorgas, smorgas, smorgas}));
    }

    // An empty file is sent as an empty command text. SQLite runs it; the ODBC driver manager
    // refuses a zero-length statement, and that refusal is shown, not reported as success.
    void emptyScript_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("text");
        QTest::newRow("sqlite") << "sqlite" << Done;
        QTest::newRow("postgresql") << "postgresql"
                                    << "Invalid string or buffer length";
    }
    void emptyScript() {
        QFETCH(QString, backend);
        QFETCH(QString, text);
        TTestDb db(backend);
        REQUIRE_DB(db);
        WriteFile(db.Path("empty.sql"), "");
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + db.Path("empty.sql")});
        const TBox box = form.Run();
        if (text == Done)
            VerifyInformation(box);
        else
            VerifyError(box);
        QVERIFY2(box.Text.contains(text), qPrintable(box.Text));
        QVERIFY(form->connDB.Connected());
    }

    // A script that cannot be read: the file error with the absolute path, and the connection
    // opened by this run stays open.
    void unreadableScript_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("script"); // relative to the database's folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("sqlite missing") << "sqlite"
                                        << "missing.sql"
                                        << "No such file or directory";
        QTest::newRow("sqlite folder") << "sqlite"
                                       << "sub/."
                                       << "Is a directory";
        QTest::newRow("sqlite missing folder") << "sqlite"
                                               << "nowhere/../nowhere/x.sql"
                                               << "No such file or directory";
        QTest::newRow("postgresql missing") << "postgresql"
                                            << "missing.sql"
                                            << "No such file or directory";
    }
    void unreadableScript() {
        QFETCH(QString, backend);
        QFETCH(QString, script);
        QFETCH(QString, reason);
        TTestDb db(backend);
        REQUIRE_DB(db);
        QVERIFY(QDir().mkpath(QString::fromStdString(db.Path("sub"))));
        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(db.Path(""))));
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + script.toStdString()});
        const TBox box = form.Run();
        QDir::setCurrent(oldCwd);
        VerifyError(box);
        const QString absolute =
            QDir::cleanPath(QString::fromStdString(db.Path("")) + QLatin1Char('/') + script);
        QCOMPARE(box.Text, QStringLiteral("Cannot open file \"%1\". %2").arg(absolute, reason));
        QVERIFY(form->connDB.Connected());
    }

    // Each press closes the connection and opens it again from the current UDL path: a
    // per-connection temporary table is new each time, and a changed path takes effect.
    void twoPressesTwoConnections_data() {
        AddBackendRows();
    }
    void twoPressesTwoConnections() {
        QFETCH(QString, backend);
        TTestDb db(backend);
        REQUIRE_DB(db);
        const char* pid = db.IsPostgres() ? "pg_backend_pid()" : "0";
        WriteFile(db.Path("setup.sql"), "CREATE TABLE runs (v VARCHAR(20));");
        WriteFile(db.Path("run.sql"), QByteArray("CREATE TEMP TABLE scratch (x INTEGER);\n"
                                                 "INSERT INTO runs SELECT CAST(") +
                                          pid + " AS VARCHAR(20));\n");
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + db.Path("setup.sql")});
        VerifyInformation(form.Run());
        form->txtScript->setText(QString::fromStdString(db.Path("run.sql")));
        VerifyInformation(form.Run());
        VerifyInformation(form.Run());
        const QStringList runs = db.Column("SELECT v FROM runs");
        QCOMPARE(runs.size(), 2);
        if (db.IsPostgres())
            QVERIFY2(runs[0] != runs[1], qPrintable(runs.join(',')));

        // Another database named at the next press.
        TTestDb other(QStringLiteral("sqlite"), "other");
        WriteFile(other.Path("mark.sql"),
                  "CREATE TABLE mark (v VARCHAR(5));\nINSERT INTO mark VALUES ('here');");
        form->txtUDL->setText(QString::fromStdString(other.Udl()));
        form->txtScript->setText(QString::fromStdString(other.Path("mark.sql")));
        VerifyInformation(form.Run());
        QCOMPARE(other.Column("SELECT v FROM mark"), QStringList{"here"});
    }

    // The database's own text reaches the error box; the connection stays open. An error after a
    // statement that touched no rows is shown too, also from a server that streams a batch's
    // results one by one (the scripted ODBC driver).
    void scriptErrorShowsDatabaseText_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("text");
        const QByteArray afterRows = "SELECT 1;\nINSERT INTO nosuch VALUES (1);\n";
        const QByteArray afterNoRows = "UPDATE seed SET x = 1 WHERE 1 = 0;\nINSERT INTO nosuch VALUES (1);\n";
        QTest::newRow("sqlite") << "sqlite" << afterRows << "no such table: nosuch";
        QTest::newRow("postgresql") << "postgresql" << afterRows << "relation \"nosuch\" does not exist";
        QTest::newRow("sqlite after no rows") << "sqlite" << afterNoRows << "no such table: nosuch";
        QTest::newRow("postgresql after no rows")
            << "postgresql" << QByteArray("CREATE TABLE seed (x INTEGER);\n") + afterNoRows
            << "relation \"nosuch\" does not exist";
        QTest::newRow("streamed batch after no rows")
            << "scripted" << QByteArray("nodata;\nerror 42S02 Invalid object name 'nosuch'.\n")
            << "Invalid object name 'nosuch'.";
    }
    void scriptErrorShowsDatabaseText() {
        QFETCH(QString, backend);
        QFETCH(QByteArray, script);
        QFETCH(QString, text);
        TTestDb db(backend);
        REQUIRE_DB(db);
        WriteFile(db.Path("bad.sql"), script);
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + db.Path("bad.sql")});
        const TBox box = form.Run();
        VerifyError(box);
        QVERIFY2(box.Text.contains(text), qPrintable(box.Text));
        QVERIFY(form->connDB.Connected());
    }

    // A script that holds a NUL byte runs no part of it: the error names the file and where the
    // byte is (offset from 0, line as the script's line breaks count), and a UTF-16 file as such.
    void nulByteRunsNothing_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("where");
        const QByteArray inserts =
            Bytes("INSERT INTO runs VALUES ('a');\r\nINSERT INTO runs VALUES ('b');\0\n"
                  "INSERT INTO runs VALUES ('c');\n");
        QTest::newRow("sqlite") << "sqlite" << inserts << "at offset 62 (line 2).";
        QTest::newRow("postgresql") << "postgresql" << inserts << "at offset 62 (line 2).";
        QTest::newRow("lone CR and CR LF")
            << "sqlite"
            << Bytes("INSERT INTO runs VALUES ('a');\rINSERT INTO runs VALUES ('b');\r\r\n-- \0\n")
            << "at offset 67 (line 4).";
        QTest::newRow("utf-16") << "sqlite" << Bytes("\xFF\xFEI\0N\0S\0E\0R\0T\0")
                                << "at offset 3 (line 1). It is UTF-16 text; save it as ANSI or UTF-8.";
    }
    void nulByteRunsNothing() {
        QFETCH(QString, backend);
        QFETCH(QByteArray, script);
        QFETCH(QString, where);
        TTestDb db(backend);
        REQUIRE_DB(db);
        WriteFile(db.Path("setup.sql"), "CREATE TABLE runs (v VARCHAR(5));");
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + db.Path("setup.sql")});
        VerifyInformation(form.Run());
        WriteFile(db.Path("nul.sql"), script);
        form->txtScript->setText(QString::fromStdString(db.Path("nul.sql")));
        const TBox box = form.Run();
        VerifyError(box);
        QCOMPARE(box.Text, QStringLiteral("The script \"%1\" holds a NUL byte %2")
                               .arg(QString::fromStdString(db.Path("nul.sql")), where));
        QCOMPARE(db.Column("SELECT v FROM runs"), QStringList());
        QVERIFY(form->connDB.Connected());
    }

    // The UDL field goes to the connection unchanged after "FILE NAME="; a failure to open
    // shows the database layer's text and leaves the connection closed.
    void connectionString() {
        TTestDb db(QStringLiteral("sqlite"));
        WriteFile(db.Path("ok.sql"), "SELECT 1;");
        TForm form;
        const QString padded = QStringLiteral("  ") + QString::fromStdString(db.Udl()) + QStringLiteral(" ");
        form->txtUDL->setText(padded);
        form->txtScript->setText(QString::fromStdString(db.Path("ok.sql")));
        VerifyInformation(form.Run());
        QCOMPARE(QString::fromStdString(form->connDB.ConnectionString()),
                 QStringLiteral("FILE NAME=") + padded);
    }

    void udlFailures_data() {
        QTest::addColumn<QString>("udl");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << ""
                               << "No data link file was named.";
        QTest::newRow("missing") << "/nonexistent/x.udl"
                                 << "Cannot open file \"/nonexistent/x.udl\". No such file or directory";
    }
    void udlFailures() {
        QFETCH(QString, udl);
        QFETCH(QString, text);
        TTestDb db(QStringLiteral("sqlite"));
        WriteFile(db.Path("ok.sql"), "SELECT 1;");
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + db.Path("ok.sql")});
        VerifyInformation(form.Run());
        QVERIFY(form->connDB.Connected());
        form->txtUDL->setText(udl);
        const TBox box = form.Run();
        VerifyError(box);
        QCOMPARE(box.Text, text);
        QVERIFY(!form->connDB.Connected());
    }

    // The README's example: batchrun/example.sql on the demo inventory and its data link.
    void demoInventoryExample() {
        TTempDir dir;
        const std::string source = PL_SOURCE_DIR;
        QFile sql(QString::fromStdString(source + "/tools/demo/inventory.sql"));
        QVERIFY(sql.open(QIODevice::ReadOnly));
        const std::string inventory = dir / "inventory.sqlite";
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(inventory.c_str(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, sql.readAll().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(rc, SQLITE_OK);
        QVERIFY(QFile::copy(QString::fromStdString(source + "/tools/demo/Meridex.UDL"),
                            QString::fromStdString(dir / "Meridex.UDL")));
        TForm form({"/UDL=" + (dir / "Meridex.UDL"), "/SCRIPT=" + source + "/batchrun/example.sql"});
        VerifyInformation(form.Run());
        vt::TDbConnection conn;
        conn.SetConnectionString("FILE NAME=" + (dir / "Meridex.UDL"));
        conn.Open();
        vt::TDbQuery query(conn);
        query.SetSQL("SELECT SysInfoComputerName || '=' || SysInfoValue AS v FROM SysInfo "
                     "WHERE SysInfoComputerName IN ('PC23', 'PRN-2F-NORTH') ORDER BY 1");
        query.Open();
        QStringList rows;
        for (; !query.Eof(); query.Next())
            rows << QString::fromStdString(query.FieldByName("v"));
        QCOMPARE(rows, (QStringList{"PC23=54-E1-AD-7C-12-12", "PRN-2F-NORTH=00-80-77-9E-12-70"}));
    }

    // Enter in either field presses the default button.
    void enterRuns_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("udl") << "txtUDL";
        QTest::newRow("script") << "txtScript";
    }
    void enterRuns() {
        QFETCH(QString, edit);
        TTestDb db(QStringLiteral("sqlite"));
        WriteFile(db.Path("ins.sql"), "INSERT INTO seed VALUES (7);");
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + db.Path("ins.sql")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Form.get()));
        QSignalSpy done(form.Form.get(), &TfrmMain::RunDone);
        QTest::keyClick(form->findChild<QLineEdit*>(edit), Qt::Key_Return);
        QVERIFY(TForm::WaitDone(done));
        QCOMPARE(form.Boxes.size(), std::size_t(1));
        VerifyInformation(form.Boxes.back());
        QCOMPARE(db.Column("SELECT x AS v FROM seed"), QStringList{"7"});
    }

    // A script that waits for a lock the test holds: meanwhile the window's event loop runs (a
    // timer fires), "Kör script" is disabled under a busy cursor, and a second press, Enter and
    // a close do nothing. Once the lock goes, the run ends as any run does, and the close that
    // was asked for follows its box.
    void longRunKeepsTheWindowResponsive_data() {
        AddBackendRows();
    }
    void longRunKeepsTheWindowResponsive() {
        QFETCH(QString, backend);
        TTestDb db(backend);
        REQUIRE_DB(db);
        const QByteArray count = "CREATE TABLE counted AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                 "SELECT x + 1 FROM c WHERE x < 100000) SELECT count(*) AS v FROM c;\n";
        // SQLite: the script's write waits (busy time-out 5 s) while the test holds the write
        // lock. PostgreSQL: the script waits for an advisory lock the test holds.
        vt::TDbConnection holder;
        holder.SetConnectionString("FILE NAME=" + db.Udl());
        holder.Open();
        if (db.IsPostgres()) {
            WriteFile(db.Path("long.sql"),
                      "SELECT pg_advisory_lock(4711);\n" + count + "SELECT pg_advisory_unlock(4711);\n");
            holder.Execute("SELECT pg_advisory_lock(4711)");
        } else {
            WriteFile(db.Path("long.sql"), count);
            holder.BeginTrans();
        }
        TForm form({"/UDL=" + db.Udl(), "/SCRIPT=" + db.Path("long.sql")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.Form.get()));
        QSignalSpy done(form.Form.get(), &TfrmMain::RunDone);
        QTest::mouseClick(form->btnRun, Qt::LeftButton);

        QVERIFY(form->Running());
        QVERIFY(!form->btnRun->isEnabled());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTimer timer;
        QSignalSpy ticks(&timer, &QTimer::timeout);
        timer.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 4000);
        QTest::mouseClick(form->btnRun, Qt::LeftButton);
        QTest::keyClick(form->txtScript, Qt::Key_Return);
        form->btnRunClick();
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QVERIFY(done.isEmpty());
        QVERIFY(form.Boxes.empty());

        if (db.IsPostgres())
            holder.Execute("SELECT pg_advisory_unlock(4711)");
        else
            holder.CommitTrans();
        QVERIFY(TForm::WaitDone(done));
        QCOMPARE(done.size(), 1);
        QCOMPARE(form.Boxes.size(), std::size_t(1));
        VerifyInformation(form.Boxes.back());
        QCOMPARE(db.Column("SELECT v FROM counted"), QStringList{"100000"});
        QVERIFY(!form->Running());
        QVERIFY(form->btnRun->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(form->connDB.Connected());
        QVERIFY(!form->isVisible());
    }
};

QTEST_MAIN(TestBatchrun)
#include "test_batchrun.moc"
