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
// The folder for what the programs keep for the user besides settings (the trace log of an
// installed program), ending in PathDelim: $XDG_STATE_HOME or ~/.local/state, then
// "Veltrana/Portledger"; %LOCALAPPDATA%\\Veltrana\\Portledger on Windows. Not created.
std::string StateDirectory();
// Whether a file can be created in folder (it is tried, and removed again).
bool DirectoryWritable(const std::string& folder);
// Where a program writes its log: its own folder when it may (a build, an unpacked copy), else
// StateDirectory(), created. Ends in PathDelim.
std::string DefaultLogDirectory();
// A file the user provides, such as Meridex.UDL: beside the program when it is there (as always),
// else in SettingsDirectory(). Whether it exists there is for the caller to find out.
std::string UserFilePath(const std::string& name);
