#pragma once
// One discovery run: probes the switch's vendor, runs the collection stages in their fixed
// order on its own thread and reports to the window only through posted messages.
#include "discovery/DataModel.h"
#include "discovery/QuerySettings.h"
#include "discovery/RunProgress.h"
#include "platform/MessageTarget.h"
#include "platform/TextList.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <string>

class TSNMPThread : public vt::TThread {
public:
    // Messages go to target; it must outlive the run.
    explicit TSNMPThread(vt::TMessageTarget& target);
    ~TSNMPThread() override;

    // Set by the window before Resume.
    TInterfaceList* Interfaces = nullptr; // owned by the window
    std::string HostAddress;
    // Credentials with the community, time-outs, per-VLAN pass, ARP sources and the trace log.
    TQuerySettings Settings;
    // Set by the run; read by the window after WM_DISCOVERY_DONE. ErrorAdvice is a second line
    // for a failed run: the address and what happened there ("" when the error says nothing
    // about reaching it). The log holds ErrorMessage only.
    std::string ErrorMessage;
    std::string ErrorAdvice;
    bool Refused = false; // every try met a closed port at once: ErrorAdvice says so
    vt::TStringList LogLines;
    std::string LogPath; // where Settings.Logging wrote the trace log; "" when nowhere
    // Progress steps taken; 0 again once the run has ended.
    int32_t ProgressCount() const { return FProgress.Count(); }
    // Asks the run to stop, from any thread: no request goes out after it, and a wait for an
    // answer ends within a short poll. The run still ends with WM_DISCOVERY_DONE.
    void Cancel() { FStop.store(true); }
    bool CancelRequested() const { return FStop.load(); }

protected:
    void Execute() override;

private:
    vt::TMessageTarget& FTarget;
    TRunProgress FProgress;
    std::atomic<bool> FStop{false};
};
