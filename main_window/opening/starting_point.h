#pragma once

#include <chrono>
#include <string>

// Where the window starts for the command line's PATH, and what it plays once it is up. A
// folder is started in as if the program had been started there; a file is started in its
// folder, then chosen and played; a path that is not there is still chosen and played, so that
// PLAY says the usual thing about it, from its folder when that is there.
struct StartingPoint {
    // Absolute; empty to stay in the current directory.
    std::string folder;
    // Absolute; empty when nothing is to be played.
    std::string file;
    // One line for standard error; empty when all is well.
    std::string warning;
};

// The path made absolute from the current directory, without asking the file system
// anything about it: what a start hands to a running window.
std::string AbsolutePathOf(const std::string& path);

// Looks the path up on the file system, patiently: a path on a mount that does not answer
// within `patience` is started as one that is not there, from the current directory. An
// empty path is a start as without one.
StartingPoint StartingPointOf(const std::string& path,
                              std::chrono::milliseconds patience = std::chrono::seconds(2));

// Makes the starting point's folder the process's current directory, so that the lists open
// there and the music system's loader searches there. False, with errno, when it cannot.
bool EnterStartingFolder(const StartingPoint& start);
