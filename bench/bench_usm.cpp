// The client-side cost of one SNMP v3 exchange per security level: a GetBulk request built
// (scoped PDU, encryption, message, digest) and a 25-row answer taken apart (message, digest
// check, decryption, scoped PDU), as TSnmpSession does it. Keys are localised once, outside the
// loop, as the client caches them. v2c's message is the baseline.
#include "snmp/SnmpPdu.h"
#include "snmp/Usm.h"
#include "snmp/UsmMessage.h"
#include "snmp/vtASN1util.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

const std::string EngineId("\x80\x00\x1f\x88\x80\x5e\x3a\x1b\x2c\x4d\x5e\x6f\x70", 13);

struct TLevelCase {
    TSnmpSecurityLevel Level;
    TSnmpAuthProtocol Auth;
    TSnmpPrivProtocol Priv;
};

const TLevelCase Cases[] = {
    {TSnmpSecurityLevel::NoAuthNoPriv, TSnmpAuthProtocol::None, TSnmpPrivProtocol::None},
    {TSnmpSecurityLevel::AuthNoPriv, TSnmpAuthProtocol::SHA1, TSnmpPrivProtocol::None},
    {TSnmpSecurityLevel::AuthPriv, TSnmpAuthProtocol::SHA1, TSnmpPrivProtocol::AES128},
    {TSnmpSecurityLevel::AuthPriv, TSnmpAuthProtocol::SHA1, TSnmpPrivProtocol::DES},
    {TSnmpSecurityLevel::AuthPriv, TSnmpAuthProtocol::SHA256, TSnmpPrivProtocol::AES256},
    {TSnmpSecurityLevel::AuthPriv, TSnmpAuthProtocol::SHA512, TSnmpPrivProtocol::AES256},
};

TSnmpPdu BulkRequest() {
    TSnmpPdu pdu;
    pdu.Type = asn1::GetBulkRequest;
    pdu.RequestID = 0x1A2B3C4D;
    pdu.ErrorIndex = 25;
    pdu.VarBinds.push_back({"1.3.6.1.2.1.2.2.1.2", asn1::Null, {}});
    return pdu;
}

// 25 rows of ifDescr, as a switch answers a GetBulk.
TSnmpPdu BulkAnswer() {
    TSnmpPdu pdu;
    pdu.Type = asn1::GetResponse;
    pdu.RequestID = 0x1A2B3C4D;
    for (int i = 1; i <= 25; ++i) {
        const std::string text = "GigabitEthernet1/0/" + std::to_string(i);
        pdu.VarBinds.push_back({"1.3.6.1.2.1.2.2.1.2." + std::to_string(10100 + i), asn1::OctetString, text});
    }
    return pdu;
}

struct TKeys {
    std::string Auth, Priv;
};

TKeys Localise(const TLevelCase& c) {
    TKeys keys;
    if (c.Auth == TSnmpAuthProtocol::None)
        return keys;
    keys.Auth = UsmLocalizeKey(c.Auth, UsmPasswordToKey(c.Auth, "bench-auth-passphrase"), EngineId);
    if (c.Priv != TSnmpPrivProtocol::None)
        keys.Priv = UsmPrivKey(c.Auth, c.Priv, UsmPasswordToKey(c.Auth, "bench-priv-passphrase"), EngineId);
    return keys;
}

// One v3 message the way the client builds it.
std::string Encode(const TLevelCase& c, const TKeys& keys, const TSnmpPdu& pdu, std::uint64_t salt) {
    const bool auth = c.Auth != TSnmpAuthProtocol::None;
    const bool priv = c.Priv != TSnmpPrivProtocol::None;
    TSnmpV3Message m;
    m.MsgID = 4711;
    m.Flags = (auth ? usmflag::Auth : 0) | (priv ? usmflag::Priv : 0) | usmflag::Reportable;
    m.Usm.EngineId = EngineId;
    m.Usm.Boots = 3;
    m.Usm.Time = 123456;
    m.Usm.UserName = "bench";
    const std::string scoped = EncodeScopedPdu(EngineId, "", pdu);
    m.Data = priv ? UsmEncrypt(c.Priv, keys.Priv, m.Usm.Boots, m.Usm.Time, salt, scoped, m.Usm.PrivParams)
                  : scoped;
    const std::size_t digestLength = auth ? UsmDigestLength(c.Auth) : 0;
    m.Usm.AuthParams.assign(digestLength, '\0');
    std::string bytes = EncodeV3Message(m);
    if (auth)
        bytes.replace(m.AuthOffset, digestLength, UsmDigest(c.Auth, keys.Auth, bytes));
    return bytes;
}

