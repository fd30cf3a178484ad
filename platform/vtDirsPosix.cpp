#include "platform/vtDirs.h"

const char PathDelim = '/';
const char* const FolderDelimiters = "/";

#include <cstdlib>

namespace {

// An XDG base folder: the variable's value when it is an absolute path, else fallback under the
// home folder; ends in "/".
std::string XdgBase(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return EnsureTrailingBackslash(value);
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + fallback + "/";
}

} // namespace

std::string SettingsDirectory() {
    return XdgBase("XDG_CONFIG_HOME", ".config") + "Veltrana/";
}

std::string StateDirectory() {
    return XdgBase("XDG_STATE_HOME", ".local/state") + "Veltrana/Portledger/";
}
