// IP addresses of learnt MACs from ARP and neighbour tables: the switch's own and those of the ARP
// sources. IPv4 first, then IPv6.
// The addresses are only shown; nothing is ever sent to them.
#include "discovery/Stages.h"

#include "discovery/Conversions.h"
#include "discovery/Oids.h"
#include "discovery/RunLog.h"
#include "discovery/Walker.h"
#include "platform/Convert.h"
#include "platform/HostAddress.h"
#include "platform/vtUtils.h"

#include <algorithm>
#include <unordered_set>

namespace {

const char* const OidIpNetToMediaPhysAddress = Oid::IpNetToMediaPhysAddress;
const char* const OidIpNetToPhysicalPhysAddress = Oid::IpNetToPhysicalPhysAddress;

// The index components of a row after its column; false when any component is no
// non-negative number.
bool IndexAfter(const std::string& oid, const char* column, std::vector<long>& index) {
    const std::string prefix = std::string(column) + ".";
    if (oid.rfind(prefix, 0) != 0)
        return false;
    vt::TStringList parts;
    SplitAtChar(std::string_view(oid).substr(prefix.size()), '.', parts);
    index.clear();
    for (const auto& part : parts) {
        int64_t value = 0;
        if (!vt::TryStrToInt64(part, value) || value < 0)
            return false;
        index.push_back(static_cast<long>(value));
    }
    return true;
}

// Four octets from index[first..first+3] in dotted form, or "" when they are no octets.
std::string DottedAddress(const std::vector<long>& index, std::size_t first) {
    if (index.size() != first + 4)
        return {};
    std::string text;
    for (std::size_t i = first; i < index.size(); ++i) {
        if (index[i] > 255)
            return {};
        if (i > first)
            text += '.';
        text += std::to_string(index[i]);
    }
    return text;
}

// ipNetToMediaPhysAddress: ifIndex.a.b.c.d.
std::string MediaRowAddress(const std::string& oid) {
    std::vector<long> index;
    return IndexAfter(oid, OidIpNetToMediaPhysAddress, index) ? DottedAddress(index, 1) : std::string();
}

// ipNetToPhysicalPhysAddress: ifIndex.addressType.length.octets; IPv4 (type 1) and IPv6 (type 2)
// rows. The zoned types (3, 4) are left out: a zone means nothing away from the switch.
std::string PhysicalRowAddress(const std::string& oid) {
    std::vector<long> index;
    if (!IndexAfter(oid, OidIpNetToPhysicalPhysAddress, index) || index.size() < 3)
        return {};
    if (index[1] == 1 && index[2] == 4)
        return DottedAddress(index, 3);
    if (index[1] != 2 || index[2] != 16 || index.size() != 19)
        return {};
    std::string octets;
    for (std::size_t i = 3; i < index.size(); ++i) {
        if (index[i] > 255)
            return {};
        octets += static_cast<char>(index[i]);
    }
    return IPv6OctetsText(octets);
}

} // namespace

void TDiscoveryStages::GetArpTable(const std::string& host) {
    vt::TStringList oids, values;
    // Addresses this host's first table gave: the second only adds the ones it lacks.
    std::unordered_set<std::string> seen;
    auto take = [&](auto address) {
        std::lock_guard lock(FInterfaces.Lock);
        for (std::size_t i = 0; i < oids.size(); ++i) {
            const std::string ip = address(oids[i]);
            const std::string& octets = vt::ListAt(values, i);
            // An incomplete entry has no MAC; only an Ethernet address names a learnt device.
            if (ip.empty() || octets.size() != 6 || !seen.insert(ip).second)
                continue;
            vt::TStringList& ips = FInterfaces.ArpIps[*TMacAddress::FromOctets(octets)];
            if (std::find(ips.begin(), ips.end(), ip) != ips.end())
                continue;
            // IPv4 before IPv6, each in the order the tables give.
            if (IsDottedDecimalIPv4(ip))
                ips.insert(std::find_if(ips.begin(), ips.end(),
                                        [](const std::string& known) { return !IsDottedDecimalIPv4(known); }),
                           ip);
            else
                ips.push_back(ip);
        }
    };
    try {
        FWalker.Walk(host, OidIpNetToMediaPhysAddress, oids, values);
        take(MediaRowAddress);
        FLog.Walk("ipNetToMediaPhysAddress", OidIpNetToMediaPhysAddress, oids, values);
    } catch (const std::exception& e) {
        // A host that does not answer here would not answer the next table either.
        FLog.Error("GetArpTable", e.what(), OidIpNetToMediaPhysAddress);
        return;
    }
    oids.clear();
    values.clear();
    try {
        FWalker.Walk(host, OidIpNetToPhysicalPhysAddress, oids, values);
        take(PhysicalRowAddress);
        FLog.Walk("ipNetToPhysicalPhysAddress", OidIpNetToPhysicalPhysAddress, oids, values);
    } catch (const std::exception& e) {
        FLog.Error("GetArpTable", e.what(), OidIpNetToPhysicalPhysAddress);
    }
}

void TDiscoveryStages::GetArpSources() {
    for (const auto& source : ArpSources) {
        FLog.Note("ARP source: " + source);
        GetArpTable(source);
    }
}
