// The script's code page where the system's is UTF-8: a file that is not valid UTF-8 was written
// on Windows and is taken as Windows-1252.
#include "batchrun/ScriptFile.h"

#include "platform/AnsiText.h"

#include <cstdint>
#include <string_view>

namespace {

bool IsValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t need = 0;
        uint32_t cp = 0;
        uint32_t min = 0;
        if ((b0 & 0xE0) == 0xC0)
            need = 1, cp = b0 & 0x1Fu, min = 0x80;
        else if ((b0 & 0xF0) == 0xE0)
            need = 2, cp = b0 & 0x0Fu, min = 0x800;
        else if ((b0 & 0xF8) == 0xF0)
            need = 3, cp = b0 & 0x07u, min = 0x10000;
        else
            return false;
        if (i + need >= text.size())
            return false;
        for (std::size_t k = 1; k <= need; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += need + 1;
    }
    return true;
}

} // namespace

std::u16string ScriptTextToWide(const std::string& text) {
    if (!IsValidUtf8(text))
        return vt::AnsiToUtf16(text);
    // Editors that save "UTF-8 with BOM" put a signature first; it is no part of the SQL.
    const std::string_view bom = "\xEF\xBB\xBF";
    const std::string_view body = std::string_view(text).substr(text.compare(0, 3, bom) == 0 ? 3 : 0);
    return vt::Utf8ToUtf16(body);
}
