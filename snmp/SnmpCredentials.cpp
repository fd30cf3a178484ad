/*
 * Turns the setting names a user types into SNMP enum values and back, and tells how long the
 * digest of each authentication protocol is. The parsers share one lookup, which folds the typed
 * text and compares it with a short table. The name functions are switches whose results, apart
 * from "none" and "?", the matching parser accepts again. No state is kept between calls, so their
 * order does not matter.
 */
#include "snmp/SnmpCredentials.h"

#include <cctype>
#include <initializer_list>
#include <utility>

namespace {

// Lower case without hyphens, so that "SHA-256" and "sha256" meet.
std::string Folded(const std::string& text) {
    std::string out;
    // The loop variable is unsigned because std::tolower is undefined for a negative value, which
    // a plain char from 0x80 up can give. Only hyphens are dropped; a blank stays and makes the
    // name unknown.
    for (unsigned char c : text)
        if (c != '-')
            out += static_cast<char>(std::tolower(c));
    return out;
}

// The table's names must already be in lower case without hyphens, since only the typed text is
// folded: a key "SHA-1" would match nothing. value is written on a match alone, so a caller's
// default survives an unknown name.
template <typename T>
bool Lookup(const std::string& text, std::initializer_list<std::pair<const char*, T>> names, T& value) {
    const std::string folded = Folded(text);
    for (const auto& [name, v] : names)
        if (folded == name) {
            value = v;
            return true;
        }
    return false;
}

} // namespace

// "2C" folds to "2c" and is found; "v2c" keeps its letter v and is refused.
bool ParseSnmpVersion(const std::string& text, TSnmpVersion& version) {
    return Lookup<TSnmpVersion>(
        text, {{"1", TSnmpVersion::V1}, {"2c", TSnmpVersion::V2c}, {"3", TSnmpVersion::V3}}, version);
}

bool ParseSecurityLevel(const std::string& text, TSnmpSecurityLevel& level) {
    return Lookup<TSnmpSecurityLevel>(text,
                                      {{"noauthnopriv", TSnmpSecurityLevel::NoAuthNoPriv},
                                       {"authnopriv", TSnmpSecurityLevel::AuthNoPriv},
                                       {"authpriv", TSnmpSecurityLevel::AuthPriv}},
                                      level);
}

// None has no entry, so "none" returns false and leaves protocol as it was. "SHA-1" folds to
// "sha1" and gives the same value as "sha".
bool ParseAuthProtocol(const std::string& text, TSnmpAuthProtocol& protocol) {
    return Lookup<TSnmpAuthProtocol>(text,
                                     {{"md5", TSnmpAuthProtocol::MD5},
                                      {"sha", TSnmpAuthProtocol::SHA1},
                                      {"sha1", TSnmpAuthProtocol::SHA1},
                                      {"sha224", TSnmpAuthProtocol::SHA224},
                                      {"sha256", TSnmpAuthProtocol::SHA256},
                                      {"sha384", TSnmpAuthProtocol::SHA384},
                                      {"sha512", TSnmpAuthProtocol::SHA512}},
                                     protocol);
}

// A plain "aes" means the 128-bit key. The final b picks the Blumenthal key extension: "AES-256-B"
// folds to "aes256b", while "AES-256-C" folds to "aes256c" and is refused.
bool ParsePrivProtocol(const std::string& text, TSnmpPrivProtocol& protocol) {
    return Lookup<TSnmpPrivProtocol>(text,
                                     {{"des", TSnmpPrivProtocol::DES},
                                      {"aes", TSnmpPrivProtocol::AES128},
                                      {"aes128", TSnmpPrivProtocol::AES128},
                                      {"aes192", TSnmpPrivProtocol::AES192},
                                      {"aes256", TSnmpPrivProtocol::AES256},
                                      {"aes192b", TSnmpPrivProtocol::AES192Blumenthal},
                                      {"aes256b", TSnmpPrivProtocol::AES256Blumenthal}},
                                     protocol);
}

std::string SnmpVersionName(TSnmpVersion version) {
    switch (version) {
    case TSnmpVersion::V1:
        return "1";
    case TSnmpVersion::V2c:
        return "2c";
    case TSnmpVersion::V3:
        return "3";
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return "?";
}

std::string SecurityLevelName(TSnmpSecurityLevel level) {
    switch (level) {
    case TSnmpSecurityLevel::NoAuthNoPriv:
        return "noAuthNoPriv";
    case TSnmpSecurityLevel::AuthNoPriv:
        return "authNoPriv";
    case TSnmpSecurityLevel::AuthPriv:
        return "authPriv";
    }
    return "?";
}

// SHA1 is shown as "SHA", which ParseAuthProtocol maps back to SHA1.
std::string AuthProtocolName(TSnmpAuthProtocol protocol) {
    switch (protocol) {
    case TSnmpAuthProtocol::None:
        return "none";
    case TSnmpAuthProtocol::MD5:
        return "MD5";
    case TSnmpAuthProtocol::SHA1:
        return "SHA";
    case TSnmpAuthProtocol::SHA224:
        return "SHA-224";
    case TSnmpAuthProtocol::SHA256:
        return "SHA-256";
    case TSnmpAuthProtocol::SHA384:
        return "SHA-384";
    case TSnmpAuthProtocol::SHA512:
        return "SHA-512";
    }
    return "?";
}

std::string PrivProtocolName(TSnmpPrivProtocol protocol) {
    switch (protocol) {
    case TSnmpPrivProtocol::None:
        return "none";
    case TSnmpPrivProtocol::DES:
        return "DES";
    case TSnmpPrivProtocol::AES128:
        return "AES";
    case TSnmpPrivProtocol::AES192:
        return "AES-192";
    case TSnmpPrivProtocol::AES256:
        return "AES-256";
    case TSnmpPrivProtocol::AES192Blumenthal:
        return "AES-192-B";
    case TSnmpPrivProtocol::AES256Blumenthal:
        return "AES-256-B";
    }
    return "?";
}

// The full hash is cut to this length: SHA-256 makes 32 octets, of which 24 are sent. MD5 (16) and
// SHA-1 (20) are both cut to 12.
std::size_t UsmDigestLength(TSnmpAuthProtocol protocol) {
    switch (protocol) {
    case TSnmpAuthProtocol::MD5:
    case TSnmpAuthProtocol::SHA1:
        return 12;
    case TSnmpAuthProtocol::SHA224:
        return 16;
    case TSnmpAuthProtocol::SHA256:
        return 24;
    case TSnmpAuthProtocol::SHA384:
        return 32;
    case TSnmpAuthProtocol::SHA512:
        return 48;
    case TSnmpAuthProtocol::None:
        break;
    }
    return 0;
}
