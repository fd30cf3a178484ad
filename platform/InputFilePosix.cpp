#include "platform/InputFile.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0)
            close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

std::string ReadInputFile(const std::string& path) {
    // Without blocking: a FIFO with no writer would wait for one. The kind and size checked are
    // those of what was opened, not of what the name points to later.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        throw EInputFile("Cannot open file " + Quoted(path) + ". " + std::strerror(err), std::strerror(err));
    }
    TFd guard(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int err = errno;
        throw EInputFile("Cannot open file " + Quoted(path) + ". " + std::strerror(err), std::strerror(err));
    }
    if (!S_ISREG(info.st_mode))
        throw EInputFile(Quoted(path) + " is not a regular file.", "not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > MaxInputFileSize)
        throw EInputFile(Quoted(path) + " is larger than 1 MiB.", "larger than 1 MiB");
    // A file that grows while it is read stops at the limit too.
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            throw EInputFile("Cannot read file " + Quoted(path) + ". " + std::strerror(err),
                             std::strerror(err));
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > MaxInputFileSize)
            throw EInputFile(Quoted(path) + " is larger than 1 MiB.", "larger than 1 MiB");
    }
    return bytes;
}

void CheckInputFile(const std::string& path) {
    ReadInputFile(path);
}

} // namespace vt
