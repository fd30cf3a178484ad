// The v3 passphrases in the Windows Credential Manager through QtKeychain, as the window remembers
// them: written, read back, kept apart per user, and gone once removed. Run under wine, whose
// Credential Manager keeps them in the prefix's registry.
#include "gui/SnmpKeyring.h"

#include <QtTest>

#include <optional>
#include <string>
#include <tuple>

class TestKeyring : public QObject {
    Q_OBJECT

    // Empty when the keyring never answered.
    using TRead = std::optional<std::tuple<bool, std::string, std::string>>;

    static TRead Read(TSnmpKeyring& keyring, const QString& user) {
        TRead result;
        keyring.Read(user, [&](bool ok, const std::string& auth, const std::string& priv) {
            result = std::make_tuple(ok, auth, priv);
        });
        // An empty result says that no answer came.
        (void)QTest::qWaitFor([&] { return result.has_value(); }, 10000);
        return result;
    }

    // Empty when the keyring never answered.
    static std::optional<bool> Write(TSnmpKeyring& keyring, const QString& user, const std::string& auth,
                                     const std::string& priv) {
        std::optional<bool> result;
        keyring.Write(user, auth, priv, [&](bool ok) { result = ok; });
        // An empty result says that no answer came.
        (void)QTest::qWaitFor([&] { return result.has_value(); }, 10000);
        return result;
    }

private slots:
    void writeReadRemove() {
        TSnmpKeyring keyring;
        keyring.Service = QStringLiteral("Portledger keyring test");
        QCOMPARE(Write(keyring, QStringLiteral("ops"), "auth pass phrase 1", "priv pass phrase 1"),
                 std::optional<bool>(true));
        QCOMPARE(Write(keyring, QStringLiteral("netops"), "auth pass phrase 2", "priv pass phrase 2"),
                 std::optional<bool>(true));
        const TRead ops = Read(keyring, QStringLiteral("ops"));
        QVERIFY(ops && std::get<0>(*ops));
        QCOMPARE(std::get<1>(*ops), std::string("auth pass phrase 1"));
        QCOMPARE(std::get<2>(*ops), std::string("priv pass phrase 1"));
        const TRead netops = Read(keyring, QStringLiteral("netops"));
        QVERIFY(netops && std::get<0>(*netops));
        QCOMPARE(std::get<1>(*netops), std::string("auth pass phrase 2"));

        keyring.Remove(QStringLiteral("ops"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !std::get<0>(Read(keyring, QStringLiteral("ops")).value_or(TRead::value_type{true, {}, {}})),
            10000);
        const TRead kept = Read(keyring, QStringLiteral("netops"));
        QVERIFY(kept && std::get<0>(*kept));
        keyring.Remove(QStringLiteral("netops"));
    }
};

QTEST_MAIN(TestKeyring)
#include "test_keyring.moc"
