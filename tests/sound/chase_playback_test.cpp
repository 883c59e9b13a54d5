#include "offline_service.h"
#include "sound/smf/channel_state.h"
#include "sound_shape.h"

#include <chrono>
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <memory>

using namespace SmfBuilder;

namespace {

using FluidSettings = std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)>;
using FluidSynth = std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)>;

int ControllerOf(fluid_synth_t* synth, int number) {
    int value = -1;
    fluid_synth_get_cc(synth, 0, number, &value);
    return value;
}

// Portamento control (84) names a key rather than holding a value, and 120 to
// 127 are the channel mode messages, which hold none either.
TEST(ControllerTable, IsTheSynthesizersOwnAtResetAndAfterResetAllControllers) {
    FluidSettings settings(new_fluid_settings(), delete_fluid_settings);
    FluidSynth synth(new_fluid_synth(settings.get()), delete_fluid_synth);
    fluid_synth_system_reset(synth.get());
    for (int number = 0; number < 128; ++number) {
        if (number != 84) {
            EXPECT_EQ(ControllerOf(synth.get(), number), Smf::ControllerStart(number))
                << "controller " << number << " at reset";
        }
    }
    constexpr int Set = 33;
    for (int number = 0; number < 120; ++number)
        fluid_synth_cc(synth.get(), 0, number, Set);
    fluid_synth_cc(synth.get(), 0, 121, 0);
    for (int number = 0; number < 120; ++number) {
        if (number != 84) {
            EXPECT_EQ(ControllerOf(synth.get(), number),
                      Smf::KeptByControllerReset(number) ? Set : Smf::ControllerStart(number))
                << "controller " << number << " after controller 121";
        }
    }
}

// Songs of 96 ticks a quarter at 120 a minute: a tick is 1/192 second. Each is
// started at 3 s (tick 576) unless it says otherwise.
constexpr double SeekSeconds = 3;

struct ChaseCase {
    const char* what;
    Bytes song;       // or empty, for the corpus file below
    const char* file; // in the corpus
    double seconds = SeekSeconds;
};

void PrintTo(const ChaseCase& chase, std::ostream* out) {
    *out << chase.what;
}

// What one second of each render, from half a second after the seek, may
// differ by: the notes sounding at the seek are struck again, and what was
// ringing before it in the reverb is not.
constexpr double LevelDb = 2.0;
constexpr double Side = 0.1;
constexpr double OctaveDb = 4.0;
constexpr double QuietOctaveDb = 30; // octaves this far below the loudest are not compared
constexpr double From = 0.5, To = 1.5;

std::vector<float> Rendered(const std::string& path, double startSeconds, double seconds) {
    OfflineService service;
    EXPECT_TRUE(service.SetUp());
    auto song = service.sound.LoadMusic(path);
    EXPECT_FALSE(song.IsEmpty()) << path;
    service.sound.PlayMusic(song, 0);
    if (startSeconds > 0) {
        EXPECT_TRUE(service.sound.SeekMusic(
            song, std::chrono::microseconds(std::llround(startSeconds * 1e6))));
    }
    return service.Render(seconds);
}

class ChasedSong : public ::testing::TestWithParam<ChaseCase> {};

TEST_P(ChasedSong, SoundsFromTheSeekAsTheWholeSongDoesThere) {
    SongFolder folder;
    const auto& chase = GetParam();
    const std::string path = chase.song.empty()
                                 ? std::string(KESTROVA_CORPUS_DIR) + "/" + chase.file
                                 : folder.Write("chase.mid", chase.song);
    const auto whole =
        ShapeOf(Rendered(path, 0, chase.seconds + To), chase.seconds + From, chase.seconds + To);
    const auto chased = ShapeOf(Rendered(path, chase.seconds, To), From, To);
    SCOPED_TRACE(::testing::Message() << "whole: " << whole << "\nchased: " << chased);
    EXPECT_NEAR(chased.levelDb, whole.levelDb, LevelDb);
    EXPECT_NEAR(chased.side, whole.side, Side);
    const double loudest = *std::max_element(whole.octaveDb.begin(), whole.octaveDb.end());
    for (int octave = 0; octave < SoundShape::Octaves; ++octave) {
        if (whole.octaveDb[octave] > loudest - QuietOctaveDb) {
            EXPECT_NEAR(chased.octaveDb[octave], whole.octaveDb[octave], OctaveDb)
                << "octave " << octave;
        }
    }
}

// A note from just after the seek to well past the compared second, after `set`.
Bytes NoteAfter(std::vector<Timed> set, int channel = 0) {
    set.push_back({600, NoteOn(channel, 60, 100)});
    set.push_back({1000, NoteOff(channel, 60)});
    return Concat({Header(0, 1, 96), TrackAt(std::move(set), 1100)});
}

const Bytes GsReset = Sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
// GS part 3, on MIDI channel 3 (2 counted from 0), for rhythm.
const Bytes GsDrumPart = Sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x13, 0x15, 0x01, 0x17, 0xF7});

std::vector<Timed> Snares(int channel) {
    std::vector<Timed> hits;
    for (std::uint32_t tick = 600; tick < 1000; tick += 48) {
        hits.push_back({tick, NoteOn(channel, 38, 110)});
        hits.push_back({tick + 8, NoteOff(channel, 38)});
    }
    return hits;
}

std::vector<Timed> With(std::vector<Timed> a, const std::vector<Timed>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    SetLongBefore, ChasedSong,
    ::testing::Values(
        ChaseCase{"an instrument", NoteAfter({{0, Program(0, 80)}}), nullptr},
        ChaseCase{"a volume", NoteAfter({{0, Controller(0, 7, 30)}}), nullptr},
        ChaseCase{"a pan", NoteAfter({{0, Controller(0, 10, 0)}}), nullptr},
        ChaseCase{"a bend range and a bend",
                  NoteAfter({{0, Controller(0, 101, 0)},
                             {0, Controller(0, 100, 0)},
                             {0, Controller(0, 6, 12)},
                             {0, PitchBend(0, 16383)}}),
                  nullptr},
        ChaseCase{"an organ note let go under a held sustain pedal",
                  NoteAfter({{0, Program(0, 19)},
                             {0, Controller(0, 64, 127)},
                             {192, NoteOn(0, 54, 100)},
                             {288, NoteOff(0, 54)}}),
                  nullptr},
        ChaseCase{"a pad held across the seek",
                  Concat({Header(0, 1, 96), TrackAt({{0, Program(0, 89)},
                                                     {384, NoteOn(0, 60, 100)},
                                                     {1152, NoteOff(0, 60)}},
                                                    1200)}),
                  nullptr},
        // Twice as fast from 1 s on: 3 s is tick 960, and the note 1/4 s later.
        ChaseCase{"a tempo change",
                  Concat({Header(0, 1, 96), TrackAt({{192, Tempo(250000)},
                                                     {1056, NoteOn(0, 60, 100)},
                                                     {1056 + 384, NoteOff(0, 60)}},
                                                    1600)}),
                  nullptr},
        ChaseCase{"a GS rhythm part",
                  Concat({Header(0, 1, 96),
                          TrackAt(With({{0, GsReset}, {1, GsDrumPart}}, Snares(2)), 1100)}),
                  nullptr},
        ChaseCase{"a piano rag", {}, "notext_joplin_entertainer.mid", 20},
        // Cellos and basses held across the seek, each ended by the song's own note-off.
        ChaseCase{"an orchestra", {}, "dense_bartok_concerto_cc0.mid", 40}));

} // namespace
