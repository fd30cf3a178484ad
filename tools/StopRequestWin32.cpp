#include "tools/StopRequest.h"

#include <windows.h>

#include <future>

namespace {

std::promise<void> Stop;

BOOL WINAPI OnConsoleEvent(DWORD) {
    static std::once_flag once;
    std::call_once(once, [] { Stop.set_value(); });
    return TRUE;
}

} // namespace

void PrepareStopRequest() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WaitForStopRequest() {
    Stop.get_future().wait();
}
