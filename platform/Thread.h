#pragma once
// A thread object that is created suspended, started once by Resume and joined by WaitFor.
#include <thread>

namespace vt {

class TThread {
public:
    TThread() = default;
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts Execute on its own thread; a second call does nothing.
    void Resume();
    // Blocks until Execute has returned; returns at once when never started.
    void WaitFor();
    bool Started() const { return FThread.joinable() || FJoined; }

protected:
    virtual void Execute() = 0;

private:
    std::thread FThread;
    bool FJoined = false;
};

} // namespace vt
