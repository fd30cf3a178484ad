#include "platform/Secrets.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

namespace vt {

void DisableCoreDumps() {
    // Windows writes no core file; a crash goes to Windows Error Reporting, which may keep a
    // dump. No fault dialog, no report.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

std::optional<std::string> TakeEnvironmentVariable(const std::string& name) {
    const DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::vector<char> buffer(size);
    const DWORD length = GetEnvironmentVariableA(name.c_str(), buffer.data(), size);
    std::string text(buffer.data(), length < size ? length : 0);
    SecureZeroMemory(buffer.data(), buffer.size());
    SetEnvironmentVariableA(name.c_str(), nullptr);
    // The C runtime keeps a copy of its own.
    _putenv_s(name.c_str(), "");
    return text;
}

} // namespace vt
