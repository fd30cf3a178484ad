#include "gui/Main.h"

#include "gui/FindPanel.h"
#include "gui/ResultTree.h"
#include "gui/SearchAnimation.h"
#include "gui/SnmpDialog.h"
#include "gui/SnmpKeyring.h"
#include "gui/SweepDialog.h"
#include "gui/SweepPanel.h"
#include "platform/Exceptions.h"
#include "platform/HostAddress.h"
#include "platform/TextList.h"
#include "shared/vtDialogs.h"
#include "store/SightingStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Qt's event queue makes everything the worker did before a post visible to the handler, but
// with locks that ThreadSanitizer cannot see in an uninstrumented Qt. These two tell it about
// that one-way hand-over, and nothing more.
#if defined(__SANITIZE_THREAD__)
void HandOver(QEvent* event) {
    __tsan_release(event);
}
void TakeOver(QEvent* event) {
    __tsan_acquire(event);
}
#else
void HandOver(QEvent*) {}
void TakeOver(QEvent*) {}
#endif

const char* const LayoutKey = "ctlData";
const char* const SnmpGroup = "SNMP";
const char* const CommunityLabel = "Community";
const char* const CommunityUnusedLabel = "Community (not used with SNMP v3)";

// Passphrases the level needs and the credentials lack.
bool PassphrasesMissing(const TSnmpCredentials& c) {
    if (c.Version != TSnmpVersion::V3 || c.Level == TSnmpSecurityLevel::NoAuthNoPriv)
        return false;
    return c.AuthPassphrase.size() < MinUsmPassphraseLength ||
           (c.Level == TSnmpSecurityLevel::AuthPriv && c.PrivPassphrase.size() < MinUsmPassphraseLength);
}

std::string ToModelText(const QString& text) {
    return text.toStdString();
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    CreateControls();
    FormCreate();
}

TMainForm::~TMainForm() {
    FormDestroy();
}

