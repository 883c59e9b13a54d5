#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace Patience {

// Raised once by a thread that has done its work, for whoever waits for it.
// Shared by both, so that a worker that answers late reaches nobody harmlessly.
class Flag {
public:
    void Raise();
    bool IsRaised() const;
    // Blocks the calling thread: true once raised, false when `patience` passed first.
    bool Block(std::chrono::milliseconds patience);
    // `wake` is called when the flag is raised, or at once when it already is, on
    // the raising thread and under the flag's lock: it may only wake the waiter.
    // nullptr stops it, so that a waiter that has gone is never woken.
    void SetWaker(std::function<void()> wake);

private:
    mutable std::mutex lock_;
    std::condition_variable raised_;
    bool isRaised_ = false;      // under lock_
    std::function<void()> wake_; // under lock_
};

} // namespace Patience
