#pragma once
// The map of a sweep: a node per switch it queried and per neighbour it did not, and an edge per
// link between them with the port at each end. Laid out by Graphviz's dot layout; the window
// draws the layout, the command line writes it as DOT, SVG or JSON.
#include "store/Sightings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TMapNode {
    std::string Address; // "" for a neighbour that reported none
    std::string Name;    // "" when unknown
    bool Swept = false;  // queried by the sweep; the rest are drawn faded
    bool Failed = false; // queried, but its run failed
    std::string Label() const { return Name.empty() ? Address : Name; }
};

struct TMapEdge {
    std::size_t From = 0; // the swept end
    std::size_t To = 0;
    std::string FromPort; // short port names ("Gi1/0/1"), "" when unknown
    std::string ToPort;
    bool BothRead = false;               // both ends were swept and their ports read
    std::vector<std::string> Mismatches; // "duplex mismatch: ...", one per mismatch
};

struct TNetworkMap {
    std::vector<TMapNode> Nodes; // the swept switches hop by hop, then the others
    std::vector<TMapEdge> Edges;
};

// The map of the switches a sweep queried and the links it saw.
TNetworkMap BuildMap(const std::vector<TSwitchRecord>& switches, const std::vector<TSweptLink>& links);

// {"nodes": [...], "edges": [...]}: nodes with id, name, address, swept, failed; edges with from
// and to ids and ports, bothRead and mismatches. The id is the node's index.
std::string MapJson(const TNetworkMap& map);
// The graph in the DOT language, with the styles the window draws (faded neighbours, red
// mismatches); node n<i> is node i.
std::string MapDot(const TNetworkMap& map);
// The same graph laid out and drawn by Graphviz. Raises vt::Exception when Graphviz fails.
std::string MapSvg(const TNetworkMap& map);

struct TMapPoint {
    double X = 0;
    double Y = 0;
};

// Where Graphviz put everything, in points with y downwards (0,0 at the top left).
struct TMapLayout {
    double Width = 0;
    double Height = 0;
    struct TNodeBox {
        TMapPoint Centre;
        double Width = 0;
        double Height = 0;
    };
    struct TEdgePath {
        std::vector<TMapPoint> Spline; // a B-spline: the start, then three points per segment
        TMapPoint FromLabel;           // where the ports' labels go
        TMapPoint ToLabel;
    };
    std::vector<TNodeBox> Nodes; // as the map's nodes
    std::vector<TEdgePath> Edges;
};

// Lays the map out with dot. Safe from any thread: Graphviz runs one layout at a time. Raises
// vt::Exception when Graphviz fails.
TMapLayout LayoutMap(const TNetworkMap& map);
