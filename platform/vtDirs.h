#pragma once
#include <string>

// The directory separator that the helpers append: "\" on Windows, "/" elsewhere.
extern const char PathDelim;
// The characters that end the folder part of a path: also the drive's ":" on Windows.
extern const char* const FolderDelimiters;

// The path, ending in PathDelim (only the last character is looked at).
std::string EnsureTrailingBackslash(const std::string& path);
// Directory of the running executable, ending in PathDelim. Asked anew on every call.
std::string ProgramDirectory();
// The folder of the user's settings, ending in PathDelim: beside the program's QSettings file
// ($XDG_CONFIG_HOME or ~/.config, then "Veltrana"; %APPDATA%\Veltrana on Windows). Not created.
std::string SettingsDirectory();