void TMainForm::CreateControls() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Portledger"));
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top strip: address, community, Start, "Show virtual ports".
    auto* strip = new QWidget(central);
    strip->setFixedHeight(50);
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    lblAddress = new QLabel(QStringLiteral("Address"), strip);
    txtHostAddress = new QLineEdit(strip);
    txtHostAddress->setObjectName(QStringLiteral("txtHostAddress"));
    txtHostAddress->setFixedWidth(145);
    lblAddress->setBuddy(txtHostAddress);
    lblCommunity = new QLabel(QString::fromLatin1(CommunityLabel), strip);
    lblCommunity->setObjectName(QStringLiteral("lblCommunity"));
    txtCommunity = new QLineEdit(QStringLiteral("lantor"), strip);
    txtCommunity->setObjectName(QStringLiteral("txtCommunity"));
    txtCommunity->setFixedWidth(121);
    lblCommunity->setBuddy(txtCommunity);
    btnSnmp = new QPushButton(QStringLiteral("SNMP\u2026"), strip);
    btnSnmp->setObjectName(QStringLiteral("btnSnmp"));
    btnSnmp->setAutoDefault(false);
    btnStart = new QPushButton(QStringLiteral("Start"), strip);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setDefault(true);
    chkVLANInfo = new QCheckBox(QStringLiteral("Show virtual ports"), strip);
    chkVLANInfo->setObjectName(QStringLiteral("chkVLANInfo"));
    btnSweep = new QPushButton(QStringLiteral("Sweep\u2026"), strip);
    btnSweep->setObjectName(QStringLiteral("btnSweep"));
    btnSweep->setAutoDefault(false);
    btnSweep->setToolTip(QStringLiteral("Query this switch and its neighbours, hop by hop"));
    grid->addWidget(lblAddress, 0, 0);
    grid->addWidget(txtHostAddress, 1, 0);
    // The label spans the SNMP button too, so that its longer v3 text moves nothing.
    grid->addWidget(lblCommunity, 0, 1, 1, 2);
    grid->addWidget(txtCommunity, 1, 1);
    grid->addWidget(btnSnmp, 1, 2);
    grid->addWidget(btnStart, 1, 3);
    grid->addWidget(chkVLANInfo, 1, 4);
    grid->setColumnStretch(5, 1);
    grid->addWidget(btnSweep, 1, 6);
    column->addWidget(strip);

    // Body: the swept switches beside the Find box and the tree; the list shows once a sweep
    // has run. The tree lies over the search panel; hiding the tree uncovers the panel.
    splBody = new QSplitter(Qt::Horizontal, central);
    splBody->setObjectName(QStringLiteral("splBody"));
    splBody->setChildrenCollapsible(false);
    pnlSweep = new TSweepPanel(splBody);
    pnlSweep->setVisible(false);
    auto* right = new QWidget(splBody);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    pnlFind = new TFindPanel(right);
    rightColumn->addWidget(pnlFind);
    auto* body = new QWidget(right);
    auto* stack = new QStackedLayout(body);
    stack->setStackingMode(QStackedLayout::StackAll);
    pnlSearch = new QWidget(body);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    pnlSearch->setAutoFillBackground(true);
    pnlSearch->setBackgroundRole(QPalette::Window);
    auto* searchLayout = new QGridLayout(pnlSearch);
    aviSearch = new TSearchAnimation(pnlSearch);
    aviSearch->setObjectName(QStringLiteral("aviSearch"));
    aviSearch->setVisible(false);
    searchLayout->addWidget(aviSearch, 0, 0, Qt::AlignCenter);
    ctlData = new TResultTree(body);
    ctlData->setObjectName(QStringLiteral("ctlData"));
    stack->addWidget(pnlSearch);
    stack->addWidget(ctlData);
    stack->setCurrentWidget(ctlData);
    rightColumn->addWidget(body, 1);
    splBody->addWidget(pnlSweep);
    splBody->addWidget(right);
    splBody->setStretchFactor(1, 1);
    splBody->setSizes({270, 630});
    column->addWidget(splBody, 1);
    setCentralWidget(central);

    // Status bar: an empty panel, the status text and the progress bar.
    sbMain = new QStatusBar(this);
    sbMain->setObjectName(QStringLiteral("sbMain"));
    sbMain->setFixedHeight(20);
    sbMain->setSizeGripEnabled(true);
    sbPanel0 = new QLabel(sbMain);
    sbPanel0->setFixedWidth(175);
    sbPanel1 = new QLabel(sbMain);
    sbPanel1->setFixedWidth(200);
    pbProgress = new QProgressBar(sbMain);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(true);
    pbProgress->setFormat(QStringLiteral("%p%"));
    pbProgress->setAlignment(Qt::AlignCenter);
    pbProgress->setMaximumHeight(16);
    pbProgress->setVisible(false);
    sbMain->addWidget(sbPanel0);
    sbMain->addWidget(sbPanel1);
    sbMain->addWidget(pbProgress, 1);
    btnCancelSweep = new QPushButton(QStringLiteral("Cancel"), sbMain);
    btnCancelSweep->setObjectName(QStringLiteral("btnCancelSweep"));
    btnCancelSweep->setAutoDefault(false);
    btnCancelSweep->setMaximumHeight(18);
    btnCancelSweep->setVisible(false);
    sbMain->addPermanentWidget(btnCancelSweep);
    setStatusBar(sbMain);

    setTabOrder(txtHostAddress, txtCommunity);
    // The SNMP button comes after the query's own controls, whose order stays as it was.
    setTabOrder(txtCommunity, btnStart);
    setTabOrder(btnStart, chkVLANInfo);
    setTabOrder(chkVLANInfo, btnSnmp);
    setTabOrder(btnSnmp, btnSweep);
    setTabOrder(btnSweep, pnlFind->txtFind);
    setTabOrder(pnlFind->txtFind, ctlData->View());
    txtHostAddress->setFocus();

    resize(897, 631);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    connect(btnStart, &QPushButton::clicked, this, [this] { Guarded([this] { btnStartClick(); }); });
    connect(btnSnmp, &QPushButton::clicked, this, [this] { Guarded([this] { btnSnmpClick(); }); });
    connect(chkVLANInfo, &QCheckBox::toggled, this, [this] { Guarded([this] { chkVLANInfoClick(); }); });
    connect(btnSweep, &QPushButton::clicked, this, [this] { Guarded([this] { btnSweepClick(); }); });
    connect(btnCancelSweep, &QPushButton::clicked, this, [this] { btnCancelSweepClick(); });
    connect(pnlSweep, &TSweepPanel::SwitchSelected, this,
            [this](int index) { Guarded([this, index] { ShowSweptSwitch(index); }); });
    connect(pnlFind, &TFindPanel::FindRequested, this,
            [this](const QString& text) { Guarded([this, text] { FindDevice(text); }); });
    connect(pnlFind, &TFindPanel::PlaceOpened, this, [this](const QString& address, int ifIndex) {
        Guarded([this, address, ifIndex] { OpenPlace(address, ifIndex); });
    });
    ctlData->SetQueryRunning([this] { return QueryRunning; });
    connect(ctlData, &TResultTree::NeighbourQueryRequested, this, [this](const QString& ip) {
        if (QueryRunning)
            return;
        txtHostAddress->setText(ip);
        Guarded([this] { btnStartClick(); });
    });
    // Key preview: the window sees every key before the focused control does.
    qApp->installEventFilter(this);
    SetDialogMainWindow(this);
}

