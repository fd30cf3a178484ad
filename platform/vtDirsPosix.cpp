#include "platform/vtDirs.h"

const char PathDelim = '/';
const char* const FolderDelimiters = "/";

#include <cstdlib>

std::string SettingsDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return EnsureTrailingBackslash(base) + "Veltrana/";
}

std::string StateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && *state == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/state";
    }
    return EnsureTrailingBackslash(base) + "Veltrana/Portledger/";
}
