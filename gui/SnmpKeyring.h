#pragma once
// v3 passphrases remembered across starts in the desktop's keyring (Secret Service, KWallet,
// Windows Credential Manager) through QtKeychain, per user name. Never anywhere else: without
// a keyring nothing is remembered and the window asks again.
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class TSnmpKeyring : public QObject {
    Q_OBJECT
public:
    explicit TSnmpKeyring(QObject* parent = nullptr);

    // done(ok, auth, priv) runs on this thread once the keyring has answered; ok is false when
    // there is no keyring or nothing stored for the user.
    using TReadDone = std::function<void(bool ok, const std::string& auth, const std::string& priv)>;
    void Read(const QString& user, TReadDone done);
    // done(ok) as above; ok is false when no keyring took them.
    void Write(const QString& user, const std::string& auth, const std::string& priv,
               std::function<void(bool ok)> done = {});
    void Remove(const QString& user);

    // The keyring's service name; tests use their own.
    QString Service = QStringLiteral("Veltrana Portledger SNMP");
};
