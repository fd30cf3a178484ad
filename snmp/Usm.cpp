/*
 * Turns a passphrase into keys bound to one SNMP engine, and uses those keys to sign, encrypt and
 * decrypt messages. UsmPasswordToKey comes first; its result goes to UsmLocalizeKey for the digest
 * key and to UsmPrivKey, which localises it itself, for the cipher key. Encryption and decryption
 * share CipherInputs and RunCipher, so both sides build the same key and IV from the same boots,
 * time and salt. The only state kept between calls is the OpenSSL library context, and local key
 * buffers are wiped once they have been used.
 */
#include "snmp/Usm.h"

#include "platform/Exceptions.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

namespace {

// The names serve both the digest fetch and the HMAC call. None throws, so no hash is ever
// computed for a user without authentication.
const char* DigestName(TSnmpAuthProtocol protocol) {
    switch (protocol) {
    case TSnmpAuthProtocol::MD5:
        return "MD5";
    case TSnmpAuthProtocol::SHA1:
        return "SHA1";
    case TSnmpAuthProtocol::SHA224:
        return "SHA224";
    case TSnmpAuthProtocol::SHA256:
        return "SHA256";
    case TSnmpAuthProtocol::SHA384:
        return "SHA384";
    case TSnmpAuthProtocol::SHA512:
        return "SHA512";
    case TSnmpAuthProtocol::None:
        break;
    }
    throw vt::Exception("SNMP v3: no authentication protocol chosen.");
}

// Single DES lives in OpenSSL 3's legacy provider. A library context of our own loads it, so
// that the program's other OpenSSL users keep the default configuration.
OSSL_LIB_CTX* CryptoContext() {
    // A static local is initialised once even when several threads arrive together, and the
    // context then lives as long as the process.
    static OSSL_LIB_CTX* context = [] {
        OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
        // Once a provider is loaded by name, OpenSSL no longer loads the default one by itself.
        // Without this line the context would offer DES but neither AES nor the SHA digests.
        OSSL_PROVIDER_load(ctx, "default");
        OSSL_PROVIDER_load(ctx, "legacy");
        return ctx;
    }();
    return context;
}

// These deleters let unique_ptr release the OpenSSL objects on each way out, including when Check
// throws halfway through a hash.
struct TMdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct TMdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct TCipherDeleter {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct TCipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

std::unique_ptr<EVP_MD, TMdDeleter> FetchDigest(TSnmpAuthProtocol protocol) {
    std::unique_ptr<EVP_MD, TMdDeleter> md(EVP_MD_fetch(CryptoContext(), DigestName(protocol), nullptr));
    if (!md)
        throw vt::Exception(std::string("SNMP v3: OpenSSL offers no ") + DigestName(protocol) + ".");
    return md;
}

// Only for OpenSSL calls that report success as exactly 1; zero and negative results both throw.
void Check(int ok) {
    if (ok != 1)
        throw vt::Exception("SNMP v3: an OpenSSL call failed.");
}

std::string Hash(TSnmpAuthProtocol protocol, std::string_view data) {
    auto md = FetchDigest(protocol);
    std::unique_ptr<EVP_MD_CTX, TMdCtxDeleter> ctx(EVP_MD_CTX_new());
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    Check(EVP_DigestInit_ex(ctx.get(), md.get(), nullptr));
    Check(EVP_DigestUpdate(ctx.get(), data.data(), data.size()));
    Check(EVP_DigestFinal_ex(ctx.get(), out, &length));
    std::string hash(reinterpret_cast<char*>(out), length);
    OPENSSL_cleanse(out, sizeof out);
    return hash;
}

// The octets of localised key a protocol takes, which for DES is twice the cipher's own 8-octet
// key. None gives 0, so a length check alone does not reject it; CipherName does, by throwing.
std::size_t PrivKeyLength(TSnmpPrivProtocol protocol) {
    switch (protocol) {
    case TSnmpPrivProtocol::DES:
    case TSnmpPrivProtocol::AES128:
        return 16;
    case TSnmpPrivProtocol::AES192:
    case TSnmpPrivProtocol::AES192Blumenthal:
        return 24;
    case TSnmpPrivProtocol::AES256:
    case TSnmpPrivProtocol::AES256Blumenthal:
        return 32;
    case TSnmpPrivProtocol::None:
        break;
    }
    return 0;
}

const char* CipherName(TSnmpPrivProtocol protocol) {
    switch (protocol) {
    case TSnmpPrivProtocol::DES:
        return "DES-CBC";
    case TSnmpPrivProtocol::AES128:
        return "AES-128-CFB";
    case TSnmpPrivProtocol::AES192:
    case TSnmpPrivProtocol::AES192Blumenthal:
        return "AES-192-CFB";
    case TSnmpPrivProtocol::AES256:
    case TSnmpPrivProtocol::AES256Blumenthal:
        return "AES-256-CFB";
    case TSnmpPrivProtocol::None:
        break;
    }
    throw vt::Exception("SNMP v3: no privacy protocol chosen.");
}

// Appends the most significant octet first, whatever the machine's byte order: 0x01020304 becomes
// 01 02 03 04.
void PutUint32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// Key and IV as the protocol builds them; false when the inputs do not fit.
bool CipherInputs(TSnmpPrivProtocol protocol, std::string_view key, std::uint32_t boots, std::uint32_t time,
                  std::string_view privParams, std::string& cipherKey, std::string& iv) {
    // When decrypting, privParams comes from the caller, so a wrong length is reported by the
    // result and not thrown. A key longer than needed is accepted and its tail ignored.
    if (privParams.size() != 8 || key.size() < PrivKeyLength(protocol))
        return false;
    if (protocol == TSnmpPrivProtocol::DES) {
        // The first 8 octets are the key, the next 8 the pre-IV, XORed with the salt.
        cipherKey.assign(key.substr(0, 8));
        iv.assign(key.substr(8, 8));
        for (std::size_t i = 0; i < 8; ++i)
            iv[i] = static_cast<char>(iv[i] ^ privParams[i]);
        return true;
    }
    // The AES IV is 4 octets of boots, 4 of time and the 8 of salt, 16 in all, which is one AES
    // block. A receiver using other boots or time than the sender gets a different IV.
    cipherKey.assign(key.substr(0, PrivKeyLength(protocol)));
    iv.clear();
    PutUint32(iv, boots);
    PutUint32(iv, time);
    iv.append(privParams);
    return true;
}

bool RunCipher(TSnmpPrivProtocol protocol, const std::string& key, const std::string& iv, std::string_view in,
               bool encrypt, std::string& out) {
    std::unique_ptr<EVP_CIPHER, TCipherDeleter> cipher(
        EVP_CIPHER_fetch(CryptoContext(), CipherName(protocol), nullptr));
    if (!cipher)
        throw vt::Exception(std::string("SNMP v3: OpenSSL offers no ") + CipherName(protocol) + ".");
    std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), k, v, encrypt ? 1 : 0, nullptr) != 1)
        return false;
    // Has to follow the init, which gives the context its cipher. With padding left on, encryption
    // would add octets the caller did not ask for, and decryption would reject text that lacks
    // them.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // One spare block of 16 octets covers what the final call may write; the resize below cuts the
    // string to what was really produced.
    out.assign(in.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
        return false;
    out.resize(static_cast<std::size_t>(n1 + n2));
    return true;
}

} // namespace

