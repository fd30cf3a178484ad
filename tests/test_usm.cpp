// USM cryptography and the v3 message: published key-localisation and HMAC vectors, the key
// extension, the ciphers, the message layout around the digest, and the protocol names.
#include "snmp/SnmpCredentials.h"
#include "snmp/Usm.h"
#include "snmp/UsmMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Bytes(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

const std::string EngineA3 = Bytes("000000000000000000000002");

// ---- password to key and localisation ------------------------------------------------------

struct KeyCase {
    const char* Name;
    TSnmpAuthProtocol Protocol;
    const char* Ku;
    const char* Kul;
};

class KeyLocalisationTest : public testing::TestWithParam<KeyCase> {};

// MD5 and SHA-1 are the published example ("maplesyrup", engine ...02); the SHA-2 rows were
// worked out with Python's hashlib over the same definition (RFC 7860 uses the RFC 3414 steps).
TEST_P(KeyLocalisationTest, MapleSyrupGivesTheKnownKeys) {
    const std::string ku = UsmPasswordToKey(GetParam().Protocol, "maplesyrup");
    EXPECT_EQ(Hex(ku), GetParam().Ku);
    EXPECT_EQ(Hex(UsmLocalizeKey(GetParam().Protocol, ku, EngineA3)), GetParam().Kul);
}

INSTANTIATE_TEST_SUITE_P(
    Usm, KeyLocalisationTest,
    testing::Values(KeyCase{"MD5", TSnmpAuthProtocol::MD5, "9faf3283884e92834ebc9847d8edd963",
                            "526f5eed9fcce26f8964c2930787d82b"},
                    KeyCase{"SHA1", TSnmpAuthProtocol::SHA1, "9fb5cc0381497b3793528939ff788d5d79145211",
                            "6695febc9288e36282235fc7151f128497b38f3f"},
                    KeyCase{"SHA224", TSnmpAuthProtocol::SHA224,
                            "282a5867ee9aac639ad59df9572c7d3ac0fbc13a905b6df07dbbf00b",
                            "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be682075674"},
                    KeyCase{"SHA256", TSnmpAuthProtocol::SHA256,
                            "ab51014d1e077f6017df2b12bee5f5aa72993177e9bb569c4dff5a4ca0b4afac",
                            "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"},
                    KeyCase{"SHA384", TSnmpAuthProtocol::SHA384,
                            "e06eccdf2c68a06ed034723c9c26e0db3b669e1e2efed49150b55377a2e98f383c86fb8368574446"
                            "54b287c93f51ff64",
                            "3b298f16164a11184279d5432bf169e2d2a48307de02b3d3f7e2b4f36eb6f0455a53689a3937eea0"
                            "7319a633d2ccba78"},
                    KeyCase{"SHA512", TSnmpAuthProtocol::SHA512,
                            "7e4396de5aadc77be853819b98c9406265b3a9c37cc3176569847a4e4f6fba63dd3a73d04924d31a"
                            "63f95a601f9385af6be4ed"
                            "1b37f87d040f7c6ed6f8d38a91",
                            "22a5a36cedfcc085807a128d7bc6c2382167ad6c0dbc5fdff856740f3d84c099ad1ea87a8db09671"
                            "4d9788bd544047c9021e42"
                            "29ce27e4c0a69250adfcffbb0b"}),
    [](const testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.Name); });

TEST(UsmKeys, ShortPassphraseRepeatsToTheMegabyte) {
    // "ab" repeated and "abab" repeated are the same megabyte.
    EXPECT_EQ(UsmPasswordToKey(TSnmpAuthProtocol::SHA1, "ab"),
              UsmPasswordToKey(TSnmpAuthProtocol::SHA1, "abab"));
    EXPECT_NE(UsmPasswordToKey(TSnmpAuthProtocol::SHA1, "ab"),
              UsmPasswordToKey(TSnmpAuthProtocol::SHA1, "ba"));
}

// ---- privacy keys: length and the Reeder extension ----------------------------------------

struct PrivKeyCase {
    const char* Name;
    TSnmpAuthProtocol Auth;
    TSnmpPrivProtocol Priv;
    const char* Key;
};

