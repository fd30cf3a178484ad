#include "cli/CliFind.h"

#include "app/SweepStore.h"
#include "app/TreeRows.h"
#include "cli/CliFormat.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

namespace {

const char* KindName(TFindKind kind) {
    switch (kind) {
    case TFindKind::Mac:
        return "mac";
    case TFindKind::Ip:
        return "ip";
    case TFindKind::MacOrName:
        return "macOrName";
    default:
        return "name";
    }
}

std::string SwitchLabel(const TFoundPlace& p) {
    return p.SwitchName.empty() ? p.SwitchAddress : DisplayText(p.SwitchName) + " (" + p.SwitchAddress + ")";
}

std::string JoinIps(const std::vector<std::string>& ips) {
    std::string out;
    for (const auto& ip : ips)
        out += (out.empty() ? "" : ", ") + ip;
    return out;
}

std::string VlanText(int32_t vlan) {
    return vlan < 0 ? "" : std::to_string(vlan);
}

// The cells of one place, in the CSV's column order.
std::vector<std::string> Cells(const std::string& mac, bool current, const TFoundPlace& p) {
    return {mac,
            current ? "current" : "earlier",
            DisplayText(p.SwitchName),
            p.SwitchAddress,
            DisplayText(p.Port),
            DisplayText(p.PortDescription),
            p.Uplink ? "true" : "false",
            VlanText(p.Vlan),
            JoinIps(p.Ips),
            DisplayText(p.Vendor),
            DisplayText(p.DeviceName),
            IsoTime(p.FirstSeen),
            IsoTime(p.LastSeen)};
}

const std::vector<std::string> CsvHeader = {
    "MAC address", "Place", "Switch", "Switch address", "Port",       "Description", "Uplink",
    "VLAN",        "IP",    "Vendor", "Name",           "First seen", "Last seen"};

} // namespace

