#pragma once
// The one way the discovery stages read an agent: "walk this column on this host". How the
// agent is reached (version, community or other credentials, port, time-outs) belongs to
// the implementation, so the stages never carry it.
#include "platform/TextList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TWalker {
public:
    virtual ~TWalker() = default;

    // Appends the rows under the column oid on host, in the agent's order: row OIDs to oids,
    // value texts to values. A failure raises; the rows appended before it stay.
    virtual void Walk(const std::string& host, const std::string& oid, vt::TStringList& oids,
                      vt::TStringList& values) = 0;

    // The columns of host that Walk will be asked for next, in that order, none depending on
    // another's rows: a walker may start walking them at once, but each Walk still gives its rows,
    // notes and error only when it is called, exactly as a walk started then would. A column
    // never asked for is dropped. The default walks nothing ahead.
    virtual void Prefetch(const std::string& host, const std::vector<std::string>& oids) {
        (void)host;
        (void)oids;
    }

    // Whether columns of several hosts may be walked ahead at once and each host's failure still
    // reach its own walk (a port-unreachable names the host it came for). The default walks
    // nothing ahead.
    virtual bool AsksHostsTogether() const { return false; }

    // The rows of a column handed to Prefetch, once walked, without taking it: the Walk that asks
    // for it later still gets it, with its notes. False when the column is not walked ahead or its
    // walk failed. The default walks nothing ahead.
    virtual bool PeekAhead(const std::string& host, const std::string& oid, vt::TStringList& oids,
                           vt::TStringList& values) {
        (void)host;
        (void)oid;
        (void)oids;
        (void)values;
        return false;
    }

    // Where a walker writes what the trace log should know about a walk (a column the agent gave
    // out of order); unset, such notes are dropped. Walkers made by ForVlan take it over.
    std::function<void(const std::string& line)> OnNote;

    // A walker for the bridge instance of one VLAN on the same agents (enterprise 9: the
    // community "C@N", or the v3 context "vlan-N"), with the short time-outs of such contexts;
    // nullptr when this walker cannot reach one.
    virtual std::unique_ptr<TWalker> ForVlan(int vlan) {
        (void)vlan;
        return nullptr;
    }
};
