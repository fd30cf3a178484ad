// The MAC address of each neighbour's port, asked from the neighbour itself, and what the CDP
// and LLDP stages (Cdp.cpp, Lldp.cpp) share.
#include "discovery/NeighbourWork.h"

#include "discovery/Conversions.h"
#include "discovery/Oids.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "discovery/Stages.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/HostAddress.h"
#include "platform/vtUtils.h"

#include <algorithm>

namespace {

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Position of the first value equal to name ignoring case, or values.size().
std::size_t FindName(const vt::TStringList& values, const std::string& name) {
    const auto found = std::find_if(values.begin(), values.end(),
                                    [&](const std::string& v) { return SameTextIgnoringCase(v, name); });
    return static_cast<std::size_t>(found - values.begin());
}

// Last component of a row OID: the ifIndex of an ifTable or ifXTable row.
std::string LastComponent(const std::string& oid) {
    const auto dot = oid.rfind('.');
    return dot == std::string::npos ? oid : oid.substr(dot + 1);
}

} // namespace

TRemotePortEntry& TNeighbourWork::Create() {
    FDetached.push_back(std::make_unique<TRemotePortEntry>());
    Entries.push_back(FDetached.back().get());
    return *Entries.back();
}

void TNeighbourWork::Attach(TInterfaceEntry& iface, TRemotePortEntry* entry) {
    auto it =
        std::find_if(FDetached.begin(), FDetached.end(), [entry](const auto& p) { return p.get() == entry; });
    if (it != FDetached.end())
        std::swap(*it, iface.RemotePort);
}

TRemotePortEntry& TNeighbourWork::At(std::size_t index) const {
    if (index >= Entries.size())
        throw vt::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return *Entries[index];
}

void FillEntryColumn(TWalker& walker, TInterfaceList& list, const TNeighbourWork& work,
                     const std::string& host, const char* property, const char* oid,
                     std::string TRemotePortEntry::*field, TRunLog& log, TRunProgress* progress) {
    vt::TStringList oids, values;
    walker.Walk(host, oid, oids, values);
    {
        std::lock_guard lock(list.Lock);
        for (std::size_t i = 0; i < values.size(); ++i)
            work.At(i).*field = values[i];
    }
    if (progress)
        progress->Step();
    log.Walk(property, oid, oids, values);
}

void FillEntryNumbers(TWalker& walker, TInterfaceList& list, const TNeighbourWork& work,
                      const std::string& host, const char* property, const char* oid,
                      int32_t TRemotePortEntry::*field, TRunLog& log) {
    vt::TStringList oids, values;
    walker.Walk(host, oid, oids, values);
    {
        std::lock_guard lock(list.Lock);
        for (std::size_t i = 0; i < values.size(); ++i)
            work.At(i).*field = vt::StrToIntDef(values[i], 0);
    }
    log.Walk(property, oid, oids, values);
}

namespace {

// Without a port description, an LLDP port id that is an interface name (5) or local text (7)
// names the port: it is looked for in ifDescr, then in ifName.
bool ByPortId(const TRemotePortEntry& entry) {
    return entry.PortName.empty() && !entry.PortId.empty() &&
           (entry.PortIdSubtype == 5 || entry.PortIdSubtype == 7);
}

} // namespace

bool TDiscoveryStages::MayAskNeighbour(const TRemotePortEntry& entry) const {
    // An address a neighbour reports is the switch's word, not the user's: a malformed one
    // (127.0.2.300) or a special one (multicast, broadcast, this host) is shown, never asked.
    if (NoSendReason(entry.IpAddress, LoopbackNeighbours))
        return false;
    return !NeighbourAllowed || NeighbourAllowed(entry.IpAddress);
}

void TDiscoveryStages::PrefetchNeighbours(const std::vector<TRemotePortEntry*>& entries) {
    // Every neighbour's columns at once. One that does not answer still ends the asking; the
    // others may by then have been asked, which changes nothing that is shown or logged.
    for (const TRemotePortEntry* entry : entries) {
        if (entry->IpAddress.empty() || !MayAskNeighbour(*entry))
            continue;
        std::vector<std::string> ahead{Oid::IfDescr};
        if (ByPortId(*entry))
            ahead.emplace_back(Oid::IfName);
        ahead.emplace_back(Oid::IfPhysAddress);
        FWalker.Prefetch(entry->IpAddress, ahead);
    }
}

// Asks the neighbour at entry's IpAddress for the MAC address of the port named PortName.
void TDiscoveryStages::QueryNeighbourMac(TRemotePortEntry& entry) {
    if (!MayAskNeighbour(entry))
        return;
    const bool byPortId = ByPortId(entry);
    const std::string& name = byPortId ? entry.PortId : entry.PortName;
    vt::TStringList oids, values;
    FWalker.Walk(entry.IpAddress, Oid::IfDescr, oids, values);
    FLog.Walk("ifDescr", Oid::IfDescr, oids, values);
    std::size_t position = FindName(values, name);
    bool hasPort = position < values.size();
    std::string ifIndex; // set when the port was found by ifName: ifPhysAddress is taken by index
    if (!hasPort && byPortId) {
        oids.clear();
        values.clear();
        FWalker.Walk(entry.IpAddress, Oid::IfName, oids, values);
        FLog.Walk("ifName", Oid::IfName, oids, values);
        position = FindName(values, name);
        hasPort = position < values.size();
        if (hasPort)
            ifIndex = LastComponent(vt::ListAt(oids, position));
    }
    oids.clear();
    values.clear();
    if (!hasPort)
        return;
    FWalker.Walk(entry.IpAddress, Oid::IfPhysAddress, oids, values);
    if (!ifIndex.empty()) {
        const auto row = std::find_if(oids.begin(), oids.end(),
                                      [&](const std::string& oid) { return LastComponent(oid) == ifIndex; });
        position = static_cast<std::size_t>(row - oids.begin());
    }
    const std::string mac = MacBytesToText(vt::ListAt(values, position));
    {
        std::lock_guard lock(FInterfaces.Lock);
        entry.MacAddress = mac;
    }
    FLog.Walk("ifPhysAddress", Oid::IfPhysAddress, oids, values);
}

void TDiscoveryStages::AskNeighbours(const std::vector<TRemotePortEntry*>& entries) {
    // All at once where each failure reaches its own neighbour's walk; else one neighbour's
    // columns at a time, as a port-unreachable might go to the wrong one.
    const bool together = FWalker.AsksHostsTogether();
    if (together)
        PrefetchNeighbours(entries);
    // An entry without an address cannot be asked; passing over it lets the others on.
    for (TRemotePortEntry* entry : entries)
        if (!entry->IpAddress.empty()) {
            if (!together)
                PrefetchNeighbours({entry});
            QueryNeighbourMac(*entry);
        }
}

void TDiscoveryStages::CollectRemoteMacAddresses(const std::vector<TRemotePortEntry*>& entries) {
    try {
        AskNeighbours(entries);
    } catch (const std::exception& e) {
        FLog.Error("CollectRemoteMacAddresses", e.what(), "unknown");
    }
}
