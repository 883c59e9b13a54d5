#pragma once

#include "smf_song.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Smf {

// The ticks of the loop markers a song's tracks hold, as the reader meets them.
struct LoopMarkers {
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> ends;

    // Notes down a marker meta event (FF 06) at `tick` if its text names a
    // loop's start or end, whatever its case.
    void OnMarker(std::int64_t tick, std::span<const std::uint8_t> text);
};

// Marks `song`'s loop, once its events have their frames: between the first
// "loopStart" marker and the first "loopEnd" after it, else from the first
// controller 111 to the song's end, else nowhere (the whole song repeats).
// Indexes the song for chases (Song::chase), and works out from the index what
// to send at each jump back so that each pass sounds as the first.
void MarkLoop(Song& song, const LoopMarkers& markers);

} // namespace Smf
