#include "map/NetworkMap.h"

#include "app/TreeRows.h"
#include "platform/Exceptions.h"
#include "platform/JsonText.h"
#include "sweep/Links.h"

#include <gvc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>

namespace {

std::string Key(const std::string& address, const std::string& name) {
    return address.empty() ? "name:" + name : address;
}

// A DOT string literal; its \n line breaks are the only escapes Graphviz interprets in it.
std::string DotString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out + "\"";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += (out.empty() ? "" : "\n") + l;
    return out;
}

// Graphviz keeps global state: one layout at a time, on one context that lives as long as the
// program.
std::mutex& GraphvizLock() {
    static std::mutex lock;
    return lock;
}

GVC_t* Context() {
    static GVC_t* context = gvContext();
    return context;
}

// The map read into Graphviz and laid out; freed when it goes. The caller holds GraphvizLock.
class TLaidOut {
public:
    explicit TLaidOut(const TNetworkMap& map) {
        const std::string dot = MapDot(map);
        FGraph = agmemread(dot.c_str());
        if (!FGraph)
            throw vt::Exception("Graphviz could not read the map.");
        if (gvLayout(Context(), FGraph, "dot") != 0) {
            agclose(FGraph);
            throw vt::Exception("Graphviz could not lay the map out.");
        }
    }
    ~TLaidOut() {
        gvFreeLayout(Context(), FGraph);
        agclose(FGraph);
    }
    TLaidOut(const TLaidOut&) = delete;
    TLaidOut& operator=(const TLaidOut&) = delete;

    std::string Render(const char* format) {
        char* data = nullptr;
        unsigned int length = 0;
        if (gvRenderData(Context(), FGraph, format, &data, &length) != 0 || !data)
            throw vt::Exception(std::string("Graphviz could not write the map as ") + format + ".");
        std::string out(data, length);
        gvFreeRenderData(data);
        return out;
    }
    Agraph_t* Graph() const { return FGraph; }

private:
    Agraph_t* FGraph = nullptr;
};

std::string Attribute(void* object, const char* name) {
    const char* value = agget(object, const_cast<char*>(name));
    return value ? value : "";
}

// "x,y" -> the point; y is flipped against the graph's top.
TMapPoint Point(const std::string& text, double top) {
    TMapPoint p;
    double x = 0, y = 0;
    if (std::sscanf(text.c_str(), "%lf,%lf", &x, &y) == 2)
        p = {x, top - y};
    return p;
}

} // namespace

