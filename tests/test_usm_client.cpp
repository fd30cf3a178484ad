// The v3 client against a scripted USM agent on loopback: what net-snmp's snmpd cannot be made
// to do on purpose. Answers with a bad digest, a foreign msgID or the wrong security level are
// dropped like foreign datagrams; notInTimeWindow costs one resynchronisation and then becomes
// an error; decryption-error and unknown-context reports become clear errors.
#include "snmp/SnmpSession.h"
#include "snmp/Usm.h"
#include "snmp/UsmMessage.h"
#include "snmp/vtASN1util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

// While a test watches, every block given back through operator delete is searched for byte
// patterns (key material) first: what the client holds must be wiped before its memory goes.
namespace freed {
std::atomic<bool> Watching{false};
std::atomic<int> Hits{0};
const std::vector<std::string>* Patterns = nullptr;

void Check(const void* block, std::size_t size) noexcept {
    if (block == nullptr || !Watching.load())
        return;
    for (const std::string& pattern : *Patterns)
        if (memmem(block, size, pattern.data(), pattern.size()) != nullptr)
            ++Hits;
}
} // namespace freed

// Not inlined, no more than the two below: the compiler would take malloc and operator delete, or
// operator new and free, for a mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* block) noexcept {
    freed::Check(block, block ? malloc_usable_size(block) : 0);
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t size) noexcept {
    freed::Check(block, size);
    std::free(block);
}

namespace {

constexpr const char* AgentAddress = "127.0.0.63";
const std::string EngineId = std::string("\x80\x00\x1f\x88\x04", 5) + "pl-test";
// Test-only values of a fake agent; not printed by any check below.
const char* const AuthPass = "fake-agent-auth";
const char* const PrivPass = "fake-agent-priv";
constexpr std::uint32_t AgentBoots = 4;

enum class TAgentMode {
    Normal,
    BadDigestFirst,    // a copy with a broken digest, then the real answer
    BadDigestOnly,     // only the broken copy
    ForeignMsgIdFirst, // the answer under another msgID, then the real one
    PlainAnswerFirst,  // an unauthenticated answer, then the real one
    NotInTimeOnce,     // the first request gets an authenticated notInTimeWindow report
    NotInTimeAlways,   // every request does
    DecryptionError,   // a decryptionErrors report
    UnknownContext,    // a snmpUnknownContexts report
    ForgedEngineFirst, // an unauthenticated unknownEngineID report naming another engine, then the answer
    ForgedEngineOnly,  // only that report
    BrokenInside,      // an authenticated, encrypted answer whose scoped PDU holds a 200-byte INTEGER
};

class TUsmAgent {
public:
    explicit TUsmAgent(TAgentMode mode) : FMode(mode) {
        const std::string ku = UsmPasswordToKey(TSnmpAuthProtocol::SHA256, AuthPass);
        FAuthKey = UsmLocalizeKey(TSnmpAuthProtocol::SHA256, ku, EngineId);
        FPrivKey = UsmPrivKey(TSnmpAuthProtocol::SHA256, TSnmpPrivProtocol::AES128,
                              UsmPasswordToKey(TSnmpAuthProtocol::SHA256, PrivPass), EngineId);
        FSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, AgentAddress, &a.sin_addr);
        if (bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw vt::Exception("bind");
        socklen_t len = sizeof a;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this] { Run(); });
    }
    ~TUsmAgent() {
        FStop = true;
        FThread.join();
        close(FSocket);
    }
    int Port() const { return FPort; }
    int Requests() const { return FRequests; } // authenticated requests, discovery not counted
    int Discoveries() const { return FDiscoveries; }
    // Requests that named an engine other than this agent's.
    int OtherEngineRequests() const { return FOtherEngine; }
    std::vector<std::uint32_t> TimesSeen() {
        std::lock_guard<std::mutex> lock(FLock);
        return FTimes;
    }

