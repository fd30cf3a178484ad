#include "platform/vtDirs.h"

const char PathDelim = '\\';
const char* const FolderDelimiters = "\\:";

#include <cstdlib>

std::string SettingsDirectory() {
    const char* appData = std::getenv("APPDATA");
    return EnsureTrailingBackslash(appData && *appData ? appData : ".") + "Veltrana\\";
}