class PrivKeyTest : public testing::TestWithParam<PrivKeyCase> {};

// A key the hash already covers is the localised key cut to length; a longer one goes on
// with the localised key of the key so far (pysnmp's and Cisco's AES-192/256), or with the
// hash of the key so far (the Blumenthal draft).
TEST_P(PrivKeyTest, LocalisedAndExtendedToTheCipher) {
    const std::string ku = UsmPasswordToKey(GetParam().Auth, "maplesyrup");
    EXPECT_EQ(Hex(UsmPrivKey(GetParam().Auth, GetParam().Priv, ku, EngineA3)), GetParam().Key);
}

INSTANTIATE_TEST_SUITE_P(
    Usm, PrivKeyTest,
    testing::Values(PrivKeyCase{"DES_MD5", TSnmpAuthProtocol::MD5, TSnmpPrivProtocol::DES,
                                "526f5eed9fcce26f8964c2930787d82b"},
                    PrivKeyCase{"AES128_SHA1", TSnmpAuthProtocol::SHA1, TSnmpPrivProtocol::AES128,
                                "6695febc9288e36282235fc7151f1284"},
                    PrivKeyCase{"AES192_SHA1", TSnmpAuthProtocol::SHA1, TSnmpPrivProtocol::AES192,
                                "6695febc9288e36282235fc7151f128497b38f3f9b8b6d78"},
                    PrivKeyCase{"AES256_MD5", TSnmpAuthProtocol::MD5, TSnmpPrivProtocol::AES256,
                                "526f5eed9fcce26f8964c2930787d82b79eff44a90650ee0a3a40abfac5acc12"},
                    PrivKeyCase{"AES256_SHA1", TSnmpAuthProtocol::SHA1, TSnmpPrivProtocol::AES256,
                                "6695febc9288e36282235fc7151f128497b38f3f9b8b6d78936ba6e7d19dfd9c"},
                    PrivKeyCase{"AES256B_MD5", TSnmpAuthProtocol::MD5, TSnmpPrivProtocol::AES256Blumenthal,
                                "526f5eed9fcce26f8964c2930787d82bfa24a92467426c2f4b09192be10dfaec"},
                    PrivKeyCase{"AES192B_SHA1", TSnmpAuthProtocol::SHA1, TSnmpPrivProtocol::AES192Blumenthal,
                                "6695febc9288e36282235fc7151f128497b38f3f505e07eb"},
                    PrivKeyCase{"AES256_SHA256", TSnmpAuthProtocol::SHA256, TSnmpPrivProtocol::AES256,
                                "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"}),
    [](const testing::TestParamInfo<PrivKeyCase>& p) { return std::string(p.param.Name); });

// ---- HMAC lengths ------------------------------------------------------------------------

struct DigestCase {
    const char* Name;
    TSnmpAuthProtocol Protocol;
    std::size_t Length;
    const char* Full; // HMAC of "what do ya want for nothing?" with key "Jefe" (RFC 2202, RFC 4231)
};

class DigestTest : public testing::TestWithParam<DigestCase> {};

TEST_P(DigestTest, PublishedHmacTruncatedToTheProtocolLength) {
    const std::string digest = UsmDigest(GetParam().Protocol, "Jefe", "what do ya want for nothing?");
    EXPECT_EQ(UsmDigestLength(GetParam().Protocol), GetParam().Length);
    EXPECT_EQ(Hex(digest), std::string(GetParam().Full).substr(0, 2 * GetParam().Length));
}

