#pragma once
// TMainForm: Portledger's one window. It holds the query inputs, runs one discovery at a time on
// a TSNMPThread, shows progress and the result tree, and keeps its settings (TMainSettings)
// between starts.
#include "app/Inventory.h"
#include "discovery/DataModel.h"
#include "discovery/SNMPThread.h"
#include "gui/MainSettings.h"
#include "gui/SweepRunner.h"
#include "platform/MessageTarget.h"
#include "platform/vtParameters.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTabWidget;
class TFindPanel;
class TMapView;
class TResultTree;
class TSightingStore;
class TSweepDialog;
class TSweepPanel;
class TSearchAnimation;
class TSnmpDialog;
class TSnmpKeyring;

// A window message as a Qt event: the event type is the message number.
class TWindowMessageEvent : public QEvent {
public:
    TWindowMessageEvent(uint32_t msg, intptr_t wParam, intptr_t lParam)
        : QEvent(static_cast<QEvent::Type>(msg)), WParam(wParam), LParam(lParam) {}
    const intptr_t WParam;
    const intptr_t LParam;
};

// The window's controls, strip by strip.
struct TMainControls {
    // The query strip: address, community, SNMP..., Start, "Show virtual ports", Sweep...
    QLabel* lblAddress = nullptr;
    QLineEdit* txtHostAddress = nullptr;
    QLabel* lblCommunity = nullptr;
    QLineEdit* txtCommunity = nullptr;
    QPushButton* btnSnmp = nullptr;
    QPushButton* btnStart = nullptr;
    QCheckBox* chkVLANInfo = nullptr;
    QPushButton* btnFreePorts = nullptr; // the tree shows only the free ports
    QSpinBox* spnFreeDays = nullptr;     // unused for this many days
    QPushButton* btnSweep = nullptr;
    // The body: the swept switches beside the Find box and the tree over the search panel.
    QSplitter* splBody = nullptr;
    TSweepPanel* pnlSweep = nullptr;
    TFindPanel* pnlFind = nullptr;
    QWidget* pnlSearch = nullptr;
    TSearchAnimation* aviSearch = nullptr;
    TResultTree* ctlData = nullptr;
    // The ports of one switch, and after a sweep its map (null in a build without the map).
    QTabWidget* tabBody = nullptr;
    TMapView* mapView = nullptr;
    // The status bar: an empty panel, the status text, the progress bar and the sweep's Cancel.
    QStatusBar* sbMain = nullptr;
    QLabel* sbPanel0 = nullptr;
    QLabel* sbPanel1 = nullptr;
    QLabel* sbLog = nullptr; // where the last logged query wrote its trace log
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnCancelSweep = nullptr;
};

// Where tests, benchmarks and the demo step in; the program leaves them all empty.
struct TMainFormHooks {
    // Called with each new query's thread object before it starts (short time-outs, another
    // log folder).
    std::function<void(TSNMPThread&)> OnConfigureThread;
    // Called with each sweep's options before it starts.
    std::function<void(TSweepOptions&)> OnConfigureSweep;
    // Show the dialogs in place of exec() and return their result code.
    std::function<int(TSnmpDialog&)> SnmpDialogRunner;
    std::function<int(TSweepDialog&)> SweepDialogRunner;
    // The inventory's data link file; empty means Meridex.UDL beside the program.
    std::string InventoryUdlPath;
    // The store of sightings' data link file; empty means the default store.
    std::string SightingStoreUdlPath;
};

class TMainForm : public QMainWindow, public vt::TMessageTarget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Posts a discovery message to this window's queue; callable from any thread, never blocks.
    void PostMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;

    // The widgets, for tests, benchmarks and the demo to drive and read.
    const TMainControls& Controls() const { return ui; }
    TMainFormHooks Hooks;

    bool QueryRunning() const { return queryRunning; }
    bool SweepRunning() const { return sweepRunning; }
    // The last query's run: its address and settings, and once DiscoveryDone is out its error
    // texts; null before the first.
    const TSNMPThread* LastRun() const { return SNMPThread.get(); }
    // Ctrl+L: the next run writes the trace log.
    bool LoggingEnabled() const { return loggingEnabled; }
    // What the SNMP dialog sets; the community comes from its box.
    const TSnmpChoices& SnmpSettings() const { return snmp; }
    void SetSnmpSettings(const TSnmpChoices& settings);
    // The inventory list, filled once at start-up; it lives and dies with the window.
    const TDeviceEntries& InventoryDevices() const { return inventory->InventoryDevices(); }
    // Status panel 1 text.
    QString StatusText() const;
    // The client size the window opens at on a screen with this free area, when the settings
    // hold none: every column of the first start fits on a 1366x768 screen.
    static QSize OpeningSize(const QRect& available);

