#include "platform/ProcessInfo.h"

#include <mutex>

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

std::vector<std::string> ProcessArguments() {
    std::lock_guard lock(gArgsMutex);
    return gArgs;
}

} // namespace vt
