#pragma once

// How a stretch of stereo audio sounds, coarsely: how loud, how far it leans to
// one side, and how its energy spreads over octaves. Two renders of the same
// music agree on these where sample-exact comparison cannot: a note struck
// again, a reverb tail missing.

#include "sound/smf/smf_song.h"

#include <array>
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

struct SoundShape {
    static constexpr int Octaves = 8; // from 62.5 Hz to 16 kHz

    double levelDb = 0;
    double side = 0; // the side signal's share of the level: 0 in the middle, 0.7 to one side
    std::array<double, Octaves> octaveDb{};
};

inline std::ostream& operator<<(std::ostream& out, const SoundShape& shape) {
    out << shape.levelDb << " dB, side " << shape.side << ", octaves";
    for (double octave : shape.octaveDb)
        out << " " << std::lround(octave);
    return out;
}

// Of the interleaved stereo `audio` from `fromSeconds` to `toSeconds`.
inline SoundShape ShapeOf(const std::vector<float>& audio, double fromSeconds, double toSeconds) {
    constexpr std::size_t Window = 2048;
    constexpr double Tiny = 1e-12;
    const auto from = static_cast<std::size_t>(fromSeconds * Smf::SampleRate);
    const auto to =
        std::min(static_cast<std::size_t>(toSeconds * Smf::SampleRate), audio.size() / 2);
    SoundShape shape;
    double mid = 0, side = 0;
    std::vector<double> mono;
    for (std::size_t frame = from; frame < to; ++frame) {
        const double left = audio[2 * frame], right = audio[2 * frame + 1];
        mid += (left + right) * (left + right) / 4;
        side += (left - right) * (left - right) / 4;
        mono.push_back((left + right) / 2);
    }
    const double frames = static_cast<double>(std::max<std::size_t>(to - from, 1));
    shape.levelDb = 10 * std::log10((mid + side) / frames + Tiny);
    shape.side = std::sqrt(side / (mid + side + Tiny));

    std::vector<double> cosine(Window), sine(Window), windowed(Window);
    for (std::size_t i = 0; i < Window; ++i) {
        const double phase = 2 * std::numbers::pi * static_cast<double>(i) / Window;
        cosine[i] = std::cos(phase);
        sine[i] = std::sin(phase);
    }
    std::array<double, SoundShape::Octaves> energy{};
    for (std::size_t start = 0; start + Window <= mono.size(); start += Window) {
        for (std::size_t i = 0; i < Window; ++i)
            windowed[i] = mono[start + i] * (1 - cosine[i]) / 2; // Hann
        for (std::size_t bin = 1; bin < Window / 2; ++bin) {
            const double hertz = static_cast<double>(bin) * Smf::SampleRate / Window;
            const int octave = static_cast<int>(std::floor(std::log2(hertz / 62.5)));
            if (octave < 0 || octave >= SoundShape::Octaves)
                continue;
            double re = 0, im = 0;
            for (std::size_t i = 0; i < Window; ++i) {
                re += windowed[i] * cosine[bin * i % Window];
                im -= windowed[i] * sine[bin * i % Window];
            }
            energy[octave] += re * re + im * im;
        }
    }
    for (int octave = 0; octave < SoundShape::Octaves; ++octave)
        shape.octaveDb[octave] = 10 * std::log10(energy[octave] + Tiny);
    return shape;
}
