#pragma once

#include "chase_index.h"
#include "smf_song.h"
#include "synth_state.h"

#include <cstddef>

namespace Smf {

// The events that take a synthesizer from `now` to `wanted`, two states of
// `song` that `index` was made from: the mode and the system exclusive set-up,
// each part's instrument, controllers, bend, pressure and parameters, and the
// notes `wanted` has sounding, struck again with their velocity and held as
// they were held; a drum hit is not repeated. What cannot be undone but by a
// reset (a message passed on unread) stays.
EventList ChaseEvents(const Song& song, const ChaseIndex& index, SynthState now,
                      const SynthState& wanted);

// From a synthesizer just reset to where `song` stands before `event`: what a
// seek sends. Uses the song's own index, or replays the song for one that has none.
EventList ChaseFromReset(const Song& song, std::size_t event);

} // namespace Smf
