#include "offline_service.h"
#include "sound/fluidsynth/soundfont_paths.h"
#include "sound_shape.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fluidsynth.h>
#include <gtest/gtest.h>

using namespace SmfBuilder;

namespace {

// Songs of 96 ticks a quarter at 120 a minute: a tick is 1/192 second.

enum class Level { Soft, Full };

struct Onset {
    double seconds;
    Level level;
};

bool operator==(const Onset& a, const Onset& b) {
    return a.seconds == b.seconds && a.level == b.level;
}

std::ostream& operator<<(std::ostream& out, const Onset& onset) {
    return out << onset.seconds << "s " << (onset.level == Level::Full ? "full" : "soft");
}

// Where sounds start after a stretch of quiet, and how loud each is against
// the loudest: on the left channel, from an eighth of the loudest peak, above
// the tails of short notes.
// Played as the synthesizer plays them, a sound starts within a block and its
// attack of the event, so each time is rounded to the nearest 1/16 second.
std::vector<Onset> OnsetsOf(const std::vector<float>& audio) {
    constexpr std::size_t Quiet = 2000; // frames before an onset, and of its attack
    const std::size_t frames = audio.size() / 2;
    const auto left = [&](std::size_t frame) { return std::fabs(audio[2 * frame]); };
    float loudest = 0;
    for (std::size_t f = 0; f < frames; ++f)
        loudest = std::max(loudest, left(f));
    std::vector<Onset> onsets;
    std::size_t quiet = Quiet;
    for (std::size_t f = 0; f < frames; ++f) {
        if (left(f) < loudest / 8) {
            ++quiet;
            continue;
        }
        if (quiet >= Quiet) {
            float peak = 0;
            for (std::size_t g = f; g < std::min(frames, f + Quiet); ++g)
                peak = std::max(peak, left(g));
            // Soft notes come out at about a quarter of the loudest.
            onsets.push_back({std::round(double(f) / Smf::SampleRate * 16) / 16,
                              peak > loudest * 0.6f ? Level::Full : Level::Soft});
        }
        quiet = 0;
    }
    return onsets;
}

struct LoopedSong {
    const char* what;
    Bytes song;
    std::int32_t repeats;
    double seconds; // rendered
    std::vector<Onset> onsets;
};

void PrintTo(const LoopedSong& song, std::ostream* out) {
    *out << song.what;
}

class LoopedSongPlays : public ::testing::TestWithParam<LoopedSong> {};

TEST_P(LoopedSongPlays, EachPassAtItsTimeAndLevel) {
    SongFolder folder;
    OfflineService service;
    ASSERT_TRUE(service.SetUp());
    auto song = service.sound.LoadMusic(folder.Write("loop.mid", GetParam().song));
    ASSERT_FALSE(song.IsEmpty());
    ASSERT_TRUE(service.sound.PlayMusic(song, GetParam().repeats));
    EXPECT_EQ(OnsetsOf(service.Render(GetParam().seconds)), GetParam().onsets);
}

// A short note on channel 1, loud or soft: a piano, unless the song chooses.
std::vector<Timed> Beat(std::uint32_t tick, Level level) {
    return {{tick, NoteOn(0, 60, level == Level::Full ? 127 : 60)}, {tick + 6, NoteOff(0, 60)}};
}

std::vector<Timed> Join(std::initializer_list<std::vector<Timed>> parts) {
    std::vector<Timed> events;
    for (const auto& part : parts)
        events.insert(events.end(), part.begin(), part.end());
    return events;
}

Bytes Format0(std::initializer_list<std::vector<Timed>> parts, std::uint32_t endTick) {
    return Concat({Header(0, 1, 96), TrackAt(Join(parts), endTick)});
}

std::vector<Timed> MarkerAt(std::uint32_t tick, std::string_view text) {
    return {{tick, Marker(text)}};
}

std::vector<Timed> ControllerAt(std::uint32_t tick, int channel, int number, int value) {
    return {{tick, Controller(channel, number, value)}};
}

constexpr auto S = Level::Soft;
constexpr auto F = Level::Full;

// A soft intro beat, a loop of two loud beats, a soft outro beat.
const std::vector<Timed> IntroLoopOutro =
    Join({Beat(0, S), Beat(96, F), Beat(192, F), Beat(288, S)});

const Bytes OutroInOneTrackMarksInAnother =
    Concat({Header(1, 2, 96), TrackAt(IntroLoopOutro, 384),
            TrackAt(Join({MarkerAt(96, "loopStart"), MarkerAt(288, "loopEnd")}), 384)});

INSTANTIATE_TEST_SUITE_P(
    Marks, LoopedSongPlays,
    ::testing::Values(
        LoopedSong{"controller 111 mid-song, the volume lowered in the loop",
                   Format0({Beat(0, S), ControllerAt(96, 3, 111, 0), Beat(96, F),
                            ControllerAt(150, 0, 7, 64), Beat(192, F)},
                           288),
                   2,
                   4.0,
                   {{0, S}, {0.5, F}, {1, S}, {1.5, F}, {2, S}, {2.5, F}, {3, S}}},
        LoopedSong{
            "loopStart and loopEnd, with an outro",
            Format0({IntroLoopOutro, MarkerAt(96, "loopStart"), MarkerAt(288, "loopEnd")}, 384),
            2,
            5.0,
            {{0, S}, {0.5, F}, {1, F}, {1.5, F}, {2, F}, {2.5, F}, {3, F}, {3.5, S}}},
        LoopedSong{"marks in the second track of a format 1 file",
                   OutroInOneTrackMarksInAnother,
                   2,
                   5.0,
                   {{0, S}, {0.5, F}, {1, F}, {1.5, F}, {2, F}, {2.5, F}, {3, F}, {3.5, S}}},
        LoopedSong{
            "loopEnd before loopStart: the whole song",
            Format0({IntroLoopOutro, MarkerAt(96, "loopEnd"), MarkerAt(192, "loopStart")}, 384),
            1,
            4.5,
            {{0, S}, {0.5, F}, {1, F}, {1.5, S}, {2, S}, {2.5, F}, {3, F}, {3.5, S}}},
        LoopedSong{"controller 111 at tick 0: the whole song",
                   Format0({ControllerAt(0, 0, 111, 0), Beat(0, S), Beat(96, F)}, 192),
                   1,
                   2.5,
                   {{0, S}, {0.5, F}, {1, S}, {1.5, F}}},
        // The tempo doubles an eighth into the loop, and the woodblock, short
        // enough to leave the quiet between beats, turns into a reverse cymbal,
        // too slow to be heard in a short note.
        LoopedSong{
            "a tempo change and a program change inside the loop",
            Format0({{{0, Program(0, 115)}},
                     Beat(0, S),
                     MarkerAt(96, "loopStart"),
                     Beat(96, F),
                     {{120, Tempo(250000)}},
                     Beat(144, F),
                     {{168, Program(0, 119)}},
                     Beat(192, F),
                     MarkerAt(240, "loopEnd")},
                    240),
            2,
            2.5,
            {{0, S}, {0.5, F}, {0.6875, F}, {0.9375, F}, {1.125, F}, {1.375, F}, {1.5625, F}}},
        // A square lead's note from the middle of the loop to the outro, under
        // the pedal: released at each jump, it dies away before the next pass.
        LoopedSong{"a note held across the jump",
                   Format0({{{0, Program(1, 80)}},
                            ControllerAt(0, 1, 64, 127),
                            MarkerAt(96, "loopStart"),
                            {{144, NoteOn(1, 60, 127)}},
                            MarkerAt(192, "loopEnd"),
                            {{240, NoteOff(1, 60)}}},
                           288),
                   2,
                   3.0,
                   {{0.75, F}, {1.25, F}, {1.75, F}}}));

// A loop from tick 96 to 288 (1/2 s to 1 1/2 s) with a note on channel 1 at
// its start, after `before` and with `inside` after the note: every pass's
// note should sound as the first pass's did.
struct LoopSettings {
    const char* what;
    std::vector<Timed> before;
    std::vector<Timed> inside;
};

void PrintTo(const LoopSettings& settings, std::ostream* out) {
    *out << settings.what;
}

class EachPassSounds : public ::testing::TestWithParam<LoopSettings> {};

TEST_P(EachPassSounds, AsTheFirst) {
    SongFolder folder;
    OfflineService service;
    ASSERT_TRUE(service.SetUp());
    auto song = service.sound.LoadMusic(
        folder.Write("loop.mid", Format0({GetParam().before,
                                          MarkerAt(96, "loopStart"),
                                          {{100, NoteOn(0, 60, 100)}, {180, NoteOff(0, 60)}},
                                          GetParam().inside,
                                          MarkerAt(288, "loopEnd")},
                                         288)));
    ASSERT_FALSE(song.IsEmpty());
    ASSERT_TRUE(service.sound.PlayMusic(song, 2));
    const auto audio = service.Render(3.0);
    const auto first = ShapeOf(audio, 0.55, 0.95);
    for (double pass : {1.0, 2.0}) {
        const auto again = ShapeOf(audio, 0.55 + pass, 0.95 + pass);
        SCOPED_TRACE(::testing::Message()
                     << "first: " << first << "\npass " << pass + 1 << ": " << again);
        EXPECT_NEAR(again.levelDb, first.levelDb, 1.0);
        EXPECT_NEAR(again.side, first.side, 0.05);
        for (int octave = 0; octave < SoundShape::Octaves; ++octave)
            EXPECT_NEAR(again.octaveDb[octave], first.octaveDb[octave], 3.0) << "octave " << octave;
    }
}

INSTANTIATE_TEST_SUITE_P(
    SetBeforeOrInTheLoop, EachPassSounds,
    ::testing::Values(
        // FluidSynth starts the balance centred, where the song leaves it.
        LoopSettings{"the balance set only inside the loop", {}, ControllerAt(200, 0, 8, 64)},
        // The sine wave of bank 8, where bank 0 has a square wave.
        LoopSettings{"a program chosen from bank 8, bank 0 selected after it",
                     {{0, Controller(0, 0, 8)}, {0, Program(0, 80)}, {10, Controller(0, 0, 0)}},
                     {{200, Program(0, 81)}}}));

std::uint64_t Fnv1a(const std::vector<float>& samples) {
    std::uint64_t hash = 14695981039346656037u;
    for (float sample : samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &sample, sizeof bits);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (bits >> (8 * byte)) & 0xFF;
            hash *= 1099511628211u;
        }
    }
    return hash;
}

