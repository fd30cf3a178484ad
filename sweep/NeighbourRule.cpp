#include "sweep/NeighbourRule.h"

#include "platform/HostAddress.h"
#include "sweep/Sweep.h"
#include "sweep/SwitchRun.h"

#include <algorithm>
#include <cstdint>

namespace {

// CDP's capability bits, lowest first.
const char* const CdpNames[] = {"router",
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

// LLDP's, bit 0 first (802.1AB; the last three from its 2009 revision).
const char* const LldpNames[] = {"other",
                                 "repeater",
                                 "bridge",
                                 "WLAN access point",
                                 "router",
                                 "telephone",
                                 "DOCSIS cable device",
                                 "station only",
                                 "C-VLAN component",
                                 "S-VLAN component",
                                 "two-port MAC relay"};

void AddName(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

uint32_t CdpBits(const std::string& octets) {
    uint32_t bits = 0;
    for (std::size_t i = octets.size() > 4 ? octets.size() - 4 : 0; i < octets.size(); ++i)
        bits = (bits << 8) | static_cast<unsigned char>(octets[i]);
    return bits;
}

bool LldpBit(const std::string& octets, std::size_t bit) {
    return bit / 8 < octets.size() &&
           (static_cast<unsigned char>(octets[bit / 8]) & (0x80u >> (bit % 8))) != 0;
}

} // namespace

void TNeighbourCapabilities::AddCdp(const std::string& octets) {
    Reported = true;
    Bridge = Bridge || CdpSaysBridge(octets);
    Router = Router || CdpSaysRouter(octets);
    const uint32_t bits = CdpBits(octets);
    for (unsigned bit = 0; bit < 32; ++bit)
        if ((bits >> bit) & 1u)
            AddName(Names, bit < std::size(CdpNames) ? CdpNames[bit] : "CDP bit " + std::to_string(bit));
}

void TNeighbourCapabilities::AddLldp(const std::string& octets) {
    Reported = true;
    Bridge = Bridge || LldpSaysBridge(octets);
    Router = Router || LldpSaysRouter(octets);
    for (std::size_t bit = 0; bit < octets.size() * 8; ++bit)
        if (LldpBit(octets, bit))
            AddName(Names, bit < std::size(LldpNames) ? LldpNames[bit] : "LLDP bit " + std::to_string(bit));
}

std::string TNeighbourCapabilities::Text() const {
    if (!Reported)
        return "not reported";
    if (Names.empty())
        return "none";
    std::string text;
    for (const auto& name : Names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

bool CdpSaysRouter(const std::string& octets) {
    return (CdpBits(octets) & 0x01u) != 0;
}

bool LldpSaysRouter(const std::string& octets) {
    return LldpBit(octets, 4);
}

bool SweepMaySend(const std::string& address, const TSweepOptions& options) {
    return (address == options.Seed || options.Allowed.Contains(address)) && !NoSendReason(address, true);
}

TNeighbourState NeighbourGate(const TSweepNeighbour& neighbour, const TSweepOptions& options) {
    if (neighbour.Address.empty())
        return TNeighbourState::NoAddress;
    if (neighbour.Address != options.Seed && !options.Allowed.Contains(neighbour.Address))
        return TNeighbourState::Outside;
    if (!SweepMaySend(neighbour.Address, options))
        return TNeighbourState::SpecialAddress;
    if (!options.QueryAnyNeighbour && !neighbour.Bridge && !neighbour.Router)
        return TNeighbourState::NotSwitch;
    return TNeighbourState::Swept;
}

std::string NotQueriedText(const TSweepNeighbour& neighbour) {
    switch (neighbour.State) {
    case TNeighbourState::Swept:
        return "";
    case TNeighbourState::Outside:
        return "outside the allowed prefixes";
    case TNeighbourState::BeyondHops:
        return "beyond the hop limit";
    case TNeighbourState::NotSwitch:
        return "not a switch (capabilities: " + neighbour.Capabilities + ")";
    case TNeighbourState::SpecialAddress:
        return NoSendReason(neighbour.Address, true).value_or("an address no packet may go to");
    case TNeighbourState::NoAddress:
        break;
    }
    return "no address";
}
