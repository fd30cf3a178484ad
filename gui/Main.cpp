#include "gui/Main.h"
#ifdef PL_HAVE_MAP
#include "gui/MapView.h"
#endif

#include "app/FreePorts.h"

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
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <set>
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
    column->addWidget(CreateQueryStrip(central));
    column->addWidget(CreateBody(central), 1);
    setCentralWidget(central);
    CreateStatusBar();
    SetTabOrder();

    PlaceWindow();
    ConnectControls();
    // Key preview: the window sees every key before the focused control does.
    qApp->installEventFilter(this);
    SetDialogMainWindow(this);
}

QSize TMainForm::OpeningSize(const QRect& available) {
    // Room for the window's frame and title bar inside the free area.
    return QSize(std::min(1350, available.width() - 16), std::min(680, available.height() - 48));
}

void TMainForm::PlaceWindow() {
    QSettings file = OpenMainSettings();
    const TWindowPlace place = TWindowPlace::Read(file);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 728);
    QRect r(QPoint(0, 0), OpeningSize(available));
    r.moveCenter(available.center());
    if (place.Size.isValid())
        r.setSize(place.Size.boundedTo(available.size()));
    // A stored place off every screen (a monitor that is gone) opens centred instead.
    bool onScreen = false;
    if (place.Position)
        for (QScreen* s : QGuiApplication::screens())
            onScreen = onScreen || s->availableGeometry().intersects(QRect(*place.Position, r.size()));
    if (onScreen)
        r.moveTopLeft(*place.Position);
    else
        r.moveCenter(available.center());
    resize(r.size());
    move(r.topLeft());
    if (place.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (!place.BodySplitter.isEmpty())
        ui.splBody->setSizes(place.BodySplitter);
}

namespace {

// Wide enough to show a switch's IPv6 address with a port whole, and never narrower than the box
// has always been.
int AddressBoxWidth(const QLineEdit& box) {
    const int text = box.fontMetrics().horizontalAdvance(QStringLiteral("[2001:db8:ffff:ffff::ffff]:1161"));
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    const QMargins margins = box.textMargins();
    // 2: the line edit's own margin each side of its text.
    const QSize contents(text + 2 * 2 + margins.left() + margins.right(), box.fontMetrics().height());
    return std::max(145, box.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &box).width());
}

} // namespace

// Address, community, SNMP..., Start, "Show virtual ports", and Sweep... at the far end.
QWidget* TMainForm::CreateQueryStrip(QWidget* parent) {
    auto* strip = new QWidget(parent);
    strip->setFixedHeight(50);
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    ui.lblAddress = new QLabel(QStringLiteral("Address"), strip);
    ui.txtHostAddress = new QLineEdit(strip);
    ui.txtHostAddress->setObjectName(QStringLiteral("txtHostAddress"));
    ui.txtHostAddress->setFixedWidth(AddressBoxWidth(*ui.txtHostAddress));
    ui.lblAddress->setBuddy(ui.txtHostAddress);
    ui.lblCommunity = new QLabel(QString::fromLatin1(CommunityLabel), strip);
    ui.lblCommunity->setObjectName(QStringLiteral("lblCommunity"));
    ui.txtCommunity = new QLineEdit(QStringLiteral("lantor"), strip);
    ui.txtCommunity->setObjectName(QStringLiteral("txtCommunity"));
    ui.txtCommunity->setFixedWidth(121);
    ui.lblCommunity->setBuddy(ui.txtCommunity);
    ui.btnSnmp = new QPushButton(QStringLiteral("SNMP\u2026"), strip);
    ui.btnSnmp->setObjectName(QStringLiteral("btnSnmp"));
    ui.btnSnmp->setAutoDefault(false);
    ui.btnStart = new QPushButton(QStringLiteral("Start"), strip);
    ui.btnStart->setObjectName(QStringLiteral("btnStart"));
    ui.btnStart->setDefault(true);
    ui.chkVLANInfo = new QCheckBox(QStringLiteral("Show virtual ports"), strip);
    ui.chkVLANInfo->setObjectName(QStringLiteral("chkVLANInfo"));
    ui.btnSweep = new QPushButton(QStringLiteral("Sweep\u2026"), strip);
    ui.btnSweep->setObjectName(QStringLiteral("btnSweep"));
    ui.btnSweep->setAutoDefault(false);
    ui.btnSweep->setToolTip(QStringLiteral("Query this switch and its neighbours, hop by hop"));
    grid->addWidget(ui.lblAddress, 0, 0);
    grid->addWidget(ui.txtHostAddress, 1, 0);
    // The label spans the SNMP button too, so that its longer v3 text moves nothing.
    grid->addWidget(ui.lblCommunity, 0, 1, 1, 2);
    grid->addWidget(ui.txtCommunity, 1, 1);
    grid->addWidget(ui.btnSnmp, 1, 2);
    grid->addWidget(ui.btnStart, 1, 3);
    grid->addWidget(ui.chkVLANInfo, 1, 4);
    grid->setColumnStretch(5, 1);
    grid->addWidget(ui.btnSweep, 1, 6);
    return strip;
}

