// The limiter on the final mix: nothing clips at any volume, quiet music
// passes untouched, and the volume steps keep their size.
#include "offline_service.h"
#include "sound/fluidsynth/limiter.h"

#include <gtest/gtest.h>

using FluidSynthService::Limiter;
using namespace SmfBuilder;

namespace {

constexpr int Block = Smf::BlockFrames;

// Runs `input` (one value a frame, both channels alike) through a limiter.
std::vector<float> Limited(const std::vector<float>& input, Limiter& limiter) {
    std::vector<float> out;
    for (std::size_t at = 0; at + Block <= input.size(); at += Block) {
        float left[Block], right[Block];
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), Block, left);
        std::copy_n(left, Block, right);
        limiter.Process(left, right);
        out.insert(out.end(), left, left + Block);
    }
    return out;
}

std::vector<float> Sine(int frames, float amplitude, double hz = 441.0) {
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<std::size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2 * M_PI * hz * i / Smf::SampleRate));
    return s;
}

TEST(Limiter, PassesQuietMusicUntouchedOneBlockLate) {
    Limiter limiter;
    const auto input = Sine(Block * 100, 0.85f);
    const auto out = Limited(input, limiter);
    for (std::size_t i = Block; i < out.size(); ++i)
        ASSERT_EQ(out[i], input[i - Block]) << i;
}

TEST(Limiter, KeepsASuddenPeakBelowTheCeilingWithoutAJump) {
    Limiter limiter;
    auto input = Sine(Block * 200, 0.3f);
    for (int i = Block * 50 + 7; i < Block * 52; ++i) // a spike four times the ceiling
        input[static_cast<std::size_t>(i)] *= 12.0f;
    const auto out = Limited(input, limiter);
    EXPECT_LE(Peak(out), Limiter::Ceiling + 1e-6f);
    // The gain glides: within a block it never drops by more than the spike asks.
    EXPECT_GT(Peak(out, 0, Block * 49), 0.29f) << "music before the glide was turned down";
}

TEST(Limiter, RecoversAfterALoudPassageWithoutPumping) {
    Limiter limiter;
    auto loud = Limited(Sine(Smf::SampleRate, 2.0f), limiter);
    // While the loud sine lasts, the level holds steady once it has settled.
    EXPECT_NEAR(Peak(loud, loud.size() / 2, loud.size() / 2 + 4410), Peak(loud, loud.size() - 4410),
                0.01);
    EXPECT_LE(Peak(loud), Limiter::Ceiling + 1e-6f);
    // A second of quiet music later, it plays at its own level again.
    Limited(Sine(Smf::SampleRate, 0.1f), limiter);
    EXPECT_GT(limiter.Gain(), 0.99f);
}

// Many loud voices at once: far above full scale once the volume goes up.
const Bytes Loud = [] {
    Bytes events;
    for (int channel = 0; channel < 8; ++channel) {
        events = Concat({events, At(0, Program(channel, 19)), At(0, Controller(channel, 7, 127))});
        for (int key : {48, 55, 60, 64, 67})
            events = Concat({events, At(0, NoteOn(channel, key + channel, 127))});
    }
    return Concat({Header(0, 1, 96), Track({events, At(192, EndOfTrack())})});
}();

// A piano melody that stays well below full scale.
const Bytes Typical = Song({At(0, Program(0, 0)), At(0, NoteOn(0, 60, 80)), At(48, NoteOff(0, 60)),
                            At(0, NoteOn(0, 64, 80)), At(48, NoteOff(0, 64)),
                            At(0, NoteOn(0, 67, 80)), At(96, NoteOff(0, 67)), At(0, EndOfTrack())});

std::vector<float> RenderAt(const Bytes& song, std::int32_t volume) {
    SongFolder folder;
    OfflineService service;
    EXPECT_TRUE(service.SetUp());
    service.sound.SetMusicVolume(volume);
    auto handle = service.sound.LoadMusic(folder.Write("song.mid", song));
    service.sound.PlayMusic(handle, 0);
    return service.Render(2.0);
}

class LoudSong : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(LoudSong, NeverClips) {
    const auto samples = RenderAt(Loud, GetParam());
    const auto clipped =
        std::count_if(samples.begin(), samples.end(), [](float s) { return std::fabs(s) >= 1.0f; });
    EXPECT_EQ(clipped, 0);
    EXPECT_LE(Peak(samples), Limiter::Ceiling + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Volumes, LoudSong, ::testing::Values(0, 600, 1200, 2000));

TEST(LoudSong, WouldClipWithoutTheLimiter) {
    // At volume 0 it already peaks near the ceiling, so +20 dB is far past full scale.
    EXPECT_GT(Peak(RenderAt(Loud, 0)), 0.2f);
}

TEST(TypicalSong, VolumeStepsKeepTheirSize) {
    const double middle = Rms(RenderAt(Typical, 0));
    ASSERT_GT(middle, 0.001);
    ASSERT_LT(Peak(RenderAt(Typical, 600)), Limiter::Ceiling) << "the limiter would act";
    const struct {
        std::int32_t volume;
        double decibels;
    } steps[] = {{-600, -6.0}, {600, 6.0}, {-2000, -20.0}};
    for (const auto& step : steps)
        EXPECT_NEAR(20 * std::log10(Rms(RenderAt(Typical, step.volume)) / middle), step.decibels,
                    0.5)
            << step.volume;
}

} // namespace
