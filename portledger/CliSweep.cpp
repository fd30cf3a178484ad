/*
 * Parses the arguments of the sweep command and renders its outcome as text, CSV or JSON. The
 * parser takes out the options that belong to the sweep and hands the rest to the query parser, so
 * the seed arrives as the query's address. The three formatters walk the same result switch by
 * switch and pass names, ports and vendors through DisplayText; small helpers share the wording
 * between them. They only build strings and leave the printing to the caller.
 */
#include "portledger/CliSweep.h"

#include "platform/Convert.h"
#include "portledger/CliFormat.h"

#include <algorithm>

// The statuses 130 and 143 follow the shell convention of 128 plus the signal number: 2 for
// SIGINT, 15 for SIGTERM.
std::string SweepUsage() {
    return "usage: portledger-cli sweep SEED --allow PREFIX [--allow PREFIX ...] [--hops N] [--parallel N]\n"
           "                      [--store UDL] [query options]\n"
           "  SEED               the first switch: a dotted IPv4 address, or a host name that has one\n"
           "  --allow PREFIX     neighbours are queried only inside these IPv4 prefixes (a.b.c.d/n);\n"
           "                     at least one; a neighbour outside is listed, never sent a packet\n"
           "  --hops N           neighbours followed up to N hops from the seed (default 3)\n"
           "  --parallel N       switches queried at once (default 8)\n"
           "  --store UDL        the store of sightings to keep them in (default: Sightings.udl in the\n"
           "                     settings folder, a SQLite file created on first use), as find reads it\n"
           "  --format FORMAT    text (default), csv (one row per device) or json\n"
           "  --log              each switch's trace log in <program folder>/<address>/Portledger.log\n"
           "The query options (--community, --snmp-version and the SNMP v3 options, --udl, --timeout,\n"
           "--retries) are those of a query; see portledger-cli --help.\n"
           "Each switch is stored as it finishes. SIGINT or SIGTERM stops the sweep: no switch starts,\n"
           "the running ones stop within a time-out, and the switches done stay stored.\n"
           "Exit status: 0 the seed was reached and every switch stored, 1 not (the reason on stderr),\n"
           "2 usage error, 130 stopped by SIGINT, 143 stopped by SIGTERM.\n";
}

TCliSweepOptions ParseSweepArguments(const std::vector<std::string>& args,
                                     const TGetEnvironment& environment) {
    TCliSweepOptions options;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw ECliUsage(arg + " needs a value");
            return args[++i];
        };
        // Text that is no number falls back to one below the minimum and is refused together with
        // numbers that are too small: --parallel abc becomes 0, which is below 1.
        auto number = [&](int minimum) {
            const std::string& text = value();
            const int32_t n = vt::StrToIntDef(text, minimum - 1);
            if (n < minimum)
                throw ECliUsage(arg + " needs a number from " + std::to_string(minimum) + ", not '" + text +
                                "'");
            return n;
        };
        if (arg == "--allow") {
            const std::string& text = value();
            // Called for its check only: the result is dropped and the text itself is stored.
            // EPrefix becomes ECliUsage so that a bad prefix is reported like the other usage
            // errors.
            try {
                ParsePrefix(text);
            } catch (const EPrefix& e) {
                throw ECliUsage(std::string("--allow: ") + e.what());
            }
            options.Allow.push_back(text);
        } else if (arg == "--hops") {
            options.Hops = number(0);
        } else if (arg == "--parallel") {
            options.Parallel = number(1);
        } else if (arg == "--store") {
            options.StoreUdl = value();
        } else if (arg == "--virtual") {
            // Refused here because the query parser would accept it.
            throw ECliUsage("--virtual is not used with sweep");
        } else {
            rest.push_back(arg);
        }
    }
    // Raises ECliUsage itself when rest holds no seed or the query options do not fit together.
    options.Query = ParseCliArguments(rest, environment);
    // Help skips the --allow check, as a request for help need not name a prefix.
    if (options.Query.Help)
        return options;
    if (options.Allow.empty())
        throw ECliUsage("sweep needs at least one --allow PREFIX");
    return options;
}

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

