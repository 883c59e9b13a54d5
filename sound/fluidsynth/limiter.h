#pragma once

#include "sound/smf/sequencer.h"

#include <array>

namespace FluidSynthService {

// Keeps the final mix below the ceiling, so that no volume setting clips. It
// looks one block ahead: each block leaves one block late, and the gain glides
// down over the block before a peak, so it is already low enough when the peak
// arrives. It rises again slowly, which keeps loud passages from pumping. A
// song that stays below the ceiling passes through untouched, one block late.
class Limiter {
public:
    static constexpr float Ceiling = 0.891f; // -1 dBFS

    // Audio thread: takes one block and gives back the one before, limited, in place.
    void Process(float* left, float* right);
    // Forgets what it holds, as when the synthesizer is silenced.
    void Clear();

    float Gain() const { return gain_; }

private:
    using Block = std::array<float, Smf::BlockFrames>;
    Block heldLeft_{};
    Block heldRight_{};
    float heldNeed_ = 1.0f; // the gain the held block needs at most
    float gain_ = 1.0f;     // where the last block given out ended
};

} // namespace FluidSynthService
