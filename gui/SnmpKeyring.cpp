#include "gui/SnmpKeyring.h"

#include <qt6keychain/keychain.h>

namespace {

// Both passphrases of a user in one entry: the authentication passphrase, a NUL, the privacy
// passphrase (neither holds a NUL: they come from line edits).
QString Key(const QString& user) {
    return QStringLiteral("snmpv3:") + user;
}

} // namespace

TSnmpKeyring::TSnmpKeyring(QObject* parent) : QObject(parent) {}

void TSnmpKeyring::Read(const QString& user, TReadDone done) {
    auto* job = new QKeychain::ReadPasswordJob(Service, this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never a plain-text file instead
    job->setKey(Key(user));
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* j) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        if (read->error() != QKeychain::NoError) {
            done(false, {}, {});
            return;
        }
        const QByteArray data = read->binaryData();
        const int split = data.indexOf('\0');
        if (split < 0) {
            done(false, {}, {});
            return;
        }
        done(true, data.left(split).toStdString(), data.mid(split + 1).toStdString());
    });
    job->start();
}

void TSnmpKeyring::Write(const QString& user, const std::string& auth, const std::string& priv,
                         std::function<void(bool ok)> done) {
    auto* job = new QKeychain::WritePasswordJob(Service, this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(Key(user));
    QByteArray data = QByteArray::fromStdString(auth);
    data.append('\0');
    data.append(QByteArray::fromStdString(priv));
    job->setBinaryData(data);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* j) {
        if (done)
            done(j->error() == QKeychain::NoError);
    });
    job->start();
}

void TSnmpKeyring::Remove(const QString& user) {
    auto* job = new QKeychain::DeletePasswordJob(Service, this);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(Key(user));
    job->start();
}
