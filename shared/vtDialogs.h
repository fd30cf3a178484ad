#pragma once
// Modal message boxes with Swedish titles and button captions, centred over the main window.
// Also the program's standard error boxes, so that every modal box goes through one place.
#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

// Kind of box: picks the title and the icon.
enum TMsgDlgType : int {
    mtWarning = 0,      // "Varning"
    mtError = 1,        // "Fel"
    mtInformation = 2,  // "Information"
    mtConfirmation = 3, // "Verifiera"
    mtCustom = 4,       // keeps the application title, no icon
};

// Button positions in the button set (bit numbers), in the order they are shown.
enum TMsgDlgBtn : int {
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbNoToAll = 8,
    mbYesToAll = 9,
    mbHelp = 10,
};
constexpr int MsgDlgBtnCount = 11;

// A set of buttons: bit n set means button n is in the box.
using TMsgDlgButtons = std::uint16_t;
constexpr TMsgDlgButtons MsgDlgSet(TMsgDlgBtn b) {
    return static_cast<TMsgDlgButtons>(1u << b);
}
constexpr TMsgDlgButtons mbOKOnly = MsgDlgSet(mbOK); // 4

// Result codes with which a button closes the box. Help closes nothing and has none.
enum TModalResult : std::uint16_t {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Result code of a button position (0 for Help).
std::uint16_t MsgDlgResultCode(TMsgDlgBtn button);
// Swedish caption of a result code ("OK", "Avbryt", "&Ja", "&Nej"), or an empty text when the
// code keeps the platform's caption.
QString MsgDlgCaption(std::uint16_t resultCode);
// Result code that a push button of a built box closes with (0 when it has none).
std::uint16_t DialogButtonResult(const QAbstractButton* button);

// A byte string from the program's model as display text: UTF-8 when valid, else Latin-1.
QString AnsiToQString(const std::string& text);

// The application title: the fallback title of a box of kind mtCustom.
QString ApplicationTitle();

// The window boxes are centred over. Set by the main window; null centres on the screen.
void SetDialogMainWindow(QWidget* window);
QWidget* DialogMainWindow();

// Builds the box as ShowMessageDialog shows it: owner, icon, text, buttons with Swedish
// captions, title and placement (applied when it is shown). Not yet shown.
std::unique_ptr<QMessageBox> BuildMessageDialog(const QString& msg, int kind, TMsgDlgButtons buttons);

// Shows a modal box and returns the result code of the button that closed it.
std::uint16_t ShowMessageDialog(const std::string& msg, int kind, TMsgDlgButtons buttons);
std::uint16_t ShowMessageDialog(const QString& msg, int kind, TMsgDlgButtons buttons);

// The toolkit's standard error box: title "Error", one button "OK". details, when not empty,
// goes under the box's Details button: the plain sentence leads, the system's own texts follow.
void ShowErrorBox(QWidget* owner, const QString& msg, const QString& details = QString());
// The box for an error that no handler caught: the application title and the message.
void ShowExceptionBox(QWidget* owner, const QString& msg);

// Tests replace the modal wait: the runner gets the built box instead of exec() and may click
// one of its buttons. The result is that button's code, or mrNone when none was clicked.
// An empty runner restores exec().
using TDialogRunner = std::function<void(QMessageBox& box)>;
void SetDialogRunner(TDialogRunner runner);