TNetworkMap BuildMap(const std::vector<TSwitchRecord>& switches, const std::vector<TSweptLink>& links) {
    TNetworkMap map;
    std::map<std::string, std::size_t> index;
    auto node = [&](const std::string& address, const std::string& name) -> std::size_t {
        const std::string key = Key(address, name);
        if (const auto i = index.find(key); i != index.end()) {
            if (map.Nodes[i->second].Name.empty())
                map.Nodes[i->second].Name = name;
            return i->second;
        }
        index[key] = map.Nodes.size();
        map.Nodes.push_back({address, name, false, false});
        return map.Nodes.size() - 1;
    };
    // The same sweep gives the same map, whether its switches come in the order they were queued
    // or in the order they finished (from the store): hop by hop, each hop in the order its
    // switches first appear in the links, which keep the order of the queue.
    std::map<std::string, std::size_t> seen;
    for (const auto& l : links)
        for (const TLinkEnd* end : {&l.Near, &l.Far})
            seen.emplace(Key(end->Address, end->Name), seen.size());
    std::vector<std::size_t> order(switches.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto rank = [&](std::size_t i) {
        const auto at = seen.find(Key(switches[i].Address, switches[i].Name));
        return std::tuple(switches[i].Hop, at == seen.end() ? seen.size() : at->second, i);
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
    for (std::size_t k : order) {
        const TSwitchRecord& s = switches[k];
        const std::size_t i = node(s.Address, s.Name);
        map.Nodes[i].Swept = true;
        map.Nodes[i].Failed = !s.Error.empty();
    }
    for (const auto& l : links) {
        TMapEdge e;
        e.From = node(l.Near.Address, l.Near.Name);
        e.To = node(l.Far.Address, l.Far.Name);
        e.FromPort = ShortPortName(l.Near.Port);
        e.ToPort = ShortPortName(l.Far.Port);
        e.BothRead = l.FarSwept;
        e.Mismatches = MismatchTexts(l);
        map.Edges.push_back(std::move(e));
    }
    return map;
}

std::string MapJson(const TNetworkMap& map) {
    std::string out = "{\"nodes\": [";
    for (std::size_t i = 0; i < map.Nodes.size(); ++i) {
        const TMapNode& n = map.Nodes[i];
        out += std::string(i ? "," : "") + "\n  {\"id\": " + std::to_string(i) +
               ", \"name\": " + JsonString(DisplayText(n.Name)) + ", \"address\": " + JsonString(n.Address) +
               ", \"swept\": " + (n.Swept ? "true" : "false") +
               ", \"failed\": " + (n.Failed ? "true" : "false") + "}";
    }
    out += map.Nodes.empty() ? "], \"edges\": [" : "\n], \"edges\": [";
    for (std::size_t i = 0; i < map.Edges.size(); ++i) {
        const TMapEdge& e = map.Edges[i];
        std::string mismatches;
        for (const auto& m : e.Mismatches)
            mismatches += (mismatches.empty() ? "" : ", ") + JsonString(DisplayText(m));
        out += std::string(i ? "," : "") + "\n  {\"from\": " + std::to_string(e.From) +
               ", \"fromPort\": " + JsonString(DisplayText(e.FromPort)) +
               ", \"to\": " + std::to_string(e.To) + ", \"toPort\": " + JsonString(DisplayText(e.ToPort)) +
               ", \"bothRead\": " + (e.BothRead ? "true" : "false") + ", \"mismatches\": [" + mismatches +
               "]}";
    }
    return out + (map.Edges.empty() ? "]}\n" : "\n]}\n");
}

std::string MapDot(const TNetworkMap& map) {
    std::ostringstream out;
    out << "graph sweep {\n"
           "  graph [rankdir=TB, nodesep=0.7, ranksep=1.0, fontname=\"DejaVu Sans\", bgcolor=\"white\"];\n"
           "  node [shape=box, style=\"rounded,filled\", fillcolor=\"#e8eef7\", color=\"#3b5b8c\","
           " fontname=\"DejaVu Sans\", fontsize=11, margin=\"0.2,0.06\"];\n"
           "  edge [color=\"#4a4a4a\", fontname=\"DejaVu Sans\", labelfontsize=8, labelfontcolor=\"#404040\","
           " labeldistance=2.2, labelangle=25];\n";
    for (std::size_t i = 0; i < map.Nodes.size(); ++i) {
        const TMapNode& n = map.Nodes[i];
        const std::string name = DisplayText(n.Name);
        const std::string label = name.empty()        ? n.Address
                                  : n.Address.empty() ? name
                                                      : name + "\n" + n.Address;
        out << "  n" << i << " [label=" << DotString(label.empty() ? "?" : label);
        if (!n.Swept)
            out << ", style=\"rounded,dashed\", color=\"#b4b4b4\", fontcolor=\"#9a9a9a\"";
        else if (n.Failed)
            out << ", style=\"rounded,filled,dashed\", fillcolor=\"#fbe9e7\", color=\"#b03a2e\"";
        out << "];\n";
    }
    for (std::size_t i = 0; i < map.Edges.size(); ++i) {
        const TMapEdge& e = map.Edges[i];
        out << "  n" << e.From << " -- n" << e.To << " [id=\"e" << i
            << "\", taillabel=" << DotString(DisplayText(e.FromPort))
            << ", headlabel=" << DotString(DisplayText(e.ToPort));
        if (!e.Mismatches.empty())
            out << ", color=\"#d00000\", penwidth=2.5, labelfontcolor=\"#d00000\", tooltip="
                << DotString(DisplayText(Joined(e.Mismatches)));
        else if (!map.Nodes[e.To].Swept)
            out << ", color=\"#b4b4b4\", style=dashed";
        out << "];\n";
    }
    out << "}\n";
    return out.str();
}

std::string MapSvg(const TNetworkMap& map) {
    std::lock_guard lock(GraphvizLock());
    TLaidOut laidOut(map);
    return laidOut.Render("svg");
}

TMapLayout LayoutMap(const TNetworkMap& map) {
    std::lock_guard lock(GraphvizLock());
    TLaidOut laidOut(map);
    // The dot writer leaves the positions on the graph's objects as attributes.
    laidOut.Render("dot");
    Agraph_t* g = laidOut.Graph();
    TMapLayout layout;
    double left = 0, bottom = 0, right = 0, top = 0;
    std::sscanf(Attribute(g, "bb").c_str(), "%lf,%lf,%lf,%lf", &left, &bottom, &right, &top);
    layout.Width = right - left;
    layout.Height = top - bottom;
    layout.Nodes.resize(map.Nodes.size());
    for (std::size_t i = 0; i < map.Nodes.size(); ++i) {
        const std::string name = "n" + std::to_string(i);
        Agnode_t* n = agnode(g, const_cast<char*>(name.c_str()), 0);
        if (!n)
            continue;
        TMapLayout::TNodeBox& placed = layout.Nodes[i];
        placed.Centre = Point(Attribute(n, "pos"), top);
        placed.Width = std::atof(Attribute(n, "width").c_str()) * 72;
        placed.Height = std::atof(Attribute(n, "height").c_str()) * 72;
    }
    layout.Edges.resize(map.Edges.size());
    for (Agnode_t* n = agfstnode(g); n; n = agnxtnode(g, n)) {
        for (Agedge_t* e = agfstout(g, n); e; e = agnxtout(g, e)) {
            const std::string id = Attribute(e, "id");
            const std::size_t i =
                id.size() > 1 ? std::strtoul(id.c_str() + 1, nullptr, 10) : map.Edges.size();
            if (i >= map.Edges.size())
                continue;
            TMapLayout::TEdgePath& drawn = layout.Edges[i];
            std::istringstream points(Attribute(e, "pos"));
            for (std::string p; points >> p;)
                if (p.rfind("e,", 0) != 0 && p.rfind("s,", 0) != 0)
                    drawn.Spline.push_back(Point(p, top));
            drawn.FromLabel = Point(Attribute(e, "tail_lp"), top);
            drawn.ToLabel = Point(Attribute(e, "head_lp"), top);
        }
    }
    return layout;
}
