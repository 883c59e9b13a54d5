#pragma once

#include <chrono>
#include <optional>

// Sees what this process hands to PulseAudio for playing without the program
// knowing: the benchmark defines pa_simple_new and pa_simple_write itself, so
// the synthesizer's PulseAudio output reaches them first, and they pass every
// call on to the PulseAudio library unchanged. (The executable exports them;
// see bench/CMakeLists.txt.)
namespace PulseOutputTap {

using Clock = std::chrono::steady_clock;

// Forgets what was handed over so far.
void Arm();
// When the first buffer holding an audible sample entered pa_simple_write
// since Arm, if one did.
std::optional<Clock::time_point> FirstSound();
// Playback streams opened so far: none means the output is not PulseAudio.
int PlaybackStreams();

} // namespace PulseOutputTap