private:
    void Run() {
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buffer[65536];
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const auto n =
                recvfrom(FSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &len);
            if (n > 0)
                for (const auto& answer : Answers(std::string(buffer, static_cast<std::size_t>(n))))
                    sendto(FSocket, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&peer), len);
        }
    }

    // Authenticated and, with priv, encrypted, as an agent sends them.
    std::string Seal(std::int32_t msgID, std::uint8_t flags, const TSnmpPdu& pdu, std::uint32_t time,
                     const std::string& engineId = EngineId) {
        return SealScoped(msgID, flags, EncodeScopedPdu(EngineId, "", pdu), time, engineId);
    }

    // The same around a scoped PDU given as bytes, which may break the encoding rules.
    std::string SealScoped(std::int32_t msgID, std::uint8_t flags, const std::string& scoped,
                           std::uint32_t time, const std::string& engineId = EngineId) {
        TSnmpV3Message m;
        m.MsgID = msgID;
        m.Flags = flags;
        m.Usm.EngineId = engineId;
        m.Usm.Boots = AgentBoots;
        m.Usm.Time = time;
        m.Usm.UserName = "alice";
        m.Data = (flags & usmflag::Priv) ? UsmEncrypt(TSnmpPrivProtocol::AES128, FPrivKey, AgentBoots, time,
                                                      ++FSalt, scoped, m.Usm.PrivParams)
                                         : scoped;
        if (flags & usmflag::Auth)
            m.Usm.AuthParams.assign(24, '\0');
        std::string bytes = EncodeV3Message(m);
        if (flags & usmflag::Auth)
            bytes.replace(m.AuthOffset, 24, UsmDigest(TSnmpAuthProtocol::SHA256, FAuthKey, bytes));
        return bytes;
    }

    static TSnmpPdu Report(const std::string& oid, std::int32_t requestId) {
        TSnmpPdu r;
        r.Type = asn1::Report;
        r.RequestID = requestId;
        r.VarBinds.push_back({oid, asn1::Counter32, "1"});
        return r;
    }

    std::vector<std::string> Answers(const std::string& bytes) {
        TSnmpV3Message m;
        if (!DecodeV3Message(bytes, m))
            return {};
        const std::uint32_t now = AgentTime();
        if (m.Usm.EngineId.empty()) { // discovery
            ++FDiscoveries;
            return {Seal(m.MsgID, 0, Report("1.3.6.1.6.3.15.1.1.4.0", 0), now)};
        }
        if (m.Usm.EngineId != EngineId) {
            ++FOtherEngine;
            return {};
        }
        std::string scoped;
        if (!UsmDecrypt(TSnmpPrivProtocol::AES128, FPrivKey, m.Usm.Boots, m.Usm.Time, m.Usm.PrivParams,
                        m.Data, scoped))
            return {};
        std::string contextEngine, context;
        TSnmpPdu request;
        if (!DecodeScopedPdu(scoped, contextEngine, context, request) || request.VarBinds.empty())
            return {};
        const int number = ++FRequests;
        const std::uint32_t clock = AgentTime();
        {
            std::lock_guard<std::mutex> lock(FLock);
            FTimes.push_back(m.Usm.Time);
        }
        const std::uint8_t secure = usmflag::Auth | usmflag::Priv;
        if (FMode == TAgentMode::NotInTimeAlways || (FMode == TAgentMode::NotInTimeOnce && number == 1))
            return {Seal(m.MsgID, usmflag::Auth, Report("1.3.6.1.6.3.15.1.1.2.0", request.RequestID), clock)};
        if (FMode == TAgentMode::DecryptionError)
            return {Seal(m.MsgID, 0, Report("1.3.6.1.6.3.15.1.1.6.0", 0), clock)};
        if (FMode == TAgentMode::UnknownContext)
            return {Seal(m.MsgID, 0, Report("1.3.6.1.6.3.12.1.5.0", request.RequestID), clock)};
        const std::string forgedEngine = Seal(m.MsgID, 0, Report("1.3.6.1.6.3.15.1.1.4.0", 0), clock,
                                              std::string("\x80\x00\x00\x00\x04", 5) + "forged");
        if (FMode == TAgentMode::ForgedEngineOnly)
            return {forgedEngine};
        if (FMode == TAgentMode::BrokenInside) {
            const std::string varBind =
                EncodeTLV(EncodeTLV(EncodeOID(request.VarBinds[0].Oid + ".0"), asn1::ObjectId) +
                              EncodeTLV(std::string(200, '\x01'), asn1::Integer),
                          asn1::Sequence);
            const std::string pdu =
                EncodeTLV(EncodeTLV(EncodeInteger(request.RequestID), asn1::Integer) +
                              std::string("\x02\x01\x00\x02\x01\x00", 6) + EncodeTLV(varBind, asn1::Sequence),
                          asn1::GetResponse);
            return {SealScoped(
                m.MsgID, secure,
                EncodeTLV(EncodeTLV(EngineId, asn1::OctetString) + EncodeTLV("", asn1::OctetString) + pdu,
                          asn1::Sequence),
                clock)};
        }
        // One row under the name asked for, then the end of the view.
        TSnmpPdu response;
        response.Type = asn1::GetResponse;
        response.RequestID = request.RequestID;
        const std::string& asked = request.VarBinds[0].Oid;
        if (asked.size() > 2 && asked.compare(asked.size() - 2, 2, ".0") == 0)
            response.VarBinds.push_back({asked, asn1::EndOfMibView, ""});
        else
            response.VarBinds.push_back({asked + ".0", asn1::OctetString, "fake-switch"});
        const std::string answer = Seal(m.MsgID, secure, response, clock);
        // What the dropped copies carry instead, so that taking one shows in the rows.
        TSnmpPdu forged = response;
        if (forged.VarBinds[0].Tag == asn1::OctetString)
            forged.VarBinds[0].Text = "forged";
        switch (FMode) {
        case TAgentMode::BadDigestFirst:
        case TAgentMode::BadDigestOnly: {
            std::string broken = Seal(m.MsgID, secure, forged, clock);
            TSnmpV3Message b;
            DecodeV3Message(broken, b);
            broken[b.AuthOffset] = static_cast<char>(broken[b.AuthOffset] ^ 0x55);
            if (FMode == TAgentMode::BadDigestOnly)
                return {broken};
            return {broken, answer};
        }
        case TAgentMode::ForeignMsgIdFirst:
            return {Seal(m.MsgID ^ 0x100, secure, forged, clock), answer};
        case TAgentMode::PlainAnswerFirst:
            return {Seal(m.MsgID, 0, forged, clock), answer};
        case TAgentMode::ForgedEngineFirst:
            return {forgedEngine, answer};
        default:
            return {answer};
        }
    }

    // The agent's clock runs 5000 s ahead of the time it announced at discovery after the
    // first notInTimeWindow, as one that restarted its count would.
    std::uint32_t AgentTime() const { return FRequests > 0 && FMode != TAgentMode::Normal ? 5000 : 1000; }

    TAgentMode FMode;
    std::string FAuthKey, FPrivKey;
    std::uint64_t FSalt = 0;
    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::atomic<int> FDiscoveries{0};
    std::atomic<int> FOtherEngine{0};
    std::mutex FLock;
    std::vector<std::uint32_t> FTimes;
    std::thread FThread;
};

