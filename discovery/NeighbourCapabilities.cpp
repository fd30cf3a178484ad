#include "discovery/NeighbourCapabilities.h"

#include "discovery/Cdp.h"
#include "discovery/Lldp.h"

#include <algorithm>

namespace {

void AddNames(std::vector<std::string>& names, const std::vector<std::string>& more) {
    for (const auto& name : more)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
}

} // namespace

void TNeighbourCapabilities::AddCdp(const std::string& octets) {
    Reported = true;
    Bridge = Bridge || Cdp::SaysBridge(octets);
    Router = Router || Cdp::SaysRouter(octets);
    AddNames(Names, Cdp::CapabilityNames(octets));
}

void TNeighbourCapabilities::AddLldp(const std::string& octets) {
    Reported = true;
    Bridge = Bridge || Lldp::SaysBridge(octets);
    Router = Router || Lldp::SaysRouter(octets);
    AddNames(Names, Lldp::CapabilityNames(octets));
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
