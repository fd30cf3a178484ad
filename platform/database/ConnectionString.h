#pragma once
// OLE DB connection strings and UDL (data link) files.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt {

// Parsed key=value pairs in first-seen order; keys compare without regard to case.
// A repeated key replaces the value in place, except Provider, where the first one stays.
class TConnectionProperties {
public:
    void Set(const std::string& key, const std::string& value);
    bool Has(std::string_view key) const;
    // The value of key, or "" when absent.
    std::string Get(std::string_view key) const;
    // The value of the first of the keys that is present, or "".
    std::string GetAny(std::initializer_list<std::string_view> keys) const;
    const std::vector<std::pair<std::string, std::string>>& Items() const { return FItems; }

private:
    std::vector<std::pair<std::string, std::string>> FItems;
};

bool SameText(std::string_view a, std::string_view b);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t c);

// Parses "key=value;key=value". Values may be quoted with " or ', with the enclosing quote
// doubled inside; unquoted keys and values are trimmed. Raises vt::Exception on a syntax error
// (an unterminated quote, a pair without "="); the message never quotes a value.
TConnectionProperties ParseConnectionString(std::string_view text);

// The text of a UDL file: UTF-16LE with a BOM, UTF-8 (with or without a BOM) or 8-bit text
// (taken as Windows-1252), returned as UTF-8.
std::string DecodeUdlText(std::string_view bytes);

// The connection string of a UDL file's text: the first line that is neither empty, nor
// "[oledb]", nor a comment starting with ";". Raises when there is none.
std::string UdlConnectionString(std::string_view text);

// Reads and decodes a UDL file and returns its connection string. Raises with the file's path
// and the system's reason when it cannot be read.
std::string ReadUdlFile(const std::string& path);

// The values of every password key of the properties (Password, PWD, ...), to keep out of texts.
std::vector<std::string> SecretsOf(const TConnectionProperties& props);

// text with every occurrence of each non-empty secret replaced by "****".
std::string ScrubSecrets(std::string text, const std::vector<std::string>& secrets);

} // namespace vt
