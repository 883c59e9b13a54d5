#include "waiting.h"

#include <utility>

namespace Patience {

namespace {

// Per thread, like an event loop: only the thread that installed it waits this way.
thread_local Waiting* installed = nullptr;

} // namespace

bool Await(Flag& flag, std::chrono::milliseconds patience) {
    if (flag.IsRaised())
        return true;
    return installed ? installed->Wait(flag, patience) : flag.Block(patience);
}

WaitHereWith::WaitHereWith(Waiting& waiting) : previous_(std::exchange(installed, &waiting)) {}

WaitHereWith::~WaitHereWith() {
    installed = previous_;
}

} // namespace Patience
