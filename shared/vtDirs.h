#pragma once
#include <string>

// The directory separator that the helpers append: "\" on Windows, "/" elsewhere.
#ifdef _WIN32
constexpr char PathDelim = '\\';
#else
constexpr char PathDelim = '/';
#endif

// The path, ending in PathDelim (only the last character is looked at).
std::string EnsureTrailingBackslash(const std::string& path);
// Directory of the running executable, ending in PathDelim. Asked anew on every call.
std::string ProgramDirectory();
