// The test agent: its .snmprec reader, its answers checked by net-snmp's tools, its fault
// modes seen from a raw UDP socket, and the snmp-test-agent program.
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"
#include "tests/NetSnmpTool.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// .snmprec reader

struct TParseCase {
    const char* Name;
    std::string Text;
    std::vector<std::tuple<std::string, int, std::string>> Expected; // OID, tag, content hex
};
void PrintTo(const TParseCase& c, std::ostream* os) {
    *os << c.Name;
}

class ParseSnmpRecTest : public testing::TestWithParam<TParseCase> {};

TEST_P(ParseSnmpRecTest, GivesRecordsInNumericOrder) {
    const TParseCase& c = GetParam();
    const TAgentRecords records = ParseSnmpRec(c.Text);
    ASSERT_EQ(records.size(), c.Expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].Oid, std::get<0>(c.Expected[i]));
        EXPECT_EQ(records[i].Tag, std::get<1>(c.Expected[i]));
        EXPECT_EQ(Hex(records[i].Content), std::get<2>(c.Expected[i]));
    }
}

const TParseCase ParseCases[] = {
    {"Integer", "1.3.6.1.2.1.1.7.0|2|-129\n", {{"1.3.6.1.2.1.1.7.0", 2, "FF7F"}}},
    {"IntegerLimits",
     "1.3.6.1.1|2|2147483647\n1.3.6.1.2|2|-2147483648\n1.3.6.1.3|2|0\n",
     {{"1.3.6.1.1", 2, "7FFFFFFF"}, {"1.3.6.1.2", 2, "80000000"}, {"1.3.6.1.3", 2, "00"}}},
    {"OctetText", "1.3.6.1.2.1.1.5.0|4|core-sw 1\n", {{"1.3.6.1.2.1.1.5.0", 4, "636F72652D73772031"}}},
    {"OctetBarInValue", "1.3.6.1.2.1.1.1.0|4|a|b\n", {{"1.3.6.1.2.1.1.1.0", 4, "617C62"}}},
    {"OctetEmpty", "1.3.6.1.2.1.1.4.0|4|\n", {{"1.3.6.1.2.1.1.4.0", 4, ""}}},
    {"OctetHex", "1.3.6.1.2.1.2.2.1.6.1|4x|001a2B3c4D5e\n", {{"1.3.6.1.2.1.2.2.1.6.1", 4, "001A2B3C4D5E"}}},
    {"Null", "1.3.6.1.2.1.1.9.0|5|\n", {{"1.3.6.1.2.1.1.9.0", 5, ""}}},
    {"ObjectId",
     "1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.9.1.516\n",
     {{"1.3.6.1.2.1.1.2.0", 6, "2B0601040109018404"}}},
    {"IpAddressDotted",
     "1.3.6.1.2.1.4.20.1.1.10.0.0.1|64|10.0.0.1\n",
     {{"1.3.6.1.2.1.4.20.1.1.10.0.0.1", 64, "0A000001"}}},
    {"IpAddressHex",
     "1.3.6.1.4.1.9.9.23.1.2.1.1.4.1.1|64x|7f010005\n",
     {{"1.3.6.1.4.1.9.9.23.1.2.1.1.4.1.1", 64, "7F010005"}}},
    {"UnsignedKeepsSignByte",
     "1.3.6.1.2.1.2.2.1.5.1|66|4294967295\n1.3.6.1.2.1.2.2.1.10.1|65|200\n1.3.6.1.2.1.1.3.0|67|256\n",
     {{"1.3.6.1.2.1.1.3.0", 67, "0100"},
      {"1.3.6.1.2.1.2.2.1.5.1", 66, "00FFFFFFFF"},
      {"1.3.6.1.2.1.2.2.1.10.1", 65, "00C8"}}},
    {"Counter64",
     "1.3.6.1.2.1.31.1.1.1.6.1|70|18446744073709551615\n",
     {{"1.3.6.1.2.1.31.1.1.1.6.1", 70, "00FFFFFFFFFFFFFFFF"}}},
    {"OpaqueHex",
     "1.3.6.1.4.1.2021.10.1.6.1|68x|9f780441\n",
     {{"1.3.6.1.4.1.2021.10.1.6.1", 68, "9F780441"}}},
    {"CommentsBlankLinesCrLf",
     "#switch\r\n\r\n1.3.6.1.2.1.1.5.0|4|sw\r\n# 1.3.6.1.2.1.1.6.0|4|x\n",
     {{"1.3.6.1.2.1.1.5.0", 4, "7377"}}},
    {"DuplicateFirstWins",
     "1.3.6.1.2.1.1.5.0|4|first\n1.3.6.1.2.1.1.4.0|4|\n1.3.6.1.2.1.1.5.0|2|7\n",
     {{"1.3.6.1.2.1.1.4.0", 4, ""}, {"1.3.6.1.2.1.1.5.0", 4, "6669727374"}}},
    {"NumericNotTextualOrder",
     "1.3.6.1.10|2|4\n1.3.6.1.9|2|3\n1.3.6.1.2.1|2|2\n1.3.6.1.2|2|1\n1.3.6.1.2.1.2.2.1.1.100|2|5\n",
     {{"1.3.6.1.2", 2, "01"},
      {"1.3.6.1.2.1", 2, "02"},
      {"1.3.6.1.2.1.2.2.1.1.100", 2, "05"},
      {"1.3.6.1.9", 2, "03"},
      {"1.3.6.1.10", 2, "04"}}},
    {"JointIsoArcs",
     "2.999.3|2|1\n1.0.8802.1.1.2.1.4.1.1.9.1|4|x\n",
     {{"1.0.8802.1.1.2.1.4.1.1.9.1", 4, "78"}, {"2.999.3", 2, "01"}}},
};

