/*
 * Builds the per-user settings and state folders from APPDATA and LOCALAPPDATA, falling back to
 * the current folder when the variable is unset or empty.
 */
#include "platform/vtDirs.h"

const char PathDelim = '\\';
const char* const FolderDelimiters = "\\:";

#include <cstdlib>

std::string SettingsDirectory() {
    const char* appData = std::getenv("APPDATA");
    return EnsureTrailingBackslash(appData && *appData ? appData : ".") + "Veltrana\\";
}

std::string StateDirectory() {
    const char* local = std::getenv("LOCALAPPDATA");
    return EnsureTrailingBackslash(local && *local ? local : ".") + "Veltrana\\Portledger\\";
}
