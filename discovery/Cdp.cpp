#include "discovery/Cdp.h"

#include "discovery/Conversions.h"
#include "discovery/InterfaceIndex.h"
#include "discovery/NeighbourCapabilities.h"
#include "discovery/NeighbourWork.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/Stages.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/HostAddress.h"
#include "platform/vtUtils.h"

namespace {

// The capability bits, lowest first.
const char* const CapabilityBitNames[] = {"router",
                                          "transparent bridge",
                                          "source-route bridge",
                                          "switch",
                                          "host",
                                          "IGMP",
                                          "repeater",
                                          "phone",
                                          "remotely managed",
                                          "CVTA",
                                          "two-port MAC relay"};

uint32_t CapabilityBits(const std::string& octets) {
    uint32_t bits = 0;
    for (std::size_t i = octets.size() > 4 ? octets.size() - 4 : 0; i < octets.size(); ++i)
        bits = (bits << 8) | static_cast<unsigned char>(octets[i]);
    return bits;
}

} // namespace

namespace Cdp {

int32_t RowIfIndex(const std::string& oid) {
    vt::TStringList parts;
    SplitAtChar(oid, '.', parts);
    return parts.size() >= 2 ? vt::StrToIntDef(parts[parts.size() - 2], -1) : -1;
}

std::vector<TInterfaceEntry*> AttachedInterfaces(const TInterfaceIndex& index, const vt::TStringList& oids) {
    std::vector<TInterfaceEntry*> attached;
    for (const auto& oid : oids)
        attached.push_back(index.ByIfIndex(RowIfIndex(oid)));
    return attached;
}

std::string AddressText(const std::string& octets) {
    if (octets.size() <= 4)
        return IpBytesToText(octets);
    if (octets.size() == 16)
        return IPv6OctetsText(octets);
    // Address records as the protocol carries them (a count first, or not): IPv4 where one is.
    std::string v6;
    for (const std::size_t start : {std::size_t{4}, std::size_t{0}}) {
        std::size_t at = start;
        std::string v4;
        v6.clear();
        bool whole = true;
        while (at < octets.size()) {
            const auto byte = [&octets](std::size_t i) { return static_cast<unsigned char>(octets[i]); };
            if (at + 2 > octets.size()) {
                whole = false;
                break;
            }
            const std::size_t protocolLength = byte(at + 1);
            const std::size_t lengthAt = at + 2 + protocolLength;
            if (lengthAt + 2 > octets.size()) {
                whole = false;
                break;
            }
            const std::size_t addressLength = (byte(lengthAt) << 8) | byte(lengthAt + 1);
            if (lengthAt + 2 + addressLength > octets.size()) {
                whole = false;
                break;
            }
            const std::string protocol = octets.substr(at + 2, protocolLength);
            const std::string address = octets.substr(lengthAt + 2, addressLength);
            if (byte(at) == 1 && protocol == std::string(1, '\xCC') && addressLength == 4 && v4.empty())
                v4 = IpBytesToText(address);
            else if (byte(at) == 2 && protocol == std::string("\xAA\xAA\x03\x00\x00\x00\x86\xDD", 8) &&
                     addressLength == 16 && v6.empty())
                v6 = IPv6OctetsText(address);
            at = lengthAt + 2 + addressLength;
        }
        if (whole && !v4.empty())
            return v4;
        if (whole && !v6.empty())
            return v6;
    }
    return {};
}

bool SaysBridge(const std::string& octets) {
    return (CapabilityBits(octets) & (0x02u | 0x04u | 0x08u)) != 0;
}

bool SaysRouter(const std::string& octets) {
    return (CapabilityBits(octets) & 0x01u) != 0;
}

std::vector<std::string> CapabilityNames(const std::string& octets) {
    std::vector<std::string> names;
    const uint32_t bits = CapabilityBits(octets);
    for (unsigned bit = 0; bit < 32; ++bit)
        if ((bits >> bit) & 1u)
            names.push_back(bit < std::size(CapabilityBitNames) ? CapabilityBitNames[bit]
                                                                : "CDP bit " + std::to_string(bit));
    return names;
}

void ReadCapabilities(TWalker& walker, const std::string& host, TRunLog& log,
                      std::map<int32_t, TNeighbourCapabilities>& capabilities) {
    try {
        vt::TStringList oids, values;
        walker.Walk(host, CacheCapabilities, oids, values);
        log.Walk("cdpCacheCapabilities", CacheCapabilities, oids, values);
        for (std::size_t i = 0; i < oids.size() && i < values.size(); ++i)
            if (const int32_t ifIndex = RowIfIndex(oids[i]); ifIndex != -1)
                capabilities[ifIndex].AddCdp(values[i]);
    } catch (const std::exception& e) {
        log.Error("ReadBridgeNeighbours", e.what(), CacheCapabilities);
    }
}

} // namespace Cdp

void TDiscoveryStages::StartCdpNeighboursAhead(const std::string& host) {
    // Only where each neighbour's failure reaches its own walk (else they go one at a time), and
    // not under a sweep's filter, which may judge a neighbour by what the stages have read by then.
    if (!FWalker.AsksHostsTogether() || NeighbourAllowed)
        return;
    vt::TStringList oids, values;
    if (!FWalker.PeekAhead(host, Cdp::CacheAddress, oids, values))
        return;
    LoopbackNeighbours = IsLoopbackAddress(host);
    std::vector<TRemotePortEntry> entries(values.size());
    std::vector<TRemotePortEntry*> named;
    for (std::size_t i = 0; i < values.size(); ++i) {
        entries[i].IpAddress = Cdp::AddressText(values[i]);
        entries[i].IsCDP = true;
        named.push_back(&entries[i]);
    }
    PrefetchNeighbours(named);
}

void TDiscoveryStages::GetCDPCachedInfo(const std::string& host) {
    LoopbackNeighbours = IsLoopbackAddress(host);
    TNeighbourWork work;
    try {
        vt::TStringList oids, values;
        FWalker.Walk(host, Cdp::CacheAddress, oids, values);
        {
            std::lock_guard lock(FInterfaces.Lock);
            const auto attached = Cdp::AttachedInterfaces(TInterfaceIndex(FInterfaces.Items), oids);
            for (std::size_t i = 0; i < oids.size(); ++i) {
                TRemotePortEntry& entry = work.Create();
                entry.IpAddress = Cdp::AddressText(vt::ListAt(values, i));
                entry.IsCDP = true;
                if (attached[i])
                    work.Attach(*attached[i], &entry);
            }
        }
        FProgress.Step();
        FLog.Walk("cdpCacheAddress", Cdp::CacheAddress, oids, values);
        oids.clear();
        values.clear();

        FillEntryColumn(FWalker, FInterfaces, work, host, "cdpCacheDeviceId", Cdp::CacheDeviceId,
                        &TRemotePortEntry::DeviceName, FLog, &FProgress);
        FillEntryColumn(FWalker, FInterfaces, work, host, "cdpCacheDevicePort", Cdp::CacheDevicePort,
                        &TRemotePortEntry::PortName, FLog, &FProgress);

        AskNeighbours(work.Entries);
    } catch (const std::exception& e) {
        FLog.Error("GetCDPCachedInfo", e.what(), "unknown");
    }
    FProgress.Step();
}
