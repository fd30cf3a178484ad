#pragma once
// Process information: the full command line and the executable's path.
#include <string>
#include <vector>

// windows.h makes GetCommandLine a macro for GetCommandLineA; ours keeps its own name.
#undef GetCommandLine

namespace vt {

// Rebuilds a Windows-style command line from argv. The program path is always quoted. An
// argument that starts with "/" keeps that slash unquoted and has the rest quoted when it holds
// a blank or a slash; any other argument is quoted when it holds a blank or a slash. An
// argument that already holds a double quote is taken as it stands.
std::string BuildCommandLine(const std::vector<std::string>& argv);

// Records argv at program start; GetCommandLine gives the rebuilt line (empty before).
void SetProcessArguments(int argc, char** argv);
std::vector<std::string> ProcessArguments();

// The system's own command line on Windows; elsewhere the one rebuilt from the recorded argv,
// with the executable's full path first (ProcessInfoWin32.cpp, ProcessInfoPosix.cpp).
std::string GetCommandLine();

// Full path of the running executable (/proc/self/exe on Linux).
std::string ExecutablePath();

// Standard output and error pass bytes as written: no "\n" -> "\r\n" on Windows, where the C
// runtime opens them in text mode. Nothing to do elsewhere.
void UseBinaryStandardOutput();

} // namespace vt
