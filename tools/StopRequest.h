#pragma once
// How snmp-test-agent is told to stop: SIGTERM or SIGINT on POSIX, Ctrl+C, Ctrl+Break or the
// console closing on Windows (StopRequestPosix.cpp, StopRequestWin32.cpp).

// Called first in main, before any thread starts.
void PrepareStopRequest();
// Returns once a stop was asked for.
void WaitForStopRequest();
