#include "gui/SnmpDialog.h"

#include "discovery/QuerySettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const TSnmpVersion Versions[] = {TSnmpVersion::V1, TSnmpVersion::V2c, TSnmpVersion::V3};
const TSnmpSecurityLevel Levels[] = {TSnmpSecurityLevel::NoAuthNoPriv, TSnmpSecurityLevel::AuthNoPriv,
                                     TSnmpSecurityLevel::AuthPriv};
const TSnmpAuthProtocol AuthProtocols[] = {TSnmpAuthProtocol::MD5,    TSnmpAuthProtocol::SHA1,
                                           TSnmpAuthProtocol::SHA224, TSnmpAuthProtocol::SHA256,
                                           TSnmpAuthProtocol::SHA384, TSnmpAuthProtocol::SHA512};
const TSnmpPrivProtocol PrivProtocols[] = {TSnmpPrivProtocol::DES, TSnmpPrivProtocol::AES128,
                                           TSnmpPrivProtocol::AES192, TSnmpPrivProtocol::AES256};

// A combo box of the values, shown by their display names; the item data is the enum value.
template <typename T, std::size_t N>
QComboBox* Choices(QWidget* parent, const T (&values)[N], std::string (*name)(T), const char* objectName) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    for (T v : values)
        box->addItem(QString::fromStdString(name(v)), static_cast<int>(v));
    return box;
}

template <typename T> void Select(QComboBox* box, T value) {
    const int i = box->findData(static_cast<int>(value));
    if (i >= 0)
        box->setCurrentIndex(i);
}

template <typename T> T Selected(const QComboBox* box) {
    return static_cast<T>(box->currentData().toInt());
}

QLineEdit* PassphraseBox(QWidget* parent, const char* objectName) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

TSnmpDialog::TSnmpDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SnmpDialog"));
    setWindowTitle(QStringLiteral("SNMP"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    column->addLayout(form);

    cbVersion = Choices(this, Versions, SnmpVersionName, "cbVersion");
    txtUser = new QLineEdit(this);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    cbLevel = Choices(this, Levels, SecurityLevelName, "cbLevel");
    cbAuthProtocol = Choices(this, AuthProtocols, AuthProtocolName, "cbAuthProtocol");
    txtAuthPassphrase = PassphraseBox(this, "txtAuthPassphrase");
    cbPrivProtocol = Choices(this, PrivProtocols, PrivProtocolName, "cbPrivProtocol");
    txtPrivPassphrase = PassphraseBox(this, "txtPrivPassphrase");
    txtContext = new QLineEdit(this);
    txtContext->setObjectName(QStringLiteral("txtContext"));
    txtContext->setPlaceholderText(QStringLiteral("default context"));
    chkRemember = new QCheckBox(QStringLiteral("Remember the passphrases in the desktop keyring"), this);
    chkRemember->setObjectName(QStringLiteral("chkRemember"));
    form->addRow(QStringLiteral("&Version"), cbVersion);
    form->addRow(QStringLiteral("&User"), txtUser);
    form->addRow(QStringLiteral("Security &level"), cbLevel);
    form->addRow(QStringLiteral("&Authentication"), cbAuthProtocol);
    form->addRow(QStringLiteral("Authentication &passphrase"), txtAuthPassphrase);
    form->addRow(QStringLiteral("P&rivacy"), cbPrivProtocol);
    form->addRow(QStringLiteral("Privacy pa&ssphrase"), txtPrivPassphrase);
    form->addRow(QStringLiteral("&Context"), txtContext);
    form->addRow(QString(), chkRemember);
    chkPerVlan = new QCheckBox(QStringLiteral("Read &forwarding tables per VLAN"), this);
    chkPerVlan->setObjectName(QStringLiteral("chkPerVlan"));
    chkPerVlan->setToolTip(
        QStringLiteral("Enterprise-9 switches keep a bridge instance per VLAN, read with the "
                       "community \"community@N\" or the v3 context \"vlan-N\""));
    chkPerVlan->setChecked(true);
    form->addRow(QString(), chkPerVlan);
    spnInFlight = new QSpinBox(this);
    spnInFlight->setObjectName(QStringLiteral("spnInFlight"));
    spnInFlight->setRange(QueryLimits::InFlight.Min, QueryLimits::InFlight.Max);
    spnInFlight->setValue(TQuerySettings().InFlight);
    spnInFlight->setToolTip(
        QStringLiteral("Columns that do not depend on each other are read at once, with up to "
                       "this many requests out on the switch; 1 sends one after another"));
    form->addRow(QStringLiteral("Requests &in flight"), spnInFlight);
    txtArpSources = new QLineEdit(this);
    txtArpSources->setObjectName(QStringLiteral("txtArpSources"));
    txtArpSources->setPlaceholderText(QStringLiteral("routers whose ARP tables name the devices' IPs"));
    form->addRow(QStringLiteral("ARP s&ources"), txtArpSources);

    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setVisible(false);
    column->addWidget(lblNote);
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->setVisible(false);
    column->addWidget(lblProblem);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSnmpDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSnmpDialog::reject);

    connect(cbVersion, &QComboBox::currentIndexChanged, this, [this] { UpdateFields(); });
    connect(cbLevel, &QComboBox::currentIndexChanged, this, [this] { UpdateFields(); });
    SetCredentials(TSnmpCredentials{});
}