// Takes an answer apart the way the client does; false when anything does not check out.
bool Decode(const TLevelCase& c, const TKeys& keys, const std::string& bytes, TSnmpPdu& pdu) {
    TSnmpV3Message m;
    if (!DecodeV3Message(bytes, m))
        return false;
    if (c.Auth != TSnmpAuthProtocol::None) {
        const std::size_t digestLength = UsmDigestLength(c.Auth);
        std::string zeroed = bytes;
        zeroed.replace(m.AuthOffset, digestLength, digestLength, '\0');
        if (UsmDigest(c.Auth, keys.Auth, zeroed) != m.Usm.AuthParams)
            return false;
    }
    std::string scoped = m.Data;
    if (c.Priv != TSnmpPrivProtocol::None &&
        !UsmDecrypt(c.Priv, keys.Priv, m.Usm.Boots, m.Usm.Time, m.Usm.PrivParams, m.Data, scoped))
        return false;
    std::string contextEngineId, contextName;
    return DecodeScopedPdu(scoped, contextEngineId, contextName, pdu);
}

std::string Label(const TLevelCase& c) {
    std::string label = SecurityLevelName(c.Level);
    if (c.Auth != TSnmpAuthProtocol::None)
        label += " " + AuthProtocolName(c.Auth);
    if (c.Priv != TSnmpPrivProtocol::None)
        label += "/" + PrivProtocolName(c.Priv);
    return label;
}

// A request out and a 25-row answer in: the client's share of one v3 round trip.
void BM_V3Exchange(benchmark::State& state) {
    const TLevelCase& c = Cases[state.range(0)];
    const TKeys keys = Localise(c);
    const TSnmpPdu request = BulkRequest();
    const std::string answer = Encode(c, keys, BulkAnswer(), 99);
    std::uint64_t salt = 1;
    for (auto _ : state) {
        std::string out = Encode(c, keys, request, salt++);
        benchmark::DoNotOptimize(out);
        TSnmpPdu pdu;
        if (!Decode(c, keys, answer, pdu) || pdu.VarBinds.size() != 25)
            state.SkipWithError("the answer did not decode");
        benchmark::DoNotOptimize(pdu);
    }
    state.SetLabel(Label(c));
}
BENCHMARK(BM_V3Exchange)->DenseRange(0, static_cast<int>(std::size(Cases)) - 1);

// The v2c baseline: the same request and answer without USM.
void BM_V2cExchange(benchmark::State& state) {
    const TSnmpPdu request = BulkRequest();
    const std::string answer = EncodeV2cMessage("public", BulkAnswer());
    for (auto _ : state) {
        std::string out = EncodeV2cMessage("public", request);
        benchmark::DoNotOptimize(out);
        std::string community;
        TSnmpPdu pdu;
        if (!DecodeV2cMessage(answer, community, pdu) || pdu.VarBinds.size() != 25)
            state.SkipWithError("the answer did not decode");
        benchmark::DoNotOptimize(pdu);
    }
}
BENCHMARK(BM_V2cExchange);

// Once per engine and user: password to key and localisation (the client caches the result).
void BM_V3KeyLocalisation(benchmark::State& state) {
    const TLevelCase& c = Cases[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(Localise(c));
    state.SetLabel(Label(c));
}
BENCHMARK(BM_V3KeyLocalisation)
    ->DenseRange(1, static_cast<int>(std::size(Cases)) - 1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
