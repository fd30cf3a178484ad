#pragma once
// Posting window messages between threads. PostMessage must never block on the receiver.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace vt {

constexpr uint32_t WM_STARTUP = 2025;
constexpr uint32_t WM_DISCOVERY_DONE = 2066;
constexpr uint32_t WM_INTERFACES_READY = 2067;
constexpr uint32_t WM_DISCOVERY_PROGRESS = 2068;

class TMessageTarget {
public:
    virtual ~TMessageTarget() = default;
    virtual void PostMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) = 0;
};

struct TPostedMessage {
    uint32_t Msg = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
};

// A thread-safe queue of posted messages, for tests and for the command-line program.
class TMessageQueue : public TMessageTarget {
public:
    void PostMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override {
        {
            std::lock_guard lock(FMutex);
            FQueue.push_back({msg, wParam, lParam});
        }
        FReady.notify_all();
    }

    // Waits up to timeout for the next message.
    std::optional<TPostedMessage> Take(std::chrono::milliseconds timeout) {
        std::unique_lock lock(FMutex);
        if (!FReady.wait_for(lock, timeout, [this] { return !FQueue.empty(); }))
            return std::nullopt;
        TPostedMessage m = FQueue.front();
        FQueue.pop_front();
        return m;
    }

private:
    std::mutex FMutex;
    std::condition_variable FReady;
    std::deque<TPostedMessage> FQueue;
};

} // namespace vt
