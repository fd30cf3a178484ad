// Process information from the recorded argv and /proc.
#include "platform/ProcessInfo.h"

#include <climits>
#include <unistd.h>

namespace vt {

std::string GetCommandLine() {
    std::vector<std::string> args = ProcessArguments();
    if (args.empty())
        return {};
    args[0] = ExecutablePath();
    return BuildCommandLine(args);
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void UseBinaryStandardOutput() {}

} // namespace vt
