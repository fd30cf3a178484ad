#include "shared/vtDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStringConverter>

#include <utility>

namespace {

// Texts of the model break lines with CR LF; a label wants LF alone.
QString BoxText(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

const char* const ResultProperty = "vtModalResult";

QPointer<QWidget> GMainWindow;
TDialogRunner GRunner;

// A message box that places itself once its final size is known, right before it appears.
class TvtMessageBox : public QMessageBox {
public:
    explicit TvtMessageBox(QWidget* owner) : QMessageBox(owner) {}

    // Screen of the window that was active at the call.
    QPointer<QScreen> TargetScreen;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            PlaceOverMainWindow();
    }

private:
    void PlaceOverMainWindow() {
        QWidget* main = DialogMainWindow();
        QScreen* screen = TargetScreen;
        if (!screen && main)
            screen = main->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const QPoint centre = (main && main->isVisible()) ? main->frameGeometry().center() : area.center();
        QRect box(QPoint(0, 0), frameGeometry().size());
        box.moveCenter(centre);
        if (area.isValid()) {
            // Keep the whole box on that monitor.
            if (box.right() > area.right())
                box.moveRight(area.right());
            if (box.bottom() > area.bottom())
                box.moveBottom(area.bottom());
            if (box.left() < area.left())
                box.moveLeft(area.left());
            if (box.top() < area.top())
                box.moveTop(area.top());
        }
        move(box.topLeft());
    }
};

// A message box whose details button is "Details" whether the details show or not; the toolkit
// names it "Show Details..." and renames it at each click.
class TDetailsBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        // The toolkit adds its details button to the row here, connected anew: ours comes after.
        QMessageBox::showEvent(event);
        if (detailedText().isEmpty())
            return;
        for (QAbstractButton* button : buttons())
            if (buttonRole(button) == QMessageBox::ActionRole &&
                !button->property(RenamedProperty).toBool()) {
                button->setProperty(RenamedProperty, true);
                button->setText(QStringLiteral("Details"));
                connect(button, &QAbstractButton::clicked, button,
                        [button] { button->setText(QStringLiteral("Details")); });
            }
    }

private:
    static constexpr const char* RenamedProperty = "vtRenamed";
};

// The platform's own caption of a button, taken from the toolkit's standard button texts.
QString StandardCaption(TMsgDlgBtn button) {
    QDialogButtonBox::StandardButton standard = QDialogButtonBox::NoButton;
    switch (button) {
    case mbYes:
        standard = QDialogButtonBox::Yes;
        break;
    case mbNo:
        standard = QDialogButtonBox::No;
        break;
    case mbOK:
        standard = QDialogButtonBox::Ok;
        break;
    case mbCancel:
        standard = QDialogButtonBox::Cancel;
        break;
    case mbAbort:
        standard = QDialogButtonBox::Abort;
        break;
    case mbRetry:
        standard = QDialogButtonBox::Retry;
        break;
    case mbIgnore:
        standard = QDialogButtonBox::Ignore;
        break;
    case mbNoToAll:
        standard = QDialogButtonBox::NoToAll;
        break;
    case mbYesToAll:
        standard = QDialogButtonBox::YesToAll;
        break;
    case mbHelp:
        standard = QDialogButtonBox::Help;
        break;
    case mbAll:
        return QStringLiteral("&All"); // no standard button of that kind
    }
    QDialogButtonBox box;
    QPushButton* b = box.addButton(standard);
    return b ? b->text() : QString();
}

std::uint16_t RunBox(QMessageBox& box) {
    if (GRunner)
        GRunner(box);
    else
        box.exec();
    return DialogButtonResult(box.clickedButton());
}

} // namespace