// Ten seconds of a four-second song repeated for ever, as PLAY plays it: two
// jumps back to its start. The checksum is of the same render before songs
// could mark a loop, with FluidSynth 2.3.1 and FluidR3_GM.sf2.
TEST(UnmarkedSong, RepeatsSampleForSampleAsBeforeLoopsWereMarked) {
    constexpr std::uintmax_t FluidR3Bytes = 148398306;
    const auto soundFont = FluidSynthService::FindSoundFont(
        FluidSynthService::SoundFontCandidates(std::getenv("KESTROVA_SOUNDFONT")));
    if (std::string_view(fluid_version_str()) != "2.3.1" || !soundFont ||
        std::filesystem::file_size(*soundFont) != FluidR3Bytes)
        GTEST_SKIP() << "the checksum needs FluidSynth 2.3.1 and FluidR3_GM.sf2";
    OfflineService service;
    ASSERT_TRUE(service.SetUp());
    auto song =
        service.sound.LoadMusic(std::string(KESTROVA_CORPUS_DIR) + "/fmt0_title_jazz_cmajor.mid");
    ASSERT_FALSE(song.IsEmpty());
    ASSERT_TRUE(service.sound.PlayMusic(song, -1));
    EXPECT_EQ(Fnv1a(service.Render(10.0)), 0x4cd60581abaeb996u);
}

} // namespace