INSTANTIATE_TEST_SUITE_P(
    Usm, DigestTest,
    testing::Values(
        DigestCase{"MD5", TSnmpAuthProtocol::MD5, 12, "750c783e6ab0b503eaa86e310a5db738"},
        DigestCase{"SHA1", TSnmpAuthProtocol::SHA1, 12, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        DigestCase{"SHA224", TSnmpAuthProtocol::SHA224, 16,
                   "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44"},
        DigestCase{"SHA256", TSnmpAuthProtocol::SHA256, 24,
                   "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        DigestCase{"SHA384", TSnmpAuthProtocol::SHA384, 32,
                   "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecf"
                   "ab21649"},
        DigestCase{
            "SHA512", TSnmpAuthProtocol::SHA512, 48,
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6"
            "fdcaeab1a34d4a6b4b636e070a38bce737"}),
    [](const testing::TestParamInfo<DigestCase>& p) { return std::string(p.param.Name); });

// The key is cut from a longer hash (SHA-512 for AES-128): the rest of the hash must not stay
// behind in the returned string's spare room.
TEST(UsmKeys, PrivKeyLeavesNoHashTailInItsBuffer) {
    const std::string ku = UsmPasswordToKey(TSnmpAuthProtocol::SHA512, "maplesyrup");
    const std::string full = UsmLocalizeKey(TSnmpAuthProtocol::SHA512, ku, EngineA3);
    ASSERT_EQ(full.size(), 64u);
    const std::string key = UsmPrivKey(TSnmpAuthProtocol::SHA512, TSnmpPrivProtocol::AES128, ku, EngineA3);
    ASSERT_EQ(key, full.substr(0, 16));
    const std::string spare(key.data() + key.size(), key.capacity() - key.size());
    EXPECT_EQ(spare.find(full.substr(24, 8)), std::string::npos);
}

// ---- ciphers -----------------------------------------------------------------------------

// A known answer for each cipher, through UsmEncrypt's key slice and IV: the key holds the
// cipher's key first (DES: then the pre-IV), and boots, time and salt make the vector's IV.
struct CipherCase {
    const char* Name;
    TSnmpPrivProtocol Protocol;
    std::string Key;
    std::uint32_t Boots;
    std::uint32_t Time;
    std::uint64_t Salt;
    std::string Params;
    std::string Plain;
    std::string Cipher;
};

class CipherTest : public testing::TestWithParam<CipherCase> {};

TEST_P(CipherTest, DecryptsWhatItEncryptedAndOnlyWithTheSameKey) {
    const std::string key = Bytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const std::string plain = "a scoped PDU of 29 octets....";
    std::string params, back;
    const std::string cipher =
        UsmEncrypt(GetParam().Protocol, key, 7, 1234, 0x0102030405060708ULL, plain, params);
    ASSERT_EQ(params.size(), 8u);
    EXPECT_NE(cipher.substr(0, plain.size()), plain);
    ASSERT_TRUE(UsmDecrypt(GetParam().Protocol, key, 7, 1234, params, cipher, back));
    EXPECT_EQ(back.substr(0, plain.size()), plain);
    // Another salt or another key does not give the text back.
    std::string other = key;
    other[0] = static_cast<char>(other[0] ^ 2); // bit 0 is DES's parity bit
    std::string wrong;
    if (UsmDecrypt(GetParam().Protocol, other, 7, 1234, params, cipher, wrong)) {
        EXPECT_NE(wrong.substr(0, plain.size()), plain);
    }
    if (GetParam().Protocol == TSnmpPrivProtocol::DES) {
        EXPECT_EQ(cipher.size() % 8, 0u); // padded to whole blocks
        EXPECT_FALSE(UsmDecrypt(GetParam().Protocol, key, 7, 1234, params, cipher.substr(1), wrong));
    } else {
        EXPECT_EQ(cipher.size(), plain.size()); // CFB: no padding
    }
    EXPECT_FALSE(UsmDecrypt(GetParam().Protocol, key, 7, 1234, "short", cipher, wrong));
}

TEST_P(CipherTest, KnownAnswer) {
    const CipherCase& c = GetParam();
    std::string params, back;
    EXPECT_EQ(Hex(UsmEncrypt(c.Protocol, Bytes(c.Key), c.Boots, c.Time, c.Salt, Bytes(c.Plain), params)),
              c.Cipher);
    EXPECT_EQ(Hex(params), c.Params);
    ASSERT_TRUE(
        UsmDecrypt(c.Protocol, Bytes(c.Key), c.Boots, c.Time, Bytes(c.Params), Bytes(c.Cipher), back));
    EXPECT_EQ(Hex(back), c.Plain);
}

// SP 800-38A F.3.13, F.3.15 and F.3.17 (CFB128 encrypt): IV 000102030405060708090a0b0c0d0e0f.
const std::string AesPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                             "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
// Octets behind the cipher's key: a slice from anywhere but the start reads them.
const std::string KeyTail = "f0e1d2c3b4a5968778695a4b3c2d1e0f";

INSTANTIATE_TEST_SUITE_P(
    Usm, CipherTest,
    testing::Values(
        // FIPS 81 CBC example: key 0123456789abcdef, IV 1234567890abcdef. The pre-IV (key octets
        // 8-15) XOR the privacy parameters (boots 7, low salt 05060708) make that IV.
        CipherCase{"DES", TSnmpPrivProtocol::DES, "0123456789abcdef1234567f95adcae7", 7, 1234,
                   0x0102030405060708ULL, "0000000705060708",
                   "4e6f77206973207468652074696d6520666f7220616c6c20",
                   "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
        CipherCase{"AES128", TSnmpPrivProtocol::AES128, "2b7e151628aed2a6abf7158809cf4f3c" + KeyTail,
                   0x00010203, 0x04050607, 0x08090a0b0c0d0e0fULL, "08090a0b0c0d0e0f", AesPlain,
                   "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
                   "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
        CipherCase{"AES192", TSnmpPrivProtocol::AES192,
                   "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b" + KeyTail, 0x00010203, 0x04050607,
                   0x08090a0b0c0d0e0fULL, "08090a0b0c0d0e0f", AesPlain,
                   "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a"
                   "2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa042ae8fba584b09ff"},
        CipherCase{"AES256", TSnmpPrivProtocol::AES256,
                   "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4" + KeyTail, 0x00010203,
                   0x04050607, 0x08090a0b0c0d0e0fULL, "08090a0b0c0d0e0f", AesPlain,
                   "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
                   "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471"}),
    [](const testing::TestParamInfo<CipherCase>& p) { return std::string(p.param.Name); });

// AES-128-CFB with the RFC 3826 IV (boots, time, salt): the first block against the FIPS-197
// cipher of that IV, worked out by hand from the published AES-128 example key.
TEST(UsmCipher, AesIvIsBootsTimeAndSalt) {
    const std::string key = Bytes("000102030405060708090a0b0c0d0e0f");
    std::string params;
    // IV 00112233 44556677 8899aabbccddeeff is FIPS-197's plaintext; its cipher is 69c4e0d8...
    const std::string zeros(16, '\0');
    const std::string cipher = UsmEncrypt(TSnmpPrivProtocol::AES128, key, 0x00112233, 0x44556677,
                                          0x8899aabbccddeeffULL, zeros, params);
    EXPECT_EQ(Hex(params), "8899aabbccddeeff");
    EXPECT_EQ(Hex(cipher), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

// ---- the v3 message ------------------------------------------------------------------------

TEST(UsmMessage, EncodesAndDecodesWithTheDigestWhereItSays) {
    TSnmpV3Message m;
    m.MsgID = 0x12345;
    m.Flags = usmflag::Auth | usmflag::Priv | usmflag::Reportable;
    m.Usm.EngineId = EngineA3;
    m.Usm.Boots = 3;
    m.Usm.Time = 987654;
    m.Usm.UserName = "portledger";
    m.Usm.AuthParams.assign(12, '\0');
    m.Usm.PrivParams = Bytes("0000000300000001");
    m.Data = std::string(40, 'x'); // stands in for the encrypted scoped PDU
    std::string bytes = EncodeV3Message(m);
    bytes.replace(m.AuthOffset, 12, "DIGEST-12345");

    TSnmpV3Message back;
    ASSERT_TRUE(DecodeV3Message(bytes, back));
    EXPECT_EQ(back.MsgID, m.MsgID);
    EXPECT_EQ(back.MaxSize, UsmMaxMessageSize);
    EXPECT_EQ(back.Flags, m.Flags);
    EXPECT_EQ(Hex(back.Usm.EngineId), Hex(EngineA3));
    EXPECT_EQ(back.Usm.Boots, 3u);
    EXPECT_EQ(back.Usm.Time, 987654u);
    EXPECT_EQ(back.Usm.UserName, "portledger");
    EXPECT_EQ(back.Usm.AuthParams, "DIGEST-12345");
    EXPECT_EQ(back.AuthOffset, m.AuthOffset);
    EXPECT_EQ(back.Usm.PrivParams, m.Usm.PrivParams);
    EXPECT_EQ(back.Data, m.Data);
    // Every shorter prefix is refused rather than read past.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(DecodeV3Message(bytes.substr(0, n), back)) << n;
}

TEST(UsmMessage, PlainScopedPduKeepsContextAndPdu) {
    TSnmpPdu pdu;
    pdu.Type = 0xA5;
    pdu.RequestID = 77;
    pdu.ErrorIndex = 25;
    pdu.VarBinds.push_back({"1.3.6.1.2.1.17.4.3.1.2", 0x05, ""});
    TSnmpV3Message m;
    m.MsgID = 5;
    m.Flags = usmflag::Reportable;
    m.Usm.UserName = "u";
    m.Data = EncodeScopedPdu(EngineA3, "vlan-20", pdu);
    const std::string bytes = EncodeV3Message(m);
    TSnmpV3Message back;
    ASSERT_TRUE(DecodeV3Message(bytes, back));
    std::string engine, context;
    TSnmpPdu got;
    // DES padding behind the scoped PDU is ignored.
    ASSERT_TRUE(DecodeScopedPdu(back.Data + std::string(5, '\0'), engine, context, got));
    EXPECT_EQ(Hex(engine), Hex(EngineA3));
    EXPECT_EQ(context, "vlan-20");
    EXPECT_EQ(got.Type, 0xA5);
    EXPECT_EQ(got.RequestID, 77);
    EXPECT_EQ(got.ErrorIndex, 25);
    ASSERT_EQ(got.VarBinds.size(), 1u);
    EXPECT_EQ(got.VarBinds[0].Oid, "1.3.6.1.2.1.17.4.3.1.2");
}

// A request net-snmp's snmpget sent: authPriv, user "portledger", SHA and AES with the
// passphrase "maplesyrup" for both, engine ...02, boots 0, time 0, context "ctx1", a Get of
// sysName.0. Its digest must verify with the published SHA key, its scoped PDU decrypt with
// the key cut to 16 octets, and our encoder must give the same octets back.
TEST(UsmMessage, NetSnmpAuthPrivRequestVerifiesDecryptsAndReencodes) {
    const std::string netsnmp = Bytes("3081880201033011020418c82daf020300ffe3040107020103043a3038040c00"
                                      "0000000000000000000002020100020100040a706f72746c6564676572040c74"
                                      "7d21684f8bb2dac3fccae10408a410f2290b763a250434dac45c04de1ed477ae"
                                      "246d454beb029c866c5e4c46893c73329a002fd6f5c4581829105c5f58998788"
                                      "b818688862a9c866a053f1");
    TSnmpV3Message m;
    ASSERT_TRUE(DecodeV3Message(netsnmp, m));
    EXPECT_EQ(m.MsgID, 0x18C82DAF);
    EXPECT_EQ(m.Flags, usmflag::Auth | usmflag::Priv | usmflag::Reportable);
    EXPECT_EQ(m.Usm.UserName, "portledger");
    EXPECT_EQ(Hex(m.Usm.EngineId), "000000000000000000000002");

    const std::string ku = UsmPasswordToKey(TSnmpAuthProtocol::SHA1, "maplesyrup");
    const std::string authKey = UsmLocalizeKey(TSnmpAuthProtocol::SHA1, ku, m.Usm.EngineId);
    ASSERT_EQ(Hex(authKey), "6695febc9288e36282235fc7151f128497b38f3f");
    std::string zeroed = netsnmp;
    zeroed.replace(m.AuthOffset, 12, 12, '\0');
    EXPECT_EQ(Hex(UsmDigest(TSnmpAuthProtocol::SHA1, authKey, zeroed)), Hex(m.Usm.AuthParams));

    const std::string privKey =
        UsmPrivKey(TSnmpAuthProtocol::SHA1, TSnmpPrivProtocol::AES128, ku, m.Usm.EngineId);
    std::string scoped;
    ASSERT_TRUE(UsmDecrypt(TSnmpPrivProtocol::AES128, privKey, m.Usm.Boots, m.Usm.Time, m.Usm.PrivParams,
                           m.Data, scoped));
    std::string contextEngine, context;
    TSnmpPdu pdu;
    ASSERT_TRUE(DecodeScopedPdu(scoped, contextEngine, context, pdu));
    EXPECT_EQ(Hex(contextEngine), "000000000000000000000002");
    EXPECT_EQ(context, "ctx1");
    EXPECT_EQ(pdu.Type, 0xA0);
    ASSERT_EQ(pdu.VarBinds.size(), 1u);
    EXPECT_EQ(pdu.VarBinds[0].Oid, "1.3.6.1.2.1.1.5.0");

    // Our encoder, with the same fields and the same salt, gives the same octets.
    TSnmpV3Message again = m;
    again.Usm.AuthParams.assign(12, '\0');
    std::string params;
    const std::uint64_t salt = std::stoull(Hex(m.Usm.PrivParams), nullptr, 16);
    again.Data = UsmEncrypt(TSnmpPrivProtocol::AES128, privKey, 0, 0, salt,
                            EncodeScopedPdu(contextEngine, context, pdu), params);
    EXPECT_EQ(params, m.Usm.PrivParams);
    std::string bytes = EncodeV3Message(again);
    bytes.replace(again.AuthOffset, 12, UsmDigest(TSnmpAuthProtocol::SHA1, authKey, bytes));
    EXPECT_EQ(Hex(bytes), Hex(netsnmp));
}

// ---- names as users type them -----------------------------------------------------------

TEST(SnmpCredentialNames, AnyCaseWithOrWithoutHyphen) {
    struct AuthName {
        const char* Text;
        TSnmpAuthProtocol Protocol;
    };
    for (const AuthName& c :
         {AuthName{"md5", TSnmpAuthProtocol::MD5}, AuthName{"SHA", TSnmpAuthProtocol::SHA1},
          AuthName{"sha-1", TSnmpAuthProtocol::SHA1}, AuthName{"Sha-224", TSnmpAuthProtocol::SHA224},
          AuthName{"SHA256", TSnmpAuthProtocol::SHA256}, AuthName{"sha384", TSnmpAuthProtocol::SHA384},
          AuthName{"SHA-512", TSnmpAuthProtocol::SHA512}}) {
        TSnmpAuthProtocol p = TSnmpAuthProtocol::None;
        EXPECT_TRUE(ParseAuthProtocol(c.Text, p)) << c.Text;
        EXPECT_EQ(p, c.Protocol) << c.Text;
        TSnmpAuthProtocol again = TSnmpAuthProtocol::None;
        EXPECT_TRUE(ParseAuthProtocol(AuthProtocolName(p), again));
        EXPECT_EQ(again, p);
    }
    struct PrivName {
        const char* Text;
        TSnmpPrivProtocol Protocol;
    };
    for (const PrivName& c :
         {PrivName{"des", TSnmpPrivProtocol::DES}, PrivName{"AES", TSnmpPrivProtocol::AES128},
          PrivName{"aes-128", TSnmpPrivProtocol::AES128}, PrivName{"Aes192", TSnmpPrivProtocol::AES192},
          PrivName{"AES-256", TSnmpPrivProtocol::AES256},
          PrivName{"aes-256-b", TSnmpPrivProtocol::AES256Blumenthal}}) {
        TSnmpPrivProtocol p = TSnmpPrivProtocol::None;
        EXPECT_TRUE(ParsePrivProtocol(c.Text, p)) << c.Text;
        EXPECT_EQ(p, c.Protocol) << c.Text;
    }
    TSnmpSecurityLevel level{};
    EXPECT_TRUE(ParseSecurityLevel("AUTHPRIV", level));
    EXPECT_EQ(level, TSnmpSecurityLevel::AuthPriv);
    TSnmpVersion version{};
    EXPECT_TRUE(ParseSnmpVersion("2C", version));
    EXPECT_EQ(version, TSnmpVersion::V2c);
    TSnmpAuthProtocol unknown{};
    EXPECT_FALSE(ParseAuthProtocol("sha3", unknown));
    TSnmpPrivProtocol unknownPriv{};
    EXPECT_FALSE(ParsePrivProtocol("3des", unknownPriv));
    EXPECT_FALSE(ParseSnmpVersion("2", version));
}

} // namespace
