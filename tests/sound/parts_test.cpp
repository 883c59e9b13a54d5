// Which instrument each part plays: GS and XG set-up messages, MIDI ports, and
// the clean synthesizer every PLAY starts from. Each song is rendered offline
// and compared with a plain song that must sound the same.
#include "offline_service.h"
#include "sound/fluidsynth/fluid_segment.h"
#include "sound/smf/smf_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace SmfBuilder;

namespace {

// A whole number of blocks, so that every song starts at the same place in a block.
constexpr int Frames = 64 * 1200;

const Bytes GsReset = Sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
const Bytes XgOn = Sysex({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
const Bytes GmOn = Sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7});

// GS "use for rhythm part" for the part on MIDI channel `channel`, to device `device`.
Bytes RhythmPart(int channel, bool drums, std::uint8_t device = 0x10) {
    const std::uint8_t block = channel == 9 ? 0x10 : channel < 9 ? 0x11 + channel : 0x10 + channel;
    const std::uint8_t value = drums ? 1 : 0;
    const std::uint8_t sum = (0x80 - (0x40 + block + 0x15 + value) % 0x80) % 0x80;
    return Sysex({0x41, device, 0x42, 0x12, 0x40, block, 0x15, value, sum, 0xF7});
}
Bytes Port(int port) {
    return Meta(0x21, {static_cast<std::uint8_t>(port)});
}
// A snare (key 38), or a piano note of the same key, after the set-up.
Bytes NoteOf(int channel) {
    return Concat({At(10, NoteOn(channel, 38, 120)), At(48, NoteOff(channel, 38))});
}

std::vector<float> RenderFrames(OfflineService& service, int frames) {
    return service.root->Device()->Render(frames);
}

// How far apart two renders are, relative to the second's level.
double Difference(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> diff(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < diff.size(); ++i)
        diff[i] = a[i] - b[i];
    return Rms(diff) / std::max(Rms(b), 1e-9);
}

struct SoundsLike {
    const char* what;
    Bytes song;
    Bytes reference;
};

void PrintTo(const SoundsLike& c, std::ostream* out) {
    *out << c.what;
}

class PartsSoundLike : public ::testing::TestWithParam<SoundsLike> {
protected:
    std::vector<float> Play(const Bytes& song) {
        OfflineService service;
        EXPECT_TRUE(service.SetUp());
        auto handle = service.sound.LoadMusic(folder.Write("song.mid", song));
        EXPECT_FALSE(handle.IsEmpty());
        service.sound.PlayMusic(handle, 0);
        return RenderFrames(service, Frames);
    }
    SongFolder folder;
};

TEST_P(PartsSoundLike, TheirPlainCounterpart) {
    const auto played = Play(GetParam().song);
    const auto reference = Play(GetParam().reference);
    ASSERT_GT(Rms(reference), 0.001) << "the reference is silent";
    EXPECT_LT(Difference(played, reference), 0.05);
}

const Bytes DrumOnChannel10 = Song({At(0, GsReset), NoteOf(9)});
const Bytes PianoOnChannel2 = Song({At(0, GsReset), NoteOf(1)});

INSTANTIATE_TEST_SUITE_P(
    Cases, PartsSoundLike,
    ::testing::Values(
        SoundsLike{"GS rhythm part on channel 2 plays drums",
                   Song({At(0, GsReset), At(0, RhythmPart(1, true)), NoteOf(1)}), DrumOnChannel10},
        SoundsLike{"GS rhythm part switched off again plays piano",
                   Song({At(0, GsReset), At(0, RhythmPart(1, true)), At(0, RhythmPart(1, false)),
                         NoteOf(1)}),
                   PianoOnChannel2},
        SoundsLike{"GS rhythm part to another device is not ours",
                   Song({At(0, GsReset), At(0, RhythmPart(1, true, 0x11)), NoteOf(1)}),
                   PianoOnChannel2},
        SoundsLike{"GS rhythm part can make channel 10 melodic",
                   Song({At(0, GsReset), At(0, RhythmPart(9, false)), NoteOf(9)}), PianoOnChannel2},
        SoundsLike{
            "XG on with bank 127 on channel 3 plays drums",
            Song({At(0, XgOn), At(0, Controller(2, 0, 127)), At(0, Program(2, 0)), NoteOf(2)}),
            DrumOnChannel10},
        SoundsLike{"XG bank 0 makes channel 10 melodic",
                   Song({At(0, XgOn), At(0, Controller(9, 0, 0)), At(0, Program(9, 0)), NoteOf(9)}),
                   PianoOnChannel2},
        SoundsLike{"bank 127 without XG on stays melodic",
                   Song({At(0, Controller(2, 0, 127)), At(0, Program(2, 0)), NoteOf(2)}),
                   PianoOnChannel2},
        SoundsLike{"GM on keeps channel 10 drums", Song({At(0, GmOn), NoteOf(9)}), DrumOnChannel10},
        SoundsLike{
            "piano on port 0 and trumpet on port 1, both on channel 1",
            Concat({Header(1, 2, 96),
                    Track({At(0, Port(0)), At(0, Program(0, 0)), NoteOf(0), At(0, EndOfTrack())}),
                    Track({At(0, Port(1)), At(0, Program(0, 56)), NoteOf(0),
                           At(0, EndOfTrack())})}),
            Song({At(0, Program(0, 0)), At(0, Program(1, 56)), At(10, NoteOn(0, 38, 120)),
                  At(0, NoteOn(1, 38, 120)), At(48, NoteOff(0, 38)), At(0, NoteOff(1, 38))})},
        SoundsLike{
            "a rhythm part sent on port 1 makes drums of port 1 only",
            Concat({Header(1, 2, 96), Track({At(0, GsReset), NoteOf(1), At(0, EndOfTrack())}),
                    Track({At(0, Port(1)), At(0, RhythmPart(1, true)), NoteOf(1),
                           At(0, EndOfTrack())})}),
            Song({At(0, GsReset), At(10, NoteOn(1, 38, 120)), At(0, NoteOn(9, 38, 120)),
                  At(48, NoteOff(1, 38)), At(0, NoteOff(9, 38))})}));

// Whatever a song leaves behind, the next PLAY on the same performance sounds
// as it would on a fresh one.
struct LeftBehind {
    const char* what;
    Bytes song;
};

void PrintTo(const LeftBehind& c, std::ostream* out) {
    *out << c.what;
}

class NextSong : public ::testing::TestWithParam<LeftBehind> {};

// Piano, drums on channel 10 after a bank select 0, bank 127 on channel 3 (piano
// unless XG is on), and a second port's drums.
const Bytes Probe =
    Concat({Header(1, 2, 96),
            Track({At(0, Controller(9, 0, 0)), At(0, Program(9, 0)), At(0, Controller(2, 0, 127)),
                   At(0, Program(2, 0)), NoteOf(0), NoteOf(9), NoteOf(2), At(0, EndOfTrack())}),
            Track({At(0, Port(1)), NoteOf(9), NoteOf(1), At(0, EndOfTrack())})});

TEST_P(NextSong, StartsFromTheSameSynthesizer) {
    SongFolder folder;
    auto render = [&](OfflineService& service, const Bytes& song, const char* name) {
        auto handle = service.sound.LoadMusic(folder.Write(name, song));
        EXPECT_FALSE(handle.IsEmpty());
        service.sound.PlayMusic(handle, 0);
        return RenderFrames(service, Frames);
    };
    OfflineService fresh;
    ASSERT_TRUE(fresh.SetUp());
    const auto expected = render(fresh, Probe, "probe.mid");

    OfflineService used;
    ASSERT_TRUE(used.SetUp());
    render(used, GetParam().song, "first.mid");
    const auto played = render(used, Probe, "probe.mid");
    EXPECT_LT(Difference(played, expected), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextSong,
    ::testing::Values(
        LeftBehind{"XG with channel 10 made melodic", Song({At(0, XgOn), At(0, Controller(9, 0, 0)),
                                                            At(0, Program(9, 0)), NoteOf(9)})},
        LeftBehind{"GS with drums on channel 1 and melody on channel 10",
                   Song({At(0, GsReset), At(0, RhythmPart(0, true)), At(0, RhythmPart(9, false)),
                         NoteOf(0)})},
        LeftBehind{"GM on", Song({At(0, GmOn), NoteOf(0)})},
        LeftBehind{"controllers, bend and bend range",
                   Song({At(0, Controller(0, 7, 10)), At(0, Controller(0, 10, 0)),
                         At(0, Controller(0, 101, 0)), At(0, Controller(0, 100, 0)),
                         At(0, Controller(0, 6, 12)), At(0, Bytes{0xE0, 0x00, 0x7F}),
                         At(0, Controller(9, 91, 127)), NoteOf(0)})},
        LeftBehind{"a retuned channel",
                   // Scale/octave tuning, one byte form: every note a quarter tone up on channel 1.
                   Song({At(0, Sysex({0x7F, 0x7F, 0x08, 0x08, 0x03, 0x7F, 0x7F, 0x5F, 0x5F, 0x5F,
                                      0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0xF7})),
                         NoteOf(0)})},
        LeftBehind{"drums on a second port",
                   Concat({Header(1, 1, 96), Track({At(0, Port(1)), At(0, RhythmPart(1, true)),
                                                    NoteOf(1), At(0, EndOfTrack())})})}));

// The instruments read ahead at Download are the ones the parts will choose.
TEST(FluidSegmentPresets, FollowTheDrumPartsOfEveryPort) {
    const Bytes song =
        Concat({Header(1, 2, 96),
                Track({At(0, XgOn), At(0, Controller(2, 0, 127)), At(0, Program(2, 25)),
                       At(0, Controller(3, 0, 8)), At(0, Program(3, 4)), At(0, EndOfTrack())}),
                Track({At(0, Port(1)), At(0, RhythmPart(1, true)), At(0, Program(1, 16)),
                       At(0, Program(2, 40)), At(0, EndOfTrack())})});
    const auto presets = FluidSynthService::FluidSegment::PresetsOf(Smf::ReadSong(song));
    using Preset = FluidSynthService::FluidPerformance::Preset;
    EXPECT_THAT(presets, ::testing::IsSupersetOf(
                             {Preset{128, 25}, Preset{8, 4}, Preset{128, 16}, Preset{0, 40}}));
}

// A bank selected after a program and before the loop: the jump back chooses
// the program from the bank it was chosen from, and the bank selected since
// is for the loop's own program change.
TEST(FluidSegmentPresets, FollowTheJumpsBackOfAMarkedLoop) {
    const Bytes song =
        Song({At(0, Program(0, 5)), At(10, Controller(0, 0, 8)), At(86, Marker("loopStart")),
              At(0, Program(0, 6)), At(96, Marker("loopEnd")), At(0, EndOfTrack())});
    const auto presets = FluidSynthService::FluidSegment::PresetsOf(Smf::ReadSong(song));
    using Preset = FluidSynthService::FluidPerformance::Preset;
    EXPECT_THAT(presets, ::testing::IsSupersetOf({Preset{0, 5}, Preset{8, 6}}));
    EXPECT_THAT(presets, ::testing::Not(::testing::Contains(Preset{8, 5})));
}

} // namespace
