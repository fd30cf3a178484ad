#include "cli/CliMap.h"

#include "app/SweepStore.h"
#include "cli/CliOptions.h"
#include "platform/Convert.h"
#include "store/SightingStore.h"
#ifdef PL_HAVE_MAP
#include "map/NetworkMap.h"
#endif

#include <ostream>

TMapOptions ParseMapArguments(const std::vector<std::string>& args) {
    TMapOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            options.Help = true;
            continue;
        }
        if (a != "--store" && a != "--sweep" && a != "--format")
            throw ECliUsage("map takes no '" + a + "'");
        if (i + 1 >= args.size())
            throw ECliUsage(a + " needs a value");
        const std::string& value = args[++i];
        if (a == "--store") {
            options.StoreUdl = value;
        } else if (a == "--sweep") {
            int64_t id = 0;
            if (!vt::TryStrToInt64(value, id) || id < 1)
                throw ECliUsage("--sweep must be a sweep's number, not '" + value + "'");
            options.SweepId = id;
        } else if (value == "dot") {
            options.Format = TMapFormat::Dot;
        } else if (value == "svg") {
            options.Format = TMapFormat::Svg;
        } else if (value == "json") {
            options.Format = TMapFormat::Json;
        } else {
            throw ECliUsage("--format must be dot, svg or json, not '" + value + "'");
        }
    }
    return options;
}

std::string MapUsage() {
    return "usage: portledger-cli map [--store UDL] [--sweep ID] [--format dot|svg|json]\n"
           "  the map of a sweep: its switches, the neighbours it did not query (faded), and the\n"
           "  links between them with the port at each end; duplex and speed mismatches in red\n"
           "  --store UDL            the store of sightings (default: the one beside the settings)\n"
           "  --sweep ID             the sweep's number (default: the newest finished sweep)\n"
           "  --format dot|svg|json  Graphviz's DOT language (default), SVG laid out by Graphviz, or\n"
           "                         JSON: {\"nodes\": [...], \"edges\": [...]}\n";
}

int RunMap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TMapOptions options;
    if (const auto status =
            ParseSubcommand([&] { return ParseMapArguments(args); },
                            [](const TMapOptions& o) { return o.Help; }, MapUsage(), out, err, options))
        return *status;
#ifndef PL_HAVE_MAP
    err << "portledger-cli: this build has no map: it needs Graphviz, which the Windows build goes without\n";
    return 4;
#else
    TSightingStore store;
    std::vector<TSwitchRecord> switches;
    std::vector<TSweptLink> links;
    try {
        store.Open(options.StoreUdl, false);
        try {
            PlaceAbandonedSweeps(store);
        } catch (const std::exception& e) {
            err << "portledger-cli: warning: an unfinished sweep could not be placed: " << e.what() << "\n";
        }
        int64_t id = options.SweepId;
        if (id == 0) {
            id = store.LastFinishedSweep();
            if (id == 0) {
                err << "portledger-cli: the store of sightings at " << store.Location()
                    << " has no finished sweep\n";
                return 1;
            }
        } else {
            store.Sweep(id); // raises when there is no such sweep
        }
        switches = store.SweepSwitches(id);
        links = store.SweepLinks(id);
    } catch (const std::exception& e) {
        err << "portledger-cli: " << store.ErrorText(e) << "\n";
        return 3;
    }
    const TNetworkMap map = BuildMap(switches, links);
    try {
        switch (options.Format) {
        case TMapFormat::Dot:
            out << MapDot(map);
            break;
        case TMapFormat::Svg:
            out << MapSvg(map);
            break;
        case TMapFormat::Json:
            out << MapJson(map);
            break;
        }
    } catch (const std::exception& e) {
        err << "portledger-cli: " << e.what() << "\n";
        return 1;
    }
    out.flush();
    return 0;
#endif
}