std::string CaseName(const testing::TestParamInfo<TParseCase>& info) {
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseSnmpRecTest, testing::ValuesIn(ParseCases), CaseName);

struct TBadLineCase {
    const char* Name;
    std::string Text;
    std::string Message; // expected part of the error text, line number included
};
void PrintTo(const TBadLineCase& c, std::ostream* os) {
    *os << c.Name;
}

class ParseSnmpRecErrorTest : public testing::TestWithParam<TBadLineCase> {};

TEST_P(ParseSnmpRecErrorTest, NamesTheLine) {
    const TBadLineCase& c = GetParam();
    try {
        ParseSnmpRec(c.Text, "dev.snmprec");
        FAIL() << "no error for " << c.Text;
    } catch (const ESnmpRecError& e) {
        EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
}

const TBadLineCase BadLineCases[] = {
    {"NoBars", "1.3.6.1.2.1.1.5.0 sw\n", "dev.snmprec:1: expected OID|TAG|VALUE: \"1.3.6.1.2.1.1.5.0 sw\""},
    {"OneBar", "#x\n1.3.6.1.2.1.1.5.0|4\n", "dev.snmprec:2: expected OID|TAG|VALUE"},
    {"TextOid", "1.3.6.1|2|1\nsysName.0|4|x\n", "dev.snmprec:2: bad OID: \"sysName.0|4|x\""},
    {"LeadingDot", ".1.3.6.1|2|1\n", "dev.snmprec:1: bad OID"},
    {"TrailingDot", "1.3.6.1.|2|1\n", "dev.snmprec:1: bad OID"},
    {"OneArc", "1|2|1\n", "dev.snmprec:1: bad OID"},
    {"TagText", "1.3.6.1|int|1\n", "dev.snmprec:1: bad tag"},
    {"TagTooLarge", "1.3.6.1|256|1\n", "dev.snmprec:1: bad tag"},
    {"TagVariation", "1.3.6.1|2:numeric|1\n", "dev.snmprec:1: bad tag"},
    {"Constructed", "1.3.6.1|48|x\n", "dev.snmprec:1: constructed tag"},
    {"IntegerText", "\n\n1.3.6.1|2|abc\n", "dev.snmprec:3: INTEGER value"},
    {"IntegerTooLarge", "1.3.6.1|2|2147483648\n", "dev.snmprec:1: INTEGER value"},
    {"HexOdd", "1.3.6.1|4x|abc\n", "dev.snmprec:1: hex value"},
    {"HexNotHex", "1.3.6.1|4x|zz\n", "dev.snmprec:1: hex value"},
    {"IpTooLarge", "1.3.6.1|64|10.0.0.256\n", "dev.snmprec:1: IpAddress value"},
    {"IpThreeParts", "1.3.6.1|64|10.0.0\n", "dev.snmprec:1: IpAddress value"},
    {"GaugeNegative", "1.3.6.1|66|-1\n", "dev.snmprec:1: value is not an unsigned 32-bit"},
    {"CounterTooLarge", "1.3.6.1|65|4294967296\n", "dev.snmprec:1: value is not an unsigned 32-bit"},
    {"Counter64Text", "1.3.6.1|70|x\n", "dev.snmprec:1: Counter64 value"},
    {"OidValue", "1.3.6.1|6|1\n", "dev.snmprec:1: OBJECT IDENTIFIER value"},
};

std::string BadCaseName(const testing::TestParamInfo<TBadLineCase>& info) {
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseSnmpRecErrorTest, testing::ValuesIn(BadLineCases), BadCaseName);

TEST(LoadSnmpRecFile, MissingFileNamesThePath) {
    try {
        LoadSnmpRecFile("/nonexistent/dev.snmprec");
        FAIL();
    } catch (const ESnmpRecError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/dev.snmprec"), std::string::npos);
    }
}

TEST(LoadSnmpRecFile, RecordingsLoadInStrictNumericOrder) {
    const std::string dir = PL_RECORDINGS_DIR;
    for (const char* name : {"cisco-ios-c3750.snmprec", "arista-7150s.snmprec"}) {
        const std::string path = dir + "/" + name;
        if (!std::ifstream(path))
            GTEST_SKIP() << "recordings not found in " << dir;
        const TAgentRecords records = LoadSnmpRecFile(path);
        ASSERT_GT(records.size(), 1000u) << path;
        for (std::size_t i = 1; i < records.size(); ++i)
            ASSERT_LT(CompareArcs(records[i - 1].Arcs, records[i].Arcs), 0) << records[i].Oid;
    }
}

struct TCompareCase {
    std::vector<std::uint64_t> A, B;
    int Expected;
};

TEST(CompareArcs, NumericArcOrderAndPrefixFirst) {
    const TCompareCase cases[] = {
        {{1, 3, 6, 1, 9}, {1, 3, 6, 1, 10}, -1}, {{1, 3, 6, 1, 10}, {1, 3, 6, 1, 9}, 1},
        {{1, 3, 6}, {1, 3, 6, 0}, -1},           {{1, 3, 6, 1}, {1, 3, 6, 1}, 0},
        {{1, 3, 7}, {1, 3, 6, 1, 2}, 1},         {{2, 100}, {2, 99, 5}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareArcs(c.A, c.B), c.Expected);
}

TEST(RecordText, IsTheClientsTextForm) {
    const TAgentRecords records = ParseSnmpRec("1.3.6.1.1|2|-129\n"
                                               "1.3.6.1.2|4x|001a00ff\n"
                                               "1.3.6.1.3|6|1.0.8802.1.1.2\n"
                                               "1.3.6.1.4|64|192.168.1.10\n"
                                               "1.3.6.1.5|65|4294967295\n"
                                               "1.3.6.1.6|67|256\n"
                                               "1.3.6.1.7|5|\n"
                                               "1.3.6.1.8|70|5\n"
                                               "1.3.6.1.9|68x|0102\n"
                                               "1.3.6.1.10|6|2.999.3\n");
    const std::vector<std::string> expected = {"-129",
                                               std::string("\x00\x1a\x00\xff", 4),
                                               "1.0.8802.1.1.2",
                                               "192.168.1.10",
                                               "4294967295",
                                               "256",
                                               "",
                                               "",
                                               "\x01\x02",
                                               "2.999.3"};
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(RecordText(records[i]), expected[i]) << records[i].Oid;
}

// ---------------------------------------------------------------------------------------
// The agent against net-snmp

const char* const ServedRecords = "#test switch\n"
                                  "1.3.6.1.2.1.1.1.0|4|Test switch \"x\"\n"
                                  "1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.9.1.516\n"
                                  "1.3.6.1.2.1.1.3.0|67|4294967295\n"
                                  "1.3.6.1.2.1.2.2.1.1.10|2|10\n"
                                  "1.3.6.1.2.1.2.2.1.1.9|2|9\n"
                                  "1.3.6.1.2.1.2.2.1.1.2|2|2\n"
                                  "1.3.6.1.2.1.2.2.1.2.2|4|Gi0/2\n"
                                  "1.3.6.1.2.1.2.2.1.2.9|4x|00476930\n"
                                  "1.3.6.1.2.1.2.2.1.2.10|4|\n"
                                  "1.3.6.1.2.1.2.2.1.5.2|66|4294967295\n"
                                  "1.3.6.1.2.1.2.2.1.6.2|4x|001a2b3c4d5e\n"
                                  "1.3.6.1.2.1.2.2.1.8.2|2|-1\n"
                                  "1.3.6.1.2.1.2.2.1.10.2|65|123456\n"
                                  "1.3.6.1.2.1.31.1.1.1.6.2|70|99999999999\n"
                                  "1.3.6.1.2.1.31.1.1.1.15.2|66|1000\n"
                                  "1.3.6.1.4.1.9.9.23.1.2.1.1.4.2.1|64x|7f010001\n"
                                  "1.3.6.1.4.1.9.9.23.1.2.1.1.9.2.1|68x|0a0b\n"
                                  "1.3.6.1.4.1.9.9.23.1.2.1.1.10.2.1|5|\n";

std::string Endpoint(const TTestAgent& agent) {
    return agent.Address() + ":" + std::to_string(agent.Port());
}

class AgentPeerTest : public testing::Test {
protected:
    void SetUp() override { Agent.Start(); }
    TTestAgent Agent{"127.0.0.61", 0, "pub|lic'x", ParseSnmpRec(ServedRecords)};
};

// What a v1 walk of base must show: the records under it in numeric order, Counter64 left out.
std::vector<std::pair<std::string, std::string>> ExpectedRows(const TAgentRecords& records,
                                                              const std::string& base) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& r : records)
        if (r.Tag != 70 && (base == "1" || r.Oid.rfind(base + ".", 0) == 0))
            rows.emplace_back(r.Oid, RecordText(r));
    return rows;
}

