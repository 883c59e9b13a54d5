#pragma once

// The rule this program keeps on its event thread: no call there waits on the
// file system, the sound server or the session bus, and no lock is taken there
// that a thread touching any of them can hold.
//
// So every such call runs on a Patience::Workers thread, or a thread of the
// sound system's own, and raises a Patience::Flag when it is done. Whoever
// must have the answer before going on waits for the flag with Await, at most
// for a patience of its own: on the window's event thread Await keeps the
// event loop running (see main_window/event_loop_waiting.h), anywhere else it
// blocks. A wait that outlasts its patience is reported as such, and the work
// is left to end when it can.

#include "flag.h"

#include <chrono>

namespace Patience {

// How a thread passes the time until a flag is raised.
class Waiting {
public:
    virtual ~Waiting() = default;
    // True once `flag` is raised; false when `patience` passed first, or the
    // wait was given up.
    virtual bool Wait(Flag& flag, std::chrono::milliseconds patience) = 0;
};

// Waits for `flag` in the way the calling thread has installed, else blocked.
bool Await(Flag& flag, std::chrono::milliseconds patience);

// Installs how the thread that makes it waits, for as long as it lives.
class WaitHereWith {
public:
    explicit WaitHereWith(Waiting& waiting);
    ~WaitHereWith();
    WaitHereWith(const WaitHereWith&) = delete;
    WaitHereWith& operator=(const WaitHereWith&) = delete;

private:
    Waiting* previous_;
};

} // namespace Patience
