#pragma once
// TfrmMain: Batchrun's one window. The user names a UDL file and an SQL script; "Kör script"
// sends the whole script to that database as one command.
#include "platform/database/Database.h"
#include "platform/vtParameters.h"
#include "platform/vtVerInfo.h"

#include <QMainWindow>
#include <QMessageBox>

#include <functional>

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

protected:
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
};
