#pragma once
// A second line for a failed run's error: the address and what happened there, in words a user
// can act on. The first line stays the error's own message.
#include "snmp/SnmpCredentials.h"

#include <exception>
#include <string>

// "" when the error says nothing about reaching host; port is where the requests went. The
// version names what to check: the community, or for v3 the user and its passphrases.
std::string RunErrorAdvice(const std::exception& error, const std::string& host, int port,
                           TSnmpVersion version = TSnmpVersion::V1);
