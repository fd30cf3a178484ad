// The UDL reader and the connection-string parser on arbitrary bytes: decoding always yields
// UTF-8, parsing fails only with vt::Exception, keys come out trimmed and non-empty, and the
// canonical (all values quoted) form parses back to the same pairs.
#include "platform/Exceptions.h"
#include "platform/TextList.h"
#include "platform/database/ConnectionString.h"
#include "platform/database/Providers.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80             ? 1
                                : (c & 0xE0) == 0xC0 ? 2
                                : (c & 0xF0) == 0xE0 ? 3
                                : (c & 0xF8) == 0xF0 ? 4
                                                     : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

std::string Canonical(const vt::TConnectionProperties& props) {
    std::string text;
    for (const auto& [key, value] : props.Items()) {
        for (char c : key)
            text += c == '=' ? std::string("==") : std::string(1, c);
        text += "=\"";
        for (char c : value)
            text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += "\";";
    }
    return text;
}

// The mask "****" next to a secret's own stars can spell the secret again ("x**yy" with the
// secret "**y" gives "x****y") without any of its bytes left. So the leak check renames the
// secret's stars to a byte it does not hold: the matches stay where they were, and the mask can
// no longer recreate the secret.
void CheckScrubbed(const std::string& secret) {
    if (secret.empty())
        return;
    Check(vt::ScrubSecrets(secret, {secret}) == "****");
    int unused = 0;
    while (unused < 256 && (secret.find(static_cast<char>(unused)) != std::string::npos || unused == '*' ||
                            unused == 'x' || unused == 'y'))
        ++unused;
    if (unused == 256)
        return;
    std::string renamed = secret;
    for (char& c : renamed)
        if (c == '*')
            c = static_cast<char>(unused);
    Check(vt::ScrubSecrets("x" + renamed + "y", {renamed}).find(renamed) == std::string::npos);
    Check(vt::ScrubSecrets(renamed + renamed, {renamed}) == "********");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = vt::DecodeUdlText(bytes);
    Check(ValidUtf8(text) || ValidUtf8(bytes)); // valid UTF-8 input is passed through as it is
    for (const std::string& input : {text, bytes}) {
        std::string connection;
        try {
            connection = vt::UdlConnectionString(input);
        } catch (const vt::Exception&) {
            continue;
        }
        vt::TConnectionProperties props;
        try {
            props = vt::ParseConnectionString(connection);
        } catch (const vt::Exception&) {
            continue;
        }
        for (const auto& item : props.Items())
            Check(!item.first.empty() && item.first == vt::Trim(item.first));
        for (const auto& secret : vt::SecretsOf(props))
            CheckScrubbed(secret);
        Check(vt::ParseConnectionString(Canonical(props)).Items() == props.Items());
        try {
            vt::ResolveProvider(props, "/base");
        } catch (const vt::Exception&) {
        }
    }
    return 0;
}
