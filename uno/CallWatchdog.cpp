/*
 * Arm starts the single worker thread on first use, and afterwards wakes it only when the new
 * deadline is sooner than the one it sleeps until. Run loops under the mutex and sleeps without
 * end while unarmed. The destructor sets stopping_ and joins the thread.
 */
#include "uno/CallWatchdog.h"

namespace tessaly {

CallWatchdog::CallWatchdog(std::function<void(int limitMs)> expired)
    : expired_(std::move(expired)) {}

CallWatchdog::~CallWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int CallWatchdog::Arm(int limitMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int previous = limitMs_;
    limitMs_ = limitMs;
    deadline_ = Clock::now() + std::chrono::milliseconds(limitMs);
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
    } else if (deadline_ < sleepsUntil_) {
        wake_.notify_all();
    }
    return previous;
}

void CallWatchdog::Disarm(int previousMs) {
    if (previousMs > 0) {
        Arm(previousMs);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    limitMs_ = 0;
}

void CallWatchdog::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (limitMs_ == 0) {
            sleepsUntil_ = Clock::time_point::max();
            wake_.wait(lock);
        } else if (Clock::now() >= deadline_) {
            const int limit = limitMs_;
            limitMs_ = 0;
            // limitMs_ is cleared first, so each arming fires at most once. Releasing the lock
            // around expired_ lets Arm and Disarm proceed, even from the callback itself.
            lock.unlock();
            expired_(limit);
            lock.lock();
        } else {
            sleepsUntil_ = deadline_;
            wake_.wait_until(lock, deadline_);
        }
    }
}

}  // namespace tessaly