// The swept switches beside the Find box and the tree; the list shows once a sweep has run. The
// tree lies over the search panel; hiding the tree uncovers the panel.
QWidget* TMainForm::CreateBody(QWidget* parent) {
    ui.splBody = new QSplitter(Qt::Horizontal, parent);
    ui.splBody->setObjectName(QStringLiteral("splBody"));
    ui.splBody->setChildrenCollapsible(false);
    ui.pnlSweep = new TSweepPanel(ui.splBody);
    ui.pnlSweep->setVisible(false);
    auto* right = new QWidget(ui.splBody);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    ui.pnlFind = new TFindPanel(right);
    // The free ports filter sits at the end of the Find row, above the tree it filters; the query
    // row keeps the width of a small screen.
    ui.btnFreePorts = new QPushButton(QStringLiteral("Free ports"), right);
    ui.btnFreePorts->setObjectName(QStringLiteral("btnFreePorts"));
    ui.btnFreePorts->setCheckable(true);
    ui.btnFreePorts->setAutoDefault(false);
    ui.btnFreePorts->setToolTip(
        QStringLiteral("Show only the ports that are down, unchanged and without a device "
                       "for the days given"));
    ui.spnFreeDays = new QSpinBox(right);
    ui.spnFreeDays->setObjectName(QStringLiteral("spnFreeDays"));
    ui.spnFreeDays->setRange(1, 36500);
    ui.spnFreeDays->setValue(30);
    ui.spnFreeDays->setSuffix(QStringLiteral(" days"));
    auto* findRow = new QHBoxLayout();
    findRow->setSpacing(6);
    findRow->addWidget(ui.pnlFind, 1);
    findRow->addWidget(ui.btnFreePorts, 0, Qt::AlignTop);
    findRow->addWidget(ui.spnFreeDays, 0, Qt::AlignTop);
    rightColumn->addLayout(findRow);
    auto* body = new QWidget(right);
    auto* stack = new QStackedLayout(body);
    stack->setStackingMode(QStackedLayout::StackAll);
    ui.pnlSearch = new QWidget(body);
    ui.pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    ui.pnlSearch->setAutoFillBackground(true);
    ui.pnlSearch->setBackgroundRole(QPalette::Window);
    auto* searchLayout = new QGridLayout(ui.pnlSearch);
    ui.aviSearch = new TSearchAnimation(ui.pnlSearch);
    ui.aviSearch->setObjectName(QStringLiteral("aviSearch"));
    ui.aviSearch->setVisible(false);
    searchLayout->addWidget(ui.aviSearch, 0, 0, Qt::AlignCenter);
    ui.ctlData = new TResultTree(body);
    ui.ctlData->setObjectName(QStringLiteral("ctlData"));
    stack->addWidget(ui.pnlSearch);
    stack->addWidget(ui.ctlData);
    stack->setCurrentWidget(ui.ctlData);
    // The Map tab shows once a sweep has drawn one; until then the tab bar stays hidden.
    ui.tabBody = new QTabWidget(right);
    ui.tabBody->setObjectName(QStringLiteral("tabBody"));
    ui.tabBody->setDocumentMode(true);
    ui.tabBody->addTab(body, QStringLiteral("Ports"));
#ifdef PL_HAVE_MAP
    ui.mapView = new TMapView(ui.tabBody);
    ui.mapView->setObjectName(QStringLiteral("mapView"));
    ui.tabBody->addTab(ui.mapView, QStringLiteral("Map"));
    connect(ui.mapView, &TMapView::SwitchOpened, this, [this](const QString& address) {
        const int index = ui.pnlSweep->IndexOf(address);
        if (index < 0 || queryRunning)
            return;
        ui.tabBody->setCurrentIndex(0);
        ui.pnlSweep->SelectSwitch(index);
    });
#endif
    ui.tabBody->tabBar()->setVisible(false);
    rightColumn->addWidget(ui.tabBody, 1);
    ui.splBody->addWidget(ui.pnlSweep);
    ui.splBody->addWidget(right);
    ui.splBody->setStretchFactor(1, 1);
    ui.splBody->setSizes({270, 630});
    return ui.splBody;
}

