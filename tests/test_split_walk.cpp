// A column walked as several chains at once gives exactly the rows, order, end and error of one
// chain from the start, whatever the agent does: tables in order, out of order, going round,
// failing in places, or answering a cut differently from the row before it. Each case runs the
// same in-memory agent under WalkRows (one chain) and under SplitWalk, and compares.
#include "snmp/SplitWalk.h"
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string Fdb = "1.3.6.1.2.1.17.4.3.1.2";

std::string MacRow(int n) {
    char text[64];
    std::snprintf(text, sizeof text, ".2.0.%d.%d.%d.1", (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    return Fdb + text;
}

// What an agent does with a GetNext after from: the rows it gives and whether more may follow.
struct TAgent {
    std::vector<TWalkRow> Rows; // in lexicographic order, with the next column's first row last
    // Turns the answer to one request; null: the lexicographic answer.
    std::function<void(const std::string& from, std::vector<TWalkRow>& rows)> Twist;
    std::atomic<int> Requests{0};

    bool Next(const std::string& from, std::vector<TWalkRow>& out, int count) {
        ++Requests;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::vector<TWalkRow> rows;
        auto it =
            std::upper_bound(Rows.begin(), Rows.end(), from, [](const std::string& oid, const TWalkRow& row) {
                return CompareOID(oid, row.Oid) < 0;
            });
        for (; it != Rows.end() && static_cast<int>(rows.size()) < count; ++it)
            rows.push_back(*it);
        if (Twist)
            Twist(from, rows);
        out.insert(out.end(), rows.begin(), rows.end());
        return !rows.empty();
    }
};

std::vector<TWalkRow> Table(int macs) {
    std::vector<TWalkRow> rows;
    for (int n = 0; n < macs; ++n)
        rows.push_back({MacRow(n * 7), std::to_string(1 + n % 48)});
    rows.push_back({"1.3.6.1.2.1.17.4.3.1.3.2.0.0.0.0.1", "3"});
    return rows;
}

struct TWalked {
    vt::TStringList Oids, Values;
    int OutOfOrder = 0;
    std::string Error;
};

TWalked OneChain(TAgent& agent, int perRequest, int maxRows) {
    TWalked w;
    TvtWalkRows rows(Fdb, maxRows, w.Oids, w.Values);
    std::vector<TWalkRow> got;
    try {
        for (bool more = true; more;) {
            got.clear();
            more = agent.Next(rows.Last().empty() ? Fdb : rows.Last(), got, perRequest);
            for (const TWalkRow& row : got) {
                if (!rows.Take(row.Oid, row.Value)) {
                    more = false;
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        w.Error = e.what();
    }
    w.OutOfOrder = rows.OutOfOrder();
    return w;
}

TWalked Split(TAgent& agent, int perRequest, int maxRows, TSplitWalkStats& stats) {
    TWalked w;
    TSplitWalkOptions options;
    options.MaxChains = 8;
    options.RowsPerRequest = perRequest;
    options.MinRoundTripUs = 0;
    options.HasRoom = [] { return true; };
    options.MakeStep = [&]() -> TChainStep {
        return [&](const std::string& from, std::vector<TWalkRow>& rows) {
            return agent.Next(from, rows, perRequest);
        };
    };
    try {
        SplitWalk(Fdb, maxRows, options, w.Oids, w.Values, &w.OutOfOrder, &stats);
    } catch (const std::exception& e) {
        w.Error = e.what();
    }
    return w;
}

struct TSplitCase {
    const char* Name;
    int Macs;
    int PerRequest;
    int MaxRows;
    // Twists the agent's answers; null: a table in order.
    std::function<void(const std::string& from, std::vector<TWalkRow>& rows)> Twist;
    bool Cuts; // the walk must have gone as several chains
};

// Rows from the 300th on come back with the first of them again in front: out of order.
void Repeat300(const std::string&, std::vector<TWalkRow>& rows) {
    if (!rows.empty() && CompareOID(rows.front().Oid, MacRow(300 * 7)) > 0)
        rows.insert(rows.begin(), TWalkRow{MacRow(300 * 7), "1"});
}

// A request from any name that is not a row fails: every cut fails, the chain from the start does
// not.
void CutsFail(const std::string& from, std::vector<TWalkRow>&) {
    if (from != Fdb && from.substr(from.size() - 2) != ".1")
        throw std::runtime_error("no answer to " + from);
}

// Asked from a name that is not a row, the agent skips a row: the pieces do not meet.
void CutsSkip(const std::string& from, std::vector<TWalkRow>& rows) {
    if (from != Fdb && from.substr(from.size() - 2) != ".1" && !rows.empty())
        rows.erase(rows.begin());
}

// Past row 700 the agent stops answering.
void DiesAt700(const std::string& from, std::vector<TWalkRow>&) {
    if (from != Fdb && CompareOID(from, MacRow(700 * 7)) >= 0)
        throw std::runtime_error("No answer past 700");
}

// After row 900 the agent goes round to the start of the table.
std::vector<TWalkRow> GoesRound;
void Round900(const std::string& from, std::vector<TWalkRow>& rows) {
    if (CompareOID(from, MacRow(900 * 7)) >= 0 && UnderBaseOID(from, Fdb))
        rows.assign(GoesRound.begin(),
                    GoesRound.begin() + static_cast<long>(std::min<std::size_t>(rows.size() + 1, 3)));
}

class SplitWalkTest : public testing::TestWithParam<TSplitCase> {};

TEST_P(SplitWalkTest, GivesWhatOneChainGives) {
    const TSplitCase& c = GetParam();
    TAgent one, split;
    one.Rows = split.Rows = Table(c.Macs);
    GoesRound = one.Rows;
    one.Twist = split.Twist = c.Twist;
    const TWalked expected = OneChain(one, c.PerRequest, c.MaxRows);
    TSplitWalkStats stats;
    const TWalked got = Split(split, c.PerRequest, c.MaxRows, stats);
    EXPECT_EQ(got.Error, expected.Error);
    EXPECT_EQ(got.OutOfOrder, expected.OutOfOrder);
    ASSERT_EQ(got.Oids.size(), expected.Oids.size());
    EXPECT_EQ(got.Oids, expected.Oids);
    EXPECT_EQ(got.Values, expected.Values);
    if (c.Cuts) {
        EXPECT_GT(stats.Cuts, 2);
        EXPECT_GT(stats.Joined, 2);
        // Eight chains: the slowest goes well under half the way alone.
        EXPECT_LT(split.Requests.load(), one.Requests.load() * 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Agents, SplitWalkTest,
                         testing::Values(TSplitCase{"InOrderGetNext", 2000, 1, 1000000, nullptr, true},
                                         TSplitCase{"InOrderGetBulk", 5000, 25, 1000000, nullptr, true},
                                         TSplitCase{"Short", 3, 1, 1000000, nullptr, false},
                                         TSplitCase{"Empty", 0, 1, 1000000, nullptr, false},
                                         TSplitCase{"OutOfOrder", 2000, 1, 1000000, Repeat300, false},
                                         TSplitCase{"CutsFail", 2000, 1, 1000000, CutsFail, false},
                                         TSplitCase{"CutsDoNotMeet", 2000, 1, 1000000, CutsSkip, false},
                                         TSplitCase{"AgentDies", 2000, 1, 1000000, DiesAt700, false},
                                         TSplitCase{"GoesRound", 2000, 1, 1000000, Round900, false},
                                         TSplitCase{"RowLimit", 2000, 1, 1500, nullptr, false}),
                         [](const testing::TestParamInfo<TSplitCase>& p) {
                             return std::string(p.param.Name);
                         });

} // namespace
