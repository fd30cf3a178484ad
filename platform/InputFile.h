#pragma once
// Files a program reads whole because a user named them (data links, passphrase and community
// files): only regular files of a sane size, so that a device, a FIFO or a huge file gives a
// clear error instead of a hang or an exhausted memory (InputFilePosix.cpp, InputFileWin32.cpp).
#include "platform/Exceptions.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vt {

// A file that cannot be read; Reason() says why in a few words ("not a regular file").
class EInputFile : public Exception {
public:
    EInputFile(std::string message, std::string reason)
        : Exception(std::move(message)), FReason(std::move(reason)) {}
    const std::string& Reason() const noexcept { return FReason; }

private:
    std::string FReason;
};

constexpr std::uintmax_t MaxInputFileSize = 1024 * 1024;

// The file's bytes. Raises EInputFile naming the path: "Cannot open file "P". <reason>",
// ""P" is not a regular file." or ""P" is larger than 1 MiB.".
std::string ReadInputFile(const std::string& path);

// The same checks without keeping the bytes.
void CheckInputFile(const std::string& path);

} // namespace vt
