#include "batchrun/Main.h"

#include "batchrun/ScriptFile.h"
#include "platform/AnsiText.h"
#include "platform/ProcessInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <exception>
#include <utility>

namespace {

// Client area of the window as designed (the outer size is 405 x 163 with the frame).
constexpr int ClientWidth = 397;
constexpr int ClientHeight = 129;
constexpr int MinClientWidth = 277; // outer 285
constexpr int StatusHeight = 19;

const char* const BrowseHint = "Dubbelklicka för att bläddra efter filen";
const char* const UdlFilter = "Universal Data Link|*.udl|Alla filer|*.*";
const char* const ScriptFilter = "SQL script|*.sql|Alla filer|*.*";

// A filter in the "name|patterns|name|patterns" form as Qt's name filters "name (patterns)".
// "*.*" means every file, also one without an extension, as it does on Windows.
QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
#ifndef Q_OS_WIN
        for (QString& p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
#endif
        result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

QFileDialog* OpenDialog(QWidget* owner, const char* name, const char* filter, const char* defaultExt) {
    auto* dialog = new QFileDialog(owner);
    dialog->setObjectName(QLatin1String(name));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Like the platform's open dialog with default options: a typed name need not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(NameFilters(QString::fromUtf8(filter)));
    dialog->setDefaultSuffix(QString::fromUtf8(defaultExt));
    return dialog;
}

QLabel* FixedLabel(QWidget* parent, const char* name, const char* text, int top) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(15, top, 50, 21);
    return label;
}

QLineEdit* PathEdit(QWidget* parent, const char* name, int top) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(QString::fromUtf8(BrowseHint));
    edit->setGeometry(65, top, 322, 21);
    return edit;
}

QLabel* StatusPanel(QStatusBar* bar, const char* name, int width, Qt::Alignment alignment) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QLatin1String(name));
    panel->setAlignment(alignment | Qt::AlignVCenter);
    // Each panel in its own sunken bevel, as status panels are drawn on Windows.
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(width);
    return panel;
}

// The version texts are 8-bit ANSI.
QString AnsiText(const std::string& text) {
    return QString::fromStdU16String(vt::AnsiToUtf16(text));
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    // Preset of the connection; a UDL file names its own provider.
    connDB.SetProvider("Microsoft.Jet.OLEDB.4.0");
    CreateControls();
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // A run still going uses the connection: the window goes once it is through.
    if (FRunThread.joinable())
        FRunThread.join();
    if (FRunning)
        QApplication::restoreOverrideCursor();
}

