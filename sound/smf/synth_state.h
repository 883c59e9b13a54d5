#pragma once

#include "channel_state.h"
#include "part_setup.h"
#include "smf_song.h"

#include <array>
#include <cstdint>

namespace Smf {

// The whole synthesizer as a song's events leave it, followed as SynthEngine
// carries them out: the part set-up, every channel, and how far the system
// exclusive messages it passes on unread have come.
struct SynthState {
    PartSetup parts;
    std::array<ChannelState, Channels> channels{};
    std::uint32_t resets = 0;    // by system exclusive message, since the synthesizer's own
    std::uint32_t forwarded = 0; // messages passed on to the synthesizer as they are
    std::uint32_t forwardedSinceReset = 0;

    bool operator==(const SynthState&) const = default;

    // Returns true for a system exclusive message passed on as it is.
    bool Apply(const Event& event, std::span<const std::uint8_t> sysex);
    // What a jump back leaves: every note released, the pedals up.
    void ReleaseAll();
};

} // namespace Smf
