#include "sweep/Links.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

const std::pair<const char*, const char*> kAbbreviations[] = {
    {"HundredGigE", "Hu"},        {"FortyGigabitEthernet", "Fo"}, {"TwentyFiveGigE", "Twe"},
    {"TenGigabitEthernet", "Te"}, {"GigabitEthernet", "Gi"},      {"FastEthernet", "Fa"},
    {"Ethernet", "Et"},
};

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool SamePort(const std::string& a, const std::string& b) {
    return !a.empty() && Lower(ShortPortName(a)) == Lower(ShortPortName(b));
}

std::string EndName(const TLinkEnd& end) {
    return end.Name.empty() ? end.Address : end.Name;
}

std::string DuplexWord(int32_t duplex) {
    return duplex == 2 ? "half" : duplex == 3 ? "full" : "unknown";
}

std::string SpeedWord(int64_t speed) {
    return std::to_string(speed / 1000000) + " Mbit/s";
}

const TSweepSwitch* SweptAt(const std::vector<TSweepSwitch>& switches, const std::string& address) {
    for (const auto& s : switches)
        if (s.Swept.Address == address && s.Swept.Error.empty() && s.Interfaces)
            return &s;
    return nullptr;
}

// The far switch's port of the link: the one named as the neighbour reported it, else the only
// one whose own neighbour is the near switch.
const TInterfaceEntry* FarPort(const TSweepSwitch& far, const std::string& port,
                               const std::string& nearAddress) {
    const TInterfaceEntry* back = nullptr;
    int backs = 0;
    for (const auto& e : far.Interfaces->Items) {
        if (SamePort(e->IfDescr, port))
            return e.get();
        if (e->RemotePort && e->RemotePort->IpAddress == nearAddress) {
            back = e.get();
            ++backs;
        }
    }
    return backs == 1 ? back : nullptr;
}

} // namespace

std::string ShortPortName(const std::string& port) {
    for (const auto& [full, brief] : kAbbreviations)
        if (port.size() > std::char_traits<char>::length(full) && port.rfind(full, 0) == 0 &&
            std::isdigit(static_cast<unsigned char>(port[std::char_traits<char>::length(full)])))
            return brief + port.substr(std::char_traits<char>::length(full));
    return port;
}

std::vector<TSweptLink> SweptLinks(const std::vector<TSweepSwitch>& switches) {
    std::vector<TSweptLink> links;
    for (const auto& s : switches) {
        if (!s.Swept.Error.empty() || !s.Interfaces)
            continue;
        for (const auto& n : s.Neighbours) {
            TSweptLink link;
            link.Near.Address = s.Swept.Address;
            link.Near.Name = s.Swept.Name;
            link.Near.IfIndex = n.IfIndex;
            link.Near.Port = n.Port;
            link.Far.Address = n.Address;
            link.Far.Name = n.Name;
            link.Far.Port = n.RemotePort;
            {
                std::lock_guard lock(s.Interfaces->Lock);
                for (const auto& e : s.Interfaces->Items)
                    if (e->IfIndex == n.IfIndex) {
                        link.Near.Duplex = e->Duplex;
                        link.Near.Speed = e->IfSpeed;
                    }
            }
            if (const TSweepSwitch* far = n.Address.empty() ? nullptr : SweptAt(switches, n.Address)) {
                if (!far->Swept.Name.empty())
                    link.Far.Name = far->Swept.Name;
                std::lock_guard lock(far->Interfaces->Lock);
                if (const TInterfaceEntry* e = FarPort(*far, n.RemotePort, s.Swept.Address)) {
                    link.FarSwept = true;
                    link.Far.IfIndex = e->IfIndex;
                    link.Far.Port = e->IfDescr;
                    link.Far.Duplex = e->Duplex;
                    link.Far.Speed = e->IfSpeed;
                }
            }
            // Seen from its other end already: one link.
            const bool known =
                link.FarSwept && std::any_of(links.begin(), links.end(), [&](const TSweptLink& l) {
                    return l.FarSwept && l.Near.Address == link.Far.Address &&
                           l.Near.IfIndex == link.Far.IfIndex && l.Far.Address == link.Near.Address &&
                           l.Far.IfIndex == link.Near.IfIndex;
                });
            if (!known)
                links.push_back(std::move(link));
        }
    }
    return links;
}

std::vector<std::string> MismatchTexts(const TSweptLink& link) {
    std::vector<std::string> out;
    const std::string near = EndName(link.Near) + " " + ShortPortName(link.Near.Port);
    const std::string far = EndName(link.Far) + " " + ShortPortName(link.Far.Port);
    if (link.DuplexMismatch())
        out.push_back("duplex mismatch: " + near + " " + DuplexWord(link.Near.Duplex) + ", " + far + " " +
                      DuplexWord(link.Far.Duplex));
    if (link.SpeedMismatch())
        out.push_back("speed mismatch: " + near + " " + SpeedWord(link.Near.Speed) + ", " + far + " " +
                      SpeedWord(link.Far.Speed));
    return out;
}
