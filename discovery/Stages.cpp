// The run's order of stages and the vendor probe.
#include "discovery/Stages.h"

#include "discovery/Cdp.h"
#include "discovery/Conversions.h"
#include "discovery/Lldp.h"
#include "discovery/Oids.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/Walker.h"
#include "platform/Exceptions.h"

TDiscoveryStages::TDiscoveryStages(TWalker& walker, TInterfaceList& interfaces, TRunLog& log,
                                   TRunProgress& progress)
    : FWalker(walker), FInterfaces(interfaces), FLog(log), FProgress(progress) {
    FWalker.OnNote = [&log](const std::string& line) { log.Note(line); };
}

// Out of line: the VLAN walkers made ahead need TWalker whole.
TDiscoveryStages::~TDiscoveryStages() = default;

std::vector<std::string> TDiscoveryStages::ColumnsAhead(int vendor) const {
    // In the order the stages walk them, but for the VLAN table; columns named by earlier rows (the
    // neighbours' own tables, the VLAN contexts) are walked when asked for, and so is sysUpTime: the last
    // changes are reckoned back from the moment it is read. ifHighSpeed goes beside ifSpeed, though only
    // a saturated ifSpeed makes the stage ask for it: waiting for ifSpeed first would cost its rounds.
    std::vector<std::string> oids;
    // First, though the stages read it late: the VLAN contexts are walked as soon as it is in.
    if (vendor == 1 && PerVlan)
        oids.emplace_back(Oid::VtpVlanState);
    oids.insert(oids.end(), {Oid::IfIndex, Oid::IfDescr, Oid::IfPhysAddress, "1.3.6.1.2.1.2.2.1.3",
                             "1.3.6.1.2.1.2.2.1.5", Oid::IfHighSpeed, "1.3.6.1.2.1.2.2.1.7",
                             "1.3.6.1.2.1.2.2.1.8", Oid::IfAlias, Oid::IfLastChange, Oid::Dot1dBasePort,
                             Oid::Dot1dBasePortIfIndex, "1.3.6.1.2.1.10.7.2.1.19"});
    if (vendor == 1)
        oids.insert(oids.end(), {"1.3.6.1.4.1.9.9.46.1.3.1.1.4", "1.3.6.1.4.1.9.9.68.1.2.2.1.2"});
    else
        oids.insert(oids.end(), {Oid::Dot1qPvid, Oid::Dot1qVlanStaticName});
    oids.insert(oids.end(), {Oid::Dot1dTpFdbPort, "1.3.6.1.2.1.17.7.1.2.2.1.2"});
    oids.insert(oids.end(), {Cdp::CacheAddress, Cdp::CacheDeviceId, Cdp::CacheDevicePort, Lldp::RemPortId,
                             Lldp::RemPortDesc, Lldp::RemSysName, Lldp::RemChassisIdSubtype,
                             Lldp::RemChassisId, Lldp::RemPortIdSubtype, Lldp::RemManAddrIfSubtype,
                             Oid::IpNetToMediaPhysAddress, Oid::IpNetToPhysicalPhysAddress});
    return oids;
}

void TDiscoveryStages::Run(const std::string& host) {
    const int vendor = GetDeviceVendor(host);
    if (vendor == 0)
        throw vt::Exception("No device found");
    FWalker.Prefetch(host, ColumnsAhead(vendor));
    if (OnDeviceFound)
        OnDeviceFound();
    if (vendor == 1 && PerVlan)
        StartVlanContextsAhead(host);
    StartCdpNeighboursAhead(host);
    StartLldpNeighboursAhead(host);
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
