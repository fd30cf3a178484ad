#pragma once
// Runs net-snmp's snmpwalk / snmpgetnext (SNMP v1) with a private persistent directory and no
// configuration files, and turns their output into rows in the client's text form: integers and
// counters decimal, OIDs dotted without leading dot, IpAddress dotted, OCTET STRING and Opaque
// as raw bytes, NULL as "".
#include <string>
#include <vector>

struct TNetSnmpRow {
    std::string Oid;
    std::string Value;
};

struct TNetSnmpResult {
    std::vector<TNetSnmpRow> Rows;
    bool EndOfMib = false; // the agent answered noSuchName past its last object
    int ExitCode = -1;
    std::string Output; // everything the tool printed (stdout, then stderr), for failure messages
    std::string Error;  // a line that could not be understood, or a tool failure
};

// snmpwalk -v1 -On (hex strings, no MIBs, no GET of the root when the walk is empty).
TNetSnmpResult NetSnmpWalk(const std::string& endpoint, const std::string& community, const std::string& oid);
// snmpgetnext -v1 -On of one OID; noSuchName gives EndOfMib and no row.
TNetSnmpResult NetSnmpGetNext(const std::string& endpoint, const std::string& community,
                              const std::string& oid);
// snmpget -v1 -On of one OID; noSuchName gives EndOfMib and no row.
TNetSnmpResult NetSnmpGet(const std::string& endpoint, const std::string& community, const std::string& oid);

// Parses the tools' output: data lines from stdout, noSuchName from stderr (exposed for tests
// of the parser itself).
void ParseNetSnmpOutput(const std::string& out, const std::string& err, TNetSnmpResult& result);