// The list's lock is held during the search, and the description is copied into the result before
// the lock is released. Without a list, or without a match in it, the interface number stands in
// for the name.
std::string PortOf(const TSweepSwitch& s, int32_t ifIndex) {
    if (s.Interfaces) {
        std::lock_guard lock(s.Interfaces->Lock);
        for (const auto& e : s.Interfaces->Items)
            if (e->IfIndex == ifIndex)
                return e->IfDescr;
    }
    return std::to_string(ifIndex);
}

// Only lengthens, counting bytes: a text already wider than the column is kept whole.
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
        // An empty Error marks a switch that was reached, so the test adds 1 or 0.
        reached += s.Swept.Error.empty();
        devices += s.Swept.Sightings.size();
    }
    std::string out = "Sweep from " + result.Record.Seed + ": " + std::to_string(result.Switches.size()) +
                      " switches, " + std::to_string(reached) + " reached, " + std::to_string(devices) +
                      " devices placed" + (result.Cancelled ? " (cancelled)" : "") + "\n";
    for (const auto& s : result.Switches) {
        out += "\n" + s.Swept.Address + (s.Swept.Name.empty() ? "" : " " + DisplayText(s.Swept.Name)) +
               ", hop " + std::to_string(s.Swept.Hop);
        // A switch with an error ends with this line: no uplinks, table or neighbours follow.
        if (!s.Swept.Error.empty()) {
            out += ": " + DisplayText(s.Swept.Error) + "\n";
            continue;
        }
        std::string uplinks;
        for (int32_t u : s.Uplinks)
            uplinks += (uplinks.empty() ? "" : ", ") + DisplayText(PortOf(s, u));
        out += uplinks.empty() ? "\n" : ", uplinks " + uplinks + "\n";
        // One aligned table per switch; trailing empty columns leave no blanks behind.
        std::size_t portWidth = 0, ipWidth = 0, vendorWidth = 0;
        // The widths are measured on the DisplayText result, the form that is printed; measuring
        // the raw text would shift the columns wherever the two differ in length.
        for (const auto& g : s.Swept.Sightings) {
            portWidth = std::max(portWidth, DisplayText(g.Port).size());
            ipWidth = std::max(ipWidth, Ips(g).size());
            vendorWidth = std::max(vendorWidth, DisplayText(g.Vendor).size());
        }
        // Neighbour lines begin with the same port column, so their ports count towards its width,
        // even those of neighbours that get no line.
        for (const auto& n : s.Neighbours)
            portWidth = std::max(portWidth, DisplayText(n.Port).size());
        // The fixed widths fit the longest usual entries: "behind" has 6 letters, and the highest
        // VLAN number, 4094, has 4 digits. A negative Vlan prints as "-".
        for (const auto& g : s.Swept.Sightings) {
            std::string line = "  " + Pad(DisplayText(g.Port), portWidth) + "  " + g.MacAddress + "  " +
                               Pad(PlacementText(g), 6) + "  vlan " +
                               Pad(g.Vlan < 0 ? "-" : std::to_string(g.Vlan), 4) + "  " +
                               Pad(Ips(g), ipWidth) + "  " + Pad(DisplayText(g.Vendor), vendorWidth) + "  " +
                               DisplayText(g.DeviceName);
            // Cuts the padding after the last filled column. The word "vlan" in the line means
            // that a non-blank is found, so erase gets a real position.
            line.erase(line.find_last_not_of(' ') + 1);
            out += line + "\n";
        }
        // Lists just the two states in which a limit kept the neighbour from being queried; a
        // neighbour in another state gets no line.
        for (const auto& n : s.Neighbours)
            if (n.State == TNeighbourState::Outside || n.State == TNeighbourState::BeyondHops)
                out += "  " + Pad(DisplayText(n.Port), portWidth) + "  neighbour " + n.Address +
                       (n.Name.empty() ? "" : " " + DisplayText(n.Name)) + " not queried: " +
                       (n.State == TNeighbourState::Outside ? "outside the allowed prefixes"
                                                            : "beyond the hop limit") +
                       "\n";
    }
    return out;
}

