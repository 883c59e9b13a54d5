#pragma once

#include "patience/waiting.h"

// How the window's event thread waits for an answer from a worker thread
// (Patience::Await): by running its event loop. The window repaints, the
// session bus is answered, the desktop's "is it alive" ping too. Input to the
// window is held, and delivered once the wait is over, so that a person's
// clicks keep their order after the handler that waits.
class EventLoopWaiting : public Patience::Waiting {
public:
    bool Wait(Patience::Flag& flag, std::chrono::milliseconds patience) override;
    // A wait under way gives up at once, as if its patience had passed, and so
    // does every later one: the program is closing, and a click held during the
    // wait must not start another.
    void Abandon();
    bool IsWaiting() const { return depth_ > 0; }

private:
    int depth_ = 0;
    bool abandoned_ = false;
};
