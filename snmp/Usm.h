#pragma once
// The User-based Security Model's cryptography (RFC 3414, RFC 3826, RFC 7860): password to key,
// key localisation, the truncated HMAC digests and the privacy ciphers. Everything through
// OpenSSL's EVP interface; no hash or cipher is written here.
#include "snmp/SnmpCredentials.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Ku: the hash of the passphrase repeated to 1,048,576 octets.
std::string UsmPasswordToKey(TSnmpAuthProtocol protocol, std::string_view passphrase);

// Kul = H(Ku || engineID || Ku).
std::string UsmLocalizeKey(TSnmpAuthProtocol protocol, std::string_view ku, std::string_view engineId);

// The localised privacy key, as long as the cipher needs (16 octets for DES: key and pre-IV).
// When the hash is shorter than that (AES-192/256 over MD5 or SHA-1), the key is extended the
// Reeder way: the whole key so far is taken as a passphrase, turned into a key, localised and
// appended, until it is long enough. The Blumenthal protocols append the hash of the key so far.
std::string UsmPrivKey(TSnmpAuthProtocol auth, TSnmpPrivProtocol priv, std::string_view ku,
                       std::string_view engineId);

// HMAC of the whole message with the localised key, truncated to UsmDigestLength.
std::string UsmDigest(TSnmpAuthProtocol protocol, std::string_view key, std::string_view message);

// Encrypts a scoped PDU. salt is the local counter; privParams receives the 8 octets that go
// into msgPrivacyParameters. DES pads to whole blocks; AES (CFB-128) does not pad.
std::string UsmEncrypt(TSnmpPrivProtocol protocol, std::string_view key, std::uint32_t boots,
                       std::uint32_t time, std::uint64_t salt, std::string_view plaintext,
                       std::string& privParams);

// Decrypts; false when the parameters or the length do not fit the cipher.
bool UsmDecrypt(TSnmpPrivProtocol protocol, std::string_view key, std::uint32_t boots, std::uint32_t time,
                std::string_view privParams, std::string_view ciphertext, std::string& plaintext);

// Overwrites key material in a way the optimiser keeps (OPENSSL_cleanse).
void UsmWipe(void* data, std::size_t size);

// Compares two digests in a time that does not depend on where they differ (CRYPTO_memcmp).
bool UsmSameDigest(const void* a, const void* b, std::size_t size);