// An empty panel, the status text, the progress bar, and the sweep's Cancel.
void TMainForm::CreateStatusBar() {
    ui.sbMain = new QStatusBar(this);
    ui.sbMain->setObjectName(QStringLiteral("sbMain"));
    ui.sbMain->setFixedHeight(20);
    ui.sbMain->setSizeGripEnabled(true);
    ui.sbPanel0 = new QLabel(ui.sbMain);
    ui.sbPanel0->setFixedWidth(175);
    ui.sbPanel1 = new QLabel(ui.sbMain);
    ui.sbPanel1->setFixedWidth(200);
    ui.pbProgress = new QProgressBar(ui.sbMain);
    ui.pbProgress->setObjectName(QStringLiteral("pbProgress"));
    ui.pbProgress->setRange(0, 100);
    ui.pbProgress->setValue(0);
    ui.pbProgress->setTextVisible(true);
    ui.pbProgress->setFormat(QStringLiteral("%p%"));
    ui.pbProgress->setAlignment(Qt::AlignCenter);
    ui.pbProgress->setMaximumHeight(16);
    ui.pbProgress->setVisible(false);
    ui.sbMain->addWidget(ui.sbPanel0);
    ui.sbMain->addWidget(ui.sbPanel1);
    ui.sbMain->addWidget(ui.pbProgress, 1);
    ui.sbLog = new QLabel(ui.sbMain);
    ui.sbLog->setObjectName(QStringLiteral("sbLog"));
    ui.sbMain->addWidget(ui.sbLog, 1);
    ui.btnCancelSweep = new QPushButton(QStringLiteral("Cancel"), ui.sbMain);
    ui.btnCancelSweep->setObjectName(QStringLiteral("btnCancelSweep"));
    ui.btnCancelSweep->setAutoDefault(false);
    ui.btnCancelSweep->setMaximumHeight(18);
    ui.btnCancelSweep->setVisible(false);
    ui.sbMain->addPermanentWidget(ui.btnCancelSweep);
    setStatusBar(ui.sbMain);
}

void TMainForm::SetTabOrder() {
    setTabOrder(ui.txtHostAddress, ui.txtCommunity);
    // The SNMP button comes after the query's own controls, whose order stays as it was.
    setTabOrder(ui.txtCommunity, ui.btnStart);
    setTabOrder(ui.btnStart, ui.chkVLANInfo);
    setTabOrder(ui.chkVLANInfo, ui.btnSnmp);
    setTabOrder(ui.btnSnmp, ui.btnSweep);
    setTabOrder(ui.btnSweep, ui.pnlFind->txtFind);
    setTabOrder(ui.pnlFind->txtFind, ui.ctlData->View());
    ui.txtHostAddress->setFocus();
}

