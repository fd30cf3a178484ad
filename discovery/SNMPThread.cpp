#include "discovery/SNMPThread.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "shared/vtDirs.h"
#include "shared/vtUtils.h"
#include "snmp/vtSNMPLib.h"

#include <cmath>
#include <fstream>

namespace {
// Steps of a complete run; the percentage is taken against this.
constexpr int RunSteps = 21;
} // namespace

TSNMPThread::TSNMPThread(vt::TMessageTarget& target) : FTarget(target) {}

TSNMPThread::~TSNMPThread() {
    WaitFor();
}

void TSNMPThread::Post(uint32_t msg, intptr_t wParam) {
    FTarget.PostMessage(msg, wParam, 0);
}

void TSNMPThread::Execute() {
    std::unique_ptr<TvtSNMP> snmp;
    try {
        snmp = std::make_unique<TvtSNMP>();
        if (ClientTimeout > 0)
            snmp->SetTimeout(ClientTimeout);
        if (ClientRetries >= 0)
            snmp->SetRetries(ClientRetries);
        if (ClientPort != 161)
            snmp->SetPort(ClientPort);

        const int vendor = GetDeviceVendor(HostAddress, Community, *snmp);
        if (vendor == 0)
            throw vt::Exception("No device found");
        GetInterfaces(HostAddress, Community, *snmp);
        GetBridgePorts(HostAddress, Community, *snmp);
        GetInterfaceDuplex(HostAddress, Community, *snmp);
        if (vendor == 1)
            GetVendorPortVLAN(HostAddress, Community, *snmp);
        else
            GetPortVLAN(HostAddress, Community, *snmp);
        Post(vt::WM_INTERFACES_READY, 0);
        GetDeviceBridgeEntries(HostAddress, Community, *snmp);
        GetDeviceVLANBridgeEntries(HostAddress, Community, *snmp);
        GetCDPCachedInfo(HostAddress, Community, *snmp);
        GetLLDPCachedInfo(HostAddress, *snmp);
    } catch (const std::exception& e) {
        ErrorMessage = e.what();
        LogError("Execute", ErrorMessage, "unknown");
    } catch (...) {
        ErrorMessage = "Unknown error";
        LogError("Execute", ErrorMessage, "unknown");
    }
    snmp.reset();
    ProgressCount = 0;
    SaveLog();
    // Last action: the window may free this object once it has seen this message.
    Post(vt::WM_DISCOVERY_DONE, 0);
}

TInterfaceEntry* TSNMPThread::FindInterfaceByIfIndex(int32_t ifIndex) const {
    for (const auto& entry : Interfaces->Items)
        if (entry->IfIndex == ifIndex)
            return entry.get();
    return nullptr;
}

TInterfaceEntry* TSNMPThread::FindInterfaceByBridgePort(int32_t bridgePort) const {
    for (const auto& entry : Interfaces->Items)
        if (entry->BridgePort == bridgePort)
            return entry.get();
    return nullptr;
}

TInterfaceEntry& TSNMPThread::EntryAt(std::size_t index) const {
    if (index >= Interfaces->Items.size())
        throw vt::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return *Interfaces->Items[index];
}

int TSNMPThread::GetEnterpriseNumber(const std::string& oid) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    return vt::StrToIntDef(vt::ListAt(parts, 6), -1);
}

int TSNMPThread::GetDeviceVendor(const std::string& host, const std::string& community, TvtSNMP& snmp) {
    vt::TStringList oids, values;
    snmp.Walk("1.3.6.1.2.1.1.2", host, community, oids, values);
    if (oids.size() != 1)
        return 0;
    switch (GetEnterpriseNumber(vt::ListAt(values, 0))) {
    case -1:
        return 0;
    case 9:
        return 1;
    case 11:
        return 2;
    default:
        return 3;
    }
}

void TSNMPThread::StepProgress() {
    ++ProgressCount;
    const auto percent = std::lround(ProgressCount * 100.0 / RunSteps);
    Post(vt::WM_DISCOVERY_PROGRESS, static_cast<intptr_t>(percent));
}

void TSNMPThread::LogWalk(const std::string& property, const std::string& oid, const vt::TStringList& oids,
                          const vt::TStringList& values) {
    if (!LoggingEnabled)
        return;
    LogLines.push_back("Property: " + property + "  OID: " + oid);
    LogLines.push_back("Replies: " + std::to_string(oids.size()));
    for (std::size_t i = 0; i < oids.size(); ++i)
        LogLines.push_back(oids[i] + " : " + (i < values.size() ? values[i] : std::string()));
    LogLines.emplace_back();
}

void TSNMPThread::LogError(const std::string& function, const std::string& message,
                           const std::string& lastOid) {
    if (!LoggingEnabled)
        return;
    LogLines.push_back("Error in function:  " + function);
    LogLines.push_back("Error message:  " + message);
    LogLines.push_back("Last OID:  " + lastOid);
}

void TSNMPThread::SaveLog() {
    if (!LoggingEnabled || LogLines.empty())
        return;
    try {
        const std::string dir =
            LogDirectory.empty() ? ProgramDirectory() : EnsureTrailingBackslash(LogDirectory);
        std::ofstream file(dir + "Portledger.log", std::ios::binary | std::ios::trunc);
        for (const auto& line : LogLines)
            file << line << "\r\n";
    } catch (...) {
        // A log that cannot be written must not spoil the run's end.
    }
}

int IndexOfValue(const vt::TStringList& list, const std::string& text) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == text)
            return static_cast<int>(i);
    return -1;
}
