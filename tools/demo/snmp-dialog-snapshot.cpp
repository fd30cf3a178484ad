// snmp-dialog-snapshot: Portledger's window with its SNMP dialog open over it, filled in for a
// v3 query, saved as the PNG named by $PORTLEDGER_SNAPSHOT (the README's picture, taken under
// Xvfb). Not part of the shipped program. The passphrases shown are dots of a made-up text.
#include "gui/Main.h"
#include "gui/Program.h"
#include "gui/SnmpDialog.h"
#include "shared/vtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

template <typename T> void Choose(QComboBox* box, T value) {
    box->setCurrentIndex(box->findData(static_cast<int>(value)));
}

// The window and the dialog as the screen shows them, cut to the window.
void SaveWithDialog(TMainForm& form, const QString& path) {
    SetDialogRunner([](QMessageBox& box) {
        if (!box.buttons().isEmpty())
            box.buttons().first()->click();
    });
    // Chosen before the start: the start-up shows the Community box as v3 leaves it. Run with
    // a private XDG_CONFIG_HOME, so that no stored setting interferes.
    TSnmpChoices snmp = form.SnmpSettings();
    snmp.Credentials.Version = TSnmpVersion::V3;
    form.SetSnmpSettings(snmp);
    form.Hooks.SnmpDialogRunner = [&form, path](TSnmpDialog& d) {
        Choose(d.cbVersion, TSnmpVersion::V3);
        d.txtUser->setText(QStringLiteral("netops"));
        Choose(d.cbLevel, TSnmpSecurityLevel::AuthPriv);
        Choose(d.cbAuthProtocol, TSnmpAuthProtocol::SHA256);
        d.txtAuthPassphrase->setText(QStringLiteral("example-only"));
        Choose(d.cbPrivProtocol, TSnmpPrivProtocol::AES128);
        d.txtPrivPassphrase->setText(QStringLiteral("example-only"));
        d.chkRemember->setChecked(true);
        d.show();
        d.move(form.geometry().center() - d.rect().center());
        QTimer::singleShot(500, &d, [&form, &d, path] {
            QImage shot = form.grab().toImage();
            QPainter painter(&shot);
            // No window manager under Xvfb: a thin frame marks the dialog's edge.
            const QRect at(d.geometry().topLeft() - form.geometry().topLeft(), d.size());
            painter.drawPixmap(at.topLeft(), d.grab());
            painter.setPen(QColor(96, 96, 96));
            painter.drawRect(at.adjusted(-1, -1, 0, 0));
            painter.end();
            const bool saved = shot.save(path, "PNG");
            QApplication::exit(saved ? 0 : 1);
        });
        return d.exec();
    };
    QObject::connect(&form, &TMainForm::StartupDone, &form, [&form] {
        form.Controls().txtHostAddress->setText(QStringLiteral("10.20.0.2"));
        QTimer::singleShot(200, &form, [&form] { form.Controls().btnSnmp->click(); });
    });
}

} // namespace

int main(int argc, char** argv) {
    const char* snapshot = std::getenv("PORTLEDGER_SNAPSHOT");
    if (!snapshot || !*snapshot) {
        std::fprintf(stderr, "snmp-dialog-snapshot: set PORTLEDGER_SNAPSHOT to the picture's path\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(snapshot);
    return RunProgram(argc, argv, [&path](TMainForm& form) { SaveWithDialog(form, path); });
}
