#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tessaly {

// One thread per session that sleeps until the current call's deadline; arming it for a call
// is a lock and a clock reading, and wakes it only when the new deadline comes sooner.
/// Calls `expired` with the limit, on a thread of its own, when a call outlasts its limit.
class CallWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    /// Watches nothing until armed; `expired` is called on the watchdog's thread.
    explicit CallWatchdog(std::function<void(int limitMs)> expired);
    /// Stops the watchdog's thread and waits for it.
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    /// Gives the call that starts now `limitMs`; the limit it replaces, or 0 for none.
    int Arm(int limitMs);

    /// Ends the call's watch: a fresh start of `previousMs` when there was one, else none.
    void Disarm(int previousMs);

private:
    void Run();

    std::function<void(int)> expired_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stopping_ = false;
    int limitMs_ = 0;
    Clock::time_point deadline_;
    Clock::time_point sleepsUntil_ = Clock::time_point::max();
};

}  // namespace tessaly
