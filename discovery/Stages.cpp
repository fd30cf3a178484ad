// The run's order of stages and the vendor probe.
#include "discovery/Stages.h"

#include "discovery/Conversions.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/Walker.h"
#include "platform/Exceptions.h"

TDiscoveryStages::TDiscoveryStages(TWalker& walker, TInterfaceList& interfaces, TRunLog& log,
                                   TRunProgress& progress)
    : FWalker(walker), FInterfaces(interfaces), FLog(log), FProgress(progress) {
    FWalker.OnNote = [&log](const std::string& line) { log.Note(line); };
}

void TDiscoveryStages::Run(const std::string& host) {
    const int vendor = GetDeviceVendor(host);
    if (vendor == 0)
        throw vt::Exception("No device found");
    GetInterfaces(host);
    GetBridgePorts(host);
    GetInterfaceDuplex(host);
    if (vendor == 1)
        GetVendorPortVLAN(host);
    else
        GetPortVLAN(host);
    FProgress.InterfacesReady();
    GetDeviceBridgeEntries(host);
    GetDeviceVLANBridgeEntries(host);
    if (vendor == 1 && PerVlan)
        GetPerVlanBridgeEntries(host);
    GetCDPCachedInfo(host);
    GetLLDPCachedInfo(host);
    GetArpTable(host);
    GetArpSources();
}

int TDiscoveryStages::GetDeviceVendor(const std::string& host) {
    vt::TStringList oids, values;
    FWalker.Walk(host, "1.3.6.1.2.1.1.2", oids, values);
    if (oids.size() != 1)
        return 0;
    switch (GetEnterpriseNumber(vt::ListAt(values, 0))) {
    case -1:
        return 0;
    case 9:
        return 1;
    case 11:
        return 2;
    default: // 0 too: an enterprise unknown goes the generic way
        return 3;
    }
}

TInterfaceEntry& TDiscoveryStages::EntryAt(std::size_t index) const {
    if (index >= FInterfaces.Items.size())
        throw vt::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return *FInterfaces.Items[index];
}