void TMainForm::FormCreate() {
    setWindowIcon(QApplication::windowIcon());
    QueryRunning = false;
    {
        std::lock_guard lock(Interfaces.Lock);
        Interfaces.Clear();
    }
    inventory = std::make_unique<TInventory>(
        [](const std::string& text) { ShowMessageDialog(text, mtError, mbOKOnly); });
    inventory->OnRepaint = [this] { repaint(); };
    keyring = new TSnmpKeyring(this);
    LoggingEnabled = false;
    paramsMain.ReadCommandLine();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce) {
        shownOnce = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    PostMessage(vt::WM_STARTUP, 0, 0);
}

void TMainForm::PostMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    auto* event = new TWindowMessageEvent(msg, wParam, lParam);
    HandOver(event);
    QCoreApplication::postEvent(this, event);
}

bool TMainForm::event(QEvent* event) {
    TakeOver(event);
    switch (static_cast<uint32_t>(event->type())) {
    case vt::WM_STARTUP:
        Guarded([this] { WMStartup(); });
        emit StartupDone();
        return true;
    case vt::WM_DISCOVERY_PROGRESS: {
        const intptr_t percent = static_cast<TWindowMessageEvent*>(event)->WParam;
        Guarded([this, percent] { WMDiscoveryProgress(percent); });
        return true;
    }
    case vt::WM_INTERFACES_READY:
        Guarded([this] { WMInterfacesReady(); });
        return true;
    case vt::WM_DISCOVERY_DONE:
        Guarded([this] { WMDiscoveryDone(); });
        emit DiscoveryDone();
        return true;
    case vt::WM_SWEEP_PROGRESS:
        Guarded([this] { WMSweepProgress(); });
        return true;
    case vt::WM_SWEEP_DONE:
        Guarded([this] { WMSweepDone(); });
        emit SweepDone();
        return true;
    default:
        return QMainWindow::event(event);
    }
}

void TMainForm::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowExceptionBox(this, AnsiToQString(e.what()));
    }
}