std::string IsoTime(int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds t{std::chrono::seconds(seconds)};
    const sys_days day = floor<days>(t);
    const year_month_day date(day);
    const hh_mm_ss<std::chrono::seconds> time(t - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string PlaceText(const TFoundPlace& p) {
    if (p.Uplink)
        return "behind uplink " + DisplayText(p.Port) + " of switch " + SwitchLabel(p);
    return SwitchLabel(p) + " port " + DisplayText(p.Port);
}

std::string FormatFindJson(const std::string& text, const TFindResult& result) {
    std::string out = "{\"query\": " + JsonString(DisplayText(text)) + ", \"kind\": \"" +
                      KindName(result.Query.Kind) +
                      "\", \"truncated\": " + (result.Truncated ? "true" : "false") + ", \"devices\": [";
    for (std::size_t d = 0; d < result.Devices.size(); ++d) {
        const auto& device = result.Devices[d];
        out += (d ? ", " : "") + std::string("{\"macAddress\": ") + JsonString(device.MacAddress) +
               ", \"places\": [";
        for (std::size_t i = 0; i < device.Places.size(); ++i) {
            const auto& p = device.Places[i];
            std::string ips;
            for (const auto& ip : p.Ips)
                ips += (ips.empty() ? "" : ", ") + JsonString(ip);
            out += (i ? ", " : "") + std::string("{\"current\": ") + (i == 0 ? "true" : "false") +
                   ", \"where\": " + JsonString(PlaceText(p)) +
                   ", \"switchName\": " + JsonString(DisplayText(p.SwitchName)) +
                   ", \"switchAddress\": " + JsonString(p.SwitchAddress) +
                   ", \"port\": " + JsonString(DisplayText(p.Port)) +
                   ", \"portDescription\": " + JsonString(DisplayText(p.PortDescription)) +
                   ", \"ifIndex\": " + std::to_string(p.IfIndex) +
                   ", \"vlan\": " + (p.Vlan < 0 ? "null" : std::to_string(p.Vlan)) +
                   ", \"uplink\": " + (p.Uplink ? "true" : "false") + ", \"ips\": [" + ips + "]" +
                   ", \"vendor\": " + JsonString(DisplayText(p.Vendor)) +
                   ", \"deviceName\": " + JsonString(DisplayText(p.DeviceName)) +
                   ", \"firstSeen\": " + JsonString(IsoTime(p.FirstSeen)) +
                   ", \"lastSeen\": " + JsonString(IsoTime(p.LastSeen)) + "}";
        }
        out += "]}";
    }
    return out + "]}\n";
}

std::string FormatFindCsv(const TFindResult& result) {
    auto line = [](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t i = 0; i < cells.size(); ++i)
            out += (i ? "," : "") + CsvField(cells[i]);
        return out + "\r\n";
    };
    std::string out = line(CsvHeader);
    for (const auto& d : result.Devices)
        for (std::size_t i = 0; i < d.Places.size(); ++i)
            out += line(Cells(d.MacAddress, i == 0, d.Places[i]));
    return out;
}

std::string FormatFindText(const TFindResult& result) {
    const std::vector<std::string> header = {"MAC address", "Place", "Where",      "Description", "VLAN",
                                             "IP",          "Name",  "First seen", "Last seen"};
    std::vector<std::vector<std::string>> rows = {header};
    for (const auto& d : result.Devices)
        for (std::size_t i = 0; i < d.Places.size(); ++i) {
            const auto& p = d.Places[i];
            rows.push_back({d.MacAddress, i == 0 ? "current" : "earlier", PlaceText(p),
                            DisplayText(p.PortDescription), VlanText(p.Vlan), JoinIps(p.Ips),
                            DisplayText(p.DeviceName), IsoTime(p.FirstSeen), IsoTime(p.LastSeen)});
        }
    std::vector<std::size_t> widths(header.size(), 0);
    for (const auto& r : rows)
        for (std::size_t c = 0; c < r.size(); ++c)
            widths[c] = std::max(widths[c], r[c].size());
    std::string out;
    for (const auto& r : rows) {
        std::string line;
        for (std::size_t c = 0; c < r.size(); ++c)
            line += r[c] + (c + 1 < r.size() ? std::string(widths[c] - r[c].size() + 2, ' ') : "");
        out += line + "\n";
    }
    if (result.Truncated)
        out += "(more devices match: give more of the text)\n";
    return out;
}

int RunFind(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TFindOptions options;
    if (const auto status =
            ParseSubcommand([&] { return ParseFindArguments(args); },
                            [](const TFindOptions& o) { return o.Help; }, FindUsage(), out, err, options))
        return *status;
    TFindResult result;
    try {
        result.Query = ParseFindText(options.Text); // a broken MAC fails before the store opens
    } catch (const EFindText& e) {
        err << "portledger-cli: " << e.Message() << "\n";
        return 2;
    }
    // Find only reads: a store that does not exist is not created.
    TSightingStore store;
    try {
        store.Open(options.StoreUdl, false);
        // A sweep whose program has gone is placed first, so that its switches are found.
        try {
            PlaceAbandonedSweeps(store);
        } catch (const std::exception& e) {
            err << "portledger-cli: warning: an unfinished sweep could not be placed: " << e.what() << "\n";
        }
        result = store.Find(options.Text);
    } catch (const std::exception& e) {
        err << "portledger-cli: " << store.ErrorText(e) << "\n";
        return 3;
    }
    switch (options.Format) {
    case TCliFormat::Json:
        out << FormatFindJson(options.Text, result);
        break;
    case TCliFormat::Csv:
        out << FormatFindCsv(result);
        break;
    case TCliFormat::Text:
        if (!result.Devices.empty())
            out << FormatFindText(result);
        break;
    }
    out.flush();
    if (result.Devices.empty()) {
        err << "portledger-cli: nothing found for '" << DisplayText(options.Text) << "'\n";
        return 1;
    }
    return 0;
}
