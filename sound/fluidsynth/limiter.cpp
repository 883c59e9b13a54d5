#include "limiter.h"

#include <algorithm>
#include <cmath>

namespace FluidSynthService {

namespace {

// How quickly the gain returns towards 1 after a peak: a time constant of
// about 150 ms, long enough not to pump with the beat.
const float ReleasePerBlock = 1.0f - std::exp(-float(Smf::BlockFrames) / (0.15f * 44100.0f));

float NeedOf(const float* left, const float* right) {
    float peak = 0.0f;
    for (int i = 0; i < Smf::BlockFrames; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    return peak > Limiter::Ceiling ? Limiter::Ceiling / peak : 1.0f;
}

} // namespace

void Limiter::Process(float* left, float* right) {
    const float incomingNeed = NeedOf(left, right);
    // By the end of the held block the gain must suit both it and the next; the
    // glide starts from at most the held block's need, so every sample of it
    // stays within its own need too.
    const float target = std::min(heldNeed_, incomingNeed);
    const float end =
        target < gain_ ? target : std::min(target, gain_ + (1.0f - gain_) * ReleasePerBlock);
    const float start = gain_;
    for (int i = 0; i < Smf::BlockFrames; ++i) {
        const float gain = start + (end - start) * float(i + 1) / Smf::BlockFrames;
        const float heldL = heldLeft_[i];
        const float heldR = heldRight_[i];
        heldLeft_[i] = left[i];
        heldRight_[i] = right[i];
        left[i] = heldL * gain;
        right[i] = heldR * gain;
    }
    gain_ = end;
    heldNeed_ = incomingNeed;
}

void Limiter::Clear() {
    heldLeft_.fill(0.0f);
    heldRight_.fill(0.0f);
    heldNeed_ = 1.0f;
    gain_ = 1.0f;
}

} // namespace FluidSynthService
