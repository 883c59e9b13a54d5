#pragma once

#include <chrono>
#include <string>

// Lets one start with a PATH at a time find the session's window or become it.
// A file manager opening several files at once starts the program once a file,
// all within a moment: without this, each would look for a running window
// before any had shown one, and each would open its own.
//
// The lock is a file in the user's runtime folder, held by the start that has
// it until its window has taken its name on the session bus (or the program
// ends), so that the next start finds that window and hands its file over.
class OpeningLock {
public:
    // Takes the lock in `folder`, waiting at most `patience` for a start that
    // holds it. Without a folder, or when the lock cannot be had, the start
    // goes on alone, as it would without the lock.
    OpeningLock(const std::string& folder, std::chrono::milliseconds patience);
    ~OpeningLock();
    OpeningLock(const OpeningLock&) = delete;
    OpeningLock& operator=(const OpeningLock&) = delete;

    // True when another start held the lock as this one came: the two were
    // opened at once, and the window of the first plays the first file.
    bool WaitedForAnotherStart() const { return waited_; }

    // Lets the next start look for this one's window.
    void Release();

private:
    int descriptor_ = -1;
    bool waited_ = false;
};

// $XDG_RUNTIME_DIR, the folder of the lock; empty where the session has none.
std::string RuntimeFolder();
