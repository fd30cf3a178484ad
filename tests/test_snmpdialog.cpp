// The SNMP dialog and the window's use of it: fields by version and level, the values a query
// gets (also a neighbour's), the Community box under v3, the settings file without passphrases,
// and a start without a desktop keyring, which asks for the passphrases again. Queries go to
// 127.0.0.x addresses where nothing answers.
#include "MainFormFixture.h"

#include "gui/ResultTree.h"
#include "gui/SnmpDialog.h"
#include "gui/SnmpKeyring.h"
#include "gui/SweepDialog.h"
#include "platform/ProcessInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(TSnmpVersion)
Q_DECLARE_METATYPE(TSnmpSecurityLevel)

// What a session chose before the window closed, for the settings file test.
struct TSessionChoices {
    QString Address;
    bool VirtualPorts = false;
    std::function<void(TSnmpDialog&)> Snmp;   // none: the SNMP dialog is not opened
    std::function<void(TSweepDialog&)> Sweep; // none: the sweep dialog is not opened
};
Q_DECLARE_METATYPE(TSessionChoices)

namespace {

const char* const AuthSecret = "planted-auth-Passphrase-31";
const char* const PrivSecret = "planted-priv-Passphrase-47";
const std::string SettingsDataDir = PL_SETTINGS_DATA;

QSettings Settings() {
    return QSettings(QStringLiteral("Veltrana"), QStringLiteral("Portledger"));
}

// The file with the tree's widths blanked: they follow the fonts of the machine, and the
// tree's own tests keep them.
QByteArray WithoutWidths(QByteArray bytes) {
    static const QRegularExpression width(QStringLiteral("(RealWidth|RealMinWidth)=\\d+"));
    return QString::fromUtf8(bytes).replace(width, QStringLiteral("\\1=")).toUtf8();
}

template <typename T> void Choose(QComboBox* box, T value) {
    const int i = box->findData(static_cast<int>(value));
    QVERIFY(i >= 0);
    box->setCurrentIndex(i);
}

// Fills the dialog for a v3 authPriv query of user "ops".
void FillV3(TSnmpDialog& d, bool remember) {
    Choose(d.cbVersion, TSnmpVersion::V3);
    d.txtUser->setText(QStringLiteral("ops"));
    Choose(d.cbLevel, TSnmpSecurityLevel::AuthPriv);
    Choose(d.cbAuthProtocol, TSnmpAuthProtocol::SHA256);
    d.txtAuthPassphrase->setText(QString::fromLatin1(AuthSecret));
    Choose(d.cbPrivProtocol, TSnmpPrivProtocol::AES256);
    d.txtPrivPassphrase->setText(QString::fromLatin1(PrivSecret));
    d.txtContext->setText(QStringLiteral("vlan-20"));
    d.chkRemember->setChecked(remember);
}

} // namespace

class TestSnmpDialog : public QObject {
    Q_OBJECT

    QTemporaryDir temp;
    // Every box of a test (the missing inventory's at each start, the runs' errors).
    std::unique_ptr<TBoxRecorder> boxes;

    // A window whose runs fail fast and record the credentials they were given.
    // keyring, when given, watches the keyring's answer from the start.
    std::unique_ptr<TTestForm> Start(std::vector<TSnmpCredentials>& runs,
                                     std::unique_ptr<QSignalSpy>* keyring = nullptr) {
        auto form = std::make_unique<TTestForm>();
        if (keyring)
            *keyring = std::make_unique<QSignalSpy>(form.get(), &TMainForm::KeyringReadDone);
        form->Hooks.InventoryUdlPath = temp.filePath(QStringLiteral("nowhere/Meridex.UDL")).toStdString();
        const std::string logDir = temp.path().toStdString();
        form->Hooks.OnConfigureThread = [logDir, &runs](TSNMPThread& t) {
            t.Settings.TimeoutMs = 100;
            t.Settings.Retries = 0;
            t.Settings.LogDirectory = logDir;
            TSnmpCredentials c = t.Settings.Credentials;
            c.Community = t.Settings.Credentials.Community;
            runs.push_back(c);
        };
        QSignalSpy started(form.get(), &TMainForm::StartupDone);
        form->show();
        if (!started.wait(5000))
            qWarning("start-up steps did not run");
        return form;
    }