void TSnmpDialog::SetCredentials(const TSnmpCredentials& credentials) {
    FPassThrough = credentials;
    Select(cbVersion, credentials.Version);
    txtUser->setText(QString::fromStdString(credentials.User));
    Select(cbLevel, credentials.Level);
    Select(cbAuthProtocol, credentials.AuthProtocol == TSnmpAuthProtocol::None ? TSnmpAuthProtocol::SHA1
                                                                               : credentials.AuthProtocol);
    Select(cbPrivProtocol, credentials.PrivProtocol == TSnmpPrivProtocol::None ? TSnmpPrivProtocol::AES128
                                                                               : credentials.PrivProtocol);
    txtAuthPassphrase->setText(QString::fromStdString(credentials.AuthPassphrase));
    txtPrivPassphrase->setText(QString::fromStdString(credentials.PrivPassphrase));
    txtContext->setText(QString::fromStdString(credentials.Context));
    UpdateFields();
}

TSnmpCredentials TSnmpDialog::Credentials() const {
    TSnmpCredentials c = FPassThrough;
    c.Version = Selected<TSnmpVersion>(cbVersion);
    c.User = txtUser->text().trimmed().toStdString();
    c.Level = Selected<TSnmpSecurityLevel>(cbLevel);
    c.AuthProtocol = Selected<TSnmpAuthProtocol>(cbAuthProtocol);
    c.PrivProtocol = Selected<TSnmpPrivProtocol>(cbPrivProtocol);
    c.AuthPassphrase = txtAuthPassphrase->text().toStdString();
    c.PrivPassphrase = txtPrivPassphrase->text().toStdString();
    c.Context = txtContext->text().trimmed().toStdString();
    if (c.Level == TSnmpSecurityLevel::NoAuthNoPriv) {
        c.AuthProtocol = TSnmpAuthProtocol::None;
        c.AuthPassphrase.clear();
    }
    if (c.Level != TSnmpSecurityLevel::AuthPriv) {
        c.PrivProtocol = TSnmpPrivProtocol::None;
        c.PrivPassphrase.clear();
    }
    return c;
}

void TSnmpDialog::SetPerVlan(bool perVlan) {
    chkPerVlan->setChecked(perVlan);
}

bool TSnmpDialog::PerVlan() const {
    return chkPerVlan->isChecked();
}

void TSnmpDialog::SetInFlight(int inFlight) {
    spnInFlight->setValue(inFlight);
}

int TSnmpDialog::InFlight() const {
    return spnInFlight->value();
}

void TSnmpDialog::SetRememberPassphrases(bool remember) {
    chkRemember->setChecked(remember);
}

bool TSnmpDialog::RememberPassphrases() const {
    return chkRemember->isChecked();
}

void TSnmpDialog::SetArpSources(const QStringList& sources) {
    txtArpSources->setText(sources.join(QLatin1Char(' ')));
}

QStringList TSnmpDialog::ArpSources() const {
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    return txtArpSources->text().split(separators, Qt::SkipEmptyParts);
}

void TSnmpDialog::SetNote(const QString& note) {
    lblNote->setText(note);
    lblNote->setVisible(!note.isEmpty());
}

void TSnmpDialog::UpdateFields() {
    const bool v3 = Selected<TSnmpVersion>(cbVersion) == TSnmpVersion::V3;
    const TSnmpSecurityLevel level = Selected<TSnmpSecurityLevel>(cbLevel);
    const bool auth = v3 && level != TSnmpSecurityLevel::NoAuthNoPriv;
    const bool priv = v3 && level == TSnmpSecurityLevel::AuthPriv;
    txtUser->setEnabled(v3);
    cbLevel->setEnabled(v3);
    cbAuthProtocol->setEnabled(auth);
    txtAuthPassphrase->setEnabled(auth);
    cbPrivProtocol->setEnabled(priv);
    txtPrivPassphrase->setEnabled(priv);
    txtContext->setEnabled(v3);
    chkRemember->setEnabled(auth);
}

QString TSnmpDialog::Problem() const {
    const TSnmpCredentials c = Credentials();
    if (c.Version != TSnmpVersion::V3)
        return {};
    if (c.User.empty())
        return QStringLiteral("SNMP v3 needs a user name.");
    const QString tooShort =
        QStringLiteral(" passphrase needs at least %1 characters.").arg(MinUsmPassphraseLength);
    if (c.Level != TSnmpSecurityLevel::NoAuthNoPriv && c.AuthPassphrase.size() < MinUsmPassphraseLength)
        return QStringLiteral("The authentication") + tooShort;
    if (c.Level == TSnmpSecurityLevel::AuthPriv && c.PrivPassphrase.size() < MinUsmPassphraseLength)
        return QStringLiteral("The privacy") + tooShort;
    return {};
}

void TSnmpDialog::accept() {
    const QString problem = Problem();
    lblProblem->setText(problem);
    lblProblem->setVisible(!problem.isEmpty());
    if (problem.isEmpty())
        QDialog::accept();
}
