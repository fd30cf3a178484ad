// The USM for builds without OpenSSL's libcrypto (the Windows cross build: Debian ships no
// libcrypto for mingw-w64). SNMP v1 and v2c work as everywhere; a v3 request fails with this text
// before anything is sent.
#include "snmp/Usm.h"

#include "platform/Exceptions.h"

namespace {

[[noreturn]] void Unavailable() {
    throw vt::Exception("SNMP v3 is not available in this build (it was built without OpenSSL).");
}

} // namespace

std::string UsmPasswordToKey(TSnmpAuthProtocol, std::string_view) {
    Unavailable();
}

std::string UsmLocalizeKey(TSnmpAuthProtocol, std::string_view, std::string_view) {
    Unavailable();
}

std::string UsmPrivKey(TSnmpAuthProtocol, TSnmpPrivProtocol, std::string_view, std::string_view) {
    Unavailable();
}

std::string UsmDigest(TSnmpAuthProtocol, std::string_view, std::string_view) {
    Unavailable();
}

std::string UsmEncrypt(TSnmpPrivProtocol, std::string_view, std::uint32_t, std::uint32_t, std::uint64_t,
                       std::string_view, std::string&) {
    Unavailable();
}

bool UsmDecrypt(TSnmpPrivProtocol, std::string_view, std::uint32_t, std::uint32_t, std::string_view,
                std::string_view, std::string&) {
    Unavailable();
}

void UsmWipe(void* data, std::size_t size) {
    volatile unsigned char* p = static_cast<unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

bool UsmSameDigest(const void* a, const void* b, std::size_t size) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    unsigned char diff = 0;
    for (std::size_t i = 0; i < size; ++i)
        diff = static_cast<unsigned char>(diff | (x[i] ^ y[i]));
    return diff == 0;
}
