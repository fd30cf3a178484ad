// SNMP v2c: the GetBulk message against bytes net-snmp sends, the decoder on exceptions and
// Counter64, and GetBulk walks against a small v2c agent on loopback, compared row for row
// with v1 GetNext walks of the same records. Faults: tooBig, rows past the column,
// endOfMibView, an agent that starts over, error-status texts.
#include "snmp/SnmpPdu.h"
#include "snmp/SnmpSession.h"
#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"
#include "tests/TestSockets.h"
#include "tools/TestAgent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// Turns pairs of hex digits into raw bytes. Spaces may stand between pairs but not inside one, and
// a single digit left over at the end is ignored because the loop needs two characters.
std::string Bytes(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        // Stepping back by one and then letting the loop add two moves on by a single character,
        // so the next pair starts right after the space. At index 0 the unsigned counter wraps and
        // comes back to 1.
        if (hex[i] == ' ') {
            --i;
            continue;
        }
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

// ---- golden bytes ------------------------------------------------------------------------

TEST(V2cMessage, GetBulkRequestIsWhatNetSnmpSends) {
    // snmpbulkget -v2c -c public -Cn0 -Cr25 -d ... 1.3.6.1.2.1.2.2.1.2
    const std::string netsnmp = Bytes("302A020101040670 75626C6963A51D02 0470D57149020100 020119300F300D06"
                                      "092B060102010202 01020500");
    TSnmpPdu pdu;
    pdu.Type = asn1::GetBulkRequest;
    pdu.RequestID = 0x70D57149;
    // GetBulk has the same layout as the other PDUs but reads two fields differently: error-status
    // holds non-repeaters and error-index holds max-repetitions. So 0 and 25 here are the 02 01 00
    // and 02 01 19 of the golden bytes.
    pdu.ErrorStatus = 0;
    pdu.ErrorIndex = 25;
    pdu.VarBinds.push_back({"1.3.6.1.2.1.2.2.1.2", asn1::Null, ""});
    EXPECT_EQ(EncodeV2cMessage("public", pdu), netsnmp);
    std::string community;
    TSnmpPdu back;
    // The same bytes are read back, so encoder and decoder are each held to the captured message
    // and not merely to one another.
    ASSERT_TRUE(DecodeV2cMessage(netsnmp, community, back));
    EXPECT_EQ(community, "public");
    EXPECT_EQ(back.Type, asn1::GetBulkRequest);
    EXPECT_EQ(back.RequestID, 0x70D57149);
    EXPECT_EQ(back.ErrorIndex, 25);
}

TEST(V2cMessage, ResponseWithCounter64AndExceptionsDecodes) {
    // GetResponse id 7: ifHCInOctets.1 = Counter64 2^64-1, ifDescr.1 = "Gi0/1", then
    // noSuchObject, noSuchInstance and endOfMibView.
    const auto vb = [](const std::string& oid, std::uint8_t tag, const std::string& content) {
        return EncodeTLV(EncodeTLV(EncodeOID(oid), asn1::ObjectId) + EncodeTLV(content, tag), asn1::Sequence);
    };
    // The Counter64 content is nine bytes long: BER integers are signed, so 2^64-1 needs a leading
    // 00 to keep its top bit from reading as a minus sign. The decoder has to accept that ninth
    // byte.
    const std::string list = vb("1.3.6.1.2.1.31.1.1.1.6.1", asn1::Counter64, Bytes("00FFFFFFFFFFFFFFFF")) +
                             vb("1.3.6.1.2.1.2.2.1.2.1", asn1::OctetString, "Gi0/1") +
                             vb("1.3.6.1.2.1.2.2.1.99", asn1::NoSuchObject, "") +
                             vb("1.3.6.1.2.1.2.2.1.2.99", asn1::NoSuchInstance, "") +
                             vb("1.3.6.1.2.1.2.2.1.3", asn1::EndOfMibView, "");
    // The nine bytes are three INTEGERs: request-id 7, error-status 0 and error-index 0. The
    // varbind list follows them inside the GetResponse.
    const std::string pdu =
        EncodeTLV(Bytes("020107020100020100") + EncodeTLV(list, asn1::Sequence), asn1::GetResponse);
    const std::string header =
        EncodeTLV(EncodeInteger(1), asn1::Integer) + EncodeTLV("public", asn1::OctetString);
    const std::string message = EncodeTLV(header + pdu, asn1::Sequence);
    std::string community;
    TSnmpPdu got;
    ASSERT_TRUE(DecodeV2cMessage(message, community, got));
    ASSERT_EQ(got.VarBinds.size(), 5u);
    EXPECT_EQ(got.VarBinds[0].Text, "18446744073709551615");
    EXPECT_EQ(got.VarBinds[1].Text, "Gi0/1");
    // An exception is carried by the tag alone with empty content, so the text must stay empty and
    // callers have to look at the tag to tell it from an empty string value.
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_TRUE(IsSnmpException(got.VarBinds[i].Tag)) << i;
        EXPECT_EQ(got.VarBinds[i].Text, "") << i;
    }
    // Cut anywhere, the message is refused, never read past.
    for (std::size_t n = 0; n < message.size(); ++n)
        EXPECT_FALSE(DecodeV2cMessage(message.substr(0, n), community, got)) << n;
    // A v1 message is not a v2c one.
    const std::string v1 =
        EncodeTLV(EncodeTLV(EncodeInteger(0), asn1::Integer) + header.substr(3) + pdu, asn1::Sequence);
    // Dropping three bytes from the header removes the version INTEGER 02 01 01, and a version 0
    // takes its place. Community and PDU are the same as in the accepted message, so the version
    // number alone causes the refusal.
    EXPECT_FALSE(DecodeV2cMessage(v1, community, got));
}

TEST(V2cMessage, ErrorStatusNamesCoverVersion2) {
    EXPECT_EQ(SnmpErrorStatusText(1), "tooBig");
    EXPECT_EQ(SnmpErrorStatusText(6), "noAccess");
    EXPECT_EQ(SnmpErrorStatusText(16), "authorizationError");
    EXPECT_EQ(SnmpErrorStatusText(18), "inconsistentName");
    // 18 is the last status with a name in SNMPv2. A number past it comes back as its own digits,
    // so an error text still says what the agent sent.
    EXPECT_EQ(SnmpErrorStatusText(19), "19");
}

// ---- a v2c agent on loopback --------------------------------------------------------------

