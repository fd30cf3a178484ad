#include "platform/ProcessInfo.h"

#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace vt {

namespace {
std::mutex gArgsMutex;
std::vector<std::string> gArgs;

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}
bool NeedsQuotes(const std::string& text) {
    return text.find_first_of(" \t/") != std::string::npos;
}
} // namespace

std::string BuildCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (i > 0)
            line += ' ';
        if (i == 0) {
            line += Quote(arg);
        } else if (arg.find('"') != std::string::npos) {
            // Quoted by the caller, Windows style: the quotes are the parser's already.
            line += arg;
        } else if (!arg.empty() && arg[0] == '/') {
            const std::string rest = arg.substr(1);
            line += "/" + (NeedsQuotes(rest) ? Quote(rest) : rest);
        } else if (arg.empty() || NeedsQuotes(arg)) {
            // A slash in a plain argument (a POSIX path) must not start a parameter.
            line += Quote(arg);
        } else {
            line += arg;
        }
    }
    return line;
}

void SetProcessArguments(int argc, char** argv) {
    std::lock_guard lock(gArgsMutex);
    gArgs.assign(argv, argv + argc);
}

std::string GetCommandLine() {
#ifdef _WIN32
    return GetCommandLineA();
#else
    std::lock_guard lock(gArgsMutex);
    if (gArgs.empty())
        return {};
    std::vector<std::string> args = gArgs;
    args[0] = ExecutablePath();
    return BuildCommandLine(args);
#endif
}

std::string ExecutablePath() {
#ifdef _WIN32
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, n);
#else
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
#endif
}

} // namespace vt