void TMainForm::ConnectControls() {
    connect(ui.btnStart, &QPushButton::clicked, this, [this] { Guarded([this] { btnStartClick(); }); });
    connect(ui.btnSnmp, &QPushButton::clicked, this, [this] { Guarded([this] { btnSnmpClick(); }); });
    connect(ui.chkVLANInfo, &QCheckBox::toggled, this, [this] { Guarded([this] { chkVLANInfoClick(); }); });
    connect(ui.btnFreePorts, &QPushButton::toggled, this, [this] { Guarded([this] { BuildTree(); }); });
    connect(ui.spnFreeDays, &QSpinBox::valueChanged, this, [this] {
        if (ui.btnFreePorts->isChecked())
            Guarded([this] { BuildTree(); });
    });
    connect(ui.btnSweep, &QPushButton::clicked, this, [this] { Guarded([this] { btnSweepClick(); }); });
    connect(ui.btnCancelSweep, &QPushButton::clicked, this, [this] { btnCancelSweepClick(); });
    connect(ui.pnlSweep, &TSweepPanel::SwitchSelected, this,
            [this](int index) { Guarded([this, index] { ShowSweptSwitch(index); }); });
    connect(ui.pnlFind, &TFindPanel::FindRequested, this,
            [this](const QString& text) { Guarded([this, text] { FindDevice(text); }); });
    connect(ui.pnlFind, &TFindPanel::PlaceOpened, this,
            [this](const QString& address, int ifIndex, const QString& mac) {
                Guarded([this, address, ifIndex, mac] { OpenPlace(address, ifIndex, mac); });
            });
    ui.ctlData->SetQueryRunning([this] { return queryRunning; });
    connect(ui.ctlData, &TResultTree::NeighbourQueryRequested, this, [this](const QString& ip) {
        if (queryRunning || sweepRunning)
            return;
        const QString typed = ui.txtHostAddress->text();
        ui.txtHostAddress->setText(ip);
        Guarded([this, typed] { StartQuery(typed); });
    });
}

