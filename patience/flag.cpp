/*
 * One raised bit and one waker share a mutex. Raise wakes every Block and calls the waker, and
 * SetWaker calls the waker at once when the flag is already raised.
 */
#include "flag.h"

namespace Patience {

void Flag::Raise() {
    const std::lock_guard lock(lock_);
    isRaised_ = true;
    raised_.notify_all();
    if (wake_)
        wake_();
}

bool Flag::IsRaised() const {
    const std::lock_guard lock(lock_);
    return isRaised_;
}

bool Flag::Block(std::chrono::milliseconds patience) {
    std::unique_lock lock(lock_);
    return raised_.wait_for(lock, patience, [this] { return isRaised_; });
}

void Flag::SetWaker(std::function<void()> wake) {
    const std::lock_guard lock(lock_);
    wake_ = std::move(wake);
    if (wake_ && isRaised_)
        wake_();
}

} // namespace Patience