void TMainForm::ReadSettings(QString& address, bool& showVLANInfo) {
    QSettings settings(SettingsOrganization, SettingsApplication);
    if (settings.contains(QStringLiteral("HostAddress")))
        address = settings.value(QStringLiteral("HostAddress")).toString();
    if (settings.contains(QStringLiteral("ShowVLANInfo")))
        showVLANInfo = settings.value(QStringLiteral("ShowVLANInfo")).toLongLong() != 0;
    ArpSources =
        settings.value(QStringLiteral("ArpSources")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void TMainForm::WMStartup() {
    // Defaults, then what the last close stored.
    QString address;
    bool showVLANInfo = false;
    ReadSettings(address, showVLANInfo);
    ReadSnmpSettings();
    // The start parameter wins over the stored address, a bare /IP empties it.
    if (paramsMain.HasParameter("IP"))
        address = AnsiToQString(paramsMain.GetParameter("IP"));
    {
        QSettings settings(SettingsOrganization, SettingsApplication);
        ctlData->RestoreLayout(settings, QString::fromLatin1(LayoutKey));
    }
    // Setting the box runs chkVLANInfoClick; the list is empty, so nothing is built.
    txtHostAddress->setText(address);
    chkVLANInfo->setChecked(showVLANInfo);
    // A read error of the inventory escapes to the default error box and skips AUTORUN.
    if (ConnectInventory())
        LoadInventory();
    if (paramsMain.HasParameter("AUTORUN"))
        btnStartClick();
}

bool TMainForm::ConnectInventory() {
    return InventoryUdlPath.empty() ? inventory->ConnectInventory()
                                    : inventory->ConnectInventory(InventoryUdlPath);
}

void TMainForm::LoadInventory() {
    inventory->LoadInventory();
}

std::string TMainForm::LookupDeviceName(const std::string& mac) const {
    return inventory->LookupDeviceName(mac);
}

void TMainForm::SetTreeVisible(bool visible) {
    ctlData->setVisible(visible);
    if (visible)
        ctlData->raise();
}

QString TMainForm::StatusText() const {
    return sbPanel1->text();
}

bool TMainForm::CheckQueryInputs(std::string& queried, TQuerySettings& settings) {
    // A mistyped address must reach no host: it is refused before anything changes.
    const std::string address = vt::Trim(ToModelText(txtHostAddress->text()));
    try {
        queried = CheckHostAddress(address);
    } catch (const EHostAddress& e) {
        ShowErrorBox(this, QString::fromStdString(e.Message()));
        return false;
    }
    // v3 passphrases that no keyring gave are asked for before the query.
    if (PassphrasesMissing(SnmpCredentials)) {
        const QString note = QStringLiteral("Enter the passphrases of ") +
                             QString::fromStdString(SnmpCredentials.User) + QStringLiteral(". ") +
                             keyringNote;
        if (!AskSnmpSettings(note.trimmed()))
            return false;
    }
    settings = TQuerySettings();
    try {
        for (const QString& source : ArpSources)
            settings.ArpSources.push_back(CheckHostAddress(ToModelText(source)));
    } catch (const EHostAddress& e) {
        ShowErrorBox(this, QStringLiteral("ARP source: ") + QString::fromStdString(e.Message()));
        return false;
    }
    settings.Credentials = SnmpCredentials;
    settings.Credentials.Community = vt::Trim(ToModelText(txtCommunity->text()));
    settings.PerVlan = PerVlan;
    settings.Logging = LoggingEnabled;
    return true;
}

void TMainForm::btnStartClick() {
    // A sweep owns the tree and the status bar until it is done.
    if (SweepRunning)
        return;
    const std::string address = vt::Trim(ToModelText(txtHostAddress->text()));
    std::string queried;
    TQuerySettings settings;
    if (!CheckQueryInputs(queried, settings))
        return;
    // A new query starts from nothing.
    shownSwitch = -1;
    ctlData->Clear();
    {
        std::lock_guard lock(Interfaces.Lock);
        Interfaces.Clear();
    }
    // The previous run posted WM_DISCOVERY_DONE as its last action; wait for its return.
    if (SNMPThread) {
        SNMPThread->WaitFor();
        SNMPThread.reset();
    }
    SNMPThread = std::make_unique<TSNMPThread>(*this);
    SNMPThread->Interfaces = &Interfaces;
    SNMPThread->HostAddress = queried;
    SNMPThread->Settings = std::move(settings);
    if (OnConfigureThread)
        OnConfigureThread(*SNMPThread);
    // No second Start while this one runs; the search animation covers the tree.
    btnStart->setEnabled(false);
    btnSweep->setEnabled(false);
    sbPanel1->setText(QStringLiteral("Querying device ") + AnsiToQString(address) + QStringLiteral("..."));
    QueryRunning = true;
    SetTreeVisible(false);
    aviSearch->SetStartFrame(1);
    aviSearch->SetStopFrame(15);
    aviSearch->SetActive(true);
    aviSearch->setVisible(true);
    pbProgress->setVisible(true);
    SNMPThread->Resume();
}

void TMainForm::WMDiscoveryProgress(intptr_t percent) {
    pbProgress->setValue(static_cast<int>(percent));
}

void TMainForm::WMInterfacesReady() {
    SetTreeVisible(true);
    aviSearch->SetActive(false);
    aviSearch->setVisible(false);
    BuildTree();
}

void TMainForm::WMDiscoveryDone() {
    SetTreeVisible(true);
    aviSearch->SetActive(false);
    aviSearch->setVisible(false);
    QueryRunning = false;
    btnStart->setEnabled(true);
    btnSweep->setEnabled(true);
    pbProgress->setVisible(false);
    pbProgress->setValue(0);
    sbPanel1->setText(QStringLiteral("Done"));
    // The run posted this as its very last action; joining it costs nothing and makes its
    // ErrorMessage and the list plainly complete for the reads below.
    if (SNMPThread)
        SNMPThread->WaitFor();
    bool empty = false;
    {
        std::lock_guard lock(Interfaces.Lock);
        empty = Interfaces.Items.empty();
    }
    const int port = std::exchange(pendingPort, 0);
    if (!empty) {
        BuildTree();
        if (port)
            SelectPort(port);
    } else if (SNMPThread && !SNMPThread->ErrorMessage.empty()) {
        // The run's own message first, then what happened at the address, when that is known.
        std::string text = SNMPThread->ErrorMessage;
        if (!SNMPThread->ErrorAdvice.empty())
            text += "\r\n" + SNMPThread->ErrorAdvice;
        ShowErrorBox(this, AnsiToQString(text));
    }
}

void TMainForm::BuildTree() {
    // The tree holds the list's Lock for its whole read, so a build during a run never meets
    // the worker's writes; an empty list leaves the tree as it is.
    ctlData->BuildTree(ShownInterfaces(), chkVLANInfo->isChecked(),
                       [this](const std::string& mac) { return LookupDeviceName(mac); });
}

void TMainForm::chkVLANInfoClick() {
    BuildTree();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    TakeOver(event); // the filter sees posted messages before event() does
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // A key the focused control leaves alone travels on to its parents as the same event;
        // the window looks at it once, at the first control it reaches.
        const bool propagated = event == lastKeyEvent && lastKeyReceiver && widget != lastKeyReceiver &&
                                widget->isAncestorOf(lastKeyReceiver);
        if (!propagated && widget->window() == this) {
            lastKeyEvent = event;
            lastKeyReceiver = widget;
            auto* key = static_cast<QKeyEvent*>(event);
            FormKeyDown(key->key(), key->modifiers());
            // Enter anywhere presses the default button while it is enabled; in the Find box it
            // finds.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && btnStart->isEnabled() &&
                !pnlFind->isAncestorOf(widget)) {
                btnStart->click();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (!(shift & Qt::ControlModifier) || key != Qt::Key_L)
        return;
    LoggingEnabled = !LoggingEnabled;
    ShowMessageDialog(std::string(LoggingEnabled ? "Logging enabled" : "Logging disabled"), mtInformation,
                      mbOKOnly);
}

void TMainForm::WriteSettings() {
    QSettings settings(SettingsOrganization, SettingsApplication);
    settings.setValue(QStringLiteral("HostAddress"), txtHostAddress->text());
    settings.setValue(QStringLiteral("ShowVLANInfo"), chkVLANInfo->isChecked() ? 1 : 0);
    WriteSnmpSettings(settings);
    if (ArpSources.isEmpty())
        settings.remove(QStringLiteral("ArpSources"));
    else
        settings.setValue(QStringLiteral("ArpSources"), ArpSources.join(QLatin1Char(' ')));
    // The layout replaces whatever an earlier close stored.
    settings.remove(QString::fromLatin1(LayoutKey));
    ctlData->StoreLayout(settings, QString::fromLatin1(LayoutKey));
    settings.sync();
}

// The version and the non-secret v3 fields; the group stays away while they are the defaults,
// so that a v1 user's settings are what they always were.
void TMainForm::WriteSnmpSettings(QSettings& settings) const {
    const TSnmpCredentials& c = SnmpCredentials;
    const TSnmpCredentials d;
    settings.remove(QString::fromLatin1(SnmpGroup));
    if (c.Version == d.Version && c.User.empty() && c.Level == d.Level && c.Context.empty() &&
        !RememberPassphrases && PerVlan)
        return;
    settings.beginGroup(QString::fromLatin1(SnmpGroup));
    settings.setValue(QStringLiteral("Version"), QString::fromStdString(SnmpVersionName(c.Version)));
    settings.setValue(QStringLiteral("User"), QString::fromStdString(c.User));
    settings.setValue(QStringLiteral("Level"), QString::fromStdString(SecurityLevelName(c.Level)));
    if (c.AuthProtocol != TSnmpAuthProtocol::None)
        settings.setValue(QStringLiteral("AuthProtocol"),
                          QString::fromStdString(AuthProtocolName(c.AuthProtocol)));
    if (c.PrivProtocol != TSnmpPrivProtocol::None)
        settings.setValue(QStringLiteral("PrivProtocol"),
                          QString::fromStdString(PrivProtocolName(c.PrivProtocol)));
    settings.setValue(QStringLiteral("Context"), QString::fromStdString(c.Context));
    settings.setValue(QStringLiteral("RememberPassphrases"), RememberPassphrases ? 1 : 0);
    settings.setValue(QStringLiteral("PerVlan"), PerVlan ? 1 : 0);
    settings.endGroup();
}

void TMainForm::ReadSnmpSettings() {
    QSettings settings(SettingsOrganization, SettingsApplication);
    settings.beginGroup(QString::fromLatin1(SnmpGroup));
    TSnmpCredentials& c = SnmpCredentials;
    auto text = [&settings](const char* key) {
        return settings.value(QString::fromLatin1(key)).toString().toStdString();
    };
    // A value that does not parse keeps the default.
    ParseSnmpVersion(text("Version"), c.Version);
    c.User = text("User");
    ParseSecurityLevel(text("Level"), c.Level);
    ParseAuthProtocol(text("AuthProtocol"), c.AuthProtocol);
    ParsePrivProtocol(text("PrivProtocol"), c.PrivProtocol);
    c.Context = text("Context");
    RememberPassphrases = settings.value(QStringLiteral("RememberPassphrases")).toInt() != 0;
    PerVlan = settings.value(QStringLiteral("PerVlan"), 1).toInt() != 0;
    settings.endGroup();
    UpdateCommunityState();
    keyringNote.clear();
    if (!RememberPassphrases || c.Version != TSnmpVersion::V3 ||
        c.Level == TSnmpSecurityLevel::NoAuthNoPriv || c.User.empty())
        return;
    // The keyring answers later; a Start before then asks for the passphrases.
    const QString user = QString::fromStdString(c.User);
    keyringNote = QStringLiteral("The desktop keyring has not answered yet.");
    keyring->Read(user, [this, user](bool ok, const std::string& auth, const std::string& priv) {
        keyringNote.clear();
        // Passphrases typed in the meantime win.
        if (ok && QString::fromStdString(SnmpCredentials.User) == user &&
            PassphrasesMissing(SnmpCredentials)) {
            SnmpCredentials.AuthPassphrase = auth;
            SnmpCredentials.PrivPassphrase = priv;
        }
        if (!ok)
            keyringNote = QStringLiteral("No desktop keyring gave the remembered passphrases.");
        emit KeyringReadDone(ok);
    });
}

void TMainForm::btnSnmpClick() {
    AskSnmpSettings(QString());
}

bool TMainForm::AskSnmpSettings(const QString& note) {
    TSnmpDialog dialog(this);
    dialog.SetCredentials(SnmpCredentials);
    dialog.SetRememberPassphrases(RememberPassphrases);
    dialog.SetArpSources(ArpSources);
    dialog.SetPerVlan(PerVlan);
    dialog.SetNote(note);
    const int result = SnmpDialogRunner ? SnmpDialogRunner(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    const std::string oldUser = SnmpCredentials.User;
    SnmpCredentials = dialog.Credentials();
    RememberPassphrases = dialog.RememberPassphrases();
    ArpSources = dialog.ArpSources();
    PerVlan = dialog.PerVlan();
    const TSnmpCredentials& c = SnmpCredentials;
    const bool secret = c.Version == TSnmpVersion::V3 && c.Level != TSnmpSecurityLevel::NoAuthNoPriv;
    if (!oldUser.empty() && (oldUser != c.User || !RememberPassphrases || !secret))
        keyring->Remove(QString::fromStdString(oldUser));
    if (RememberPassphrases && secret && !c.User.empty())
        keyring->Write(QString::fromStdString(c.User), c.AuthPassphrase, c.PrivPassphrase);
    keyringNote.clear();
    UpdateCommunityState();
    return true;
}

void TMainForm::UpdateCommunityState() {
    const bool v3 = SnmpCredentials.Version == TSnmpVersion::V3;
    txtCommunity->setEnabled(!v3);
    lblCommunity->setText(QString::fromLatin1(v3 ? CommunityUnusedLabel : CommunityLabel));
    btnSnmp->setToolTip(QStringLiteral("SNMP version ") +
                        QString::fromStdString(SnmpVersionName(SnmpCredentials.Version)));
}

bool TMainForm::FormCloseQuery() {
    WriteSettings();
    // A sweep is cancelled: what it has done is kept, and the window goes once its runs stop.
    if (SweepRunning && sweepRunner)
        sweepRunner->Cancel();
    return !QueryRunning;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    Guarded([this, &canClose] { canClose = FormCloseQuery(); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TMainForm::FormDestroy() {
    qApp->removeEventFilter(this);
    if (DialogMainWindow() == this)
        SetDialogMainWindow(nullptr);
    // Wait for the thread before the list goes: a window destroyed without a close (the
    // session ends) may still have a run writing to it.
    if (SNMPThread) {
        SNMPThread->WaitFor();
        SNMPThread.reset();
    }
    // A sweep still running is cancelled; its runs finish before the window goes.
    sweepRunner.reset();
    {
        std::lock_guard lock(Interfaces.Lock);
        Interfaces.Clear();
    }
    inventory.reset();
}
