#pragma once
// The "SNMP..." dialog: the version of the window's queries and, for v3, the USM user, its
// security level, protocols and passphrases, and the context; the ARP sources read with those
// settings. Fields the chosen version and
// level do not use are disabled. Passphrases stay in memory; the dialog never shows them in
// its texts. Also whether the run reads the forwarding tables per VLAN.
#include "snmp/SnmpCredentials.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TSnmpDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSnmpDialog(QWidget* parent = nullptr);

    // Fills the fields; the community and max-repetitions pass through unchanged.
    void SetCredentials(const TSnmpCredentials& credentials);
    // The fields as credentials. Protocols and passphrases the level does not use are cleared.
    TSnmpCredentials Credentials() const;

    // Enterprise-9 switches: read each VLAN's forwarding table in its own context.
    void SetPerVlan(bool perVlan);
    bool PerVlan() const;
    // Requests in flight at once on a switch (1: one after another).
    void SetInFlight(int inFlight);
    int InFlight() const;

    void SetRememberPassphrases(bool remember);
    bool RememberPassphrases() const;
    // Routers whose ARP tables name the IPs of learnt devices, in their order; the box takes
    // them separated by spaces or commas.
    void SetArpSources(const QStringList& sources);
    QStringList ArpSources() const;
    // A line above the buttons (why the dialog asks); "" hides it.
    void SetNote(const QString& note);

    // What stops the fields from being used ("" when they can be): no user for v3, or a
    // missing or too-short passphrase for the level.
    QString Problem() const;

    QComboBox* cbVersion = nullptr;
    QLineEdit* txtUser = nullptr;
    QComboBox* cbLevel = nullptr;
    QComboBox* cbAuthProtocol = nullptr;
    QLineEdit* txtAuthPassphrase = nullptr;
    QComboBox* cbPrivProtocol = nullptr;
    QLineEdit* txtPrivPassphrase = nullptr;
    QLineEdit* txtContext = nullptr;
    QCheckBox* chkRemember = nullptr;
    QLineEdit* txtArpSources = nullptr;
    QCheckBox* chkPerVlan = nullptr;
    QSpinBox* spnInFlight = nullptr;
    QLabel* lblNote = nullptr;
    QLabel* lblProblem = nullptr;
    QDialogButtonBox* buttons = nullptr;

public slots:
    void accept() override;

private:
    // Enables the fields the version and level use.
    void UpdateFields();

    TSnmpCredentials FPassThrough; // community and max-repetitions
};
