#pragma once
// One discovery run: probes the switch's vendor, runs the collection stages in their fixed
// order on its own thread and reports to the window only through posted messages.
#include "discovery/DataModel.h"
#include "discovery/RunProgress.h"
#include "platform/MessageTarget.h"
#include "platform/TextList.h"
#include "platform/Thread.h"
#include "snmp/SnmpCredentials.h"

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
    std::string Community = "lantor";
    // Version, USM user and context of the query; its Community is replaced by the one above,
    // so that a v1 run is set up as before.
    TSnmpCredentials Credentials;
    bool LoggingEnabled = false;
    // Addresses of routers whose ARP tables name the IPs of learnt devices; read with the same
    // credentials after the switch's own stages. A source that does not answer is skipped.
    vt::TStringList ArpSources;
    // Enterprise 9: read each operational VLAN's forwarding table in its own context, with
    // this time-out (ms) and these retries per request.
    bool PerVlan = true;
    int VlanTimeout = 2000;
    int VlanRetries = 1;
    // Set by the run; read by the window after WM_DISCOVERY_DONE. ErrorAdvice is a second line
    // for a failed run: the address and what happened there ("" when the error says nothing
    // about reaching it). The log holds ErrorMessage only.
    std::string ErrorMessage;
    std::string ErrorAdvice;
    vt::TStringList LogLines;
    // Progress steps taken; 0 again once the run has ended.
    int32_t ProgressCount() const { return FProgress.Count(); }

    // For tests and benchmarks only; the window leaves them alone. A time-out of 0 and retries
    // of -1 keep the client's own defaults; the port is the destination port of every request.
    int ClientTimeout = 0;
    int ClientRetries = -1;
    int ClientPort = 161;
    // Folder of "Portledger.log"; empty means ProgramDirectory().
    std::string LogDirectory;

protected:
    void Execute() override;

private:
    vt::TMessageTarget& FTarget;
    TRunProgress FProgress;
};
