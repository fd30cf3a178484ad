// Interop with real peers: the recordings served by snmpsim, walked by our client and by
// net-snmp's snmpwalk; every column that the discovery reads must give the same rows.
// Run through scripts/snmpsim-run, which sets PL_SNMPSIM_ENDPOINT and PL_SNMPSIM_COMMUNITIES.
#include "snmp/SnmpSession.h"
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"
#include "tests/NetSnmpTool.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

// The columns the discovery walks, the vendor probe first.
const char* const Columns[] = {
    "1.3.6.1.2.1.1.2",               // sysObjectID
    "1.3.6.1.2.1.2.2.1.1",           // ifIndex
    "1.3.6.1.2.1.2.2.1.2",           // ifDescr
    "1.3.6.1.2.1.2.2.1.3",           // ifType
    "1.3.6.1.2.1.2.2.1.5",           // ifSpeed
    "1.3.6.1.2.1.2.2.1.6",           // ifPhysAddress
    "1.3.6.1.2.1.2.2.1.7",           // ifAdminStatus
    "1.3.6.1.2.1.2.2.1.8",           // ifOperStatus
    "1.3.6.1.2.1.2.2.1.9",           // ifLastChange
    "1.3.6.1.2.1.1.3",               // sysUpTime
    "1.3.6.1.2.1.31.1.1.1.18",       // ifAlias
    "1.3.6.1.2.1.31.1.1.1.15",       // ifHighSpeed
    "1.3.6.1.2.1.17.1.4.1.1",        // dot1dBasePort
    "1.3.6.1.2.1.17.1.4.1.2",        // dot1dBasePortIfIndex
    "1.3.6.1.2.1.10.7.2.1.19",       // dot3StatsDuplexStatus
    "1.3.6.1.2.1.17.4.3.1.2",        // dot1dTpFdbPort
    "1.3.6.1.2.1.17.7.1.2.2.1.2",    // dot1qTpFdbPort
    "1.3.6.1.2.1.17.7.1.4.5.1.1",    // dot1qPvid
    "1.3.6.1.2.1.17.7.1.4.3.1.1",    // dot1qVlanStaticName
    "1.3.6.1.4.1.9.9.46.1.3.1.1.4",  // vtpVlanName
    "1.3.6.1.4.1.9.9.46.1.3.1.1.18", // VLAN table, column 18
    "1.3.6.1.4.1.9.9.68.1.2.2.1.2",  // vmVlan
    "1.3.6.1.4.1.9.9.23.1.2.1.1.4",  // cdpCacheAddress
    "1.3.6.1.4.1.9.9.23.1.2.1.1.6",  // cdpCacheDeviceId
    "1.3.6.1.4.1.9.9.23.1.2.1.1.7",  // cdpCacheDevicePort
    "1.0.8802.1.1.2.1.4.1.1.5",      // lldpRemChassisId
    "1.0.8802.1.1.2.1.4.1.1.7",      // lldpRemPortId
    "1.0.8802.1.1.2.1.4.1.1.8",      // lldpRemPortDesc
    "1.0.8802.1.1.2.1.4.1.1.9",      // lldpRemSysName
    "1.0.8802.1.1.2.1.4.2.1.3",      // lldpRemManAddrIfSubtype (row index holds the address)
    "2.999",                         // past every object: noSuchName ends the walk normally
};

std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::vector<std::string> Rows(const vt::TStringList& oids, const vt::TStringList& values) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < oids.size(); ++i)
        rows.push_back(oids[i] + " = " + Printable(i < values.size() ? values[i] : "<no value>"));
    return rows;
}

// What the client's walk of base must give, from net-snmp: the subtree as snmpwalk shows it,
// and then, as long as the next object's OID still begins with the text of base (the walk's
// prefix test, which also takes 1.3.6.1.2.1.2.2.1.10 for base 1.3.6.1.2.1.2.2.1.1), that object.
bool NetSnmpExpectation(const std::string& endpoint, const std::string& community, const std::string& base,
                        vt::TStringList& oids, vt::TStringList& values, std::string& error) {
    const TNetSnmpResult walk = NetSnmpWalk(endpoint, community, base);
    if (!walk.Error.empty()) {
        error = walk.Error + "\n" + walk.Output;
        return false;
    }
    for (const auto& row : walk.Rows) {
        oids.push_back(row.Oid);
        values.push_back(row.Value);
    }
    std::string last = oids.empty() ? base : oids.back();
    for (;;) {
        const TNetSnmpResult next = NetSnmpGetNext(endpoint, community, last);
        if (!next.Error.empty()) {
            error = next.Error + "\n" + next.Output;
            return false;
        }
        if (next.EndOfMib || next.Rows.size() != 1 || next.Rows[0].Oid.rfind(base, 0) != 0 ||
            CompareOID(next.Rows[0].Oid, last) <= 0)
            return true;
        oids.push_back(next.Rows[0].Oid);
        values.push_back(next.Rows[0].Value);
        last = next.Rows[0].Oid;
    }
}

std::vector<std::string> ServedCommunities() {
    std::vector<std::string> communities;
    if (const char* env = std::getenv("PL_SNMPSIM_COMMUNITIES")) {
        std::istringstream in(env);
        for (std::string c; in >> c;)
            communities.push_back(c);
    }
    if (communities.empty())
        communities.push_back(""); // one case that explains why nothing runs
    return communities;
}

class InteropTest : public testing::TestWithParam<std::string> {};

TEST_P(InteropTest, ClientWalksGiveWhatSnmpwalkGives) {
    const std::string community = GetParam();
    const char* endpointEnv = std::getenv("PL_SNMPSIM_ENDPOINT");
    if (community.empty() || endpointEnv == nullptr)
        FAIL() << "No snmpsim serves the recordings in " << PL_RECORDINGS_DIR
               << ": run this test through scripts/snmpsim-run.";
    const std::string endpoint = endpointEnv;
    const std::size_t colon = endpoint.rfind(':');
    ASSERT_NE(colon, std::string::npos) << endpoint;
    const std::string host = endpoint.substr(0, colon);

    TvtSNMP transport;
    transport.SetPort(std::stoi(endpoint.substr(colon + 1)));
    transport.SetTimeout(1000);
    transport.SetRetries(2);
    TSnmpSession client(transport);
    TSnmpCredentials v1;
    v1.Community = community;
    int nonEmpty = 0;
    for (const std::string column : Columns) {
        SCOPED_TRACE(community + " " + column);
        vt::TStringList expectedOids, expectedValues;
        std::string error;
        ASSERT_TRUE(NetSnmpExpectation(endpoint, community, column, expectedOids, expectedValues, error))
            << error;
        // Lists that already hold rows: the walk appends behind them.
        vt::TStringList oids{"before"}, values{"before"};
        const int count = client.Walk(column, host, v1, oids, values);
        EXPECT_EQ(count, static_cast<int>(expectedOids.size()));
        ASSERT_FALSE(oids.empty());
        oids.erase(oids.begin());
        values.erase(values.begin());
        EXPECT_EQ(Rows(oids, values), Rows(expectedOids, expectedValues));
        nonEmpty += expectedOids.empty() ? 0 : 1;
    }
    // Each recording holds a good part of the columns; an empty comparison proves nothing.
    EXPECT_GE(nonEmpty, 10) << community;
}

std::string Name(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.empty() ? "NoSnmpsim" : info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Recordings, InteropTest, testing::ValuesIn(ServedCommunities()), Name);

} // namespace
