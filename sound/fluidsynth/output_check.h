#pragma once

#include "sound/music_service.h"
#include "whole_file/file_descriptor.h"

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>

namespace FluidSynthService {

// Whether the desktop's audio output opens, asked by a copy of the program made
// before it does anything else, while the program builds its window. Loading
// the synthesizer's library and opening an output take about a fifth of what
// the toolkit needs to show the window; in a process of its own, at a lower
// priority, that work takes a core only when the window's build leaves one, and
// the window's own process loads the library only once the window is up, on
// the thread that makes its synthesizer. The copy opens the output exactly as the
// program's device would (OutputKeeper), answers, and ends.
class OutputCheck {
public:
    // Makes the copy with fork, so only while the program runs a single thread:
    // the copy goes on running the program's own code. Returns nullptr when no
    // process can be made; the device then opens the output itself.
    static std::shared_ptr<OutputCheck>
    Start(std::chrono::milliseconds patience = MusicService::OutputPatience);

    OutputCheck(pid_t copy, int answer);
    // Ends a copy that has not answered.
    ~OutputCheck();
    OutputCheck(const OutputCheck&) = delete;
    OutputCheck& operator=(const OutputCheck&) = delete;

    // Waits at most `patience` for the answer. Throws MusicService::Error as
    // OutputKeeper::Await does: naming each output's failure when none opened,
    // or saying that none answered in time.
    void Await(std::chrono::milliseconds patience);

private:
    // Fills answer_ with what the copy wrote before it ended; false when it had
    // not ended within `patience`.
    bool ReadAnswer(std::chrono::milliseconds patience);

    pid_t copy_;
    WholeFile::FileDescriptor pipe_;
    bool ended_ = false;
    std::string answer_;
};

} // namespace FluidSynthService
