#include "batchrun/ScriptFile.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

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

// SQL text cannot hold a NUL byte: the database would end the script there and run only the
// part before it. The message says where the byte is, and names UTF-16, the usual cause.
void RefuseNul(const std::string& path, const std::string& text) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string::npos)
        return;
    std::size_t line = 1; // counted as SplitLines breaks them: CR LF, lone CR, lone LF
    for (std::size_t i = 0; i < nul; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n'))
            ++line;
    std::string message = "The script \"" + AbsolutePath(path) + "\" holds a NUL byte at offset " +
                          std::to_string(nul) + " (line " + std::to_string(line) + ").";
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
        message += " It is UTF-16 text; save it as ANSI or UTF-8.";
    throw vt::Exception(message);
}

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
    RefuseNul(path, text);
    return ScriptLines(text);
}

vt::TStringList ScriptLines(const std::string& text) {
    return vt::SplitLines(text);
}

std::string ScriptCommandText(const vt::TStringList& lines) {
    return vt::JoinLines(lines, "\r\n");
}
