#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Module1 {

// The header words and the undecoded title bytes found in a file's bytes.
struct MidiScan {
    std::int16_t Format = 0;
    std::int16_t Tracks = 0;
    std::int16_t Division = 0;
    std::span<const std::byte> TitleBytes; // points into the scanned data
};

// Finds the first "MThd" and reads its three words, then the first text (FF 01) or
// name (FF 03) marker from the first "MTrk" on that lies before the second "MTrk".
// The search is by bytes only: event structure is never parsed. The marker's length
// is a variable-length number of one to four bytes; a title longer than the rest of
// the data is cut at its end, and a length cut by the end or running past four bytes
// gives no title. Returns nothing when there is no "MThd" or the data ends inside its
// words.
std::optional<MidiScan> ScanMidiBytes(std::span<const std::byte> data);

// The same, searching the tracks `searchBlock` bytes at a time (at least 1) instead of
// the usual 64 KiB, so that tests can put block edges anywhere.
std::optional<MidiScan> ScanMidiBytes(std::span<const std::byte> data, std::size_t searchBlock);

} // namespace Module1