std::vector<std::uint64_t> Arcs(const std::string& oid) {
    // Names are compared as numbers, since as text "10" would sort before "2". An empty string
    // gives no arcs, and a part that does not start with a number makes stoull throw.
    std::vector<std::uint64_t> arcs;
    std::istringstream in(oid);
    for (std::string part; std::getline(in, part, '.');)
        arcs.push_back(std::stoull(part));
    return arcs;
}

// With every field at its default the agent behaves normally. Tests set one field by name and
// leave the rest. The agent copies the set when it is built, so changing it means building a new
// agent.
struct TBulkAgentFaults {
    int TooBigAbove = 0;       // tooBig for a GetBulk that asks for more rows than this (0: never)
    bool StartOver = false;    // every answer starts at the first record, whatever was asked
    int ErrorStatus = 0;       // every answer carries this error-status
    bool ForeignFirst = false; // before each answer: one with another request-id and one from another port
};

// Serves records over v2c: GetNext and GetBulk, endOfMibView past the last record. A GetBulk
// answer runs on past the column asked for, as real agents do.
class TBulkAgent {
public:
    // The socket is bound before the constructor returns, so a request sent straight afterwards
    // waits in the socket's queue even if the thread has not polled yet. A failed bind throws
    // before any thread exists.
    TBulkAgent(const std::string& address, TAgentRecords records, TBulkAgentFaults faults = {})
        : FRecords(std::move(records)), FFaults(faults) {
        FSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        if (bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw vt::Exception("bind " + address);
        // sin_port was left at 0, which lets the system pick a free port. The real number is known
        // only after bind and has to be read back for Port().
        socklen_t len = sizeof a;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        // Started last, because Run() uses the socket, the records and the faults from its first
        // round on.
        FThread = std::thread([this] { Run(); });
    }
    // The order matters: the flag ends the loop, join waits for it, and only then is the socket
    // closed. Closing earlier would pull the handle away from a thread that may be polling it. The
    // wait is short, as one poll lasts 20 ms at most.
    ~TBulkAgent() {
        FStop = true;
        FThread.join();
        testsock::Close(FSocket);
    }
    int Port() const { return FPort; }
    // Counts datagrams received, readable or not. The count goes up before the answer is sent, so
    // a client that holds an answer finds its request already counted.
    int Requests() const { return FRequests; }
    // Returns a copy made under the lock, since the agent thread may append while the test reads.
    // The entries are the max-repetitions of each GetBulk, in order of arrival.
    std::vector<int> Repetitions() {
        std::lock_guard<std::mutex> lock(FLock);
        return FRepetitions;
    }

private:
    void Run() {
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            // The 20 ms limit brings the loop back to FStop even when no request comes; a blocking
            // receive would leave the destructor waiting in join.
            if (testsock::Poll(&p, 1, 20) <= 0)
                continue;
            char buffer[65536];
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const auto n =
                recvfrom(FSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &len);
            if (n <= 0)
                continue;
            ++FRequests;
            const std::string request(buffer, static_cast<std::size_t>(n));
            const std::string answer = Answer(request);
            // An empty answer means the request could not be read or is of a type not served here.
            // The agent then stays silent, and the client sees a time-out.
            if (answer.empty())
                continue;
            // Both false answers go out ahead of the real one, so the client meets them first. One
            // has the right port but a request-id one too high; the other has the right request-id
            // but leaves from an unbound socket, which gets a port of its own. In GetBulk answers
            // both carry the value "forged", so accepting either would show up in the rows.
            if (FFaults.ForeignFirst) {
                const std::string otherId = Answer(request, 1, "forged");
                sendto(FSocket, otherId.data(), otherId.size(), 0, reinterpret_cast<sockaddr*>(&peer), len);
                const testsock::THandle other = socket(AF_INET, SOCK_DGRAM, 0);
                const std::string forged = Answer(request, 0, "forged");
                sendto(other, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&peer), len);
                testsock::Close(other);
            }
            sendto(FSocket, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&peer), len);
        }
    }

    // The record after oid, or null past the end.
    const TAgentRecord* After(const std::string& oid, bool first) const {
        // Starting over applies only to the first lookup of a request. The later repetitions go on
        // from there, so an answer holds the first, second and third record and not the first one
        // three times.
        if (FFaults.StartOver && first)
            return FRecords.empty() ? nullptr : &FRecords.front();
        const auto arcs = Arcs(oid);
        // Takes the first record greater than the name asked for, which is the successor only
        // while FRecords is in ascending order. The name itself need not exist: asking for the
        // column 1.3.6.1.2.1.2.2.1.2 finds its row .1.
        for (const auto& r : FRecords)
            if (CompareArcs(r.Arcs, arcs) > 0)
                return &r;
        return nullptr;
    }

    static std::string VarBind(const std::string& oid, std::uint8_t tag, const std::string& content) {
        return EncodeTLV(EncodeTLV(EncodeOID(oid), asn1::ObjectId) + EncodeTLV(content, tag), asn1::Sequence);
    }

    // idOffset and value forge answers that must not be taken.
    std::string Answer(const std::string& bytes, int idOffset = 0, const std::string& value = {}) {
        std::string community;
        TSnmpPdu request;
        // DecodeV2cMessage refuses a v1 message, so this agent gives no answer to v1 requests
        // either. The check for an empty list also guards the use of the first varbind below.
        if (!DecodeV2cMessage(bytes, community, request) || request.VarBinds.empty())
            return {};
        std::string list;
        int status = FFaults.ErrorStatus;
        if (request.Type == asn1::GetNextRequest) {
            for (const auto& vb : request.VarBinds) {
                const TAgentRecord* r = After(vb.Oid, true);
                // Past the last record a v2c agent returns the name it was asked for with
                // endOfMibView, and error-status stays 0.
                list += r ? VarBind(r->Oid, r->Tag, r->Content) : VarBind(vb.Oid, asn1::EndOfMibView, "");
            }
        } else if (request.Type == asn1::GetBulkRequest) {
            // Run() calls Answer() up to three times for one request when it sends false answers.
            // Only the real call has no value, so each GetBulk is logged once.
            if (value.empty()) {
                std::lock_guard<std::mutex> lock(FLock);
                FRepetitions.push_back(request.ErrorIndex);
            }
            // For GetBulk the error-index field holds max-repetitions. With a limit of 4, requests
            // for 25, 12 and 6 rows get tooBig (1) and one for 3 is served.
            if (FFaults.TooBigAbove > 0 && request.ErrorIndex > FFaults.TooBigAbove)
                status = 1;
            // Only the first varbind is walked and non-repeaters is not looked at, so a request
            // meant for this agent should name one column.
            std::string oid = request.VarBinds[0].Oid;
            for (int i = 0; i < request.ErrorIndex && status == 0; ++i) {
                const TAgentRecord* r = After(oid, i == 0);
                if (!r) {
                    // The exception carries the last name reached and ends the answer, so a reply
                    // near the end of the view is shorter than max-repetitions.
                    list += VarBind(oid, asn1::EndOfMibView, "");
                    break;
                }
                list += VarBind(r->Oid, r->Tag, value.empty() ? r->Content : value);
                oid = r->Oid;
            }
        } else {
            return {};
        }
        // An error answer carries no data: rows gathered so far are thrown away and the requested
        // names go back with Null values. Error-index is then 1, pointing at the first varbind.
        if (status != 0) {
            list.clear();
            for (const auto& vb : request.VarBinds)
                list += VarBind(vb.Oid, asn1::Null, "");
        }
        const std::string pdu = EncodeTLV(
            EncodeTLV(EncodeInteger(request.RequestID + idOffset), asn1::Integer) +
                EncodeTLV(EncodeInteger(status), asn1::Integer) +
                EncodeTLV(EncodeInteger(status ? 1 : 0), asn1::Integer) + EncodeTLV(list, asn1::Sequence),
            asn1::GetResponse);
        return EncodeTLV(EncodeTLV(EncodeInteger(1), asn1::Integer) +
                             EncodeTLV(community, asn1::OctetString) + pdu,
                         asn1::Sequence);
    }

    TAgentRecords FRecords;
    TBulkAgentFaults FFaults;
    testsock::THandle FSocket = testsock::NoHandle;
    int FPort = 0;
    // Written by the test's thread and read by the agent's, hence atomic; FRequests crosses the
    // other way.
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    // Guards FRepetitions only. Records and faults are not changed once the thread runs and need
    // no lock.
    std::mutex FLock;
    std::vector<int> FRepetitions;
    std::thread FThread;
};