signals:
    // Emitted once the start-up steps are through (also when they ended with an error).
    void StartupDone();
    // Emitted at the end of WM_DISCOVERY_DONE handling, after the error box if any.
    void DiscoveryDone();
    // Emitted once a sweep's end is handled, after the error box if any.
    void SweepDone();
    // Emitted once the keyring has answered the start-up's question for the v3 passphrases.
    void KeyringReadDone(bool found);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, one strip at a time.
    void CreateControls();
    QWidget* CreateQueryStrip(QWidget* parent);
    QWidget* CreateBody(QWidget* parent);
    void CreateStatusBar();
    void SetTabOrder();
    void ConnectControls();

    // Handlers.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery(); // true: the window may close
    void FormDestroy();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    // Start, or Cancel while a query runs.
    void btnStartClick();
    // A query of the Address box; earlierAddress is the box's text to go back to on Cancel.
    void StartQuery(const QString& earlierAddress);
    void CancelQuery();
    void btnSnmpClick();
    void chkVLANInfoClick();
    void BuildTree();
    void BuildFreePortsTree(const std::function<std::string(const std::string&)>& lookup);
    void WMStartup();
    void WMDiscoveryProgress(intptr_t percent);
    void WMInterfacesReady();
    void WMDiscoveryDone();
    void ShowLogPlace();
    // The sweep from the Address box's switch, its list of switches, and Find.
    void btnSweepClick();
    void btnCancelSweepClick();
    void SweepProgressed(const TSweepProgress& progress);
    void SweepSwitchesChanged();
    // The list's width: the one the user gave it, else its content's up to a third of the window.
    void FitSweepPanel(bool firstShow = false);
    void SweepFinished();
    void ShowSweptSwitch(int index);
    void FindDevice(const QString& text);
    // Shows the switch (from the last sweep, else by a query) with the port of ifIndex selected,
    // or the row of the device with mac under it when the port has several.
    void OpenPlace(const QString& address, int ifIndex, const QString& mac);

    bool ConnectInventory();
    std::string LookupDeviceName(const std::string& mac) const;
    void SetTreeVisible(bool visible);
    // The window's place and size and the body's splitter, from the settings or the defaults.
    void PlaceWindow();
    // Takes the stored SNMP settings and column layout, asks the keyring for remembered
    // passphrases, and returns the rest for the boxes.
    TMainSettings ReadSettings();
    void WriteSettings();
    void AskKeyring();
    // Opens the SNMP dialog with note above its buttons; false when it was cancelled.
    bool AskSnmpSettings(const QString& note);
    // The Community box and its label follow the version.
    void UpdateCommunityState();
    // The list the tree shows: a swept switch's, or the last query's.
    TInterfaceList& ShownInterfaces();
    void SelectPort(int ifIndex, const QString& mac = QString());
    // The Address box's address, the passphrases a query needs and the ARP sources, with the
    // settings of every query (as a single query and as each switch of a sweep); false when
    // refused.
    bool CheckQueryInputs(std::string& queried, TQuerySettings& settings);
    void SetBusy(bool busy);
    // Runs a handler the way the toolkit's message loop does: an error that escapes it goes to
    // the default error box.
    void Guarded(const std::function<void()>& handler);

    TMainControls ui;
    TvtParameters paramsMain;
    TInterfaceList Interfaces;
    std::unique_ptr<TSNMPThread> SNMPThread;
    bool queryRunning = false;
    bool sweepRunning = false;
    bool loggingEnabled = false;
    TSnmpChoices snmp;
    // The switches of the last sweep, in the list's order.
    std::vector<TSweepSwitch> sweptSwitches;
    std::unique_ptr<TInventory> inventory;
    std::unique_ptr<TSweepRunner> sweepRunner;
    std::unique_ptr<TSightingStore> findStore; // opened at the first Find
    int shownSwitch = -1;                      // index into sweptSwitches, -1: the last query
    int pendingPort = 0;                       // ifIndex to select once the query is done
    QString pendingMac;                        // and the device's row under it
    // What a cancelled query gives back: the rows, the address and the shown switch from
    // before it started.
    struct TEarlierView {
        TInterfaceEntries Items;
        std::unordered_map<TMacAddress, vt::TStringList> ArpIps;
        QString Address;
        int ShownSwitch = -1;
    } earlier;
    bool cancelling = false;         // Cancel was pressed; the run has not ended yet
    TSnmpKeyring* keyring = nullptr; // child of the window
    // Why the keyring gave no passphrases at start-up ("" when it was not asked).
    QString keyringNote;
    bool shownOnce = false;
    const QEvent* lastKeyEvent = nullptr;
    QPointer<QWidget> lastKeyReceiver;
};
