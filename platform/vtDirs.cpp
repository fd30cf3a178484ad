#include "platform/vtDirs.h"

#include "platform/ProcessInfo.h"

std::string EnsureTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == PathDelim)
        return path;
    return path + PathDelim;
}

std::string ProgramDirectory() {
    const std::string exe = vt::ExecutablePath();
    const auto cut = exe.find_last_of(FolderDelimiters);
    return EnsureTrailingBackslash(cut == std::string::npos ? std::string() : exe.substr(0, cut + 1));
}
