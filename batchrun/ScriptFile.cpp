#include "batchrun/ScriptFile.h"

#include "platform/AnsiText.h"
#include "platform/Exceptions.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The path as the message shows it: absolute against the current directory, "." and ".."
// resolved.
std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    std::filesystem::path normal = full.lexically_normal();
    // "dir/." normalises to "dir/": show the folder without the trailing separator.
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal.string();
}

[[noreturn]] void CannotOpen(const std::string& path, int err) {
    throw vt::Exception("Cannot open file \"" + AbsolutePath(path) + "\". " + std::strerror(err));
}

#ifndef _WIN32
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
#endif

} // namespace

vt::TStringList LoadScriptLines(const std::string& path) {
    if (path.empty())
        CannotOpen(path, ENOENT);
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        CannotOpen(path, errno ? errno : EACCES);
    std::string text;
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, n);
        if (n < sizeof buffer)
            break;
    }
    // A folder opens on POSIX and fails at the first read.
    if (std::ferror(file.get()))
        CannotOpen(path, errno ? errno : EIO);
    return vt::SplitLines(text);
}

std::string ScriptCommandText(const vt::TStringList& lines) {
    return vt::JoinLines(lines, "\r\n");
}

std::u16string ScriptTextToWide(const std::string& text) {
#ifdef _WIN32
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(wide.data()), n);
    return wide;
#else
    if (!IsValidUtf8(text))
        return vt::AnsiToUtf16(text);
    // Editors that save "UTF-8 with BOM" put a signature first; it is no part of the SQL.
    const std::string_view bom = "\xEF\xBB\xBF";
    const std::string_view body = std::string_view(text).substr(text.compare(0, 3, bom) == 0 ? 3 : 0);
    return vt::Utf8ToUtf16(body);
#endif
}
