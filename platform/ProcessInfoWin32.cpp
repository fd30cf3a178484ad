// Process information from the system: Windows keeps the command line as typed. Both come in
// UTF-16 and are handed on as UTF-8, like every other text of the program.
#include "platform/ProcessInfo.h"

#include <windows.h>
#undef GetCommandLine // windows.h's macro would rename ours into a call of itself

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <vector>

namespace vt {

namespace {

std::string Utf8(const wchar_t* text, int length) {
    if (length <= 0)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

std::string GetCommandLine() {
    const wchar_t* line = ::GetCommandLineW();
    return Utf8(line, static_cast<int>(wcslen(line)));
}

std::string ExecutablePath() {
    // MAX_PATH is not the limit for long paths: grow until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return Utf8(buffer.data(), static_cast<int>(n));
        buffer.resize(buffer.size() * 2);
    }
}

void UseBinaryStandardOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace vt