void TMainForm::FormCreate() {
    setWindowIcon(QApplication::windowIcon());
    queryRunning = false;
    {
        std::lock_guard lock(Interfaces.Lock);
        Interfaces.Clear();
    }
    inventory = std::make_unique<TInventory>(
        [](const std::string& text) { ShowMessageDialog(text, mtError, mbOKOnly); });
    inventory->OnRepaint = [this] { repaint(); };
    keyring = new TSnmpKeyring(this);
    loggingEnabled = false;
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

void TMainForm::WMStartup() {
    // Defaults, then what the last close stored.
    const TMainSettings stored = ReadSettings();
    QString address = stored.HostAddress;
    // The start parameter wins over the stored address, a bare /IP empties it.
    if (paramsMain.HasParameter("IP"))
        address = AnsiToQString(paramsMain.GetParameter("IP"));
    // Setting the box runs chkVLANInfoClick; the list is empty, so nothing is built.
    ui.txtHostAddress->setText(address);
    ui.chkVLANInfo->setChecked(stored.ShowVLANInfo);
    // A read error of the inventory escapes to the default error box and skips AUTORUN.
    if (ConnectInventory())
        inventory->LoadInventory();
    if (paramsMain.HasParameter("AUTORUN"))
        btnStartClick();
}

bool TMainForm::ConnectInventory() {
    return Hooks.InventoryUdlPath.empty() ? inventory->ConnectInventory()
                                          : inventory->ConnectInventory(Hooks.InventoryUdlPath);
}

std::string TMainForm::LookupDeviceName(const std::string& mac) const {
    return inventory->LookupDeviceName(mac);
}

void TMainForm::SetTreeVisible(bool visible) {
    ui.ctlData->setVisible(visible);
    if (visible)
        ui.ctlData->raise();
}

QString TMainForm::StatusText() const {
    return ui.sbPanel1->text();
}

bool TMainForm::CheckQueryInputs(std::string& queried, TQuerySettings& settings) {
    // A mistyped address must reach no host: it is refused before anything changes.
    const std::string address = vt::Trim(ToModelText(ui.txtHostAddress->text()));
    int port = 0;
    try {
        const THostTarget target = CheckHostTarget(address);
        queried = target.Address;
        port = target.Port;
    } catch (const EHostAddress& e) {
        ShowErrorBox(this, QString::fromStdString(e.Message()));
        return false;
    }
    // v3 passphrases that no keyring gave are asked for before the query.
    if (PassphrasesMissing(snmp.Credentials)) {
        const QString note = QStringLiteral("Enter the passphrases of ") +
                             QString::fromStdString(snmp.Credentials.User) + QStringLiteral(". ") +
                             keyringNote;
        if (!AskSnmpSettings(note.trimmed()))
            return false;
    }
    settings = TQuerySettings();
    try {
        for (const QString& source : snmp.ArpSources)
            settings.ArpSources.push_back(CheckHostAddress(ToModelText(source)));
    } catch (const EHostAddress& e) {
        ShowErrorBox(this, QStringLiteral("ARP source: ") + QString::fromStdString(e.Message()));
        return false;
    }
    settings.Credentials = snmp.Credentials;
    settings.Credentials.Community = vt::Trim(ToModelText(ui.txtCommunity->text()));
    settings.PerVlan = snmp.PerVlan;
    settings.InFlight = snmp.InFlight;
    settings.Logging = loggingEnabled;
    if (port != 0)
        settings.Port = port; // "[2001:db8::10]:1161"
    return true;
}

void TMainForm::btnStartClick() {
    if (queryRunning)
        CancelQuery();
    else
        StartQuery(ui.txtHostAddress->text());
}

void TMainForm::CancelQuery() {
    if (!queryRunning || !SNMPThread || cancelling)
        return;
    cancelling = true;
    SNMPThread->Cancel();
    // Pressed once is enough: the run ends within its poll and WMDiscoveryDone sets it back.
    ui.btnStart->setEnabled(false);
    ui.sbPanel1->setText(QStringLiteral("Cancelling..."));
}

void TMainForm::StartQuery(const QString& earlierAddress) {
    // A sweep owns the tree and the status bar until it is done.
    if (sweepRunning || queryRunning)
        return;
    const std::string address = vt::Trim(ToModelText(ui.txtHostAddress->text()));
    std::string queried;
    TQuerySettings settings;
    if (!CheckQueryInputs(queried, settings))
        return;
    ui.tabBody->setCurrentIndex(0);
    // The previous run posted WM_DISCOVERY_DONE as its last action; wait for its return.
    if (SNMPThread) {
        SNMPThread->WaitFor();
        SNMPThread.reset();
    }
    // A new query starts from nothing; what was shown is kept for a Cancel.
    earlier.Address = earlierAddress;
    earlier.ShownSwitch = std::exchange(shownSwitch, -1);
    ui.ctlData->Clear();
    {
        std::lock_guard lock(Interfaces.Lock);
        earlier.Items = std::move(Interfaces.Items);
        earlier.ArpIps = std::move(Interfaces.ArpIps);
        Interfaces.Clear();
    }
    SNMPThread = std::make_unique<TSNMPThread>(*this);
    SNMPThread->Interfaces = &Interfaces;
    SNMPThread->HostAddress = queried;
    SNMPThread->Settings = std::move(settings);
    if (Hooks.OnConfigureThread)
        Hooks.OnConfigureThread(*SNMPThread);
    // Start becomes Cancel while this one runs; the search animation covers the tree.
    ui.btnStart->setText(QStringLiteral("Cancel"));
    ui.btnStart->setEnabled(true);
    ui.btnSweep->setEnabled(false);
    ui.sbPanel1->setText(QStringLiteral("Querying device ") + AnsiToQString(address) + QStringLiteral("..."));
    queryRunning = true;
    SetTreeVisible(false);
    ui.aviSearch->SetStartFrame(1);
    ui.aviSearch->SetStopFrame(15);
    ui.aviSearch->SetActive(true);
    ui.aviSearch->setVisible(true);
    ui.pbProgress->setVisible(true);
    SNMPThread->Resume();
}

void TMainForm::WMDiscoveryProgress(intptr_t percent) {
    ui.pbProgress->setValue(static_cast<int>(percent));
}

void TMainForm::WMInterfacesReady() {
    SetTreeVisible(true);
    ui.aviSearch->SetActive(false);
    ui.aviSearch->setVisible(false);
    BuildTree();
}

void TMainForm::WMDiscoveryDone() {
    SetTreeVisible(true);
    ui.aviSearch->SetActive(false);
    ui.aviSearch->setVisible(false);
    queryRunning = false;
    ui.btnStart->setText(QStringLiteral("Start"));
    ui.btnStart->setEnabled(true);
    ui.btnSweep->setEnabled(true);
    ui.pbProgress->setVisible(false);
    ui.pbProgress->setValue(0);
    // The run posted this as its very last action; joining it costs nothing and makes its
    // ErrorMessage and the list plainly complete for the reads below.
    if (SNMPThread)
        SNMPThread->WaitFor();
    ShowLogPlace();
    if (std::exchange(cancelling, false)) {
        // Back to the window as it was before the query: what the run found is dropped.
        {
            std::lock_guard lock(Interfaces.Lock);
            Interfaces.Items = std::move(earlier.Items);
            Interfaces.ArpIps = std::move(earlier.ArpIps);
        }
        shownSwitch = earlier.ShownSwitch;
        pendingPort = 0;
        pendingMac.clear();
        ui.txtHostAddress->setText(earlier.Address);
        earlier = {};
        ui.ctlData->Clear();
        BuildTree();
        ui.sbPanel1->setText(QStringLiteral("Cancelled"));
        return;
    }
    earlier = {};
    bool empty = false;
    {
        std::lock_guard lock(Interfaces.Lock);
        empty = Interfaces.Items.empty();
    }
    const int port = std::exchange(pendingPort, 0);
    const QString mac = std::exchange(pendingMac, QString());
    const bool failed = empty && SNMPThread && !SNMPThread->ErrorMessage.empty();
    ui.sbPanel1->setText(failed ? QStringLiteral("Failed") : QStringLiteral("Done"));
    if (!empty) {
        BuildTree();
        if (port)
            SelectPort(port, mac);
    } else if (failed) {
        // What happened at the address in a plain sentence, when that is known; the run's own
        // texts under Details.
        if (SNMPThread->ErrorAdvice.empty())
            ShowErrorBox(this, AnsiToQString(SNMPThread->ErrorMessage));
        else
            ShowErrorBox(this, AnsiToQString(SNMPThread->ErrorAdvice),
                         AnsiToQString(SNMPThread->ErrorMessage));
    }
}

// An installed program writes its log to the user's state folder, not beside itself: say where.
void TMainForm::ShowLogPlace() {
    QString text;
    if (SNMPThread && SNMPThread->Settings.Logging)
        text = SNMPThread->LogPath.empty()
                   ? QStringLiteral("The trace log could not be written")
                   : QStringLiteral("Trace log: ") + QString::fromStdString(SNMPThread->LogPath);
    ui.sbLog->setText(text);
    ui.sbLog->setToolTip(text);
}

void TMainForm::BuildTree() {
    // The tree holds the list's Lock for its whole read, so a build during a run never meets
    // the worker's writes; an empty list leaves the tree as it is.
    const auto lookup = [this](const std::string& mac) { return LookupDeviceName(mac); };
    if (!ui.btnFreePorts->isChecked())
        ui.ctlData->BuildTree(ShownInterfaces(), ui.chkVLANInfo->isChecked(), lookup);
    else
        BuildFreePortsTree(lookup);
    // Columns wider than the tree give up width, widest first, so that every one is in view.
    // The vertical scroll bar is there when the collapsed rows need it: the build's expanded rows
    // may have shown it for a moment, and its room comes back once they collapse.
    QTreeView* view = ui.ctlData->View();
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int width = view->viewport()->width() + (view->verticalScrollBar()->isVisible() ? scrollBar : 0);
    const bool scrolls =
        view->sizeHintForRow(0) * ui.ctlData->TopLevelRowCount() > view->viewport()->height();
    ui.ctlData->FitColumnsTo(width - (scrolls ? scrollBar : 0));
}

void TMainForm::BuildFreePortsTree(const std::function<std::string(const std::string&)>& lookup) {
    // Free ports by the same rule as portledger-cli free; the store's history counts when the
    // store has the switch, and a store that cannot be read leaves only the switch's own state.
    const TInterfaceList& list = ShownInterfaces();
    const int days = ui.spnFreeDays->value();
    std::string host;
    {
        std::lock_guard lock(list.Lock);
        host = list.Host;
    }
    std::map<std::string, TPortSightings> history;
    bool known = false;
    try {
        TSightingStore store;
        store.Open(Hooks.SightingStoreUdlPath, false);
        known = !host.empty() && store.HasSwitch(host);
        if (known)
            history = store.PortSightings(host);
    } catch (const std::exception&) {
        known = false;
    }
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::set<std::string> free;
    {
        std::lock_guard lock(list.Lock);
        for (const TFreePort& p : FreePorts(list, days, now, known ? &history : nullptr))
            free.insert(std::to_string(p.IfIndex));
    }
    ui.ctlData->BuildTree(
        list, false, lookup, [&free](const TTreeRow& row) { return free.count(row.InterfaceIndex) > 0; },
        QStringLiteral("No free ports: no port has been down, unchanged and without a device for %1 days.")
            .arg(days));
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
            // While a query runs the button is Cancel, which Enter never presses.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && ui.btnStart->isEnabled() &&
                !queryRunning && !ui.pnlFind->isAncestorOf(widget)) {
                ui.btnStart->click();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (!(shift & Qt::ControlModifier) || key != Qt::Key_L)
        return;
    loggingEnabled = !loggingEnabled;
    ShowMessageDialog(std::string(loggingEnabled ? "Logging enabled" : "Logging disabled"), mtInformation,
                      mbOKOnly);
}

TMainSettings TMainForm::ReadSettings() {
    TMainSettings stored;
    stored.Snmp = snmp;
    QSettings file = OpenMainSettings();
    stored.Read(file);
    snmp = stored.Snmp;
    UpdateCommunityState();
    AskKeyring();
    // The layout is in place before the boxes are filled and the inventory is opened.
    TMainSettings::ReadLayout(file, *ui.ctlData);
    return stored;
}

void TMainForm::WriteSettings() {
    TMainSettings current;
    current.HostAddress = ui.txtHostAddress->text();
    current.ShowVLANInfo = ui.chkVLANInfo->isChecked();
    current.Snmp = snmp;
    QSettings file = OpenMainSettings();
    current.Write(file);
    TWindowPlace place;
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    place.Position = pos() + (normal.topLeft() - geometry().topLeft());
    place.Size = normal.size();
    place.Maximized = isMaximized();
    // A hidden sweep panel has no width to keep: the stored one stays for its next showing.
    if (ui.pnlSweep->isVisible())
        place.BodySplitter = ui.splBody->sizes();
    place.Write(file);
    TMainSettings::WriteLayout(file, *ui.ctlData);
    file.sync();
}

void TMainForm::AskKeyring() {
    const TSnmpCredentials& c = snmp.Credentials;
    keyringNote.clear();
    if (!snmp.RememberPassphrases || c.Version != TSnmpVersion::V3 ||
        c.Level == TSnmpSecurityLevel::NoAuthNoPriv || c.User.empty())
        return;
    // The keyring answers later; a Start before then asks for the passphrases.
    const QString user = QString::fromStdString(c.User);
    keyringNote = QStringLiteral("The desktop keyring has not answered yet.");
    keyring->Read(user, [this, user](bool ok, const std::string& auth, const std::string& priv) {
        keyringNote.clear();
        // Passphrases typed in the meantime win.
        if (ok && QString::fromStdString(snmp.Credentials.User) == user &&
            PassphrasesMissing(snmp.Credentials)) {
            snmp.Credentials.AuthPassphrase = auth;
            snmp.Credentials.PrivPassphrase = priv;
        }
        if (!ok)
            keyringNote = QStringLiteral("No desktop keyring gave the remembered passphrases.");
        emit KeyringReadDone(ok);
    });
}

void TMainForm::SetSnmpSettings(const TSnmpChoices& settings) {
    snmp = settings;
    UpdateCommunityState();
}

void TMainForm::btnSnmpClick() {
    AskSnmpSettings(QString());
}

bool TMainForm::AskSnmpSettings(const QString& note) {
    TSnmpDialog dialog(this);
    dialog.SetCredentials(snmp.Credentials);
    dialog.SetRememberPassphrases(snmp.RememberPassphrases);
    dialog.SetArpSources(snmp.ArpSources);
    dialog.SetPerVlan(snmp.PerVlan);
    dialog.SetInFlight(snmp.InFlight);
    dialog.SetNote(note);
    const int result = Hooks.SnmpDialogRunner ? Hooks.SnmpDialogRunner(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    const std::string oldUser = snmp.Credentials.User;
    snmp.Credentials = dialog.Credentials();
    snmp.RememberPassphrases = dialog.RememberPassphrases();
    snmp.ArpSources = dialog.ArpSources();
    snmp.PerVlan = dialog.PerVlan();
    snmp.InFlight = dialog.InFlight();
    const TSnmpCredentials& c = snmp.Credentials;
    const bool secret = c.Version == TSnmpVersion::V3 && c.Level != TSnmpSecurityLevel::NoAuthNoPriv;
    if (!oldUser.empty() && (oldUser != c.User || !snmp.RememberPassphrases || !secret))
        keyring->Remove(QString::fromStdString(oldUser));
    if (snmp.RememberPassphrases && secret && !c.User.empty())
        keyring->Write(QString::fromStdString(c.User), c.AuthPassphrase, c.PrivPassphrase);
    keyringNote.clear();
    UpdateCommunityState();
    return true;
}

void TMainForm::UpdateCommunityState() {
    const bool v3 = snmp.Credentials.Version == TSnmpVersion::V3;
    ui.txtCommunity->setEnabled(!v3);
    ui.lblCommunity->setText(QString::fromLatin1(v3 ? CommunityUnusedLabel : CommunityLabel));
    ui.btnSnmp->setToolTip(QStringLiteral("SNMP version ") +
                           QString::fromStdString(SnmpVersionName(snmp.Credentials.Version)));
}

bool TMainForm::FormCloseQuery() {
    WriteSettings();
    // A sweep is cancelled: what it has done is kept, and the window goes once its runs stop.
    if (sweepRunning && sweepRunner)
        sweepRunner->Cancel();
    return !queryRunning;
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
    // session ends) may still have a run writing to it, which is told to stop first.
    if (SNMPThread) {
        SNMPThread->Cancel();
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
