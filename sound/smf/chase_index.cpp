/*
 * Replays the song once from a reset SynthState, keeping a copy of the state before every step-th
 * event and noting each event whose Apply returns true. StateBefore starts from the nearest copy
 * and replays the rest the same way.
 */
#include "chase_index.h"

#include <algorithm>

namespace Smf {

// A step of 0 becomes 1, so the divisions below never divide by zero.
ChaseIndex::ChaseIndex(const Song& song, std::size_t step) : step_(std::max<std::size_t>(step, 1)) {
    const auto& events = song.events;
    checkpoints_.reserve(events.size() / step_ + 1);
    SynthState state;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i % step_ == 0)
            checkpoints_.push_back(state);
        if (state.Apply(events[i], events[i].status == 0xF0 ? song.SysexOf(events[i])
                                                            : std::span<const std::uint8_t>{}))
            forwarded_.push_back(static_cast<std::uint32_t>(i));
    }
    // An empty song still gets one reset state, so checkpoints_.size() - 1 cannot wrap.
    if (checkpoints_.empty())
        checkpoints_.push_back(state);
}

SynthState ChaseIndex::StateBefore(const Song& song, std::size_t event) const {
    event = std::min(event, song.events.size());
    // With step 16384 and 32768 events, event 32768 gives 2 but only checkpoints 0 and 1 exist:
    // the clamp picks 1 and replays 16384 events.
    const std::size_t checkpoint = std::min(event / step_, checkpoints_.size() - 1);
    SynthState state = checkpoints_[checkpoint];
    for (std::size_t i = checkpoint * step_; i < event; ++i) {
        const Event& e = song.events[i];
        state.Apply(e, e.status == 0xF0 ? song.SysexOf(e) : std::span<const std::uint8_t>{});
    }
    return state;
}

std::size_t ChaseIndex::MemoryBytes() const {
    return sizeof(*this) + checkpoints_.capacity() * sizeof(SynthState) +
           forwarded_.capacity() * sizeof(std::uint32_t);
}

} // namespace Smf
