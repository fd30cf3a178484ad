/*
 * Turns OLE DB connection text into ordered key/value properties and keeps passwords out of
 * messages. A data link file goes through ReadUdlFile, which decodes the bytes to UTF-8 and picks
 * out one line. ParseConnectionString takes such a line, or a string given directly, and fills a
 * TConnectionProperties through Set. SecretsOf then collects the password values from those
 * properties, and ScrubSecrets masks them in a text, so secrets exist only once parsing has
 * succeeded.
 */
#include "platform/database/ConnectionString.h"

#include "platform/Exceptions.h"
#include "platform/InputFile.h"
#include "platform/TextList.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vt {

// The lead byte carries the length and the top bits, and each further byte carries six bits:
// U+20AC becomes E2 82 AC. The range is not checked here, so callers replace lone surrogates
// before they call.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// A fixed text that repeats none of the input: parsing fails before SecretsOf can tell which part
// is a password.
const char* const FormatError =
    "Format of the initialization string is not valid: a value or a quote is malformed.";

// An odd trailing byte is dropped, because n counts whole two-byte units.
std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    const std::size_t n = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        // The casts to unsigned char stop a byte of 0x80 or more from sign-extending into the
        // other half: AC 20 gives 0x20AC.
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // Each surrogate gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            AppendUtf8(out, c);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner becomes the replacement character, so the output
            // stays valid UTF-8.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // C3 A9 gives (0x03 << 6) | 0x29 = U+00E9. The value is needed for the check below,
            // where C0 80 fails because it yields 0 in two bytes.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

// Windows-1252 for 0x80..0x9F; the five undefined positions map to themselves.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Cannot fail, since each byte has a code point: 0x80 becomes U+20AC, while 0xE9 stays U+00E9.
std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? Cp1252High[c - 0x80] : c);
    }
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Folds ASCII letters only, whatever the locale; bytes of non-ASCII characters must match exactly.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A repeated key keeps the position and spelling of its first use: "PWD=a;pwd=b" leaves the single
// item PWD=b.
void TConnectionProperties::Set(const std::string& key, const std::string& value) {
    for (auto& item : FItems) {
        if (SameText(item.first, key)) {
            if (!SameText(key, "Provider"))
                item.second = value;
            return;
        }
    }
    FItems.emplace_back(key, value);
}

bool TConnectionProperties::Has(std::string_view key) const {
    for (const auto& item : FItems)
        if (SameText(item.first, key))
            return true;
    return false;
}

// An absent key and an empty value look the same here; Has tells them apart.
std::string TConnectionProperties::Get(std::string_view key) const {
    for (const auto& item : FItems)
        if (SameText(item.first, key))
            return item.second;
    return {};
}

// Presence decides, not content: a key that is present with an empty value ends the search and
// gives "".
std::string TConnectionProperties::GetAny(std::initializer_list<std::string_view> keys) const {
    for (auto key : keys)
        if (Has(key))
            return Get(key);
    return {};
}

// Each pass of the outer loop consumes one pair and its ";". For example, A==B=1;C="x;y" gives the
// key "A=B" with value 1, and C with value x;y.
TConnectionProperties ParseConnectionString(std::string_view text) {
    TConnectionProperties props;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Key, up to "=" ("==" stands for a literal "=").
        std::string key;
        bool haveEquals = false;
        while (i < n && text[i] != ';') {
            if (text[i] == '=') {
                // Doubling is resolved from the left: in "a===b" the first two signs give a
                // literal "=" and the third ends the key, so the key is "a=".
                if (i + 1 < n && text[i + 1] == '=') {
                    key += '=';
                    i += 2;
                    continue;
                }
                haveEquals = true;
                ++i;
                break;
            }
            key += text[i++];
        }
        key = Trim(key);
        // Blank text without "=" is accepted, which allows a trailing ";" or ";;"; a bare word is
        // an error.
        if (!haveEquals) {
            if (!key.empty())
                throw Exception(FormatError);
            ++i; // an empty pair between two ";"
            continue;
        }
        if (key.empty())
            throw Exception(FormatError);
        // Blanks go first so that a quote after "= " is still seen as an opening quote.
        while (i < n && IsBlank(text[i]))
            ++i;
        std::string value;
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote is content and a single one closes the value: 'it''s' gives
                    // it's. The other kind of quote needs no doubling.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw Exception(FormatError);
            while (i < n && IsBlank(text[i]))
                ++i;
            // Only blanks may stand between the closing quote and ";", so "a"b raises.
            if (i < n && text[i] != ';')
                throw Exception(FormatError);
        } else {
            // Without an opening quote, everything up to ";" is the value, later "=" signs and
            // quotes included: a=b=c gives b=c.
            const std::size_t start = i;
            while (i < n && text[i] != ';')
                ++i;
            value = Trim(text.substr(start, i - start));
        }
        // At the end of the text this moves i to n + 1, which still ends the loop.
        ++i; // the ";" after the pair
        props.Set(key, value);
    }
    return props;
}

// The order of the tests matters: byte order marks come first, and Windows-1252 comes last because
// it accepts any bytes and would hide valid UTF-8.
std::string DecodeUdlText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return Utf16LeToUtf8(bytes.substr(2));
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    else if (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0)
        return Utf16LeToUtf8(bytes); // UTF-16LE that lost its BOM
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

// The line is returned trimmed but not parsed, and lines after it are ignored.
std::string UdlConnectionString(std::string_view text) {
    for (const auto& line : SplitLines(text)) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || SameText(t, "[oledb]"))
            continue;
        return t;
    }
    throw Exception("The data link file holds no connection string.");
}

std::string ReadUdlFile(const std::string& path) {
    if (path.empty())
        throw Exception("No data link file was named.");
    return UdlConnectionString(DecodeUdlText(ReadInputFile(path)));
}

// Values are returned as parsed, without their quotes, and password keys inside Extended
// Properties are found by recursion.
std::vector<std::string> SecretsOf(const TConnectionProperties& props) {
    std::vector<std::string> secrets;
    for (const auto& [key, value] : props.Items()) {
        if (value.empty())
            continue;
        if (SameText(key, "Password") || SameText(key, "PWD") || SameText(key, "Pwd") ||
            SameText(key, "Jet OLEDB:Database Password") || SameText(key, "Jet OLEDB:New Database Password"))
            secrets.push_back(value);
        if (SameText(key, "Extended Properties")) {
            // ODBC keys inside: PWD=...; loosely, since the text goes to the driver as it is.
            try {
                for (auto& s : SecretsOf(ParseConnectionString(value))) {
                    // For PWD={abc} both abc and {abc} are listed, so either form is masked. The
                    // length test keeps "{}" from adding an empty secret.
                    if (s.size() > 2 && s.front() == '{' && s.back() == '}')
                        secrets.push_back(s.substr(1, s.size() - 2));
                    secrets.push_back(s);
                }
            } catch (const Exception&) {
                // When the inner text does not parse, its password cannot be located, so the whole
                // value counts as secret.
                secrets.push_back(value);
            }
        }
    }
    return secrets;
}

std::string ScrubSecrets(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& secret : secrets) {
        // An empty search text matches at every position, so the loop below would never end.
        if (secret.empty())
            continue;
        std::size_t pos = 0;
        while ((pos = text.find(secret, pos)) != std::string::npos) {
            text.replace(pos, secret.size(), "****");
            // Steps over the mask just written; otherwise a secret such as "*" would be found in
            // it again without end.
            pos += 4;
        }
    }
    return text;
}

} // namespace vt
