#include "platform/Thread.h"

namespace vt {

TThread::~TThread() {
    // Derived classes must WaitFor in their own destructor; this is a last guard so that a
    // still-joinable std::thread never terminates the program.
    WaitFor();
}

void TThread::Resume() {
    if (FThread.joinable() || FJoined)
        return;
    FThread = std::thread([this] { Execute(); });
}

void TThread::WaitFor() {
    if (FThread.joinable()) {
        FThread.join();
        FJoined = true;
    }
}

} // namespace vt
