#include "platform/Secrets.h"

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace vt {

void DisableCoreDumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
#ifdef __linux__
    // Also keeps other processes of the same user from attaching or reading its memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

std::optional<std::string> TakeEnvironmentVariable(const std::string& name) {
    char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    std::string text(value);
    // The variables given at start live in the block /proc/PID/environ shows: wipe it there.
    volatile char* bytes = value;
    for (std::size_t i = 0; bytes[i] != '\0'; ++i)
        bytes[i] = '\0';
    unsetenv(name.c_str());
    return text;
}

} // namespace vt
