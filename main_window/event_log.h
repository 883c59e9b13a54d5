#pragma once

#include <string_view>

// When KESTROVA_EVENT_LOG names a file, each user action the window carries out
// is appended to it as one line: the CLOCK_MONOTONIC time at which its handler
// began, in nanoseconds, a space and the action ("PLAY", "STOP", "VOLUME -2000";
// STOP also when the window stops by itself because the output was lost).
// The end-to-end tests time what the sink heard from these moments rather than
// from their own clicks, which a busy machine delays by an unknown amount. Off
// when the variable is unset or empty; a write that fails is ignored, so the
// log can never disturb the program.
void LogUserAction(std::string_view action) noexcept;

// The same, into the file at path (nothing when path is null or empty).
void AppendUserAction(const char* path, std::string_view action) noexcept;
