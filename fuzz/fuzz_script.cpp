// Batchrun's script reader on arbitrary file contents: lines hold no line break, the command
// text is the lines each ended by CR LF and splits back to the same lines, and the text's
// UTF-16 form loses nothing: it is either the UTF-8 text (signature dropped) or one Windows-1252
// character per byte.
#include "batchrun/ScriptFile.h"
#include "platform/AnsiText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::string Utf8Of(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const vt::TStringList lines = ScriptLines(text);
    std::string expected;
    for (const auto& line : lines) {
        Check(line.find_first_of("\r\n") == std::string::npos);
        expected += line + "\r\n";
    }
    const std::string command = ScriptCommandText(lines);
    Check(command == expected);
    Check(ScriptLines(command) == lines);

    const std::u16string wide = ScriptTextToWide(text);
    const bool signature = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const bool asUtf8 = Utf8Of(wide) == text.substr(signature ? 3 : 0);
    const bool asAnsi = wide.size() == text.size() && vt::Utf16ToAnsi(wide) == text;
    Check(asUtf8 || asAnsi);
    return 0;
}