std::string UsmPasswordToKey(TSnmpAuthProtocol protocol, std::string_view passphrase) {
    // An empty passphrase would also make the modulo below divide by zero.
    if (passphrase.empty())
        throw vt::Exception("SNMP v3: the passphrase is empty.");
    auto md = FetchDigest(protocol);
    std::unique_ptr<EVP_MD_CTX, TMdCtxDeleter> ctx(EVP_MD_CTX_new());
    Check(EVP_DigestInit_ex(ctx.get(), md.get(), nullptr));
    // Feed the passphrase repeated to 1 MB in 64-octet pieces.
    constexpr std::size_t Total = 1048576;
    char block[64];
    // The index runs on across blocks, so the repetition has no seam: with a 5-octet passphrase
    // the second block starts at index 64, the passphrase's fifth octet. 1,048,576 octets make
    // 16,384 updates.
    std::size_t index = 0;
    for (std::size_t done = 0; done < Total; done += sizeof block) {
        for (char& c : block)
            c = passphrase[index++ % passphrase.size()];
        Check(EVP_DigestUpdate(ctx.get(), block, sizeof block));
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    Check(EVP_DigestFinal_ex(ctx.get(), out, &length));
    std::string key(reinterpret_cast<char*>(out), length);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(out, sizeof out);
    return key;
}

std::string UsmLocalizeKey(TSnmpAuthProtocol protocol, std::string_view ku, std::string_view engineId) {
    std::string data;
    data.reserve(2 * ku.size() + engineId.size()); // one buffer: no copy of Ku left behind
    data.append(ku).append(engineId).append(ku);
    std::string key = Hash(protocol, data);
    OPENSSL_cleanse(data.data(), data.size());
    return key;
}

std::string UsmPrivKey(TSnmpAuthProtocol auth, TSnmpPrivProtocol priv, std::string_view ku,
                       std::string_view engineId) {
    const std::size_t needed = PrivKeyLength(priv);
    const bool blumenthal =
        priv == TSnmpPrivProtocol::AES192Blumenthal || priv == TSnmpPrivProtocol::AES256Blumenthal;
    // Room for the last hash from the start, so that no reallocation leaves key bytes behind;
    // the whole buffer, the hash's tail past the key included, is wiped.
    std::string key;
    key.reserve(needed + EVP_MAX_MD_SIZE);
    // ku is the key before localisation. Passing an already localised key would localise it twice
    // and give a key the other side does not have.
    std::string part = UsmLocalizeKey(auth, ku, engineId);
    // SHA-1 with AES-256 needs 32 octets: the first pass gives 20, the second brings it to 40, and
    // the first 32 are kept. A hash that is long enough leaves the loop on the first pass.
    for (;;) {
        key += part;
        OPENSSL_cleanse(part.data(), part.size());
        if (key.size() >= needed)
            break;
        // Both ways take the whole key so far as input, but they yield different octets, so both
        // ends must use the same variant.
        if (blumenthal) {
            part = Hash(auth, key);
        } else {
            std::string extended = UsmPasswordToKey(auth, key);
            part = UsmLocalizeKey(auth, extended, engineId);
            OPENSSL_cleanse(extended.data(), extended.size());
        }
    }
    std::string result(key.data(), needed);
    OPENSSL_cleanse(key.data(), key.size());
    return result;
}

std::string UsmDigest(TSnmpAuthProtocol protocol, std::string_view key, std::string_view message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    if (EVP_Q_mac(CryptoContext(), "HMAC", nullptr, DigestName(protocol), nullptr, key.data(), key.size(),
                  reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, sizeof out,
                  &length) == nullptr)
        throw vt::Exception("SNMP v3: an OpenSSL call failed.");
    // HMAC yields the full hash length; only the leading octets travel in the message.
    std::string digest(reinterpret_cast<char*>(out), UsmDigestLength(protocol));
    OPENSSL_cleanse(out, sizeof out);
    return digest;
}

// The salt must be new for each message under one key, since a repeated salt with the same boots
// and time repeats the IV.
std::string UsmEncrypt(TSnmpPrivProtocol protocol, std::string_view key, std::uint32_t boots,
                       std::uint32_t time, std::uint64_t salt, std::string_view plaintext,
                       std::string& privParams) {
    privParams.clear();
    // With boots 3 and salt 0x0000000100000002, DES sends 00000003 00000002 and AES sends 00000001
    // 00000002. For DES the upper half of the salt has no effect.
    if (protocol == TSnmpPrivProtocol::DES) {
        PutUint32(privParams, boots);
        PutUint32(privParams, static_cast<std::uint32_t>(salt));
    } else {
        PutUint32(privParams, static_cast<std::uint32_t>(salt >> 32));
        PutUint32(privParams, static_cast<std::uint32_t>(salt));
    }
    std::string cipherKey, iv, padded(plaintext), out;
    // 21 octets grow to 24, while 24 stay 24. The zeros are not removed by UsmDecrypt, so the
    // reader must find the end from the PDU's own length.
    if (protocol == TSnmpPrivProtocol::DES && padded.size() % 8 != 0)
        padded.append(8 - padded.size() % 8, '\0');
    if (!CipherInputs(protocol, key, boots, time, privParams, cipherKey, iv) ||
        !RunCipher(protocol, cipherKey, iv, padded, true, out))
        throw vt::Exception("SNMP v3: the scoped PDU could not be encrypted.");
    OPENSSL_cleanse(cipherKey.data(), cipherKey.size());
    return out;
}

// True means only that the lengths fitted and the cipher ran. A wrong key also gives true, with
// garbage as plaintext, so authenticity has to come from the digest. An unavailable cipher or
// protocol None throws once the inputs fit.
bool UsmDecrypt(TSnmpPrivProtocol protocol, std::string_view key, std::uint32_t boots, std::uint32_t time,
                std::string_view privParams, std::string_view ciphertext, std::string& plaintext) {
    std::string cipherKey, iv;
    if (protocol == TSnmpPrivProtocol::DES && ciphertext.size() % 8 != 0)
        return false;
    if (!CipherInputs(protocol, key, boots, time, privParams, cipherKey, iv))
        return false;
    const bool ok = RunCipher(protocol, cipherKey, iv, ciphertext, false, plaintext);
    OPENSSL_cleanse(cipherKey.data(), cipherKey.size());
    return ok;
}

void UsmWipe(void* data, std::size_t size) {
    OPENSSL_cleanse(data, size);
}

// Both buffers must hold at least size octets; a size of 0 compares as equal.
bool UsmSameDigest(const void* a, const void* b, std::size_t size) {
    return CRYPTO_memcmp(a, b, size) == 0;
}
