#include "sweep/NeighbourRule.h"

#include "platform/HostAddress.h"
#include "sweep/Sweep.h"
#include "sweep/SwitchRun.h"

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
