#include "cli/CliFree.h"

#include "cli/CliFind.h"
#include "cli/CliFormat.h"
#include "platform/Convert.h"

#include <algorithm>

namespace {

std::string LastDeviceText(int64_t at) {
    return at > 0 ? IsoTime(at) : std::string();
}

} // namespace

TFreeOptions ParseFreeArguments(const std::vector<std::string>& args, const TGetEnvironment& environment) {
    TFreeOptions options;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--days" || a == "--store") {
            if (i + 1 >= args.size())
                throw ECliUsage(a + " needs a value");
            const std::string& value = args[++i];
            if (a == "--store") {
                options.StoreUdl = value;
                continue;
            }
            int64_t days = 0;
            if (!vt::TryStrToInt64(value, days) || days < FreeDays.Min || days > FreeDays.Max)
                throw ECliUsage("--days must be a whole number from " + std::to_string(FreeDays.Min) +
                                " to " + std::to_string(FreeDays.Max) + ", not '" + value + "'");
            options.Days = static_cast<int>(days);
        } else {
            rest.push_back(a);
        }
    }
    options.Query = ParseCliArguments(rest, environment);
    return options;
}

std::string FreeUsage() {
    return "usage: portledger-cli free SWITCH [--days N] [--store UDL] [--format text|csv|json] [query "
           "options]\n"
           "  the ports of SWITCH that are down, unchanged for N days (default 30) or since start-up,\n"
           "  and without a device in the store of sightings for N days; trunks and uplinks never\n"
           "  --days N      days a free port has been unused, " +
           std::to_string(FreeDays.Min) + "-" + std::to_string(FreeDays.Max) +
           "\n"
           "  --store UDL   the store of sightings (default: the one beside the settings)\n"
           "  the query options are those of portledger-cli ADDRESS (portledger-cli help)\n";
}

std::string FormatFree(TCliFormat format, const std::string& host, int days, bool storeHasSwitch,
                       const std::vector<TFreePort>& ports) {
    if (format == TCliFormat::Json) {
        std::string out = "{\"switch\": " + JsonString(DisplayText(host)) +
                          ", \"days\": " + std::to_string(days) +
                          ", \"storeHasSwitch\": " + (storeHasSwitch ? "true" : "false") + ", \"ports\": [";
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const TFreePort& p = ports[i];
            const std::string iso = LastChangeIsoText(p.Change);
            out += std::string(i ? "," : "") + "\n  {\"ifIndex\": " + std::to_string(p.IfIndex) +
                   ", \"port\": " + JsonString(DisplayText(p.Port)) +
                   ", \"portDescription\": " + JsonString(DisplayText(p.Description)) +
                   ", \"lastChange\": " + (iso.empty() ? "null" : JsonString(iso)) +
                   ", \"unchanged\": " + JsonString(LastChangeText(p.Change)) +
                   ", \"lastDevice\": " + (p.LastDevice > 0 ? JsonString(IsoTime(p.LastDevice)) : "null") +
                   "}";
        }
        return out + (ports.empty() ? "]}\n" : "\n]}\n");
    }
    const std::vector<std::string> header = {"Port", "Description", "Last change", "Last device"};
    std::vector<std::vector<std::string>> rows = {header};
    for (const TFreePort& p : ports)
        rows.push_back({DisplayText(p.Port), DisplayText(p.Description), LastChangeText(p.Change),
                        p.LastDevice > 0 ? LastDeviceText(p.LastDevice) : (storeHasSwitch ? "never" : "")});
    std::string out;
    if (format == TCliFormat::Csv) {
        for (const auto& r : rows) {
            for (std::size_t c = 0; c < r.size(); ++c)
                out += (c ? "," : "") + CsvField(r[c]);
            out += "\n";
        }
        return out;
    }
    std::vector<std::size_t> widths(header.size(), 0);
    for (const auto& r : rows)
        for (std::size_t c = 0; c < r.size(); ++c)
            widths[c] = std::max(widths[c], r[c].size());
    for (const auto& r : rows) {
        std::string line;
        for (std::size_t c = 0; c < r.size(); ++c)
            line += r[c] + (c + 1 < r.size() ? std::string(widths[c] - r[c].size() + 2, ' ') : "");
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}
