// v2c against snmpsim serving the real recordings (run through scripts/snmpsim-run): every
// column the discovery reads gives the same rows over v2c, with GetBulk at several sizes and
// with GetNext, as over v1.
#include "snmp/SnmpSession.h"
#include "snmp/vtSNMPLib.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// Walks every listed column on a running SNMP simulator once over v1 and three times over v2c, and
// demands the same rows in the same order. The community names come from an environment variable
// that is read when googletest registers the parameterised tests, so it has to be set before the
// program starts, and each name becomes a test of its own. Both walks are flattened to text rows,
// so that one comparison covers OIDs, values and order. A separate plain test fails when no
// simulator is configured.
std::vector<std::string> Rows(const vt::TStringList& oids, const vt::TStringList& values) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < oids.size(); ++i)
        rows.push_back(oids[i] + " = " + (i < values.size() ? values[i] : "<none>"));
    return rows;
}

const char* const RecordingColumns[] = {"1.3.6.1.2.1.1.2",
                                        "1.3.6.1.2.1.2.2.1.1",
                                        "1.3.6.1.2.1.2.2.1.2",
                                        "1.3.6.1.2.1.2.2.1.3",
                                        "1.3.6.1.2.1.2.2.1.5",
                                        "1.3.6.1.2.1.2.2.1.6",
                                        "1.3.6.1.2.1.2.2.1.7",
                                        "1.3.6.1.2.1.2.2.1.8",
                                        "1.3.6.1.2.1.31.1.1.1.15",
                                        "1.3.6.1.2.1.17.1.4.1.2",
                                        "1.3.6.1.2.1.10.7.2.1.19",
                                        "1.3.6.1.2.1.17.4.3.1.2",
                                        "1.3.6.1.2.1.17.7.1.2.2.1.2",
                                        "1.3.6.1.2.1.17.7.1.4.5.1.1",
                                        "1.3.6.1.4.1.9.9.46.1.3.1.1.4",
                                        "1.3.6.1.4.1.9.9.68.1.2.2.1.2",
                                        "1.3.6.1.4.1.9.9.23.1.2.1.1.6",
                                        "1.0.8802.1.1.2.1.4.1.1.9",
                                        "1.0.8802.1.1.2.1.4.2.1.3",
                                        "2.999"};

std::vector<std::string> ServedCommunities() {
    std::vector<std::string> communities;
    // Names are split at white space, so "a b" gives two communities; an unset or blank variable
    // gives an empty list.
    if (const char* env = std::getenv("PL_SNMPSIM_COMMUNITIES")) {
        std::istringstream in(env);
        for (std::string c; in >> c;)
            communities.push_back(c);
    }
    return communities;
}

class SnmpsimV2cTest : public testing::TestWithParam<std::string> {};

TEST_P(SnmpsimV2cTest, BulkAndGetNextWalksGiveTheV1Rows) {
    const std::string endpoint = std::getenv("PL_SNMPSIM_ENDPOINT");
    const std::string host = endpoint.substr(0, endpoint.rfind(':'));
    TvtSNMP transport;
    transport.SetPort(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
    transport.SetTimeout(2000);
    transport.SetRetries(1);
    TSnmpSession client(transport);
    TSnmpCredentials v1;
    v1.Community = GetParam();
    int nonEmpty = 0;
    for (const char* column : RecordingColumns) {
        SCOPED_TRACE(column);
        vt::TStringList oids1, values1;
        client.Walk(column, host, v1, oids1, values1);
        // 25 and 7 are GetBulk sizes that cut a column into replies at different places; 0 is the
        // GetNext walk.
        for (int repetitions : {25, 0, 7}) {
            TSnmpCredentials v2 = v1;
            v2.Version = TSnmpVersion::V2c;
            v2.MaxRepetitions = repetitions;
            vt::TStringList oids2, values2;
            client.Walk(column, host, v2, oids2, values2);
            EXPECT_EQ(Rows(oids2, values2), Rows(oids1, values1)) << "max-repetitions " << repetitions;
        }
        nonEmpty += oids1.empty() ? 0 : 1;
    }
    // Two empty walks also compare equal, so at least 8 of the 20 columns must have returned rows
    // over v1 for the comparison to mean anything.
    EXPECT_GE(nonEmpty, 8);
}

INSTANTIATE_TEST_SUITE_P(Recordings, SnmpsimV2cTest, testing::ValuesIn(ServedCommunities()),
                         [](const testing::TestParamInfo<std::string>& p) { return TestName(p.param); });

// Only under snmpsim-run: without it there is nothing to compare, which is a failure.
TEST(SnmpsimV2c, IsServed) {
    ASSERT_NE(std::getenv("PL_SNMPSIM_ENDPOINT"), nullptr) << "run through scripts/snmpsim-run";
    EXPECT_FALSE(ServedCommunities().empty());
}

} // namespace
