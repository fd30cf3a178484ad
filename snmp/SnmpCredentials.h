#pragma once
// What a query speaks: the SNMP version and, for v3, the USM user, its security level and
// protocols, and the context. Passphrases live only in memory; nothing here prints them.
#include <cstddef>
#include <string>

enum class TSnmpVersion { V1, V2c, V3 };
enum class TSnmpSecurityLevel { NoAuthNoPriv, AuthNoPriv, AuthPriv };
enum class TSnmpAuthProtocol { None, MD5, SHA1, SHA224, SHA256, SHA384, SHA512 };
// AES192 and AES256 extend the localised key as Cisco and most switches do (the Reeder draft,
// net-snmp's "AES-192-C"/"AES-256-C", pysnmp's and snmpsim's "AES192"/"AES256"). The "-B"
// protocols extend it the Blumenthal draft's way (net-snmp's "AES-192"/"AES-256", snmpsim's
// "AES192BLMT"/"AES256BLMT").
enum class TSnmpPrivProtocol { None, DES, AES128, AES192, AES256, AES192Blumenthal, AES256Blumenthal };

// USM needs passphrases of at least this many characters.
constexpr std::size_t MinUsmPassphraseLength = 8;

struct TSnmpCredentials {
    TSnmpVersion Version = TSnmpVersion::V1;
    std::string Community = "lantor"; // v1 and v2c
    std::string User;                 // v3 from here on
    TSnmpSecurityLevel Level = TSnmpSecurityLevel::NoAuthNoPriv;
    TSnmpAuthProtocol AuthProtocol = TSnmpAuthProtocol::SHA1;
    std::string AuthPassphrase;
    TSnmpPrivProtocol PrivProtocol = TSnmpPrivProtocol::AES128;
    std::string PrivPassphrase;
    std::string Context; // v3 context name; "" is the default context
    // GetBulk rows asked per request; 0 walks with GetNext (v2c and v3 only).
    int MaxRepetitions = 25;
};

// Names as users type them: any letter case, with or without the hyphen ("sha-256", "SHA256",
// "aes", "AES-128", "2c", "authPriv"). Return false for an unknown name.
bool ParseSnmpVersion(const std::string& text, TSnmpVersion& version);
bool ParseSecurityLevel(const std::string& text, TSnmpSecurityLevel& level);
bool ParseAuthProtocol(const std::string& text, TSnmpAuthProtocol& protocol);
bool ParsePrivProtocol(const std::string& text, TSnmpPrivProtocol& protocol);

// Display names: "1", "2c", "3"; "noAuthNoPriv"...; "MD5", "SHA", "SHA-224"...; "DES", "AES", "AES-192"...
std::string SnmpVersionName(TSnmpVersion version);
std::string SecurityLevelName(TSnmpSecurityLevel level);
std::string AuthProtocolName(TSnmpAuthProtocol protocol);
std::string PrivProtocolName(TSnmpPrivProtocol protocol);

// Octets of the digest in msgAuthenticationParameters: 12 for MD5 and SHA-1, then 16, 24, 32
// and 48 for SHA-224 to SHA-512. 0 for None. Builds with and without libcrypto share it.
std::size_t UsmDigestLength(TSnmpAuthProtocol protocol);
