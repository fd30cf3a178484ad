// Process information from the system: Windows keeps the command line as typed.
#include "platform/ProcessInfo.h"

#include <windows.h>
#undef GetCommandLine // windows.h's macro would rename ours into a call of itself

namespace vt {

std::string GetCommandLine() {
    return ::GetCommandLineA();
}

std::string ExecutablePath() {
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, n);
}

} // namespace vt