// Three interfaces, a bridge table and the last object of the view, so that walks meet
// column ends inside answers and the end of the MIB.
const vt::TStringList SwitchRecords = {
    "1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.11.2.3.7.11.78",
    "1.3.6.1.2.1.2.2.1.1.1|2|1",
    "1.3.6.1.2.1.2.2.1.1.2|2|2",
    "1.3.6.1.2.1.2.2.1.1.10|2|10",
    "1.3.6.1.2.1.2.2.1.2.1|4|A1",
    "1.3.6.1.2.1.2.2.1.2.2|4|A2",
    "1.3.6.1.2.1.2.2.1.2.10|4|Trk1",
    "1.3.6.1.2.1.2.2.1.3.1|2|6",
    "1.3.6.1.2.1.2.2.1.3.2|2|6",
    "1.3.6.1.2.1.2.2.1.3.10|2|161",
    "1.3.6.1.2.1.2.2.1.6.1|4x|001a2b3c4d5e",
    "1.3.6.1.2.1.2.2.1.10.1|65|4294967295",
    "1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.94|2|1",
    "1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.95|2|2",
    "1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.96|2|10",
    "1.3.6.1.4.1.9.9.46.1.3.1.1.4.1.1|4|default",
};

const char* const Columns[] = {"1.3.6.1.2.1.1.2",
                               "1.3.6.1.2.1.2.2.1.1",
                               "1.3.6.1.2.1.2.2.1.2",
                               "1.3.6.1.2.1.2.2.1.3",
                               "1.3.6.1.2.1.2.2.1.6",
                               "1.3.6.1.2.1.2.2.1.10",
                               "1.3.6.1.2.1.17.4.3.1.2",
                               "1.3.6.1.4.1.9.9.46.1.3.1.1.4",
                               "1.3.6.1.2.1.2.2.1.99", // no such column
                               "2.999"};               // past the end of the view

std::vector<std::string> Rows(const vt::TStringList& oids, const vt::TStringList& values) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < oids.size(); ++i)
        rows.push_back(oids[i] + " = " + (i < values.size() ? values[i] : "<none>"));
    return rows;
}

const std::string V1Address = testsock::AgentHost("127.0.0.41");
const std::string V2Address = testsock::AgentHost("127.0.0.42");

// Two agents serve the same records, one asked over v1 as the reference and one over v2c. A single
// transport serves both, so its port must be pointed at the right agent before each walk; V1Walk
// and V2Walk do this, and tests that call FClient.Walk themselves must do it first. It does not
// derive from testing::Test, because the classes built on it bring that base in through Test or
// TestWithParam.
class BulkWalkFixture {
protected:
    // The faults reach only the v2c agent, so V1Walk stays a sound reference whatever is being
    // tested. MaxRepetitions is left at the default of the credentials, which the fault tests
    // expect to be 25.
    void StartAgents(TBulkAgentFaults faults = {}) {
        FV1 = std::make_unique<TTestAgent>(V1Address, 0, "public", RecordsFromLines(SwitchRecords));
        FV1->Start();
        FV2 = std::make_unique<TBulkAgent>(V2Address, RecordsFromLines(SwitchRecords), faults);
        FTransport.SetTimeout(300);
        FTransport.SetRetries(1);
        FCredentials.Version = TSnmpVersion::V2c;
        FCredentials.Community = "public";
    }
    std::vector<std::string> V1Walk(const std::string& base) {
        FTransport.SetPort(FV1->Port());
        vt::TStringList oids, values;
        // A copy is changed to v1, so FCredentials stays at v2c for the walk that follows.
        TSnmpCredentials v1 = FCredentials;
        v1.Version = TSnmpVersion::V1;
        const int count = FClient.Walk(base, V1Address, v1, oids, values);
        EXPECT_EQ(count, static_cast<int>(oids.size()));
        return Rows(oids, values);
    }
    std::vector<std::string> V2Walk(const std::string& base) {
        FTransport.SetPort(FV2->Port());
        // The lists start with one row of their own to show that Walk appends and returns only the
        // number of rows it added: three rows found must give a count of 3 and lists of 4. The
        // extra row is removed again before comparing.
        vt::TStringList oids{"kept"}, values{"kept"};
        const int count = FClient.Walk(base, V2Address, FCredentials, oids, values);
        EXPECT_EQ(count + 1, static_cast<int>(oids.size()));
        auto rows = Rows(oids, values);
        rows.erase(rows.begin());
        return rows;
    }