    static bool WaitDone(TMainForm& form) {
        if (!form.QueryRunning())
            return true;
        QSignalSpy done(&form, &TMainForm::DiscoveryDone);
        return done.wait(10000);
    }

    // Everything a run or a close may have written, to look for the passphrases in.
    QByteArray Written() const {
        QByteArray all;
        for (const QString& name :
             {QStringLiteral("config/Veltrana/Portledger.conf"), QStringLiteral("Portledger.log")}) {
            QFile f(temp.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

private slots:
    void initTestCase() {
        QVERIFY(temp.isValid());
        // No desktop keyring, whatever the machine runs: the session bus is nowhere.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pl-no-bus");
        QCoreApplication::setApplicationName(QStringLiteral("Portledger"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           temp.filePath(QStringLiteral("config")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           temp.filePath(QStringLiteral("config")));
        const char* argv[] = {"portledger"};
        vt::SetProcessArguments(1, const_cast<char**>(argv));
    }
    void init() {
        Settings().clear();
        Settings().sync();
        QFile::remove(temp.filePath(QStringLiteral("Portledger.log")));
        boxes = std::make_unique<TBoxRecorder>();
    }
    void cleanup() { boxes.reset(); }

    void fieldsFollowVersionAndLevel_data() {
        QTest::addColumn<TSnmpVersion>("version");
        QTest::addColumn<TSnmpSecurityLevel>("level");
        QTest::addColumn<bool>("v3");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<bool>("priv");
        using V = TSnmpVersion;
        using L = TSnmpSecurityLevel;
        QTest::newRow("v1") << V::V1 << L::AuthPriv << false << false << false;
        QTest::newRow("v2c") << V::V2c << L::AuthPriv << false << false << false;
        QTest::newRow("v3 noAuthNoPriv") << V::V3 << L::NoAuthNoPriv << true << false << false;
        QTest::newRow("v3 authNoPriv") << V::V3 << L::AuthNoPriv << true << true << false;
        QTest::newRow("v3 authPriv") << V::V3 << L::AuthPriv << true << true << true;
    }
    void fieldsFollowVersionAndLevel() {
        QFETCH(TSnmpVersion, version);
        QFETCH(TSnmpSecurityLevel, level);
        QFETCH(bool, v3);
        QFETCH(bool, auth);
        QFETCH(bool, priv);
        TSnmpDialog d;
        // From the most to the chosen, so that every field has to follow a change.
        Choose(d.cbVersion, TSnmpVersion::V3);
        Choose(d.cbLevel, TSnmpSecurityLevel::AuthPriv);
        Choose(d.cbLevel, level);
        Choose(d.cbVersion, version);
        QCOMPARE(d.cbVersion->isEnabled(), true);
        QCOMPARE(d.txtUser->isEnabled(), v3);
        QCOMPARE(d.cbLevel->isEnabled(), v3);
        QCOMPARE(d.txtContext->isEnabled(), v3);
        QCOMPARE(d.cbAuthProtocol->isEnabled(), auth);
        QCOMPARE(d.txtAuthPassphrase->isEnabled(), auth);
        QCOMPARE(d.cbPrivProtocol->isEnabled(), priv);
        QCOMPARE(d.txtPrivPassphrase->isEnabled(), priv);
        QCOMPARE(d.txtAuthPassphrase->echoMode(), QLineEdit::Password);
        QCOMPARE(d.txtPrivPassphrase->echoMode(), QLineEdit::Password);
    }

    void defaultsAndRoundTrip() {
        TSnmpDialog d;
        const TSnmpCredentials defaults = d.Credentials();
        QCOMPARE(defaults.Version, TSnmpVersion::V1);
        QCOMPARE(defaults.Context, std::string());
        FillV3(d, false);
        TSnmpCredentials c = d.Credentials();
        QCOMPARE(c.Version, TSnmpVersion::V3);
        QCOMPARE(c.User, std::string("ops"));
        QCOMPARE(c.AuthProtocol, TSnmpAuthProtocol::SHA256);
        QCOMPARE(c.PrivProtocol, TSnmpPrivProtocol::AES256);
        QCOMPARE(c.AuthPassphrase, std::string(AuthSecret));
        QCOMPARE(c.PrivPassphrase, std::string(PrivSecret));
        QCOMPARE(c.Context, std::string("vlan-20"));
        TSnmpDialog again;
        again.SetCredentials(c);
        QCOMPARE(again.txtUser->text(), QStringLiteral("ops"));
        QCOMPARE(again.cbPrivProtocol->currentText(), QStringLiteral("AES-256"));
        // What the level does not use does not travel.
        Choose(d.cbLevel, TSnmpSecurityLevel::AuthNoPriv);
        c = d.Credentials();
        QCOMPARE(c.PrivProtocol, TSnmpPrivProtocol::None);
        QCOMPARE(c.PrivPassphrase, std::string());
        QCOMPARE(c.AuthPassphrase, std::string(AuthSecret));
    }

    void okRefusesWhatCannotBeUsed_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QString>("priv");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no user") << "" << AuthSecret << PrivSecret << "needs a user name";
        QTest::newRow("short auth") << "ops"
                                    << "seven77" << PrivSecret
                                    << "authentication passphrase needs at least 8";
        QTest::newRow("no priv") << "ops" << AuthSecret << ""
                                 << "privacy passphrase needs at least 8";
        QTest::newRow("eight is enough") << "ops"
                                         << "12345678"
                                         << "abcdefgh"
                                         << "";
    }
    void okRefusesWhatCannotBeUsed() {
        QFETCH(QString, user);
        QFETCH(QString, auth);
        QFETCH(QString, priv);
        QFETCH(QString, problem);
        TSnmpDialog d;
        FillV3(d, false);
        d.txtUser->setText(user);
        d.txtAuthPassphrase->setText(auth);
        d.txtPrivPassphrase->setText(priv);
        d.show();
        d.accept();
        QCOMPARE(d.result() == QDialog::Accepted, problem.isEmpty());
        QCOMPARE(d.isVisible(), !problem.isEmpty());
        QVERIFY2(d.lblProblem->text().contains(problem), qPrintable(d.lblProblem->text()));
        if (!auth.isEmpty())
            QVERIFY(!d.lblProblem->text().contains(auth));
    }

    // The button sits beside Community and is reached by Tab after the query's own controls,
    // whose order stays address, community, Start, check box.
    void snmpButtonPlaceAndTabOrder() {
        std::vector<TSnmpCredentials> runs;
        auto form = Start(runs);
        QVERIFY(form->Controls().btnSnmp->geometry().left() >
                form->Controls().txtCommunity->geometry().right());
        QVERIFY(form->Controls().btnSnmp->geometry().right() < form->Controls().btnStart->geometry().left());
        QCOMPARE(form->Controls().lblCommunity->text(), QStringLiteral("Community"));
        QVERIFY(form->Controls().txtCommunity->isEnabled());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Controls().txtHostAddress->setFocus();
        const QList<QWidget*> order = {form->Controls().txtCommunity, form->Controls().btnStart,
                                       form->Controls().chkVLANInfo, form->Controls().btnSnmp};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // The chosen values reach the run, and a neighbour's query gets the same.
    void valuesReachTheRunAndTheNeighbourQuery() {
        std::vector<TSnmpCredentials> runs;
        auto form = Start(runs);
        QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier); // the trace log, and its box
        QVERIFY(form->LoggingEnabled());
        boxes->Boxes.clear();
        QCOMPARE(form->Controls().btnSnmp->text(), QStringLiteral("SNMP\u2026"));
        form->Hooks.SnmpDialogRunner = [](TSnmpDialog& d) {
            FillV3(d, false);
            d.accept();
            return d.result();
        };
        form->Controls().btnSnmp->click();
        QVERIFY(!form->Controls().txtCommunity->isEnabled());
        QVERIFY(form->Controls().lblCommunity->text().contains(QStringLiteral("not used with SNMP v3")));
        form->Controls().txtHostAddress->setText(QStringLiteral("127.0.0.23"));
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        emit form->Controls().ctlData->NeighbourQueryRequested(QStringLiteral("127.0.0.24"));
        QVERIFY(WaitDone(*form));
        QCOMPARE(runs.size(), std::size_t(2));
        for (const TSnmpCredentials& c : runs) {
            QCOMPARE(c.Version, TSnmpVersion::V3);
            QCOMPARE(c.User, std::string("ops"));
            QCOMPARE(c.Level, TSnmpSecurityLevel::AuthPriv);
            QCOMPARE(c.AuthProtocol, TSnmpAuthProtocol::SHA256);
            QCOMPARE(c.PrivProtocol, TSnmpPrivProtocol::AES256);
            QCOMPARE(c.AuthPassphrase, std::string(AuthSecret));
            QCOMPARE(c.PrivPassphrase, std::string(PrivSecret));
            QCOMPARE(c.Context, std::string("vlan-20"));
        }
        // Nothing answers there: the error boxes say so without the passphrases.
        QCOMPARE(boxes->Boxes.size(), std::size_t(2));
        for (const TShownBox& box : boxes->Boxes) {
            QVERIFY(!box.Text.contains(QString::fromLatin1(AuthSecret)));
            QVERIFY(!box.Text.contains(QString::fromLatin1(PrivSecret)));
        }
        // Back to v2c: the community box again, and its text in the run.
        form->Hooks.SnmpDialogRunner = [](TSnmpDialog& d) {
            Choose(d.cbVersion, TSnmpVersion::V2c);
            d.accept();
            return d.result();
        };
        form->Controls().btnSnmp->click();
        QVERIFY(form->Controls().txtCommunity->isEnabled());
        QCOMPARE(form->Controls().lblCommunity->text(), QStringLiteral("Community"));
        form->Controls().txtCommunity->setText(QStringLiteral("public"));
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(runs.size(), std::size_t(3));
        QCOMPARE(runs[2].Version, TSnmpVersion::V2c);
        QCOMPARE(runs[2].Community, std::string("public"));
        form->close();
        const QByteArray written = Written();
        QVERIFY(QFileInfo(temp.filePath(QStringLiteral("Portledger.log"))).size() > 0);
        QVERIFY(written.contains("vlan-20")); // the settings were written
        QVERIFY(!written.contains(AuthSecret));
        QVERIFY(!written.contains(PrivSecret));
    }

    // ARP sources typed in the dialog reach the run in their order, are saved with the settings
    // and come back at the next start; one that is no address stops Start before any run.
    void arpSourcesReachTheRunAndAreSaved() {
        std::vector<TSnmpCredentials> runs;
        vt::TStringList sources;
        {
            auto form = Start(runs);
            form->close();
        }
        QVERIFY(!Settings().contains(QStringLiteral("ArpSources")));
        {
            auto form = Start(runs);
            auto configure = form->Hooks.OnConfigureThread;
            form->Hooks.OnConfigureThread = [configure, &sources](TSNMPThread& t) {
                configure(t);
                sources = t.Settings.ArpSources;
            };
            form->Hooks.SnmpDialogRunner = [](TSnmpDialog& d) {
                QTest::keyClicks(d.txtArpSources, QStringLiteral(" 127.0.0.41, 127.0.0.42;127.0.0.43 "));
                d.accept();
                return d.result();
            };
            form->Controls().btnSnmp->click();
            form->Controls().txtHostAddress->setText(QStringLiteral("127.0.0.23"));
            form->Controls().btnStart->click();
            QVERIFY(WaitDone(*form));
            QCOMPARE(sources, (vt::TStringList{"127.0.0.41", "127.0.0.42", "127.0.0.43"}));
            form->close();
        }
        QCOMPARE(Settings().value(QStringLiteral("ArpSources")).toString(),
                 QStringLiteral("127.0.0.41 127.0.0.42 127.0.0.43"));
        auto form = Start(runs);
        QString shown;
        form->Hooks.SnmpDialogRunner = [&shown](TSnmpDialog& d) {
            shown = d.txtArpSources->text();
            d.txtArpSources->setText(QStringLiteral("127.0.0.41 999.1.1.1"));
            d.accept();
            return d.result();
        };
        form->Controls().btnSnmp->click();
        QCOMPARE(shown, QStringLiteral("127.0.0.41 127.0.0.42 127.0.0.43"));
        const std::size_t before = runs.size();
        boxes->Boxes.clear();
        form->Controls().btnStart->click();
        QVERIFY(!form->QueryRunning());
        QCOMPARE(runs.size(), before);
        QCOMPARE(boxes->Boxes.size(), std::size_t(1));
        QVERIFY(boxes->Boxes[0].Text.startsWith(QStringLiteral("ARP source: '999.1.1.1'")));
        form->close();
    }

    // A v1 user's settings get no SNMP group; a v3 user's get the non-secret fields only.
    void settingsHoldNoPassphrase() {
        std::vector<TSnmpCredentials> runs;
        {
            auto form = Start(runs);
            form->close();
        }
        QVERIFY(!Settings().childGroups().contains(QStringLiteral("SNMP")));
        {
            auto form = Start(runs);
            form->Hooks.SnmpDialogRunner = [](TSnmpDialog& d) {
                FillV3(d, true);
                d.accept();
                return d.result();
            };
            form->Controls().btnSnmp->click();
            form->close();
        }
        QSettings s = Settings();
        s.beginGroup(QStringLiteral("SNMP"));
        QCOMPARE(s.value(QStringLiteral("Version")).toString(), QStringLiteral("3"));
        QCOMPARE(s.value(QStringLiteral("User")).toString(), QStringLiteral("ops"));
        QCOMPARE(s.value(QStringLiteral("Level")).toString(), QStringLiteral("authPriv"));
        QCOMPARE(s.value(QStringLiteral("AuthProtocol")).toString(), QStringLiteral("SHA-256"));
        QCOMPARE(s.value(QStringLiteral("PrivProtocol")).toString(), QStringLiteral("AES-256"));
        QCOMPARE(s.value(QStringLiteral("Context")).toString(), QStringLiteral("vlan-20"));
        QCOMPARE(s.value(QStringLiteral("RememberPassphrases")).toInt(), 1);
        const QByteArray written = Written();
        QVERIFY(written.contains("vlan-20"));
        QVERIFY(!written.contains(AuthSecret));
        QVERIFY(!written.contains(PrivSecret));
    }

    // "Read forwarding tables per VLAN": on by default and then no SNMP group for a v1 user;
    // off is saved, read back at the next start and handed to every run.
    void perVlanIsSavedAndReachesTheRun_data() {
        QTest::addColumn<bool>("checked");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void perVlanIsSavedAndReachesTheRun() {
        QFETCH(bool, checked);
        QVERIFY(TSnmpDialog().chkPerVlan->isChecked());
        std::vector<TSnmpCredentials> runs;
        std::vector<bool> perVlan;
        for (int start = 0; start < 2; ++start) {
            auto form = Start(runs);
            auto configure = form->Hooks.OnConfigureThread;
            form->Hooks.OnConfigureThread = [configure, &perVlan](TSNMPThread& t) {
                configure(t);
                perVlan.push_back(t.Settings.PerVlan);
            };
            bool shown = !checked;
            form->Hooks.SnmpDialogRunner = [&shown, checked, start](TSnmpDialog& d) {
                shown = d.chkPerVlan->isChecked();
                if (start == 0)
                    d.chkPerVlan->setChecked(checked);
                d.accept();
                return d.result();
            };
            form->Controls().btnSnmp->click();
            QCOMPARE(shown, start == 0 || checked);
            form->Controls().txtHostAddress->setText(QStringLiteral("127.0.0.23"));
            form->Controls().btnStart->click();
            QVERIFY(WaitDone(*form));
            form->close();
            QCOMPARE(Settings().childGroups().contains(QStringLiteral("SNMP")), !checked);
        }
        QCOMPARE(perVlan, (std::vector<bool>{checked, checked}));
        if (!checked) {
            QSettings s = Settings();
            QCOMPARE(s.value(QStringLiteral("SNMP/PerVlan")).toInt(), 0);
            QCOMPARE(s.value(QStringLiteral("SNMP/Version")).toString(), QStringLiteral("1"));
        }
    }

    // Requests in flight: 8 unless changed; another number is saved, read back at the next start
    // and handed to every run.
    void inFlightIsSavedAndReachesTheRun_data() {
        QTest::addColumn<int>("inFlight");
        QTest::newRow("default") << 8;
        QTest::newRow("one at a time") << 1;
        QTest::newRow("three") << 3;
    }
    void inFlightIsSavedAndReachesTheRun() {
        QFETCH(int, inFlight);
        QCOMPARE(TSnmpDialog().spnInFlight->value(), 8);
        std::vector<TSnmpCredentials> runs;
        std::vector<int> used;
        for (int start = 0; start < 2; ++start) {
            auto form = Start(runs);
            auto configure = form->Hooks.OnConfigureThread;
            form->Hooks.OnConfigureThread = [configure, &used](TSNMPThread& t) {
                configure(t);
                used.push_back(t.Settings.InFlight);
            };
            int shown = 0;
            form->Hooks.SnmpDialogRunner = [&shown, inFlight, start](TSnmpDialog& d) {
                shown = d.spnInFlight->value();
                if (start == 0)
                    d.spnInFlight->setValue(inFlight);
                d.accept();
                return d.result();
            };
            form->Controls().btnSnmp->click();
            QCOMPARE(shown, start == 0 ? 8 : inFlight);
            form->Controls().txtHostAddress->setText(QStringLiteral("127.0.0.23"));
            form->Controls().btnStart->click();
            QVERIFY(WaitDone(*form));
            form->close();
            QCOMPARE(Settings().childGroups().contains(QStringLiteral("SNMP")), inFlight != 8);
        }
        QCOMPARE(used, (std::vector<int>{inFlight, inFlight}));
        if (inFlight != 8)
            QCOMPARE(Settings().value(QStringLiteral("SNMP/InFlight")).toInt(), inFlight);
    }

    // With no keyring the next start knows the user but not the passphrases: Start asks for
    // them, and the query goes out with what was typed. Cancelling sends nothing.
    void withoutKeyringStartAsksAgain() {
        std::vector<TSnmpCredentials> runs;
        {
            QSettings s = Settings();
            s.beginGroup(QStringLiteral("SNMP"));
            s.setValue(QStringLiteral("Version"), QStringLiteral("3"));
            s.setValue(QStringLiteral("User"), QStringLiteral("ops"));
            s.setValue(QStringLiteral("Level"), QStringLiteral("authPriv"));
            s.setValue(QStringLiteral("AuthProtocol"), QStringLiteral("SHA-256"));
            s.setValue(QStringLiteral("PrivProtocol"), QStringLiteral("AES-256"));
            s.setValue(QStringLiteral("RememberPassphrases"), 1);
        }
        std::unique_ptr<QSignalSpy> read;
        auto form = Start(runs, &read);
        QVERIFY(read->count() > 0 || read->wait(10000));
        QCOMPARE(read->first().first().toBool(), false);
        QVERIFY(!form->Controls().txtCommunity->isEnabled());
        int asked = 0;
        form->Hooks.SnmpDialogRunner = [&asked](TSnmpDialog& d) {
            ++asked;
            // The user and protocols came from the settings; the passphrases are asked for.
            [&] {
                QCOMPARE(d.txtUser->text(), QStringLiteral("ops"));
                QCOMPARE(d.txtAuthPassphrase->text(), QString());
                QVERIFY(d.lblNote->isVisibleTo(&d));
                QVERIFY(d.lblNote->text().contains(QStringLiteral("keyring")));
            }();
            return int(QDialog::Rejected);
        };
        form->Controls().txtHostAddress->setText(QStringLiteral("127.0.0.23"));
        form->Controls().btnStart->click();
        QCOMPARE(asked, 1);
        QVERIFY(!form->QueryRunning());
        QVERIFY(runs.empty());
        form->Hooks.SnmpDialogRunner = [&asked](TSnmpDialog& d) {
            ++asked;
            d.txtAuthPassphrase->setText(QString::fromLatin1(AuthSecret));
            d.txtPrivPassphrase->setText(QString::fromLatin1(PrivSecret));
            d.accept();
            return d.result();
        };
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(asked, 2);
        QCOMPARE(runs.size(), std::size_t(1));
        QCOMPARE(runs[0].AuthPassphrase, std::string(AuthSecret));
        QCOMPARE(runs[0].AuthProtocol, TSnmpAuthProtocol::SHA256);
        // Typed once, kept for the next query of this session.
        form->Controls().btnStart->click();
        QVERIFY(WaitDone(*form));
        QCOMPARE(asked, 2);
        form->close();
        QVERIFY(!Written().contains(AuthSecret));
    }

    // The settings file the window leaves, byte for byte, for the choices of a session: the
    // files were written by the window as it was before its settings had a class of their own.
    void settingsFileBytes_data() {
        QTest::addColumn<TSessionChoices>("choices");
        QTest::addColumn<QString>("expected");
        QTest::newRow("v1 user, defaults") << TSessionChoices{} << "v1-defaults.conf";
        QTest::newRow("v1 user, address, virtual ports and ARP sources")
            << TSessionChoices{QStringLiteral(" 127.0.0.23 "),
                               true,
                               [](TSnmpDialog& d) {
                                   d.txtArpSources->setText(QStringLiteral("127.0.0.41 127.0.0.42"));
                               },
                               {}}
            << "v1-address-arp.conf";
        QTest::newRow("v3 user, remembered, per-VLAN off")
            << TSessionChoices{QStringLiteral("127.0.0.23"),
                               false,
                               [](TSnmpDialog& d) {
                                   FillV3(d, true);
                                   d.chkPerVlan->setChecked(false);
                               },
                               {}}
            << "v3-remembered.conf";
        QTest::newRow("v2c user, sweep settings")
            << TSessionChoices{QStringLiteral("127.0.0.23"), false,
                               [](TSnmpDialog& d) { Choose(d.cbVersion, TSnmpVersion::V2c); },
                               [](TSweepDialog& d) {
                                   d.txtPrefixes->setText(QStringLiteral("127.0.0.0/8, 127.1.0.0/16"));
                                   d.spnHops->setValue(2);
                                   d.spnParallel->setValue(4);
                                   d.chkQueryAnyNeighbour->setChecked(true);
                               }}
            << "v2c-sweep.conf";
    }
    void settingsFileBytes() {
        QFETCH(TSessionChoices, choices);
        QFETCH(QString, expected);
        std::vector<TSnmpCredentials> runs;
        {
            auto form = Start(runs);
            // A store that cannot be opened: the sweep's settings are kept, nothing is sent.
            form->Hooks.SightingStoreUdlPath =
                temp.filePath(QStringLiteral("nowhere/Sightings.udl")).toStdString();
            form->Controls().txtHostAddress->setText(choices.Address);
            form->Controls().chkVLANInfo->setChecked(choices.VirtualPorts);
            if (choices.Snmp) {
                form->Hooks.SnmpDialogRunner = [&choices](TSnmpDialog& d) {
                    choices.Snmp(d);
                    d.accept();
                    return d.result();
                };
                form->Controls().btnSnmp->click();
            }
            if (choices.Sweep) {
                form->Hooks.SweepDialogRunner = [&choices](TSweepDialog& d) {
                    choices.Sweep(d);
                    d.accept();
                    return d.result();
                };
                form->Controls().btnSweep->click();
            }
            QVERIFY(form->close());
        }
        QFile written(Settings().fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QFile golden(QString::fromStdString(SettingsDataDir) + QLatin1Char('/') + expected);
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
        QCOMPARE(WithoutWidths(bytes), WithoutWidths(golden.readAll()));
    }
};

QTEST_MAIN(TestSnmpDialog)
#include "test_snmpdialog.moc"
