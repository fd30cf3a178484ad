#pragma once
// A program that holds SNMP secrets keeps them out of core dumps and out of the environment
// its children inherit (SecretsPosix.cpp, SecretsWin32.cpp).
#include <optional>
#include <string>

namespace vt {

// No core dump of this process from now on: not dumpable and a core size limit of 0 on Linux;
// no crash dialog or error report on Windows, which writes no core file of its own. Called at
// start by every program that may hold a community or passphrase.
void DisableCoreDumps();

// The value of an environment variable (nullopt when it is not set), which is then removed
// from the environment, its text overwritten where the process keeps it.
std::optional<std::string> TakeEnvironmentVariable(const std::string& name);

} // namespace vt
