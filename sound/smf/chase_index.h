#pragma once

#include "smf_song.h"
#include "synth_state.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Smf {

// The synthesizer's state at regular steps through a song, so that its state
// before any event is found by replaying at most one step's events: a seek
// anywhere in an hour-long song costs what a few thousand events cost.
class ChaseIndex {
public:
    static constexpr std::size_t DefaultStep = 16384;

    // The song's events must have their frames; its loop is not looked at.
    explicit ChaseIndex(const Song& song, std::size_t step = DefaultStep);

    // After the song's events before `event` (all of them past the last),
    // played from a synthesizer just reset.
    SynthState StateBefore(const Song& song, std::size_t event) const;
    // The system exclusive messages the synthesizer takes as they are, in song order.
    std::span<const std::uint32_t> Forwarded() const { return forwarded_; }
    std::size_t MemoryBytes() const;

private:
    std::size_t step_;
    std::vector<SynthState> checkpoints_; // the state before event k * step_
    std::vector<std::uint32_t> forwarded_;
};

} // namespace Smf
