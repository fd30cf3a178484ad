#pragma once
// Everything a query of one switch needs besides the address, in one value: the window, the
// command line and the sweep fill it once and hand it on whole, so that no setting is copied
// field by field (and dropped on the way). No toolkit types.
#include "platform/TextList.h"
#include "snmp/SnmpCredentials.h"

#include <string>

// A closed range of whole numbers an option or a spin box takes.
struct TIntRange {
    int Min;
    int Max;
    bool Contains(int value) const { return value >= Min && value <= Max; }
};

// The ranges the command line checks and the dialogs' spin boxes use.
namespace QueryLimits {
constexpr TIntRange TimeoutMs{100, 60000};
constexpr TIntRange Retries{0, 10};
constexpr TIntRange VlanTimeoutMs{100, 60000};
constexpr TIntRange MaxRepetitions{0, 2147483647};
constexpr TIntRange InFlight{1, 64};
} // namespace QueryLimits

struct TQuerySettings {
    // Version, community (v1 and v2c), USM user, passphrases and context.
    TSnmpCredentials Credentials;
    // The client's time-out in ms (0 keeps its own), its retries (-1 keeps its own) and the
    // destination port of every request.
    int TimeoutMs = 0;
    int Retries = -1;
    int Port = 161;
    // Requests in flight at once on the switch: independent columns are walked together. 1 sends
    // one request after another.
    int InFlight = 8;
    // Enterprise 9: each operational VLAN's forwarding table in its own context, with this
    // time-out (ms) and these retries per request.
    bool PerVlan = true;
    int VlanTimeoutMs = 2000;
    int VlanRetries = 1;
    // Routers whose ARP tables name the IPs of learnt devices, read with the same credentials
    // after the switch's own stages; checked dotted addresses. A source that does not answer
    // is skipped.
    vt::TStringList ArpSources;
    // The trace log "Portledger.log", written in LogDirectory (empty: the program's folder).
    bool Logging = false;
    std::string LogDirectory;
};
