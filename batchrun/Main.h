#pragma once
// TfrmMain: Batchrun's one window. The user names a UDL file and an SQL script; "Kör script"
// sends the whole script to that database as one command, on a thread of its own: the window
// stays responsive, shows a busy cursor, and takes no second run until the box of the first.
#include "platform/database/Database.h"
#include "platform/vtParameters.h"
#include "platform/vtVerInfo.h"

#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <optional>
#include <string>
#include <thread>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Handlers.
    void FormCreate();
    void btnRunClick();
    void txtUDLDblClick();
    void txtScriptDblClick();

    // True from the press of "Kör script" until its box has been shown.
    bool Running() const { return FRunning; }

    // Controls.
    QLabel* lblUDL = nullptr;
    QLabel* lblScript = nullptr;
    QLineEdit* txtUDL = nullptr;
    QLineEdit* txtScript = nullptr;
    QPushButton* btnRun = nullptr;
    QStatusBar* sbMain = nullptr;
    QLabel* sbPanel0 = nullptr;
    QLabel* sbPanel1 = nullptr;
    QLabel* sbPanel2 = nullptr;
    QFileDialog* dlgOpenUDL = nullptr;
    QFileDialog* dlgOpenScript = nullptr;

    // Non-visual parts.
    vt::TDbConnection connDB;
    TvtParameters paramsMain;
    TvtVerInfo viMain;

    // For tests: when set, these get the fully built box or dialog instead of its modal run.
    // A file dialog counts as confirmed when the runner leaves it accepted. The program leaves
    // both empty.
    std::function<void(QMessageBox&)> MessageBoxRunner;
    std::function<void(QFileDialog&)> FileDialogRunner;

signals:
    // A run is through and its box has been shown.
    void RunDone();
    // From the worker thread, queued: the script has run and its outcome is waiting.
    void ScriptRan();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // Places the anchored controls for the current client size.
    void AlignControls();
    void ShowStandardBox(QMessageBox::Icon icon, const QString& title, const QString& text);
    // Proposes the field's text in the dialog and puts the confirmed full path back.
    void BrowseForFile(QLineEdit* edit, QFileDialog* dialog);
    // On the run's thread: opens the connection anew and runs the script; the error text, or ""
    // when the script went through, goes to FRunError.
    void RunScript(const std::string& udl, const std::string& scriptPath);
    // Back on the window's thread once the run's thread is through.
    void RunFinished();

    std::thread FRunThread;
    // The run's error text, none when the script went through; written by the run's thread,
    // read after it is joined.
    std::optional<std::string> FRunError;
    bool FRunning = false;
    bool FCloseAfterRun = false;
};
