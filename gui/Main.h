#pragma once
// TMainForm: Portledger's one window. It holds the query inputs, runs one discovery at a time on
// a TSNMPThread, shows progress and the result tree, and keeps its settings between starts.
#include "app/Inventory.h"
#include "discovery/DataModel.h"
#include "discovery/SNMPThread.h"
#include "gui/SweepRunner.h"
#include "platform/MessageTarget.h"
#include "platform/vtParameters.h"
#include "snmp/SnmpCredentials.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QSplitter;
class QStatusBar;
class TFindPanel;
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

// Where the window keeps its settings: the registry key on Windows, an INI file elsewhere.
inline constexpr const char* SettingsOrganization = "Veltrana";
inline constexpr const char* SettingsApplication = "Portledger";

class TMainForm : public QMainWindow, public vt::TMessageTarget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Posts a window message to this window's queue; callable from any thread, never blocks.
    void PostMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;

    // Handlers.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery(); // true: the window may close
    void FormDestroy();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void btnStartClick();
    void btnSnmpClick();
    void chkVLANInfoClick();
    void BuildTree();
    void WMStartup();
    void WMDiscoveryProgress(intptr_t percent);
    void WMInterfacesReady();
    void WMDiscoveryDone();
    // The sweep from the Address box's switch, its list of switches, and Find.
    void btnSweepClick();
    void btnCancelSweepClick();
    void WMSweepProgress();
    void WMSweepDone();
    void ShowSweptSwitch(int index);
    void FindDevice(const QString& text);
    // Shows the switch (from the last sweep, else by a query) with the port of ifIndex selected.
    void OpenPlace(const QString& address, int ifIndex);

    // Inventory (the lookup reads the list filled at start-up).
    bool ConnectInventory();
    void LoadInventory();
    std::string LookupDeviceName(const std::string& mac) const;
    // The inventory list, filled once at start-up; it lives and dies with the window.
    const TDeviceEntries& InventoryDevices() const { return inventory->InventoryDevices(); }
    TInventory& Inventory() { return *inventory; }

    // Controls.
    QLabel* lblAddress = nullptr;
    QLineEdit* txtHostAddress = nullptr;
    QLabel* lblCommunity = nullptr;
    QLineEdit* txtCommunity = nullptr;
    QPushButton* btnSnmp = nullptr;
    QPushButton* btnStart = nullptr;
    QCheckBox* chkVLANInfo = nullptr;
    TResultTree* ctlData = nullptr;
    QWidget* pnlSearch = nullptr;
    TSearchAnimation* aviSearch = nullptr;
    QStatusBar* sbMain = nullptr;
    QLabel* sbPanel0 = nullptr;
    QLabel* sbPanel1 = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnSweep = nullptr;
    QPushButton* btnCancelSweep = nullptr;
    QSplitter* splBody = nullptr;
    TSweepPanel* pnlSweep = nullptr;
    TFindPanel* pnlFind = nullptr;
    TvtParameters paramsMain;

    // Fields.
    TInterfaceList Interfaces;
    std::unique_ptr<TSNMPThread> SNMPThread;
    bool QueryRunning = false;
    bool SweepRunning = false;
    // The switches of the last sweep, in the list's order.
    std::vector<TSweepSwitch> SweptSwitches;
    bool LoggingEnabled = false;
    // The SNMP version, USM user and context of every query (the community comes from its
    // box); passphrases only in memory and, when RememberPassphrases, in the desktop keyring.
    TSnmpCredentials SnmpCredentials;
    // Forwarding tables per VLAN on enterprise-9 switches (SNMP dialog, saved with its group).
    bool PerVlan = true;
    bool RememberPassphrases = false;
    // Routers whose ARP tables name the IPs of learnt devices (the SNMP dialog's ARP sources).
    QStringList ArpSources;

    // For tests and benchmarks: called with each new run's thread object before it starts
    // (short time-outs, another log folder). The program leaves it empty.
    std::function<void(TSNMPThread&)> OnConfigureThread;
    // For tests: the inventory's data link file; empty means Meridex.UDL beside the program.
    std::string InventoryUdlPath;
    // For tests: shows the SNMP dialog in place of exec() and returns its result code.
    std::function<int(TSnmpDialog&)> SnmpDialogRunner;
    TSnmpKeyring& Keyring() { return *keyring; }
    // For tests: shows the sweep dialog in place of exec() and returns its result code.
    std::function<int(TSweepDialog&)> SweepDialogRunner;
    // For tests and the demo: called with each sweep's options before it starts.
    std::function<void(TSweepOptions&)> OnConfigureSweep;
    // The store of sightings' data link file; empty means the default store.
    std::string SightingStoreUdlPath;

    // Status panel 1 text.
    QString StatusText() const;

signals:
    // Emitted once the start-up steps are through (also when they ended with an error).
    void StartupDone();
    // Emitted at the end of WM_DISCOVERY_DONE handling, after the error box if any.
    void DiscoveryDone();
    // Emitted at the end of WM_SWEEP_DONE handling, after the error box if any.
    void SweepDone();
    // Emitted once the keyring has answered the start-up's question for the v3 passphrases.
    void KeyringReadDone(bool found);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void SetTreeVisible(bool visible);
    void ReadSettings(QString& address, bool& showVLANInfo);
    void WriteSettings();
    void ReadSnmpSettings();
    void WriteSnmpSettings(QSettings& settings) const;
    // Opens the SNMP dialog with note above its buttons; false when it was cancelled.
    bool AskSnmpSettings(const QString& note);
    // The Community box and its label follow the version.
    void UpdateCommunityState();
    // The list the tree shows: a swept switch's, or the last query's.
    TInterfaceList& ShownInterfaces();
    void SelectPort(int ifIndex);
    // The Address box's address, the passphrases a query needs and the ARP sources, with the
    // settings of every query (as a single query and as each switch of a sweep); false when
    // refused.
    bool CheckQueryInputs(std::string& queried, TQuerySettings& settings);
    void SetBusy(bool busy);
    // Runs a handler the way the toolkit's message loop does: an error that escapes it goes to
    // the default error box.
    void Guarded(const std::function<void()>& handler);

    std::unique_ptr<TInventory> inventory;
    std::unique_ptr<TSweepRunner> sweepRunner;
    std::unique_ptr<TSightingStore> findStore; // opened at the first Find
    int shownSwitch = -1;                      // index into SweptSwitches, -1: the last query
    int pendingPort = 0;                       // ifIndex to select once the query is done
    TSnmpKeyring* keyring = nullptr;           // child of the window
    // Why the keyring gave no passphrases at start-up ("" when it was not asked).
    QString keyringNote;
    bool shownOnce = false;
    const QEvent* lastKeyEvent = nullptr;
    QPointer<QWidget> lastKeyReceiver;
};
