#pragma once
// One discovery run: probes the switch's vendor, runs the collection stages in their fixed
// order on its own thread and reports to the window only through posted messages.
#include "discovery/DataModel.h"
#include "platform/MessageTarget.h"
#include "platform/TextList.h"
#include "platform/Thread.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TvtSNMP;

class TSNMPThread : public vt::TThread {
public:
    // Messages go to target; it must outlive the run.
    explicit TSNMPThread(vt::TMessageTarget& target);
    ~TSNMPThread() override;

    // Set by the window before Resume.
    TInterfaceList* Interfaces = nullptr; // owned by the window
    std::string HostAddress;
    std::string Community = "lantor";
    // Set by the run; read by the window after WM_DISCOVERY_DONE.
    std::string ErrorMessage;
    vt::TStringList LogLines;
    bool LoggingEnabled = false;
    int32_t ProgressCount = 0;

    // For tests and benchmarks only; the window leaves them alone. A time-out of 0 and retries
    // of -1 keep the client's own defaults; the port is the destination port of every request.
    int ClientTimeout = 0;
    int ClientRetries = -1;
    int ClientPort = 161;
    // Folder of "Portledger.log"; empty means ProgramDirectory().
    std::string LogDirectory;

    // First entry, in list order, with that IfIndex / BridgePort; nullptr when there is none.
    TInterfaceEntry* FindInterfaceByIfIndex(int32_t ifIndex) const;
    TInterfaceEntry* FindInterfaceByBridgePort(int32_t bridgePort) const;

    // 0 no device, 1 enterprise 9, 2 enterprise 11, 3 any other.
    int GetDeviceVendor(const std::string& host, const std::string& community, TvtSNMP& snmp);
    // Component 6 of a dotted OID as an integer, -1 when it is not a number.
    static int GetEnterpriseNumber(const std::string& oid);

    // Stages of a run, in their order.
    void GetInterfaces(const std::string& host, const std::string& community, TvtSNMP& snmp);
    void GetBridgePorts(const std::string& host, const std::string& community, TvtSNMP& snmp);
    void GetInterfaceDuplex(const std::string& host, const std::string& community, TvtSNMP& snmp);
    void GetVendorPortVLAN(const std::string& host, const std::string& community, TvtSNMP& snmp);
    void GetPortVLAN(const std::string& host, const std::string& community, TvtSNMP& snmp);
    void GetDeviceBridgeEntries(const std::string& host, const std::string& community, TvtSNMP& snmp);
    void GetDeviceVLANBridgeEntries(const std::string& host, const std::string& community, TvtSNMP& snmp);
    void GetCDPCachedInfo(const std::string& host, const std::string& community, TvtSNMP& snmp);
    void GetLLDPCachedInfo(const std::string& host, TvtSNMP& snmp);
    void CollectRemoteMacAddresses(const std::string& community,
                                   const std::vector<TRemotePortEntry*>& entries, TvtSNMP& snmp);

    void StepProgress();
    void LogWalk(const std::string& property, const std::string& oid, const vt::TStringList& oids,
                 const vt::TStringList& values);
    void LogError(const std::string& function, const std::string& message, const std::string& lastOid);
    void SaveLog();

protected:
    void Execute() override;

private:
    TInterfaceEntry& EntryAt(std::size_t index) const;
    void QueryNeighbourMac(TRemotePortEntry& entry, const std::string& community, TvtSNMP& snmp);
    void ReadHighSpeeds(const std::string& host, const std::string& community, TvtSNMP& snmp);
    void ReadForwardingTable(const std::string& host, const std::string& community, TvtSNMP& snmp,
                             const char* function, const char* property, const char* oid, int macFirst);
    void Post(uint32_t msg, intptr_t wParam);

    vt::TMessageTarget& FTarget;
};

// Octets of a value as MAC text (00-1A-2B-3C-4D-5E); at most the first six octets are used.
std::string MacBytesToText(const std::string& octets);
// Components of oid from component first on, each as at least two upper-case hex digits,
// joined by "-". A component that is not a decimal number raises vt::EConvertError.
std::string OidToMacText(const std::string& oid, int first);
// Up to four octets in dotted decimal; "" for no octets and for a longer (non-IPv4) value.
std::string IpBytesToText(const std::string& octets);
// Position of the first item equal to text (case-sensitive), -1 when there is none.
int IndexOfValue(const vt::TStringList& list, const std::string& text);
