// ShowMessageDialog: titles, icons, Swedish captions, button order, result codes, owner and
// placement.
#include "shared/vtDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {

// Push buttons of a box from left to right as the user sees them.
QList<QPushButton*> ButtonsInRow(QMessageBox& box) {
    QList<QPushButton*> list;
    for (QAbstractButton* b : box.buttons())
        if (auto* p = qobject_cast<QPushButton*>(b))
            list << p;
    std::sort(list.begin(), list.end(), [&box](QPushButton* a, QPushButton* b) {
        return a->mapTo(&box, QPoint(0, 0)).x() < b->mapTo(&box, QPoint(0, 0)).x();
    });
    return list;
}

QString StandardText(QDialogButtonBox::StandardButton b) {
    QDialogButtonBox box;
    return box.addButton(b)->text();
}

} // namespace

class TestVtDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Portledger")); }
    void cleanup() {
        SetDialogRunner({});
        SetDialogMainWindow(nullptr);
    }

    void showMessageDialog_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("captions"); // left to right
        QTest::addColumn<int>("press");            // index in captions
        QTest::addColumn<int>("result");

        const int ok = mbOKOnly;
        const int yesNo = MsgDlgSet(mbYes) | MsgDlgSet(mbNo);
        const int okCancel = MsgDlgSet(mbOK) | MsgDlgSet(mbCancel);
        const int ari = MsgDlgSet(mbAbort) | MsgDlgSet(mbRetry) | MsgDlgSet(mbIgnore);
        const int all = MsgDlgSet(mbAll) | MsgDlgSet(mbNoToAll) | MsgDlgSet(mbYesToAll);
        const QStringList ariText = {StandardText(QDialogButtonBox::Abort),
                                     StandardText(QDialogButtonBox::Retry),
                                     StandardText(QDialogButtonBox::Ignore)};
        const QStringList allText = {QStringLiteral("&All"), StandardText(QDialogButtonBox::NoToAll),
                                     StandardText(QDialogButtonBox::YesToAll)};

        QTest::newRow("error OK") << 1 << ok << "Fel" << int(QMessageBox::Critical) << QStringList{"OK"} << 0
                                  << 1;
        QTest::newRow("information OK")
            << 2 << ok << "Information" << int(QMessageBox::Information) << QStringList{"OK"} << 0 << 1;
        QTest::newRow("warning OK") << 0 << ok << "Varning" << int(QMessageBox::Warning) << QStringList{"OK"}
                                    << 0 << 1;
        QTest::newRow("confirmation Ja") << 3 << yesNo << "Verifiera" << int(QMessageBox::Question)
                                         << QStringList{"&Ja", "&Nej"} << 0 << 6;
        QTest::newRow("confirmation Nej") << 3 << yesNo << "Verifiera" << int(QMessageBox::Question)
                                          << QStringList{"&Ja", "&Nej"} << 1 << 7;
        QTest::newRow("OK Avbryt: Avbryt") << 0 << okCancel << "Varning" << int(QMessageBox::Warning)
                                           << QStringList{"OK", "Avbryt"} << 1 << 2;
        QTest::newRow("custom keeps app title")
            << 4 << ok << "Portledger" << int(QMessageBox::NoIcon) << QStringList{"OK"} << 0 << 1;
        QTest::newRow("abort") << 2 << ari << "Information" << int(QMessageBox::Information) << ariText << 0
                               << 3;
        QTest::newRow("retry") << 2 << ari << "Information" << int(QMessageBox::Information) << ariText << 1
                               << 4;
        QTest::newRow("ignore") << 2 << ari << "Information" << int(QMessageBox::Information) << ariText << 2
                                << 5;
        QTest::newRow("all") << 4 << all << "Portledger" << int(QMessageBox::NoIcon) << allText << 0 << 8;
        QTest::newRow("no to all") << 4 << all << "Portledger" << int(QMessageBox::NoIcon) << allText << 1
                                   << 9;
        QTest::newRow("yes to all") << 4 << all << "Portledger" << int(QMessageBox::NoIcon) << allText << 2
                                    << 10;
    }

    void showMessageDialog() {
        QFETCH(int, kind);
        QFETCH(int, buttons);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(QStringList, captions);
        QFETCH(int, press);
        QFETCH(int, result);

        bool ran = false;
        SetDialogRunner([&](QMessageBox& box) {
            ran = true;
            box.show();
            QCOMPARE(box.windowTitle(), title);
            QCOMPARE(int(box.icon()), icon);
            QCOMPARE(box.text(), QStringLiteral("Some text"));
            const QList<QPushButton*> row = ButtonsInRow(box);
            QStringList seen;
            for (QPushButton* b : row)
                seen << b->text();
            QCOMPARE(seen, captions);
            QTest::mouseClick(row.at(press), Qt::LeftButton);
        });
        const std::uint16_t code = ShowMessageDialog(std::string("Some text"), kind, TMsgDlgButtons(buttons));
        QVERIFY(ran);
        QCOMPARE(int(code), result);
    }

    // The real modal loop: a button pressed while the box waits closes it with its code.
    void modalLoopReturnsCode_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter on OK alone") << int(Qt::Key_Return) << int(mbOKOnly) << 1;
        QTest::newRow("Escape on OK alone") << int(Qt::Key_Escape) << int(mbOKOnly) << 1;
        QTest::newRow("Escape on OK Avbryt")
            << int(Qt::Key_Escape) << (MsgDlgSet(mbOK) | MsgDlgSet(mbCancel)) << 2;
        QTest::newRow("Enter on Ja Nej") << int(Qt::Key_Return) << (MsgDlgSet(mbYes) | MsgDlgSet(mbNo)) << 6;
        QTest::newRow("Escape on Ja Nej") << int(Qt::Key_Escape) << (MsgDlgSet(mbYes) | MsgDlgSet(mbNo)) << 7;
    }
    void modalLoopReturnsCode() {
        QFETCH(int, key);
        QFETCH(int, buttons);
        QFETCH(int, result);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = true;
            QTest::keyClick(box, Qt::Key(key));
        });
        const std::uint16_t code =
            ShowMessageDialog(QStringLiteral("x"), mtInformation, TMsgDlgButtons(buttons));
        QVERIFY(seen);
        QCOMPARE(int(code), result);
    }

    // Help sits last and does not close the box.
    void helpDoesNotClose() {
        SetDialogRunner([](QMessageBox& box) {
            box.show();
            const QList<QPushButton*> row = ButtonsInRow(box);
            QCOMPARE(row.size(), 2);
            QCOMPARE(row.at(0)->text(), QStringLiteral("OK"));
            QCOMPARE(row.at(1)->text(), StandardText(QDialogButtonBox::Help));
            QTest::mouseClick(row.at(1), Qt::LeftButton);
            QVERIFY(box.isVisible());
            QVERIFY(!box.clickedButton());
        });
        QCOMPARE(
            int(ShowMessageDialog(QStringLiteral("x"), mtInformation, MsgDlgSet(mbOK) | MsgDlgSet(mbHelp))),
            int(mrNone));
    }

    // Owned by the active window (or by nobody) and centred over the main window either way.
    void ownerAndPlacement_data() {
        QTest::addColumn<bool>("activeWindow");
        QTest::newRow("main window active") << true;
        QTest::newRow("no active window") << false;
    }
    void ownerAndPlacement() {
        QFETCH(bool, activeWindow);
        QMainWindow main;
        main.setGeometry(60, 40, 500, 400);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        SetDialogMainWindow(&main);
        if (activeWindow) {
            main.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&main));
        } else {
            QApplication::setActiveWindow(nullptr);
            QVERIFY(!QApplication::activeWindow());
        }
        QPoint boxCentre;
        QWidget* owner = &main;
        SetDialogRunner([&](QMessageBox& box) {
            owner = box.parentWidget();
            box.show();
            boxCentre = box.frameGeometry().center();
            ButtonsInRow(box).at(0)->click();
        });
        ShowMessageDialog(QStringLiteral("Placed"), mtError, mbOKOnly);
        QCOMPARE(owner, activeWindow ? static_cast<QWidget*>(&main) : nullptr);
        const QPoint mainCentre = main.frameGeometry().center();
        QVERIFY2(std::abs(boxCentre.x() - mainCentre.x()) <= 1 &&
                     std::abs(boxCentre.y() - mainCentre.y()) <= 1,
                 qPrintable(QStringLiteral("box centre %1,%2 main centre %3,%4")
                                .arg(boxCentre.x())
                                .arg(boxCentre.y())
                                .arg(mainCentre.x())
                                .arg(mainCentre.y())));
    }

    // Texts from the model are UTF-8 where valid, Latin-1 otherwise.
    void textDecoding() {
        QCOMPARE(AnsiToQString("Meridex\xC2\xAE"), QString::fromUtf8("Meridex\xC2\xAE"));
        QCOMPARE(AnsiToQString("Malm\xF6"), QString::fromLatin1("Malm\xF6"));
    }

    // The standard boxes: "Error" with OK, and the uncaught-error box with the app title.
    void standardBoxes() {
        QString title;
        QStringList captions;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        SetDialogRunner([&](QMessageBox& box) {
            box.show();
            title = box.windowTitle();
            icon = box.icon();
            captions.clear();
            for (QPushButton* b : ButtonsInRow(box))
                captions << b->text();
            ButtonsInRow(box).at(0)->click();
        });
        ShowErrorBox(nullptr, QStringLiteral("No device found"));
        QCOMPARE(title, QStringLiteral("Error"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(captions, QStringList{"OK"});
        ShowExceptionBox(nullptr, QStringLiteral("no such table: SysInfo"));
        QCOMPARE(title, QStringLiteral("Portledger"));
        QCOMPARE(captions, QStringList{"OK"});
    }

    // The error box leads with its plain sentence; the system's own texts, when given, are
    // under a Details button and not in the box's text.
    void errorBoxDetails_data() {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("shownDetails");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("system texts")
            << QStringLiteral("Error, setting for number of retries reached.\r\nDue to previous exception: "
                              "Timed out while waiting for data.")
            << QStringLiteral("Error, setting for number of retries reached.\nDue to previous exception: "
                              "Timed out while waiting for data.");
    }
    void errorBoxDetails() {
        QFETCH(QString, details);
        QFETCH(QString, shownDetails);
        QString text;
        QString detailed;
        QStringList captions;
        QStringList afterClicks;
        bool shownOnClick = false;
        SetDialogRunner([&](QMessageBox& box) {
            box.show();
            text = box.text();
            detailed = box.detailedText();
            captions.clear();
            for (QPushButton* b : ButtonsInRow(box))
                captions << b->text();
            // The details open and close under the same caption.
            for (QPushButton* b : ButtonsInRow(box))
                if (b->text() == QStringLiteral("Details")) {
                    b->click();
                    for (QWidget* w : box.findChildren<QWidget*>())
                        shownOnClick = shownOnClick || (w->isVisible() && w->inherits("QTextEdit"));
                    afterClicks << b->text();
                    b->click();
                    afterClicks << b->text();
                }
            for (QPushButton* b : ButtonsInRow(box))
                if (b->text() == QStringLiteral("OK"))
                    b->click();
        });
        const QString sentence =
            QStringLiteral("No answer from 127.0.0.10 after 3 tries of 5 s: check the address, "
                           "the community, and that the switch allows SNMP from this host.");
        ShowErrorBox(nullptr, sentence, details);
        SetDialogRunner({});
        QCOMPARE(text, sentence);
        QCOMPARE(detailed, shownDetails);
        if (details.isEmpty()) {
            QCOMPARE(captions, QStringList{"OK"});
        } else {
            QCOMPARE(captions, (QStringList{"OK", "Details"}));
            QCOMPARE(afterClicks, (QStringList{"Details", "Details"}));
            QVERIFY(shownOnClick);
        }
    }
};

QTEST_MAIN(TestVtDialogs)
#include "test_vtDialogs.moc"