    TvtSNMP FTransport;
    // Holds on to FTransport, which therefore has to be declared, and so constructed, before it.
    TSnmpSession FClient{FTransport};
    TSnmpCredentials FCredentials;
    std::unique_ptr<TTestAgent> FV1;
    std::unique_ptr<TBulkAgent> FV2;
};

struct BulkCase {
    const char* Name;
    // 0 makes the v2c walk use GetNext, one row per request; from 1 up it uses GetBulk.
    int MaxRepetitions;
};

class BulkWalkTest : public BulkWalkFixture, public testing::TestWithParam<BulkCase> {
protected:
    void SetUp() override { StartAgents(); }
};

// Every column, at sizes that end answers inside, at and past column ends: the rows and their
// order are those of the v1 GetNext walk.
TEST_P(BulkWalkTest, GivesExactlyTheRowsOfTheV1Walk) {
    // For the three rows of ifDescr, size 2 ends the column in the middle of the second answer,
    // size 3 fills the first answer exactly so that the end shows only in the next one, and size
    // 25 has the end inside the first.
    FCredentials.MaxRepetitions = GetParam().MaxRepetitions;
    int rows = 0;
    for (const char* column : Columns) {
        SCOPED_TRACE(column);
        const auto expected = V1Walk(column);
        EXPECT_EQ(V2Walk(column), expected);
        rows += static_cast<int>(expected.size());
    }
    // Comparing two empty walks would pass as well, so the total must come to the 16 records:
    // 1+3+3+3+1+1+3+1 over the columns, and 0 for the last two.
    EXPECT_EQ(rows, static_cast<int>(SwitchRecords.size()));
}