std::string FormatSweepCsv(const TSweepResult& result) {
    std::string out = "Switch,Switch name,Port,MAC address,IP addresses,Vendor,Device name,VLAN,Placement\n";
    for (const auto& s : result.Switches)
        for (const auto& g : s.Swept.Sightings)
            out += CsvField(s.Swept.Address) + "," + CsvField(DisplayText(s.Swept.Name)) + "," +
                   CsvField(DisplayText(g.Port)) + "," + g.MacAddress + "," + CsvField(Ips(g)) + "," +
                   CsvField(DisplayText(g.Vendor)) + "," + CsvField(DisplayText(g.DeviceName)) + "," +
                   (g.Vlan < 0 ? "" : std::to_string(g.Vlan)) + "," + PlacementText(g) + "\n";
    return out;
}

std::string FormatSweepJson(const TSweepResult& result) {
    // The code below adds no quotes around these values, so JsonString has to deliver them. It
    // runs after DisplayText so that the escaping applies to the final text.
    auto str = [](const std::string& text) { return JsonString(DisplayText(text)); };
    std::string out = "{\"seed\": " + str(result.Record.Seed) +
                      ", \"settings\": " + str(result.Record.Settings) +
                      ", \"startedAt\": " + std::to_string(result.Record.StartedAt) +
                      ", \"finishedAt\": " + std::to_string(result.Record.FinishedAt) +
                      ", \"cancelled\": " + (result.Cancelled ? "true" : "false") + ", \"switches\": [";
    // The comma goes before an element and is left out for the first, so an empty list gives a
    // valid [] and nothing has to be trimmed at the end. The inner lists work the same way.
    for (std::size_t i = 0; i < result.Switches.size(); ++i) {
        const TSweepSwitch& s = result.Switches[i];
        // The std::string is needed because two C string literals cannot be joined with +. A
        // reached switch keeps its error key, holding an empty string.
        out += std::string(i ? "," : "") + "\n  {\"address\": " + str(s.Swept.Address) +
               ", \"name\": " + str(s.Swept.Name) + ", \"hop\": " + std::to_string(s.Swept.Hop) +
               ", \"error\": " + str(s.Swept.Error) + ",\n   \"uplinks\": [";
        // The index is given beside the name because PortOf may fall back to the number, and a
        // reader could not tell that from a port whose description is a number.
        for (std::size_t u = 0; u < s.Uplinks.size(); ++u)
            out += std::string(u ? ", " : "") + "{\"ifIndex\": " + std::to_string(s.Uplinks[u]) +
                   ", \"port\": " + str(PortOf(s, s.Uplinks[u])) + "}";
        out += "],\n   \"neighbours\": [";
        // Neighbours are listed here whatever their state, which is written out for each, while
        // the text output shows only those a limit held back.
        for (std::size_t n = 0; n < s.Neighbours.size(); ++n) {
            const TSweepNeighbour& x = s.Neighbours[n];
            out += std::string(n ? "," : "") + "\n    {\"ifIndex\": " + std::to_string(x.IfIndex) +
                   ", \"port\": " + str(x.Port) + ", \"name\": " + str(x.Name) +
                   ", \"remotePort\": " + str(x.RemotePort) + ", \"address\": " + str(x.Address) +
                   ", \"bridge\": " + (x.Bridge ? "true" : "false") +
                   ", \"state\": " + str(NeighbourStateText(x.State)) + "}";
        }
        out += "],\n   \"devices\": [";
        for (std::size_t d = 0; d < s.Swept.Sightings.size(); ++d) {
            const TSighting& g = s.Swept.Sightings[d];
            // Built as separate JSON strings and not with Ips(), which would merge two addresses
            // into one text.
            std::string ips;
            for (std::size_t k = 0; k < g.Ips.size(); ++k)
                ips += std::string(k ? ", " : "") + str(g.Ips[k]);
            // A negative VLAN becomes null here, where the text output has "-" and the CSV an
            // empty field.
            out += std::string(d ? "," : "") + "\n    {\"mac\": " + str(g.MacAddress) + ", \"ips\": [" + ips +
                   "], \"vendor\": " + str(g.Vendor) + ", \"name\": " + str(g.DeviceName) +
                   ", \"ifIndex\": " + std::to_string(g.IfIndex) + ", \"port\": " + str(g.Port) +
                   ", \"vlan\": " + (g.Vlan < 0 ? std::string("null") : std::to_string(g.Vlan)) +
                   ", \"placement\": " + str(PlacementText(g)) + "}";
        }
        // Closes the device list and the switch object opened in this pass; the list of switches
        // is closed after the loop.
        out += "]}";
    }
    out += "]}\n";
    return out;
}
