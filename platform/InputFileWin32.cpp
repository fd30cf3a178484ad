#include "platform/InputFile.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vt {

namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

std::string ReadInputFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(path), ec);
    if (status.type() == fs::file_type::not_found || (ec && !fs::exists(status))) {
        const std::string reason =
            status.type() == fs::file_type::not_found ? std::strerror(ENOENT) : ec.message();
        throw EInputFile("Cannot open file " + Quoted(path) + ". " + reason, reason);
    }
    if (!fs::is_regular_file(status))
        throw EInputFile(Quoted(path) + " is not a regular file.", "not a regular file");
    if (const auto size = fs::file_size(fs::u8path(path), ec); !ec && size > MaxInputFileSize)
        throw EInputFile(Quoted(path) + " is larger than 1 MiB.", "larger than 1 MiB");
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) {
        const int err = errno;
        throw EInputFile("Cannot open file " + Quoted(path) + ". " + std::strerror(err), std::strerror(err));
    }
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > MaxInputFileSize)
            throw EInputFile(Quoted(path) + " is larger than 1 MiB.", "larger than 1 MiB");
    }
    if (in.bad())
        throw EInputFile("Cannot read file " + Quoted(path) + ".", "read error");
    return bytes;
}

void CheckInputFile(const std::string& path) {
    ReadInputFile(path);
}

} // namespace vt