TEST_F(AgentPeerTest, SnmpwalkSeesEveryRecordInOrderAndNoSuchNameAtTheEnd) {
    for (const std::string base : {"1", "1.3.6.1.2.1.2.2.1.1", "1.3.6.1.2.1.2.2.1", "1.3.6.1.4.1.9.9.23"}) {
        SCOPED_TRACE(base);
        const TNetSnmpResult walk = NetSnmpWalk(Endpoint(Agent), Agent.Community(), base);
        ASSERT_EQ(walk.Error, "") << walk.Output;
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& row : walk.Rows)
            got.emplace_back(row.Oid, row.Value);
        EXPECT_EQ(got, ExpectedRows(Agent.Records(), base)) << walk.Output;
        // Only the walks that run off the last record meet noSuchName.
        EXPECT_EQ(walk.EndOfMib, base == "1" || base == "1.3.6.1.4.1.9.9.23") << walk.Output;
    }
}

TEST_F(AgentPeerTest, SnmpgetAnswersExactOidsAndNoSuchNameOtherwise) {
    struct TCase {
        std::string Oid;
        bool Found;
        std::string Value;
    };
    const TCase cases[] = {
        {"1.3.6.1.2.1.2.2.1.6.2", true, std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6)},
        {"1.3.6.1.2.1.1.3.0", true, "4294967295"},
        {"1.3.6.1.2.1.2.2.1.6", false, ""},      // a column, not an instance
        {"1.3.6.1.2.1.31.1.1.1.6.2", false, ""}, // Counter64 does not exist for v1
        {"1.3.6.1.2.1.1.9.0", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Oid);
        const TNetSnmpResult get = NetSnmpGet(Endpoint(Agent), Agent.Community(), c.Oid);
        ASSERT_EQ(get.Error, "") << get.Output;
        EXPECT_EQ(get.EndOfMib, !c.Found) << get.Output;
        if (c.Found) {
            ASSERT_EQ(get.Rows.size(), 1u) << get.Output;
            EXPECT_EQ(get.Rows[0].Oid, c.Oid);
            EXPECT_EQ(get.Rows[0].Value, c.Value);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Fault modes, seen from a plain UDP socket

struct TDatagram {
    std::string Data;
    std::string From;
    int FromPort = 0;
};

class TRawClient {
public:
    TRawClient() {
        FSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FSocket, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    ~TRawClient() { close(FSocket); }

    void Send(const TTestAgent& agent, const std::string& data) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, agent.Address().c_str(), &sa.sin_addr);
        sa.sin_port = htons(static_cast<std::uint16_t>(agent.Port()));
        sendto(FSocket, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }

    std::optional<TDatagram> Receive(int waitMs) {
        pollfd fd{FSocket, POLLIN, 0};
        if (poll(&fd, 1, waitMs) <= 0)
            return std::nullopt;
        std::string buffer(65536, '\0');
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            recvfrom(FSocket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            return std::nullopt;
        char address[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
        return TDatagram{buffer.substr(0, static_cast<std::size_t>(n)), address, ntohs(from.sin_port)};
    }

private:
    int FSocket;
};

std::string Request(const std::string& community, std::int32_t requestId, const std::string& oid,
                    std::uint8_t pdu = 0xA1) {
    const std::string varBind = EncodeTLV(EncodeTLV(EncodeOID(oid), 0x06) + EncodeTLV("", 0x05), 0x30);
    const std::string body = EncodeTLV(EncodeInteger(requestId), 0x02) + EncodeTLV(EncodeInteger(0), 0x02) +
                             EncodeTLV(EncodeInteger(0), 0x02) + EncodeTLV(varBind, 0x30);
    return EncodeTLV(EncodeTLV(EncodeInteger(0), 0x02) + EncodeTLV(community, 0x04) + EncodeTLV(body, pdu),
                     0x30);
}

struct TAnswer {
    bool Complete = false;
    TvtSNMPInfo Info;
};

TAnswer DecodeAnswer(const std::string& data) {
    TAnswer answer;
    answer.Complete = answer.Info.Decode(data);
    return answer;
}

class AgentFaultTest : public testing::Test {
protected:
    void SetUp() override { Agent.Start(); }
    std::optional<TDatagram> Ask(const std::string& oid, std::int32_t id = 4711, int waitMs = 300) {
        Client.Send(Agent, Request("public", id, oid));
        return Client.Receive(waitMs);
    }
    TTestAgent Agent{"127.0.0.62", 0, "public", ParseSnmpRec(ServedRecords)};
    TRawClient Client;
};

TEST_F(AgentFaultTest, EchoesTheRequestId) {
    for (std::int32_t id : {0, 1, 127, 128, -1, -129, 2147483647, -2147483647 - 1}) {
        const auto answer = Ask("1.3.6.1.2.1.1.2", id);
        ASSERT_TRUE(answer) << id;
        const TAnswer a = DecodeAnswer(answer->Data);
        EXPECT_EQ(a.Info.RequestID, id);
        EXPECT_EQ(a.Info.PDUType, 0xA2);
        EXPECT_EQ(a.Info.Names, vt::TStringList{"1.3.6.1.2.1.1.2.0"});
    }
}

TEST_F(AgentFaultTest, WrongCommunityAndBrokenRequestsGetNoAnswerButAreCounted) {
    const std::string good = Request("public", 1, "1.3.6.1");
    const std::string requests[] = {
        Request("Public", 1, "1.3.6.1"),
        good.substr(0, good.size() - 3),
        std::string("\x30\x03\x02\x01\x01", 5), // SNMP v2c
        "garbage",
        Request("public", 1, "1.3.6.1", 0xA2), // a response is not a request
    };
    for (const auto& request : requests)
        Client.Send(Agent, request);
    EXPECT_FALSE(Client.Receive(150));
    EXPECT_EQ(Agent.RequestCount(), 5u);
    EXPECT_EQ(Agent.AnswerCount(), 0u);
}

TEST_F(AgentFaultTest, NoSuchNamePastTheEnd) {
    const auto answer = Ask("1.3.6.1.4.1.9.9.23.1.2.1.1.10.2.1");
    ASSERT_TRUE(answer);
    const TAnswer a = DecodeAnswer(answer->Data);
    EXPECT_EQ(a.Info.ErrorStatus, snmperr::noSuchName);
    EXPECT_EQ(a.Info.ErrorIndex, 1);
    EXPECT_EQ(a.Info.Names, vt::TStringList{"1.3.6.1.4.1.9.9.23.1.2.1.1.10.2.1"});
}

// Files "F@N.snmprec" beside "F.snmprec" answer the community "C@N" (a VLAN's bridge
// instance); other communities, and files of other names, stay unanswered.
TEST(AgentCommunitySiblings, EachSiblingAnswersItsCommunity) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pl-agent-siblings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::pair<const char*, const char*> files[] = {
        {"sw.snmprec", "1.3.6.1.2.1.1.5.0|4|plain"},
        {"sw@10.snmprec", "1.3.6.1.2.1.1.5.0|4|vlan 10"},
        {"sw@20.snmprec", "1.3.6.1.2.1.1.5.0|4|vlan 20"},
        {"sw@30.txt", "1.3.6.1.2.1.1.5.0|4|not a record"},
        {"swx@40.snmprec", "1.3.6.1.2.1.1.5.0|4|another file"}};
    for (const auto& [name, line] : files)
        std::ofstream(dir / name) << line << "\n";
    TTestAgent agent("127.0.0.63", 0, "public", LoadSnmpRecFile((dir / "sw.snmprec").string()));
    EXPECT_EQ(ServeCommunitySiblings(agent, (dir / "sw.snmprec").string()), (vt::TStringList{"@10", "@20"}));
    std::filesystem::remove_all(dir);
    agent.Start();
    TRawClient client;
    const std::pair<const char*, const char*> cases[] = {{"public", "plain"},      {"public@10", "vlan 10"},
                                                         {"public@20", "vlan 20"}, {"public@30", nullptr},
                                                         {"public@40", nullptr},   {"public@", nullptr}};
    for (const auto& [community, value] : cases) {
        SCOPED_TRACE(community);
        client.Send(agent, Request(community, 7, "1.3.6.1.2.1.1.5"));
        const auto answer = client.Receive(value ? 300 : 100);
        ASSERT_EQ(answer.has_value(), value != nullptr);
        if (value) {
            EXPECT_EQ(DecodeAnswer(answer->Data).Info.Values.at(0).Text, value);
        }
    }
    EXPECT_EQ(agent.RequestCount(), std::size(cases));
}

TEST_F(AgentFaultTest, GetNextSkipsCounter64) {
    const auto answer = Ask("1.3.6.1.2.1.2.2.1.10.2");
    ASSERT_TRUE(answer);
    EXPECT_EQ(DecodeAnswer(answer->Data).Info.Names, vt::TStringList{"1.3.6.1.2.1.31.1.1.1.15.2"});
}

struct TFaultCase {
    const char* Name;
    TFaultRule Rule;
    // Checks the datagrams that arrived within the wait, for a GetNext of 1.3.6.1.2.1.2.2.1.1.9
    // (next record 1.3.6.1.2.1.2.2.1.1.10) with request-id 4711.
    std::function<void(const std::vector<TDatagram>&, const TTestAgent&)> Check;
};
void PrintTo(const TFaultCase& c, std::ostream* os) {
    *os << c.Name;
}

TFaultRule Rule(TAgentFault fault) {
    TFaultRule rule;
    rule.Fault = fault;
    return rule;
}

TFaultRule WithThenAnswer(TFaultRule rule) {
    rule.ThenAnswer = true;
    return rule;
}

void ExpectNormal(const TDatagram& d, const TTestAgent& agent) {
    EXPECT_EQ(d.From, agent.Address());
    EXPECT_EQ(d.FromPort, agent.Port());
    const TAnswer a = DecodeAnswer(d.Data);
    EXPECT_TRUE(a.Complete);
    EXPECT_EQ(a.Info.RequestID, 4711);
    EXPECT_EQ(a.Info.ErrorStatus, 0);
    EXPECT_EQ(a.Info.Names, vt::TStringList{"1.3.6.1.2.1.2.2.1.1.10"});
}

const TFaultCase FaultCases[] = {
    {"None", Rule(TAgentFault::None),
     [](const std::vector<TDatagram>& got, const TTestAgent& agent) {
         ASSERT_EQ(got.size(), 1u);
         ExpectNormal(got[0], agent);
     }},
    {"Silent", Rule(TAgentFault::Silent),
     [](const std::vector<TDatagram>& got, const TTestAgent& agent) {
         EXPECT_TRUE(got.empty());
         EXPECT_EQ(agent.RequestCount(), 1u);
     }},
    {"WrongRequestId", Rule(TAgentFault::WrongRequestId),
     [](const std::vector<TDatagram>& got, const TTestAgent& agent) {
         ASSERT_EQ(got.size(), 1u);
         EXPECT_EQ(got[0].From, agent.Address());
         const TAnswer a = DecodeAnswer(got[0].Data);
         EXPECT_EQ(a.Info.RequestID, 4712);
         EXPECT_EQ(a.Info.Names, vt::TStringList{"1.3.6.1.2.1.2.2.1.1.10"});
     }},
    {"WrongRequestIdThenAnswer", WithThenAnswer(Rule(TAgentFault::WrongRequestId)),
     [](const std::vector<TDatagram>& got, const TTestAgent& agent) {
         ASSERT_EQ(got.size(), 2u);
         EXPECT_EQ(DecodeAnswer(got[0].Data).Info.RequestID, 4712);
         ExpectNormal(got[1], agent);
     }},
    {"OtherSender", Rule(TAgentFault::OtherSender),
     [](const std::vector<TDatagram>& got, const TTestAgent&) {
         ASSERT_EQ(got.size(), 1u);
         EXPECT_EQ(got[0].From, "127.0.0.250");
         EXPECT_EQ(DecodeAnswer(got[0].Data).Info.RequestID, 4711);
     }},
    {"OtherSenderThenAnswer", WithThenAnswer(Rule(TAgentFault::OtherSender)),
     [](const std::vector<TDatagram>& got, const TTestAgent& agent) {
         ASSERT_EQ(got.size(), 2u);
         EXPECT_EQ(got[0].From, "127.0.0.250");
         ExpectNormal(got[1], agent);
     }},
    {"Truncated", Rule(TAgentFault::Truncated),
     [](const std::vector<TDatagram>& got, const TTestAgent&) {
         ASSERT_EQ(got.size(), 1u);
         EXPECT_EQ(got[0].Data.size(), 10u);
         EXPECT_FALSE(DecodeAnswer(got[0].Data).Complete);
     }},
    {"MalformedThenAnswer", WithThenAnswer(Rule(TAgentFault::Malformed)),
     [](const std::vector<TDatagram>& got, const TTestAgent& agent) {
         ASSERT_EQ(got.size(), 2u);
         EXPECT_FALSE(DecodeAnswer(got[0].Data).Complete);
         ExpectNormal(got[1], agent);
     }},
    {"RepeatOid", Rule(TAgentFault::RepeatOid),
     [](const std::vector<TDatagram>& got, const TTestAgent&) {
         ASSERT_EQ(got.size(), 1u);
         const TAnswer a = DecodeAnswer(got[0].Data);
         EXPECT_EQ(a.Info.Names, vt::TStringList{"1.3.6.1.2.1.2.2.1.1.9"});
         EXPECT_EQ(a.Info.ErrorStatus, 0);
     }},
    {"EndlessOid", Rule(TAgentFault::EndlessOid),
     [](const std::vector<TDatagram>& got, const TTestAgent&) {
         ASSERT_EQ(got.size(), 1u);
         const TAnswer a = DecodeAnswer(got[0].Data);
         EXPECT_EQ(a.Info.Names, vt::TStringList{"1.3.6.1.2.1.2.2.1.1.9.1"});
         EXPECT_EQ(a.Info.ErrorStatus, 0);
     }},
    {"EarlierOid", Rule(TAgentFault::EarlierOid),
     [](const std::vector<TDatagram>& got, const TTestAgent&) {
         ASSERT_EQ(got.size(), 1u);
         EXPECT_EQ(DecodeAnswer(got[0].Data).Info.Names, vt::TStringList{"1.3.6.1.2.1.2.2.1.1.2"});
     }},
    {"ErrorStatus",
     [] {
         TFaultRule rule = Rule(TAgentFault::ErrorStatus);
         rule.ErrorStatus = snmperr::tooBig;
         return rule;
     }(),
     [](const std::vector<TDatagram>& got, const TTestAgent&) {
         ASSERT_EQ(got.size(), 1u);
         const TAnswer a = DecodeAnswer(got[0].Data);
         EXPECT_EQ(a.Info.ErrorStatus, snmperr::tooBig);
         EXPECT_EQ(a.Info.ErrorIndex, 1);
         EXPECT_EQ(a.Info.RequestID, 4711);
         EXPECT_EQ(a.Info.Names, vt::TStringList{"1.3.6.1.2.1.2.2.1.1.9"});
     }},
};

class AgentFaultCaseTest : public AgentFaultTest, public testing::WithParamInterface<TFaultCase> {};

TEST_P(AgentFaultCaseTest, AnswersAsTheFaultSays) {
    Agent.SetFault(GetParam().Rule);
    Client.Send(Agent, Request("public", 4711, "1.3.6.1.2.1.2.2.1.1.9"));
    std::vector<TDatagram> got;
    while (auto d = Client.Receive(got.empty() ? 300 : 100))
        got.push_back(*d);
    GetParam().Check(got, Agent);
}

std::string FaultCaseName(const testing::TestParamInfo<TFaultCase>& info) {
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentFaultCaseTest, testing::ValuesIn(FaultCases), FaultCaseName);

TEST_F(AgentFaultTest, RulesApplyToTheirRequestNumbers) {
    TFaultRule silent = Rule(TAgentFault::Silent);
    silent.FirstRequest = 2;
    silent.Count = 2;
    Agent.SetFault(silent);
    std::vector<bool> answered;
    for (int i = 0; i < 4; ++i)
        answered.push_back(Ask("1.3.6.1.2.1.1.1", i, i == 0 || i == 3 ? 300 : 100).has_value());
    EXPECT_EQ(answered, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(Agent.RequestCount(), 4u);
    EXPECT_EQ(Agent.AnswerCount(), 2u);
}

TEST_F(AgentFaultTest, LateAnswerArrivesAfterItsDelayWhileOthersAreServed) {
    TFaultRule late = Rule(TAgentFault::Late);
    late.DelayMs = 250;
    late.Count = 1;
    Agent.SetFault(late);
    const auto start = std::chrono::steady_clock::now();
    Client.Send(Agent, Request("public", 1, "1.3.6.1.2.1.1.1"));
    Client.Send(Agent, Request("public", 2, "1.3.6.1.2.1.1.1"));
    const auto first = Client.Receive(200);
    ASSERT_TRUE(first);
    EXPECT_EQ(DecodeAnswer(first->Data).Info.RequestID, 2);
    const auto second = Client.Receive(1000);
    ASSERT_TRUE(second);
    EXPECT_EQ(DecodeAnswer(second->Data).Info.RequestID, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(AgentFaultTest, FaultsAndRecordsChangeWhileRunning) {
    Agent.SetFault(TAgentFault::Silent);
    EXPECT_FALSE(Ask("1.3.6.1.2.1.1.1", 1, 100));
    Agent.ClearFaults();
    Agent.SetRecords(ParseSnmpRec("1.3.6.1.2.1.1.5.0|4|renamed\n"));
    const auto answer = Ask("1.3.6.1.2.1.1.1", 2);
    ASSERT_TRUE(answer);
    const TAnswer a = DecodeAnswer(answer->Data);
    EXPECT_EQ(a.Info.Names, vt::TStringList{"1.3.6.1.2.1.1.5.0"});
    ASSERT_EQ(a.Info.Values.size(), 1u);
    EXPECT_EQ(a.Info.Values[0].Text, "renamed");
}

TEST(TestAgent, RefusesAddressesOutsideLoopback) {
    // IPv6: ::1 only (test_ipv6 serves there), nothing else.
    for (const char* address : {"0.0.0.0", "10.0.0.1", "192.168.1.1", "localhost", "", "::", "::2",
                                "2001:db8::1", "fe80::1", "[::1]"}) {
        TTestAgent agent(address, 0, "public", {});
        EXPECT_THROW(agent.Start(), vt::Exception) << address;
        EXPECT_FALSE(agent.Running());
    }
}

TEST(TestAgent, StopReleasesThePortAndABusyPortIsAnError) {
    TTestAgent first("127.0.0.63", 0, "public", {});
    first.Start();
    const int port = first.Port();
    ASSERT_GT(port, 0);
    TTestAgent clash("127.0.0.63", port, "public", {});
    EXPECT_THROW(clash.Start(), vt::Exception);
    first.Stop();
    EXPECT_FALSE(first.Running());
    TTestAgent again("127.0.0.63", port, "public", {});
    EXPECT_NO_THROW(again.Start());
}

// ---------------------------------------------------------------------------------------
// The program

struct TProgram {
    pid_t Pid = -1;
    FILE* Out = nullptr;
};

TProgram StartProgram(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        std::string program = SNMP_TEST_AGENT;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fdopen(fds[0], "r")};
}

int WaitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SnmpTestAgentProgram, ServesFilesUntilSigterm) {
    const std::string dir = testing::TempDir();
    const std::string file = dir + "/edge-sw.snmprec";
    std::ofstream(file) << ServedRecords;
    TProgram p = StartProgram({"127.0.0.64:0=" + file, "--community", "lantor", "127.0.0.65:0=" + file});
    ASSERT_NE(p.Out, nullptr);
    std::vector<std::string> endpoints, communities;
    char line[512];
    bool ready = false;
    while (!ready && std::fgets(line, sizeof line, p.Out)) {
        const std::string text = line;
        ready = text == "ready\n";
        if (text.rfind("agent ", 0) == 0) {
            endpoints.push_back(text.substr(6, text.find(' ', 6) - 6));
            const std::size_t c = text.find("community=") + 10;
            communities.push_back(text.substr(c, text.find(' ', c) - c));
        }
    }
    ASSERT_TRUE(ready);
    ASSERT_EQ(endpoints.size(), 2u);
    EXPECT_EQ(communities, (std::vector<std::string>{"edge-sw", "lantor"}));
    for (std::size_t i = 0; i < 2; ++i) {
        const TNetSnmpResult walk = NetSnmpWalk(endpoints[i], communities[i], "1.3.6.1.2.1.2.2.1.1");
        ASSERT_EQ(walk.Error, "") << walk.Output;
        ASSERT_EQ(walk.Rows.size(), 3u) << walk.Output;
        EXPECT_EQ(walk.Rows[2].Oid, "1.3.6.1.2.1.2.2.1.1.10");
    }
    kill(p.Pid, SIGTERM);
    EXPECT_EQ(WaitExit(p.Pid), 0);
    std::fclose(p.Out);
}

TEST(SnmpTestAgentProgram, UsageAndFileErrors) {
    const std::string file = testing::TempDir() + "/usage.snmprec";
    std::ofstream(file) << ServedRecords;
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
    };
    const TCase cases[] = {
        {{}, 2},
        {{"127.0.0.66"}, 2},
        {{"127.0.0.66:99999=x.snmprec"}, 2},
        {{"--community"}, 2},
        {{"127.0.0.66:0=/nonexistent/x.snmprec"}, 1},
        {{"10.1.1.1:0=" + file}, 1},
        {{"127.0.0.66:0=" + file, "127.0.0.66:0=/nonexistent/x.snmprec"}, 1},
    };
    for (const auto& c : cases) {
        TProgram p = StartProgram(c.Args);
        ASSERT_NE(p.Out, nullptr);
        char line[512];
        while (std::fgets(line, sizeof line, p.Out))
            EXPECT_NE(std::string(line), "ready\n");
        EXPECT_EQ(WaitExit(p.Pid), c.Exit) << (c.Args.empty() ? "" : c.Args[0]);
        std::fclose(p.Out);
    }
}

} // namespace
