#include "store/Sightings.h"

#include "platform/Exceptions.h"

#include <cstdlib>

// One record a line, fields split by tabs; a tab, a line end or a backslash inside a field is
// escaped, so that any text an agent sends comes back as it was.
//   P ifIndex vlan port neighbourMac neighbourName mac[/vlan]...
//   N ifIndex bridge address name
//   A mac ip...
//   I mac name
//   D ifIndex description        (a port's description, after its P record)

namespace {

void Field(std::string& out, const std::string& text) {
    out += '\t';
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            out.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char n = line[++i];
            out.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out.back() += c;
        }
    }
    return out;
}

int32_t Number(const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
        throw vt::Exception("A stored switch result is damaged: '" + text + "' is no number.");
    return static_cast<int32_t>(n);
}

} // namespace

std::string EncodeObservation(const TSwitchObservation& o) {
    std::string out;
    for (const auto& p : o.Ports) {
        out += 'P';
        Field(out, std::to_string(p.IfIndex));
        Field(out, std::to_string(p.Vlan));
        Field(out, p.Port);
        Field(out, p.NeighbourMac);
        Field(out, p.NeighbourName);
        for (const auto& mac : p.Macs)
            Field(out, mac.Vlan < 0 ? mac.Mac.Text() : mac.Mac.Text() + "/" + std::to_string(mac.Vlan));
        out += '\n';
        if (!p.Description.empty()) {
            out += 'D';
            Field(out, std::to_string(p.IfIndex));
            Field(out, p.Description);
            out += '\n';
        }
    }
    for (const auto& n : o.Neighbours) {
        out += 'N';
        Field(out, std::to_string(n.IfIndex));
        Field(out, n.Bridge ? "1" : "0");
        Field(out, n.Address);
        Field(out, n.Name);
        out += '\n';
    }
    for (const auto& [mac, ips] : o.ArpIps) {
        out += 'A';
        Field(out, mac.Text());
        for (const auto& ip : ips)
            Field(out, ip);
        out += '\n';
    }
    for (const auto& [mac, name] : o.Names) {
        out += 'I';
        Field(out, mac.Text());
        Field(out, name);
        out += '\n';
    }
    return out;
}

TSwitchObservation DecodeObservation(const std::string& text) {
    TSwitchObservation o;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::vector<std::string> f = Fields(text.substr(start, end - start));
        start = end + 1;
        const std::string& kind = f[0];
        if (kind == "P" && f.size() >= 6) {
            TObservedPort p;
            p.IfIndex = Number(f[1]);
            p.Vlan = Number(f[2]);
            p.Port = f[3];
            p.NeighbourMac = f[4];
            p.NeighbourName = f[5];
            for (auto field = f.begin() + 6; field != f.end(); ++field) {
                const std::size_t slash = field->find('/');
                if (const auto mac = TMacAddress::TryParse(field->substr(0, slash)))
                    p.Macs.push_back(
                        {*mac, slash == std::string::npos ? -1 : Number(field->substr(slash + 1))});
            }
            o.Ports.push_back(std::move(p));
        } else if (kind == "D" && f.size() == 3 && !o.Ports.empty() &&
                   o.Ports.back().IfIndex == Number(f[1])) {
            o.Ports.back().Description = f[2];
        } else if (kind == "N" && f.size() == 5) {
            o.Neighbours.push_back({Number(f[1]), f[3], f[4], f[2] == "1"});
        } else if (kind == "A" && f.size() >= 2) {
            if (const auto mac = TMacAddress::TryParse(f[1]))
                o.ArpIps.emplace_back(*mac, std::vector<std::string>(f.begin() + 2, f.end()));
        } else if (kind == "I" && f.size() == 3) {
            if (const auto mac = TMacAddress::TryParse(f[1]))
                o.Names.emplace_back(*mac, f[2]);
        } else {
            throw vt::Exception("A stored switch result is damaged: a record '" + kind + "' of " +
                                std::to_string(f.size()) + " fields.");
        }
    }
    return o;
}