class UsmClientTest : public testing::Test {
protected:
    void Start(TAgentMode mode) {
        FAgent = std::make_unique<TUsmAgent>(mode);
        FTransport.SetPort(FAgent->Port());
        FTransport.SetTimeout(200);
        FTransport.SetRetries(0);
        FCredentials.Version = TSnmpVersion::V3;
        FCredentials.User = "alice";
        FCredentials.Level = TSnmpSecurityLevel::AuthPriv;
        FCredentials.AuthProtocol = TSnmpAuthProtocol::SHA256;
        FCredentials.AuthPassphrase = AuthPass;
        FCredentials.PrivProtocol = TSnmpPrivProtocol::AES128;
        FCredentials.PrivPassphrase = PrivPass;
    }
    vt::TStringList Walk() {
        vt::TStringList oids, values;
        FClient.Walk("1.3.6.1.2.1.1.5", AgentAddress, FCredentials, oids, values);
        EXPECT_EQ(oids.size(), values.size());
        return values;
    }
    // The error of a walk that must fail; the text never holds a passphrase.
    std::string Failure(TUsmReportKind* kind = nullptr) {
        std::string text = "<no error>";
        try {
            Walk();
        } catch (const EvtSNMPReport& e) {
            if (kind)
                *kind = e.Kind;
            text = e.what();
        } catch (const vt::Exception& e) {
            text = e.what();
        }
        const bool leaks =
            text.find(AuthPass) != std::string::npos || text.find(PrivPass) != std::string::npos;
        EXPECT_FALSE(leaks) << "an error text holds a passphrase";
        return leaks ? "<withheld>" : text;
    }