void TfrmMain::CreateControls() {
    setObjectName(QStringLiteral("frmMain"));
    // System menu and minimize, no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    lblUDL = FixedLabel(client, "lblUDL", "UDL", 15);
    lblScript = FixedLabel(client, "lblScript", "Script", 45);
    txtUDL = PathEdit(client, "txtUDL", 15);
    txtScript = PathEdit(client, "txtScript", 45);
    btnRun = new QPushButton(QString::fromUtf8("Kör script"), client);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnRun->setDefault(true);
    btnRun->setGeometry(287, 75, 100, 25);
    setCentralWidget(client);

    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setFixedHeight(StatusHeight);
    sbMain->setSizeGripEnabled(true);
    // A narrow window clips the panels instead of refusing to shrink.
    sbMain->setMinimumWidth(1);
    sbPanel0 = StatusPanel(sbMain, "sbPanel0", 160, Qt::AlignHCenter);
    sbPanel1 = StatusPanel(sbMain, "sbPanel1", 100, Qt::AlignHCenter);
    sbPanel2 = StatusPanel(sbMain, "sbPanel2", 50, Qt::AlignLeft);
    sbPanel0->setMaximumWidth(160);
    sbPanel1->setMaximumWidth(100);
    sbMain->addWidget(sbPanel0);
    sbMain->addWidget(sbPanel1);
    // The last panel runs to the right edge.
    sbMain->addWidget(sbPanel2, 1);
    setStatusBar(sbMain);

    dlgOpenUDL = OpenDialog(this, "dlgOpenUDL", UdlFilter, "UDL");
    dlgOpenScript = OpenDialog(this, "dlgOpenScript", ScriptFilter, "sql");

    setTabOrder(txtUDL, txtScript);
    setTabOrder(txtScript, btnRun);
    txtUDL->setFocus();

    // Only the width can change.
    setMinimumSize(MinClientWidth, ClientHeight);
    setMaximumHeight(ClientHeight);
    resize(ClientWidth, ClientHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    connect(btnRun, &QPushButton::clicked, this, [this] { btnRunClick(); });
    // A signal rather than a posted functor: the functor would be built on the worker thread
    // and read on the window's through Qt's queue, where the thread checker cannot follow.
    connect(this, &TfrmMain::ScriptRan, this, &TfrmMain::RunFinished, Qt::QueuedConnection);
    txtUDL->installEventFilter(this);
    txtScript->installEventFilter(this);
}

void TfrmMain::FormCreate() {
    setWindowIcon(QApplication::windowIcon());
    setWindowTitle(QGuiApplication::applicationDisplayName());
    viMain.SetFilename(vt::ExecutablePath());
    sbPanel0->setText(QStringLiteral("Copyright ") + AnsiText(viMain.Copyright()));
    sbPanel1->setText(QStringLiteral("Version ") + AnsiText(viMain.Version()));
    paramsMain.ReadCommandLine();
    txtUDL->setText(QString::fromStdString(paramsMain.GetParameter("UDL")));
    txtScript->setText(QString::fromStdString(paramsMain.GetParameter("SCRIPT")));
}

void TfrmMain::btnRunClick() {
    if (FRunning)
        return;
    FRunning = true;
    btnRun->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string udl = txtUDL->text().toStdString();
    const std::string scriptPath = txtScript->text().toStdString();
    FRunThread = std::thread([this, udl, scriptPath] {
        RunScript(udl, scriptPath);
        emit ScriptRan();
    });
}

void TfrmMain::RunScript(const std::string& udl, const std::string& scriptPath) {
    vt::TStringList script; // freed when the run ends, whatever happens
    try {
        if (connDB.Connected())
            connDB.Close();
        connDB.SetConnectionString("FILE NAME=" + udl);
        connDB.Open();
        script = LoadScriptLines(scriptPath);
        connDB.Execute(ScriptTextToWide(ScriptCommandText(script)));
        FRunError.reset();
    } catch (const std::exception& e) {
        FRunError = e.what();
    }
}

void TfrmMain::RunFinished() {
    FRunThread.join();
    QApplication::restoreOverrideCursor();
    if (const std::optional<std::string> error = std::exchange(FRunError, std::nullopt))
        ShowStandardBox(QMessageBox::Critical, QStringLiteral("Error"), QString::fromUtf8(error->c_str()));
    else
        ShowStandardBox(QMessageBox::Information, QStringLiteral("Information"),
                        QStringLiteral("Scriptet har utförts!"));
    btnRun->setEnabled(true);
    FRunning = false;
    emit RunDone();
    if (std::exchange(FCloseAfterRun, false))
        close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The script cannot be stopped half-way: the window closes once its box has been shown.
    if (FRunning) {
        FCloseAfterRun = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmMain::txtUDLDblClick() {
    BrowseForFile(txtUDL, dlgOpenUDL);
}

void TfrmMain::txtScriptDblClick() {
    BrowseForFile(txtScript, dlgOpenScript);
}

void TfrmMain::BrowseForFile(QLineEdit* edit, QFileDialog* dialog) {
    dialog->selectFile(edit->text());
    dialog->setResult(QDialog::Rejected);
    if (FileDialogRunner)
        FileDialogRunner(*dialog);
    else
        dialog->exec();
    if (dialog->result() != QDialog::Accepted)
        return;
    const QStringList files = dialog->selectedFiles();
    if (!files.isEmpty())
        edit->setText(files.first());
}

void TfrmMain::ShowStandardBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    if (MessageBoxRunner)
        MessageBoxRunner(box);
    else
        box.exec();
}

void TfrmMain::AlignControls() {
    // Client coordinates: the edits keep their right margin, the button its distance to the
    // right and bottom edges.
    const int w = width();
    const int h = height();
    txtUDL->setGeometry(65, 15, w - 65 - 10, 21);
    txtScript->setGeometry(65, 45, w - 65 - 10, 21);
    btnRun->setGeometry(w - 110, h - 54, 100, 25);
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    AlignControls();
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere in the window presses the default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && btnRun->isEnabled()) {
        btnRun->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == txtUDL)
            txtUDLDblClick();
        else if (watched == txtScript)
            txtScriptDblClick();
    }
    return QMainWindow::eventFilter(watched, event);
}