std::uint16_t MsgDlgResultCode(TMsgDlgBtn button) {
    static const std::uint16_t codes[MsgDlgBtnCount] = {
        mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
    const int i = static_cast<int>(button);
    return (i >= 0 && i < MsgDlgBtnCount) ? codes[i] : std::uint16_t{mrNone};
}

QString MsgDlgCaption(std::uint16_t resultCode) {
    switch (resultCode) {
    case mrOk:
        return QStringLiteral("OK");
    case mrCancel:
        return QStringLiteral("Avbryt");
    case mrYes:
        return QStringLiteral("&Ja");
    case mrNo:
        return QStringLiteral("&Nej");
    default:
        return QString();
    }
}

std::uint16_t DialogButtonResult(const QAbstractButton* button) {
    if (!button)
        return mrNone;
    return static_cast<std::uint16_t>(button->property(ResultProperty).toUInt());
}

QString AnsiToQString(const std::string& text) {
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString s = decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!decoder.hasError())
        return s;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString ApplicationTitle() {
    return QCoreApplication::applicationName();
}

void SetDialogMainWindow(QWidget* window) {
    GMainWindow = window;
}
QWidget* DialogMainWindow() {
    return GMainWindow.data();
}

std::unique_ptr<QMessageBox> BuildMessageDialog(const QString& msg, int kind, TMsgDlgButtons buttons) {
    // The window active now owns the box; without one the application does.
    QWidget* active = QApplication::activeWindow();
    auto box = std::make_unique<TvtMessageBox>(active);
    box->TargetScreen = active ? active->screen() : nullptr;
    box->setWindowModality(Qt::ApplicationModal);

    // What the builder gives: icon, wrapped text, buttons in set order, standard texts.
    static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                              QMessageBox::Information, QMessageBox::Question,
                                              QMessageBox::NoIcon};
    box->setIcon((kind >= 0 && kind <= mtCustom) ? icons[kind] : QMessageBox::NoIcon);
    box->setTextFormat(Qt::PlainText);
    box->setText(BoxText(msg));
    box->setWindowTitle(ApplicationTitle());
    QPushButton* added[MsgDlgBtnCount] = {};
    for (int i = 0; i < MsgDlgBtnCount; ++i) {
        const auto b = static_cast<TMsgDlgBtn>(i);
        if (!(buttons & MsgDlgSet(b)))
            continue;
        // One role for all keeps the buttons in set order whatever the platform's layout.
        QPushButton* button = box->addButton(StandardCaption(b), QMessageBox::ActionRole);
        button->setProperty(ResultProperty, static_cast<uint>(MsgDlgResultCode(b)));
        if (b == mbHelp)
            QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr); // never closes
        added[i] = button;
    }
    // Enter presses OK (else Yes, else the first button); Escape means Cancel, else No, else OK.
    QPushButton* defaultButton = added[mbOK] ? added[mbOK] : added[mbYes];
    for (int i = 0; !defaultButton && i < mbHelp; ++i)
        defaultButton = added[i];
    QPushButton* escapeButton = added[mbCancel] ? added[mbCancel] : added[mbNo] ? added[mbNo] : added[mbOK];
    if (defaultButton)
        box->setDefaultButton(defaultButton);
    if (escapeButton)
        box->setEscapeButton(escapeButton);

    // Swedish captions by result code, on every push button of the box.
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
        const QString caption = MsgDlgCaption(DialogButtonResult(button));
        if (!caption.isEmpty())
            button->setText(caption);
    }

    // Title by kind; a custom box keeps the application title.
    static const char* const titles[] = {"Varning", "Fel", "Information", "Verifiera"};
    if (kind >= mtWarning && kind <= mtConfirmation)
        box->setWindowTitle(QString::fromLatin1(titles[kind]));
    return box;
}

std::uint16_t ShowMessageDialog(const QString& msg, int kind, TMsgDlgButtons buttons) {
    // unique_ptr destroys the box whatever happens while it is shown.
    std::unique_ptr<QMessageBox> box = BuildMessageDialog(msg, kind, buttons);
    return RunBox(*box);
}

std::uint16_t ShowMessageDialog(const std::string& msg, int kind, TMsgDlgButtons buttons) {
    return ShowMessageDialog(AnsiToQString(msg), kind, buttons);
}

void ShowErrorBox(QWidget* owner, const QString& msg, const QString& details) {
    TDetailsBox box(QMessageBox::Critical, QStringLiteral("Error"), BoxText(msg), QMessageBox::NoButton,
                    owner);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    if (!details.isEmpty())
        box.setDetailedText(BoxText(details));
    ok->setProperty(ResultProperty, static_cast<uint>(mrOk));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    RunBox(box);
}

void ShowExceptionBox(QWidget* owner, const QString& msg) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), BoxText(msg), QMessageBox::NoButton, owner);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setProperty(ResultProperty, static_cast<uint>(mrOk));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    RunBox(box);
}

void SetDialogRunner(TDialogRunner runner) {
    GRunner = std::move(runner);
}