    TvtSNMP FTransport;
    TSnmpSession FClient{FTransport};
    TSnmpCredentials FCredentials;
    std::unique_ptr<TUsmAgent> FAgent;
};

struct DropCase {
    const char* Name;
    TAgentMode Mode;
};

class UsmDropTest : public UsmClientTest, public testing::WithParamInterface<DropCase> {};

// The datagram that must not count comes first; the walk takes the real answer behind it.
TEST_P(UsmDropTest, DroppedAnswerIsPassedOverForTheRealOne) {
    Start(GetParam().Mode);
    EXPECT_EQ(Walk(), (vt::TStringList{"fake-switch"}));
    EXPECT_EQ(FAgent->Requests(), 2); // the row, then the end of the view: no retries
    EXPECT_EQ(FAgent->OtherEngineRequests(), 0);
}

// The key cache's name for an engine and user holds the passphrases, and the localised keys are
// copied into every request: none of it may reach the allocator unwiped, whether the keys were
// derived or found in the cache, and when the client goes.
TEST_F(UsmClientTest, KeyMaterialIsWipedBeforeItsMemoryIsFreed) {
    Start(TAgentMode::Normal);
    const std::string authKu = UsmPasswordToKey(TSnmpAuthProtocol::SHA256, AuthPass);
    const std::string privKu = UsmPasswordToKey(TSnmpAuthProtocol::SHA256, PrivPass);
    const std::vector<std::string> patterns = {
        EngineId + std::string(1, '\0') + AuthPass, // the cache's name
        UsmLocalizeKey(TSnmpAuthProtocol::SHA256, authKu, EngineId),
        UsmPrivKey(TSnmpAuthProtocol::SHA256, TSnmpPrivProtocol::AES128, privKu, EngineId)};
    freed::Patterns = &patterns;
    freed::Hits = 0;
    freed::Watching = true;
    {
        TvtSNMP transport;
        transport.SetPort(FAgent->Port());
        transport.SetTimeout(200);
        TSnmpSession client(transport);
        for (int walk = 0; walk < 2; ++walk) {
            vt::TStringList oids, values;
            client.Walk("1.3.6.1.2.1.1.5", AgentAddress, FCredentials, oids, values);
            EXPECT_EQ(values, (vt::TStringList{"fake-switch"}));
        }
    }
    freed::Watching = false;
    EXPECT_EQ(freed::Hits, 0);
    EXPECT_EQ(FAgent->Requests(), 4);
}

// A broken answer inside the encryption is found once decrypted, and named.
// The sessions of a switch's VLAN contexts share the engine its first session found and the
// keys it localised: one discovery and one key hashing, however many contexts are read.
TEST_F(UsmClientTest, ContextsOfOneSwitchDiscoverTheEngineOnce) {
    Start(TAgentMode::Normal);
    EXPECT_EQ(Walk(), (vt::TStringList{"fake-switch"}));
    for (const char* context : {"vlan-10", "vlan-20", "vlan-30"}) {
        TvtSNMP transport;
        transport.SetPort(FAgent->Port());
        transport.SetTimeout(200);
        TSnmpSession vlan(transport, FClient.State());
        TSnmpCredentials credentials = FCredentials;
        credentials.Context = context;
        vt::TStringList oids, values;
        vlan.Walk("1.3.6.1.2.1.1.5", AgentAddress, credentials, oids, values);
        EXPECT_EQ(values, (vt::TStringList{"fake-switch"})) << context;
    }
    EXPECT_EQ(FAgent->Discoveries(), 1);
    EXPECT_EQ(FClient.State()->Discoveries(), 1);
    EXPECT_EQ(FClient.State()->Localisations(), 1);
    EXPECT_EQ(FAgent->Requests(), 8);
    // A session of its own discovers again.
    TSnmpSession alone(FTransport);
    vt::TStringList oids, values;
    alone.Walk("1.3.6.1.2.1.1.5", AgentAddress, FCredentials, oids, values);
    EXPECT_EQ(FAgent->Discoveries(), 2);
}

TEST_F(UsmClientTest, BrokenScopedPduIsAMalformedAnswer) {
    Start(TAgentMode::BrokenInside);
    EXPECT_EQ(Failure(), "Malformed answer from " + std::string(AgentAddress) + ": an INTEGER of 200 bytes");
    EXPECT_EQ(FAgent->Requests(), 1);
}

