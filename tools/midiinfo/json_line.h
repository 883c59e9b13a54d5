#pragma once

#include "midi_info/read_midi_info.h"

#include <string>
#include <string_view>

// A JSON string literal of text; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// {"path": ..., "format": N, "tracks": N, "division": N, "title": ...}
std::string JsonLine(std::string_view path, const Module1::MidiInfo& info);