// The project's own test agent answers v2c GetNext and GetBulk with the rows it gives over v1.
TEST_P(BulkWalkTest, TestAgentGivesTheV1RowsOverV2c) {
    FCredentials.MaxRepetitions = GetParam().MaxRepetitions;
    for (const char* column : Columns) {
        SCOPED_TRACE(column);
        const auto expected = V1Walk(column);
        vt::TStringList oids, values;
        // Goes to the v1 agent's address with v2c credentials. The port is right because V1Walk
        // has just set it.
        FClient.Walk(column, V1Address, FCredentials, oids, values);
        EXPECT_EQ(Rows(oids, values), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(V2c, BulkWalkTest,
                         testing::Values(BulkCase{"GetNext", 0}, BulkCase{"Bulk1", 1}, BulkCase{"Bulk2", 2},
                                         BulkCase{"Bulk3", 3}, BulkCase{"Bulk25", 25}),
                         [](const testing::TestParamInfo<BulkCase>& p) { return std::string(p.param.Name); });

// Has no SetUp, so each test calls StartAgents itself with the faults it needs.
class BulkFaultTest : public BulkWalkFixture, public testing::Test {};

TEST_F(BulkFaultTest, TooBigHalvesMaxRepetitionsUntilTheAnswerFits) {
    StartAgents({.TooBigAbove = 4});
    const auto expected = V1Walk("1.3.6.1.2.1.2.2.1.2");
    EXPECT_EQ(V2Walk("1.3.6.1.2.1.2.2.1.2"), expected);
    const auto asked = FV2->Repetitions();
    // Whole-number halving goes 25, 12, 6, 3, and 3 is the first size within the limit of 4. More
    // requests may follow at that size to finish the walk, so only the first four are compared.
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(std::vector<int>(asked.begin(), asked.begin() + 4), (std::vector<int>{25, 12, 6, 3}));
    // The smaller size is kept for the rest of the walk; going back to 25 would earn another
    // tooBig with every request.
    EXPECT_EQ(FClient.LastMaxRepetitions(), 3);
}

TEST_F(BulkFaultTest, TooBigAtOneRowIsAnError) {
    StartAgents({.ErrorStatus = 1}); // tooBig whatever the size
    FTransport.SetPort(FV2->Port());
    vt::TStringList oids, values;
    try {
        FClient.Walk("1.3.6.1.2.1.2.2.1.2", V2Address, FCredentials, oids, values);
        FAIL() << "no exception";
    } catch (const EvtSNMPErrorStatus& e) {
        EXPECT_EQ(e.ErrorStatus, 1);
        EXPECT_NE(std::string(e.what()).find("tooBig"), std::string::npos) << e.what();
    }
    // After 3 comes 1, and one row cannot be halved, so the fifth tooBig is raised as an error.
    // The exact list also shows that no size is asked for twice.
    EXPECT_EQ(FV2->Repetitions(), (std::vector<int>{25, 12, 6, 3, 1}));
}

// An answer larger than the receive buffer arrives cut short: fewer rows per request, and
// the walk still gives every row.
TEST_F(BulkFaultTest, TooLargeDatagramHalvesMaxRepetitions) {
    vt::TStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines.push_back("1.3.6.1.2.1.2.2.1.2." + std::to_string(i) + "|4|" + std::string(150, 'a' + i % 26));
    StartAgents();
    // Ends the agent that StartAgents made, thread and socket, before another takes its place.
    // V2Walk asks FV2 for its port at each call and so finds the new one.
    FV2.reset();
    FV2 = std::make_unique<TBulkAgent>(V2Address, RecordsFromLines(lines));
    FTransport.SetRecvBufSize(1024); // the kernel's floor is about 2.3 kB: some 12 rows
    // The system may grant a different size from the one asked for, so the real one is read back.
    // It must be under 25 * 150 = 3750 bytes, or the first answer would fit and nothing would be
    // tested.
    const int buffer = FTransport.RecvBufSize();
    ASSERT_LT(buffer, 25 * 150);
    const auto rows = V2Walk("1.3.6.1.2.1.2.2.1.2");
    EXPECT_EQ(rows.size(), 40u);
    const auto asked = FV2->Repetitions();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], 25);
    EXPECT_EQ(asked[1], 12);
    // One row takes about 168 bytes: 12 for the name, 153 for the value with its header, and 3 for
    // the sequence around them. 170 rounds this up, so the size the walk settled on must fit the
    // buffer.
    EXPECT_LE(FClient.LastMaxRepetitions() * 170, buffer);
}

struct StatusCase {
    int Status;
    const char* Name;
};

class BulkStatusTest : public BulkWalkFixture, public testing::TestWithParam<StatusCase> {};

TEST_P(BulkStatusTest, ErrorStatusIsNamed) {
    // Unlike tooBig, these statuses do not depend on how many rows were asked for, so a smaller
    // request would not help.
    StartAgents({.ErrorStatus = GetParam().Status});
    FTransport.SetPort(FV2->Port());
    vt::TStringList oids, values;
    try {
        FClient.Walk("1.3.6.1.2.1.2.2.1.2", V2Address, FCredentials, oids, values);
        FAIL() << "no exception";
    } catch (const EvtSNMPErrorStatus& e) {
        EXPECT_EQ(e.ErrorStatus, GetParam().Status);
        EXPECT_NE(std::string(e.what()).find(std::string("error-status ") + GetParam().Name),
                  std::string::npos)
            << e.what();
    }
    // One request in all: an error-status is an answer, so it must lead neither to a retry nor to
    // a smaller GetBulk.
    EXPECT_EQ(FV2->Requests(), 1);
}

INSTANTIATE_TEST_SUITE_P(V2c, BulkStatusTest,
                         testing::Values(StatusCase{5, "genErr"}, StatusCase{6, "noAccess"},
                                         StatusCase{16, "authorizationError"}),
                         [](const testing::TestParamInfo<StatusCase>& p) {
                             return std::string(p.param.Name);
                         });

TEST_F(BulkFaultTest, AgentThatStartsOverCannotKeepTheWalkGoing) {
    // The base 1.3.6.1.2.1 also covers the record the agent goes back to, so the walk cannot end
    // by leaving the subtree. Only the repeated name can stop it.
    StartAgents({.StartOver = true});
    FCredentials.MaxRepetitions = 3;
    // The first answer gives the first three records; the second starts there again.
    EXPECT_EQ(V2Walk("1.3.6.1.2.1"),
              (std::vector<std::string>{"1.3.6.1.2.1.1.2.0 = 1.3.6.1.4.1.11.2.3.7.11.78",
                                        "1.3.6.1.2.1.2.2.1.1.1 = 1", "1.3.6.1.2.1.2.2.1.1.2 = 2"}));
    EXPECT_EQ(FV2->Requests(), 2);
}

// The v1 matching rules: an answer with another request-id or from another port is dropped,
// and the real one behind it is taken without a retry.
TEST_F(BulkFaultTest, ForeignAnswersAreDropped) {
    StartAgents({.ForeignFirst = true});
    const auto expected = V1Walk("1.3.6.1.2.1.2.2.1.2");
    EXPECT_EQ(V2Walk("1.3.6.1.2.1.2.2.1.2"), expected);
    // The default of 25 rows reaches past the column in one answer, so a second request could only
    // be a retry made after a false answer.
    EXPECT_EQ(FV2->Requests(), 1);
}

TEST_F(BulkFaultTest, EndOfMibViewEndsTheLastColumnInOneRequest) {
    // This column holds the last record of the view, so no name from another column follows it.
    // The endOfMibView behind the single row has to end the walk, without one more request to make
    // sure.
    StartAgents();
    const auto rows = V2Walk("1.3.6.1.4.1.9.9.46.1.3.1.1.4");
    EXPECT_EQ(rows, (std::vector<std::string>{"1.3.6.1.4.1.9.9.46.1.3.1.1.4.1.1 = default"}));
    EXPECT_EQ(FV2->Requests(), 1);
}

TEST_F(BulkFaultTest, Counter64ComesThroughAsDecimal) {
    StartAgents();
    FV2.reset();
    // Tag 70 is Counter64. The first value, 2^64-1, fits neither 32 bits nor a signed 64-bit
    // number, so a narrower type on the way would change the text.
    FV2 = std::make_unique<TBulkAgent>(V2Address,
                                       RecordsFromLines({"1.3.6.1.2.1.31.1.1.1.6.1|70|18446744073709551615",
                                                         "1.3.6.1.2.1.31.1.1.1.6.2|70|7"}));
    EXPECT_EQ(V2Walk("1.3.6.1.2.1.31.1.1.1.6"),
              (std::vector<std::string>{"1.3.6.1.2.1.31.1.1.1.6.1 = 18446744073709551615",
                                        "1.3.6.1.2.1.31.1.1.1.6.2 = 7"}));
}

TEST_F(BulkFaultTest, WalkLimitHoldsForBulkWalks) {
    StartAgents();
    // The column has three rows, one more than the limit. The walk throws, and the two rows it had
    // already added stay in the caller's lists.
    FTransport.SetMaxWalkRows(2);
    FTransport.SetPort(FV2->Port());
    vt::TStringList oids, values;
    EXPECT_THROW(FClient.Walk("1.3.6.1.2.1.17.4.3.1.2", V2Address, FCredentials, oids, values),
                 EvtSNMPWalkLimit);
    EXPECT_EQ(oids.size(), 2u);
}

TEST_F(BulkFaultTest, SilentAgentGivesTheV1RetriesText) {
    StartAgents();
    FTransport.SetTimeout(50);
    FTransport.SetPort(FV2->Port() == 1 ? 2 : 1); // nothing listens there on this address
    vt::TStringList oids, values;
    try {
        FClient.Walk("1.3.6.1.2.1.2.2.1.2", "127.0.0.43", FCredentials, oids, values);
        FAIL() << "no exception";
    } catch (const EvtSNMPErrorStatus&) {
        FAIL() << "not an error-status";
    } catch (const vt::Exception& e) {
        // rfind with position 0 can match only at the start, so this checks how the text begins
        // and leaves open what follows.
        EXPECT_EQ(std::string(e.what()).rfind("Error, setting for number of retries reached.", 0), 0u)
            << e.what();
    }
}

// ---- agents that give a column out of numeric order ---------------------------------------

const std::string Fdb = "1.3.6.1.2.1.17.4.3.1.2";
// The four names ascend from Fdb1 to Fdb4; the cases below rely on this when they count rows out
// of order.
const std::string Fdb1 = Fdb + ".0.26.43.60.77.94", Fdb2 = Fdb + ".0.80.86.1.2.3",
                  Fdb3 = Fdb + ".0.80.86.1.2.4", Fdb4 = Fdb + ".0.80.86.1.2.5";
// Lies in the next column, so an agent that gives it after a forwarding row ends the walk of Fdb.
const std::string FdbStatus1 = "1.3.6.1.2.1.17.4.3.1.3.0.26.43.60.77.94";
const std::string BasePortIfIndex = "1.3.6.1.2.1.17.1.4.1.2";

struct TOrderCase {
    const char* Name;
    std::string Column;
    // Each pair is a name asked for and the name given back. Names not listed keep their numeric
    // successor, as the bridge port case shows, where only 19 and 48 are redirected.
    std::vector<std::pair<std::string, std::string>> Successors; // the agent's order
    vt::TStringList Rows;                                        // what the walk gives, in that order
    // Counts a row when its name is not larger than the row before it. FixedOrder gives 3, 1, 4,
    // 2: the steps to 1 and to 2 go down, so 2. The repeated name that ends a walk is not counted.
    int OutOfOrder;
};

struct TOrderWalkCase {
    TOrderCase Order;
    TSnmpVersion Version;
    int MaxRepetitions;
};

// GoogleTest finds this by its name and the argument's namespace, and prints the case name where
// it would otherwise dump the object.
void PrintTo(const TOrderWalkCase& c, std::ostream* os) {
    *os << c.Order.Name;
}

class OrderWalkTest : public testing::TestWithParam<TOrderWalkCase> {};

// Rows come in the agent's order however it orders them; the walk ends where the column ends or
// where a name comes a second time, and counts the rows that were not larger than the one before.
TEST_P(OrderWalkTest, GoesOnPastRowsOutOfOrderAndStopsAtALoop) {
    const TOrderCase& c = GetParam().Order;
    vt::TStringList lines = {Fdb1 + "|2|1", Fdb2 + "|2|2", Fdb3 + "|2|2", Fdb4 + "|2|7", FdbStatus1 + "|2|3"};
    // In the bridge port case the numeric successor of 21 is 48, which was already given after 19.
    // So that walk ends at a repeated name, although it is not written as a loop.
    for (int port : {1, 2, 19, 20, 21, 48})
        lines.push_back(BasePortIfIndex + "." + std::to_string(port) + "|2|" + std::to_string(100 + port));
    const std::string host = testsock::AgentHost("127.0.0.46");
    TTestAgent agent(host, 0, "public", RecordsFromLines(lines));
    agent.SetSuccessors(c.Successors);
    agent.Start();
    TvtSNMP transport;
    transport.SetTimeout(2000); // the request count below must not include a retry
    transport.SetPort(agent.Port());
    TSnmpSession client(transport);
    TSnmpCredentials credentials;
    credentials.Version = GetParam().Version;
    credentials.Community = "public";
    credentials.MaxRepetitions = GetParam().MaxRepetitions;
    vt::TStringList oids, values;
    // -1 cannot be a count, so a walk that leaves the variable alone fails the check below.
    int outOfOrder = -1;
    EXPECT_EQ(client.Walk(c.Column, host, credentials, oids, values, &outOfOrder),
              static_cast<int>(c.Rows.size()));
    EXPECT_EQ(oids, c.Rows);
    EXPECT_EQ(values.size(), oids.size());
    EXPECT_EQ(outOfOrder, c.OutOfOrder);
    // FixedOrder has four rows and takes five requests, the last of which brings the name outside
    // the column. With GetBulk the number depends on how rows fall into answers, so it is not
    // checked.
    if (GetParam().MaxRepetitions == 0) { // one GetNext per row and one that ends the walk
        EXPECT_EQ(agent.RequestCount(), c.Rows.size() + 1);
    }
}

const TOrderCase OrderCases[] = {
    // A forwarding table in the agent's own fixed order, as hashed tables come.
    {"FixedOrder",
     Fdb,
     {{Fdb, Fdb3}, {Fdb3, Fdb1}, {Fdb1, Fdb4}, {Fdb4, Fdb2}, {Fdb2, FdbStatus1}},
     {Fdb3, Fdb1, Fdb4, Fdb2},
     2},
    // The bridge port table as RouterOS 7 gives it: port 48 after port 19, then port 20 on.
    {"PortAfterItsPlace",
     BasePortIfIndex,
     {{BasePortIfIndex + ".19", BasePortIfIndex + ".48"}, {BasePortIfIndex + ".48", BasePortIfIndex + ".20"}},
     {BasePortIfIndex + ".1", BasePortIfIndex + ".2", BasePortIfIndex + ".19", BasePortIfIndex + ".48",
      BasePortIfIndex + ".20", BasePortIfIndex + ".21"},
     1},
    // Back to a row already given: the walk ends there.
    {"LoopBack", Fdb, {{Fdb, Fdb3}, {Fdb3, Fdb1}, {Fdb1, Fdb2}, {Fdb2, Fdb1}}, {Fdb3, Fdb1, Fdb2}, 1},
    // Two rows in turn for ever.
    {"TwoRowsInTurn", Fdb, {{Fdb, Fdb4}, {Fdb4, Fdb2}, {Fdb2, Fdb4}}, {Fdb4, Fdb2}, 1},
};

// Crosses each order with four ways of walking. At 25 rows a repeated name can come inside one
// answer, while at 2 rows, or with GetNext, it comes in a later one, so the walk has to remember
// names across requests.
std::vector<TOrderWalkCase> OrderWalkCases() {
    std::vector<TOrderWalkCase> cases;
    for (const TOrderCase& c : OrderCases) {
        cases.push_back({c, TSnmpVersion::V1, 0});
        cases.push_back({c, TSnmpVersion::V2c, 0});
        cases.push_back({c, TSnmpVersion::V2c, 2});
        cases.push_back({c, TSnmpVersion::V2c, 25});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Walk, OrderWalkTest, testing::ValuesIn(OrderWalkCases()),
                         [](const testing::TestParamInfo<TOrderWalkCase>& p) {
                             // GoogleTest needs names that are unique and made of letters, digits
                             // and underscores, for example FixedOrderV2cGetNext or
                             // LoopBackBulk25.
                             const TOrderWalkCase& c = p.param;
                             return std::string(c.Order.Name) +
                                    (c.Version == TSnmpVersion::V1 ? "V1"
                                     : c.MaxRepetitions == 0       ? "V2cGetNext"
                                                             : "Bulk" + std::to_string(c.MaxRepetitions));
                         });

// A GetBulk answer of the test agent stops before it outgrows a datagram; the walk still gets
// every row, and Counter64, which a v1 agent skips, comes through.
TEST(TestAgentV2c, LargeBulkAnswersFitADatagram) {
    vt::TStringList lines{"1.3.6.1.2.1.31.1.1.1.6.1|70|18446744073709551615"};
    for (int i = 1; i <= 3000; ++i)
        lines.push_back("1.3.6.1.2.1.31.1.1.1.18." + std::to_string(i) + "|4|" +
                        std::string(40, 'a' + i % 26));
    const std::string host = testsock::AgentHost("127.0.0.45");
    TTestAgent agent(host, 0, "public", RecordsFromLines(lines));
    agent.Start();
    TvtSNMP transport;
    transport.SetTimeout(1000);
    transport.SetPort(agent.Port());
    TSnmpSession client(transport);
    TSnmpCredentials credentials;
    credentials.Version = TSnmpVersion::V2c;
    credentials.Community = "public";
    // As many as the column has rows, so only the size of a datagram limits an answer.
    credentials.MaxRepetitions = 3000;
    vt::TStringList oids, values;
    EXPECT_EQ(client.Walk("1.3.6.1.2.1.31.1.1.1.18", host, credentials, oids, values), 3000);
    ASSERT_EQ(oids.size(), 3000u);
    EXPECT_EQ(oids.back(), "1.3.6.1.2.1.31.1.1.1.18.3000");
    // Row 1 is filled with 'a' + 1 % 26, which is 'b'.
    EXPECT_EQ(values[0], std::string(40, 'b'));
    // A row takes some 58 bytes, so 3000 of them come to about 174 kB, while a UDP datagram over
    // IPv4 carries at most 65507 bytes. That makes three answers the least possible. The upper
    // bound shows that the agent fills its answers well instead of sending a few rows at a time.
    EXPECT_GT(agent.RequestCount(), 2u);
    EXPECT_LT(agent.RequestCount(), 10u);
    // Walk appends, so the lists must be emptied before they are used for another column.
    oids.clear();
    values.clear();
    EXPECT_EQ(client.Walk("1.3.6.1.2.1.31.1.1.1.6", host, credentials, oids, values), 1);
    EXPECT_EQ(Rows(oids, values),
              (std::vector<std::string>{"1.3.6.1.2.1.31.1.1.1.6.1 = 18446744073709551615"}));
}

// A socket bound to host that reads nothing and answers nothing: an agent that stays silent.
struct TSilentSocket {
    // Being bound is enough: the system accepts datagrams for the port and queues them, so the
    // sender gets no refusal and has to wait for its time-out.
    explicit TSilentSocket(const char* host) : Handle(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, host, &a.sin_addr);
        if (Handle == testsock::NoHandle || bind(Handle, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw vt::Exception(std::string("cannot bind a silent socket on ") + host);
        socklen_t len = sizeof a;
        getsockname(Handle, reinterpret_cast<sockaddr*>(&a), &len);
        Port = ntohs(a.sin_port);
    }
    ~TSilentSocket() { testsock::Close(Handle); }
    // The destructor closes the handle, so a copy would close it a second time.
    TSilentSocket(const TSilentSocket&) = delete;
    TSilentSocket& operator=(const TSilentSocket&) = delete;
    testsock::THandle Handle;
    int Port = 0;
};

// A v2c or v3 request that gets no answer raises what a v1 GetNext raises, with the fields
// a run's advice is made from: refused at once, or how many tries of how long.
struct TNoAnswerCase {
    const char* Name;
    TSnmpVersion Version;
    bool Silent; // a socket that never answers, else nothing listening at all
};

class NoAnswerTest : public testing::TestWithParam<TNoAnswerCase> {};

TEST_P(NoAnswerTest, RaisesNoAnswerWithTriesAndWait) {
    const char* const host = "127.0.0.44";
    const TSilentSocket sink(host);
    const int bound = sink.Port;
    TvtSNMP transport;
    transport.SetTimeout(40);
    // Two retries after the first try, which makes the three attempts expected below.
    transport.SetRetries(2);
    // Nothing listens on the port after the bound one while the sink holds it open.
    transport.SetPort(GetParam().Silent ? bound : (bound == 65535 ? bound - 1 : bound + 1));
    TSnmpSession client(transport);
    TSnmpCredentials credentials;
    credentials.Version = GetParam().Version;
    credentials.Community = "public";
    credentials.User = "nobody";
    vt::TStringList oids, values;
    try {
        client.Walk("1.3.6.1.2.1.2.2.1.2", host, credentials, oids, values);
        ADD_FAILURE() << "no exception";
    } catch (const EvtSNMPNoAnswer& e) {
        // On a port where nothing listens the system reports the datagram as refused, so the
        // client need not wait. On the silent socket it can only run out of time.
        EXPECT_EQ(e.Refused, !GetParam().Silent);
        EXPECT_EQ(e.Attempts, 3);
        // The wait is that of a single try, not the sum over all three.
        EXPECT_EQ(e.WaitMs, 40);
        // After a time-out the retries text is followed by the exception that caused it. For a
        // refusal only the shared beginning is checked.
        const std::string start =
            GetParam().Silent ? "Error, setting for number of retries reached.\r\nDue to previous exception: "
                              : "Error, setting for number of retries reached.";
        EXPECT_EQ(std::string(e.what()).rfind(start, 0), 0u) << e.what();
    }
}

// ---- answers that break the encoding rules --------------------------------------------------

// Answers every datagram with the same bytes, from the port it was sent to.
class TPayloadResponder {
public:
    // Works like TBulkAgent: the system picks the port, and the thread starts last. The payload is
    // fixed and takes nothing from the request, not even its request-id.
    TPayloadResponder(const std::string& address, std::string payload) : FPayload(std::move(payload)) {
        FSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        if (bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw vt::Exception("bind " + address);
        socklen_t len = sizeof a;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] {
            while (!FStop) {
                pollfd p{FSocket, POLLIN, 0};
                if (testsock::Poll(&p, 1, 20) <= 0)
                    continue;
                char buffer[65536];
                sockaddr_in peer{};
                socklen_t peerLen = sizeof peer;
                if (recvfrom(FSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer),
                             &peerLen) < 0)
                    continue;
                // Counted before the answer leaves, so the number is up to date as soon as the
                // client has read the answer.
                ++FRequests;
                sendto(FSocket, FPayload.data(), FPayload.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                       peerLen);
            }
        });
    }
    ~TPayloadResponder() {
        // Flag, join, close, in this order, so that the thread has let go of the socket before it
        // is closed.
        FStop = true;
        FThread.join();
        testsock::Close(FSocket);
    }
    int Port() const { return FPort; }
    int Requests() const { return FRequests; }

private:
    std::string FPayload;
    testsock::THandle FSocket = testsock::NoHandle;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::thread FThread;
};

// A GetResponse holding one varbind, name and value already encoded as content.
std::string AnswerWith(const std::string& nameContent, std::uint8_t tag, const std::string& content) {
    // The name comes in as raw content and not as a dotted string, so a case can append bytes that
    // no valid name would encode to. The message around it is well formed: request-id 1,
    // error-status 0 and error-index 0.
    return EncodeAgentResponse(
        "public", EncodeInteger(1), 0, 0,
        EncodeTLV(EncodeTLV(nameContent, asn1::ObjectId) + EncodeTLV(content, tag), asn1::Sequence));
}

// Wraps from the inside out, starting with nothing: a depth of 2 gives 30 02 30 00.
std::string Nested(int depth) {
    std::string m;
    for (int i = 0; i < depth; ++i)
        m = EncodeTLV(m, asn1::Sequence);
    return m;
}

struct TMalformedCase {
    const char* Name;
    std::string Payload;
    // The end of the expected message, after "Malformed answer from" and the host. It is compared
    // in full, so a change in the decoder's wording has to be made here as well.
    std::string What;
};

// Each payload breaks one rule. The first declares 4294967295 bytes and has three behind it; the
// second goes 5000 levels deep where 16 are allowed; the third adds an oversized sub-identifier to
// a valid name; the fourth has an INTEGER far longer than any number it could hold.
const TMalformedCase MalformedCases[] = {
    {"LengthFFFFFFFF", Bytes("3084FFFFFFFF020100"), "length 4294967295 runs past the end of the message"},
    {"NestedSequences", Nested(5000), "items nested more than 16 deep"},
    {"SubIdentifierOf64Bits",
     AnswerWith(EncodeOID("1.3.6.1.2.1.1.2") + EncodeSubId(-1), asn1::Integer, "\x01"),
     "a sub-identifier longer than 32 bits"},
    {"IntegerOf200Bytes", AnswerWith(EncodeOID("1.3.6.1.2.1.1.2.0"), asn1::Integer, std::string(200, '\x01')),
     "an INTEGER of 200 bytes"},
};

struct TMalformedVersionCase {
    TMalformedCase Case;
    TSnmpVersion Version;
};

// Prints the case name, which keeps the raw payload bytes out of the test output.
void PrintTo(const TMalformedVersionCase& c, std::ostream* os) {
    *os << c.Case.Name;
}

class MalformedAnswerTest : public testing::TestWithParam<TMalformedVersionCase> {};

// The one answer there is cannot be read: the query ends with what was wrong and where, after
// one try, not with a time-out's "no answer".
TEST_P(MalformedAnswerTest, IsReportedAsMalformedNamingTheHost) {
    const std::string host = testsock::AgentHost("127.0.0.47");
    TPayloadResponder responder(host, GetParam().Case.Payload);
    TvtSNMP transport;
    transport.SetTimeout(150);
    // Retries are left open on purpose: with two available, the single request counted at the end
    // shows that a malformed answer stops the query at once.
    transport.SetRetries(2);
    transport.SetPort(responder.Port());
    TSnmpSession client(transport);
    TSnmpCredentials credentials;
    credentials.Version = GetParam().Version;
    credentials.Community = "public";
    credentials.User = "nobody";
    vt::TStringList oids, values;
    try {
        client.Walk("1.3.6.1.2.1.1.2", host, credentials, oids, values);
        ADD_FAILURE() << "no exception";
    } catch (const EvtSNMPMalformed& e) {
        // The whole text is compared, so both the host and the reason have to be right.
        EXPECT_EQ(std::string(e.what()), "Malformed answer from " + host + ": " + GetParam().Case.What);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not reported as malformed: " << e.what();
    }
    EXPECT_TRUE(oids.empty());
    EXPECT_EQ(responder.Requests(), 1);
}

// Four payloads by three versions make twelve cases. The payloads do not change with the version,
// so the v3 client too must name the broken rule when it is given a message in community form.
std::vector<TMalformedVersionCase> MalformedVersionCases() {
    std::vector<TMalformedVersionCase> cases;
    for (const TMalformedCase& c : MalformedCases)
        for (TSnmpVersion v : {TSnmpVersion::V1, TSnmpVersion::V2c, TSnmpVersion::V3})
            cases.push_back({c, v});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Client, MalformedAnswerTest, testing::ValuesIn(MalformedVersionCases()),
                         [](const testing::TestParamInfo<TMalformedVersionCase>& p) {
                             const TSnmpVersion v = p.param.Version;
                             return std::string(p.param.Case.Name) + (v == TSnmpVersion::V1    ? "V1"
                                                                      : v == TSnmpVersion::V2c ? "V2c"
                                                                                               : "V3");
                         });

class SilentCostTest : public testing::TestWithParam<TSnmpVersion> {};

// After a time-out the client only clears what is already queued: a silent agent costs tries
// times the time-out, not a second wait per try (that would take 1.8 s here).
TEST_P(SilentCostTest, SilentAgentCostsTriesTimesTheTimeOut) {
    const char* const host = "127.0.0.44";
    const TSilentSocket sink(host);
    TvtSNMP transport;
    // Three tries of 300 ms come to 900 ms.
    transport.SetTimeout(300);
    transport.SetRetries(2);
    transport.SetPort(sink.Port);
    TSnmpSession client(transport);
    TSnmpCredentials credentials;
    credentials.Version = GetParam();
    credentials.Community = "public";
    credentials.User = "nobody";
    vt::TStringList oids, values;
    // steady_clock only moves forward, so a change of the system time during the test cannot
    // distort the measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Walk("1.3.6.1.2.1.2.2.1.2", host, credentials, oids, values), EvtSNMPNoAnswer);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // The lower bound is a tenth under the 900 ms, as each wait may end slightly early. The upper
    // bound leaves half as much again for a slow machine and still lies well below the 1800 ms of
    // a doubled wait.
    EXPECT_GE(elapsed, 810); // the waits count whole milliseconds
    EXPECT_LT(elapsed, 1350);
}

INSTANTIATE_TEST_SUITE_P(Client, SilentCostTest,
                         testing::Values(TSnmpVersion::V1, TSnmpVersion::V2c, TSnmpVersion::V3),
                         [](const testing::TestParamInfo<TSnmpVersion>& p) {
                             return p.param == TSnmpVersion::V1    ? std::string("V1")
                                    : p.param == TSnmpVersion::V2c ? std::string("V2c")
                                                                   : std::string("V3");
                         });

INSTANTIATE_TEST_SUITE_P(Client, NoAnswerTest,
                         testing::Values(TNoAnswerCase{"V2cSilent", TSnmpVersion::V2c, true},
                                         TNoAnswerCase{"V2cRefused", TSnmpVersion::V2c, false},
                                         TNoAnswerCase{"V3Silent", TSnmpVersion::V3, true},
                                         TNoAnswerCase{"V3Refused", TSnmpVersion::V3, false}),
                         [](const testing::TestParamInfo<TNoAnswerCase>& p) {
                             return std::string(p.param.Name);
                         });

} // namespace