// Anyone can send an unauthenticated unknownEngineID report: it never makes the session take
// another engine ID (and derive keys for it). With no real answer, the report is the error.
TEST_F(UsmClientTest, ForgedEngineReportAloneChangesNoEngine) {
    Start(TAgentMode::ForgedEngineOnly);
    TUsmReportKind kind = TUsmReportKind::Other;
    const std::string text = Failure(&kind);
    EXPECT_EQ(kind, TUsmReportKind::UnknownEngineID) << text;
    EXPECT_EQ(text, "The agent " + std::string(AgentAddress) +
                        " does not know the engine ID that the request named.");
    EXPECT_EQ(FAgent->Requests(), 1);
    EXPECT_EQ(FAgent->OtherEngineRequests(), 0);
    // The next request still names the engine found at first and gets its answer.
    FAgent = std::make_unique<TUsmAgent>(TAgentMode::Normal);
    FTransport.SetPort(FAgent->Port());
    EXPECT_EQ(Walk(), (vt::TStringList{"fake-switch"}));
}

INSTANTIATE_TEST_SUITE_P(Usm, UsmDropTest,
                         testing::Values(DropCase{"Normal", TAgentMode::Normal},
                                         DropCase{"BadDigest", TAgentMode::BadDigestFirst},
                                         DropCase{"ForeignMsgId", TAgentMode::ForeignMsgIdFirst},
                                         DropCase{"Unauthenticated", TAgentMode::PlainAnswerFirst},
                                         DropCase{"ForgedEngineReport", TAgentMode::ForgedEngineFirst}),
                         [](const testing::TestParamInfo<DropCase>& p) { return std::string(p.param.Name); });

TEST_F(UsmClientTest, OnlyABadDigestIsNoAnswerAtAll) {
    Start(TAgentMode::BadDigestOnly);
    const std::string text = Failure();
    EXPECT_EQ(text.rfind("Error, setting for number of retries reached.", 0), 0u) << text;
}

TEST_F(UsmClientTest, NotInTimeWindowResynchronisesOnce) {
    Start(TAgentMode::NotInTimeOnce);
    EXPECT_EQ(Walk(), (vt::TStringList{"fake-switch"}));
    const auto times = FAgent->TimesSeen();
    ASSERT_GE(times.size(), 2u);
    EXPECT_LT(times[0], 1010u); // the discovery's clock
    EXPECT_GE(times[1], 5000u); // the clock the report told
    EXPECT_LT(times[1], 5010u);
}

TEST_F(UsmClientTest, NotInTimeWindowAfterTheResyncIsAnError) {
    Start(TAgentMode::NotInTimeAlways);
    TUsmReportKind kind = TUsmReportKind::Other;
    const std::string text = Failure(&kind);
    EXPECT_EQ(kind, TUsmReportKind::NotInTimeWindow) << text;
    EXPECT_NE(text.find("not in time window"), std::string::npos) << text;
    EXPECT_EQ(FAgent->Requests(), 2);
}

struct ReportCase {
    const char* Name;
    TAgentMode Mode;
    TUsmReportKind Kind;
    const char* Text;
};

class UsmReportTest : public UsmClientTest, public testing::WithParamInterface<ReportCase> {};

TEST_P(UsmReportTest, ReportBecomesAClearError) {
    Start(GetParam().Mode);
    FCredentials.Context = "vlan-30";
    TUsmReportKind kind = TUsmReportKind::Other;
    const std::string text = Failure(&kind);
    EXPECT_EQ(kind, GetParam().Kind) << text;
    EXPECT_NE(text.find(GetParam().Text), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Usm, UsmReportTest,
    testing::Values(ReportCase{"DecryptionError", TAgentMode::DecryptionError,
                               TUsmReportKind::DecryptionError,
                               "decryption error: check the user's privacy passphrase and protocol"},
                    ReportCase{"UnknownContext", TAgentMode::UnknownContext, TUsmReportKind::UnknownContext,
                               "does not know the context \"vlan-30\""}),
    [](const testing::TestParamInfo<ReportCase>& p) { return std::string(p.param.Name); });

} // namespace
