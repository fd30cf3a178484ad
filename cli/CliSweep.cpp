#include "cli/CliSweep.h"

#include "cli/CliFormat.h"
#include "sweep/Links.h"
#include "sweep/NeighbourRule.h"

#include <algorithm>

namespace {

std::string PlacementText(const TSighting& s) {
    return s.Uplink ? "behind" : "edge";
}

std::string Ips(const TSighting& s) {
    std::string text;
    for (const auto& ip : s.Ips)
        text += (text.empty() ? "" : ", ") + ip; // as the IP cells of a query join them
    return text;
}

std::string PortOf(const TSweepSwitch& s, int32_t ifIndex) {
    if (s.Interfaces) {
        std::lock_guard lock(s.Interfaces->Lock);
        for (const auto& e : s.Interfaces->Items)
            if (e->IfIndex == ifIndex)
                return e->IfDescr;
    }
    return std::to_string(ifIndex);
}

std::string Pad(std::string text, std::size_t width) {
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

} // namespace

std::string SweepProgressText(const TSweepProgress& p) {
    return "queued " + std::to_string(p.Queued) + ", running " + std::to_string(p.Running) + ", done " +
           std::to_string(p.Done) + ", failed " + std::to_string(p.Failed);
}

std::string FormatSweepText(const TSweepResult& result) {
    std::size_t reached = 0, devices = 0;
    for (const auto& s : result.Switches) {
        reached += s.Swept.Error.empty();
        devices += s.Swept.Sightings.size();
    }
    std::string out = "Sweep from " + result.Record.Seed + ": " + std::to_string(result.Switches.size()) +
                      " switches, " + std::to_string(reached) + " reached, " + std::to_string(devices) +
                      " devices placed" + (result.Cancelled ? " (cancelled)" : "") + "\n";
    for (const auto& s : result.Switches) {
        out += "\n" + s.Swept.Address + (s.Swept.Name.empty() ? "" : " " + DisplayText(s.Swept.Name)) +
               ", hop " + std::to_string(s.Swept.Hop);
        if (!s.Swept.Error.empty()) {
            out += ": " + DisplayText(s.Swept.Error) + "\n";
            if (!s.Advice.empty())
                out += "  " + DisplayText(s.Advice) + "\n";
            continue;
        }
        std::string uplinks;
        for (int32_t u : s.Uplinks)
            uplinks += (uplinks.empty() ? "" : ", ") + DisplayText(PortOf(s, u));
        out += uplinks.empty() ? "\n" : ", uplinks " + uplinks + "\n";
        // One aligned table per switch; trailing empty columns leave no blanks behind.
        std::size_t portWidth = 0, ipWidth = 0, vendorWidth = 0;
        for (const auto& g : s.Swept.Sightings) {
            portWidth = std::max(portWidth, DisplayText(g.Port).size());
            ipWidth = std::max(ipWidth, Ips(g).size());
            vendorWidth = std::max(vendorWidth, DisplayText(g.Vendor).size());
        }
        for (const auto& n : s.Neighbours)
            portWidth = std::max(portWidth, DisplayText(n.Port).size());
        for (const auto& g : s.Swept.Sightings) {
            std::string line = "  " + Pad(DisplayText(g.Port), portWidth) + "  " + g.MacAddress.Text() +
                               "  " + Pad(PlacementText(g), 6) + "  vlan " +
                               Pad(g.Vlan < 0 ? "-" : std::to_string(g.Vlan), 4) + "  " +
                               Pad(Ips(g), ipWidth) + "  " + Pad(DisplayText(g.Vendor), vendorWidth) + "  " +
                               DisplayText(g.DeviceName);
            line.erase(line.find_last_not_of(' ') + 1);
            out += line + "\n";
        }
        for (const auto& n : s.Neighbours)
            if (n.State != TNeighbourState::Swept && n.State != TNeighbourState::NoAddress)
                out += "  " + Pad(DisplayText(n.Port), portWidth) + "  neighbour " + n.Address +
                       (n.Name.empty() ? "" : " " + DisplayText(n.Name)) +
                       " not queried: " + DisplayText(NotQueriedText(n)) + "\n";
    }
    // Links whose two ends were both read and disagree.
    std::string mismatches;
    for (const TSweptLink& link : SweptLinks(result.Switches))
        for (const std::string& text : MismatchTexts(link))
            mismatches += DisplayText(text) + "\n";
    if (!mismatches.empty())
        out += "\n" + mismatches;
    return out;
}

std::string FormatSweepCsv(const TSweepResult& result) {
    std::string out = "Switch,Switch name,Port,MAC address,IP addresses,Vendor,Device name,VLAN,Placement\n";
    for (const auto& s : result.Switches)
        for (const auto& g : s.Swept.Sightings)
            out += CsvField(s.Swept.Address) + "," + CsvField(DisplayText(s.Swept.Name)) + "," +
                   CsvField(DisplayText(g.Port)) + "," + g.MacAddress.Text() + "," + CsvField(Ips(g)) + "," +
                   CsvField(DisplayText(g.Vendor)) + "," + CsvField(DisplayText(g.DeviceName)) + "," +
                   (g.Vlan < 0 ? "" : std::to_string(g.Vlan)) + "," + PlacementText(g) + "\n";
    return out;
}

std::string FormatSweepJson(const TSweepResult& result) {
    auto str = [](const std::string& text) { return JsonString(DisplayText(text)); };
    std::string out = "{\"seed\": " + str(result.Record.Seed) +
                      ", \"settings\": " + str(result.Record.Settings) +
                      ", \"startedAt\": " + std::to_string(result.Record.StartedAt) +
                      ", \"finishedAt\": " + std::to_string(result.Record.FinishedAt) +
                      ", \"cancelled\": " + (result.Cancelled ? "true" : "false") + ", \"switches\": [";
    for (std::size_t i = 0; i < result.Switches.size(); ++i) {
        const TSweepSwitch& s = result.Switches[i];
        out += std::string(i ? "," : "") + "\n  {\"address\": " + str(s.Swept.Address) +
               ", \"name\": " + str(s.Swept.Name) + ", \"hop\": " + std::to_string(s.Swept.Hop) +
               ", \"error\": " + str(s.Swept.Error) +
               // What to check, as a failed query says it: only with an error.
               (s.Swept.Error.empty() ? "" : ", \"advice\": " + str(s.Advice)) + ",\n   \"uplinks\": [";
        for (std::size_t u = 0; u < s.Uplinks.size(); ++u)
            out += std::string(u ? ", " : "") + "{\"ifIndex\": " + std::to_string(s.Uplinks[u]) +
                   ", \"port\": " + str(PortOf(s, s.Uplinks[u])) + "}";
        out += "],\n   \"neighbours\": [";
        for (std::size_t n = 0; n < s.Neighbours.size(); ++n) {
            const TSweepNeighbour& x = s.Neighbours[n];
            out += std::string(n ? "," : "") + "\n    {\"ifIndex\": " + std::to_string(x.IfIndex) +
                   ", \"port\": " + str(x.Port) + ", \"name\": " + str(x.Name) +
                   ", \"remotePort\": " + str(x.RemotePort) + ", \"address\": " + str(x.Address) +
                   ", \"bridge\": " + (x.Bridge ? "true" : "false") +
                   ", \"capabilities\": " + str(x.Capabilities) +
                   ", \"state\": " + str(NeighbourStateText(x.State)) + "}";
        }
        out += "],\n   \"devices\": [";
        for (std::size_t d = 0; d < s.Swept.Sightings.size(); ++d) {
            const TSighting& g = s.Swept.Sightings[d];
            std::string ips;
            for (std::size_t k = 0; k < g.Ips.size(); ++k)
                ips += std::string(k ? ", " : "") + str(g.Ips[k]);
            out += std::string(d ? "," : "") + "\n    {\"mac\": " + str(g.MacAddress.Text()) +
                   ", \"ips\": [" + ips + "], \"vendor\": " + str(g.Vendor) +
                   ", \"name\": " + str(g.DeviceName) + ", \"ifIndex\": " + std::to_string(g.IfIndex) +
                   ", \"port\": " + str(g.Port) +
                   ", \"vlan\": " + (g.Vlan < 0 ? std::string("null") : std::to_string(g.Vlan)) +
                   ", \"placement\": " + str(PlacementText(g)) + "}";
        }
        out += "]}";
    }
    out += "],\n \"mismatches\": [";
    bool first = true;
    auto end = [&str](const TLinkEnd& e) {
        return "{\"address\": " + str(e.Address) + ", \"name\": " + str(e.Name) +
               ", \"ifIndex\": " + std::to_string(e.IfIndex) + ", \"port\": " + str(e.Port) +
               ", \"duplex\": " + str(DuplexText(e.Duplex)) + ", \"speed\": " + std::to_string(e.Speed) + "}";
    };
    for (const TSweptLink& link : SweptLinks(result.Switches)) {
        const std::vector<std::string> texts = MismatchTexts(link);
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const bool duplex = k == 0 && link.DuplexMismatch();
            out += std::string(first ? "" : ",") + "\n  {\"kind\": " + (duplex ? "\"duplex\"" : "\"speed\"") +
                   ", \"text\": " + str(texts[k]) + ", \"ends\": [" + end(link.Near) + ", " + end(link.Far) +
                   "]}";
            first = false;
        }
    }
    out += "]}\n";
    return out;
}
