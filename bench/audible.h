#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

// Where silence ends for every figure of the PLAY benchmark: -80 dBFS, about
// three steps of a 16-bit output, so that dither-free digital silence and
// rounding noise never count as sound and the first audible attack does.
inline constexpr float AudibleLevel = 1e-4f;

inline bool IsAudible(float sample) {
    return std::fabs(sample) > AudibleLevel;
}

inline bool IsAudible(std::int16_t sample) {
    return std::abs(static_cast<int>(sample)) > static_cast<int>(AudibleLevel * 32768.0f);
}
