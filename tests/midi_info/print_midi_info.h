/*
 * Lets gtest print a MidiInfo as {format, tracks, division, title}, with the title quoted and
 * escaped, when a comparison fails.
 */
#pragma once

#include "midi_info/read_midi_info.h"

#include <gtest/gtest.h>
#include <ostream>

namespace Module1 {

inline void PrintTo(const MidiInfo& info, std::ostream* out) {
    *out << "{" << info.Format << ", " << info.Tracks << ", " << info.Division << ", "
         << ::testing::PrintToString(info.Title) << "}";
}

} // namespace Module1
