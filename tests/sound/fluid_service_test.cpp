/*
 * Drives the music service built on FluidSynth from end to end through OfflineService, which
 * renders audio on request, and measures the output with Rms and Peak. Songs are built in memory
 * with SmfBuilder and written into a SongFolder. The tests cover level, master volume in
 * hundredths of a decibel, stopping, looping, unloading and release, and SoundFont discovery and
 * breakage. They also cover held set-up, instrument pinning per engine, read-ahead of a chosen
 * file, and the event thread running alongside a render loop. Set-up failures must appear as
 * warning boxes; later failures must surface as MusicService::Error.
 */
#include "offline_service.h"
#include "sound/fluidsynth/fluid_loader.h"
#include "sound/fluidsynth/fluid_performance.h"
#include "sound/fluidsynth/fluid_root.h"
#include "sound/fluidsynth/fluid_segment.h"
#include "sound/fluidsynth/soundfont_paths.h"
#include "sound/smf/sequencer.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace SmfBuilder;
using ::testing::ElementsAre;

namespace {

// Below what a 16-bit output can show.
constexpr float Silent = 1.0f / 65536;

// A set-up warning whose details tell the cause.
auto Warned(const char* text, const std::string& cause) {
    using Shown = RecordingMessageBoxes::Shown;
    // All four fields must match, but the details need only contain the cause, so the matcher
    // survives wording around it.
    return ::testing::AllOf(::testing::Field(&Shown::icon, MessageIcon::Warning),
                            ::testing::Field(&Shown::caption, "Kestrova"),
                            ::testing::Field(&Shown::text, text),
                            ::testing::Field(&Shown::details, ::testing::HasSubstr(cause)));
}
auto DirectSoundUnavailable(const std::string& cause) {
    return Warned("DirectSoundは利用できません。", cause);
}
auto DirectMusicUnavailable(const std::string& cause) {
    return Warned("DirectMusicは利用できません。", cause);
}

// Two seconds of an organ chord: a steady level to measure.
const Bytes Chord = Song({At(0, Program(0, 19)), At(0, NoteOn(0, 60, 80)), At(0, NoteOn(0, 64, 80)),
                          At(0, NoteOn(0, 67, 80)), At(384, NoteOff(0, 60)), At(0, NoteOff(0, 64)),
                          At(0, NoteOff(0, 67)), At(0, EndOfTrack())});

// A violin's note: an instrument no song before it has read.
const Bytes Violin = Song(
    {At(0, Program(0, 40)), At(0, NoteOn(0, 60, 90)), At(96, NoteOff(0, 60)), At(0, EndOfTrack())});

// One short drum hit, then silence to the end of half a second (22050 frames).
constexpr int HitPassFrames = 22050;
// The ticks total 6 + 90 = 96. At the 192 ticks a second implied by Chord's two seconds over 384
// ticks, 96 ticks are the half second of HitPassFrames.
const Bytes Hit = Song({At(0, NoteOn(9, 37, 127)), At(6, NoteOff(9, 37)), At(90, EndOfTrack())});

class FluidService : public ::testing::Test {
protected:
    // A failed set-up stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE(service.SetUp()); }

    // Every call writes to "song.mid", so a later Load replaces the file an earlier one read.
    SongHandle Load(const Bytes& song) {
        return service.sound.LoadMusic(folder.Write("song.mid", song));
    }

    SongFolder folder;
    OfflineService service;
};

TEST_F(FluidService, RendersASongToSound) {
    auto song = Load(Chord);
    ASSERT_FALSE(song.IsEmpty());
    ASSERT_TRUE(service.sound.PlayMusic(song, 0));
    auto audio = service.Render(1.0);
    EXPECT_GT(Rms(audio), 0.01);
    EXPECT_LT(Peak(audio), 1.0f);
}

// The chord's level a second into the song at a master volume.
double ChordLevel(std::int32_t volume, bool whilePlaying) {
    SongFolder folder;
    OfflineService service;
    EXPECT_TRUE(service.SetUp());
    auto song = service.sound.LoadMusic(folder.Write("chord.mid", Chord));
    if (!whilePlaying)
        service.sound.SetMusicVolume(volume);
    service.sound.PlayMusic(song, 0);
    service.Render(0.5);
    if (whilePlaying)
        service.sound.SetMusicVolume(volume);
    return Rms(service.Render(1.0));
}

struct VolumeCase {
    std::int32_t volume;
    bool whilePlaying;
    double decibels;
};

class MasterVolume : public ::testing::TestWithParam<VolumeCase> {};

// The amplitude ratio in decibels: 20·log10(level/reference). A volume of -600 should give about
// -6 dB, an amplitude ratio of about 0.50, within 0.5 dB.
TEST_P(MasterVolume, ChangesTheLevelByItsHundredthsOfADecibel) {
    double reference = ChordLevel(0, false);
    double level = ChordLevel(GetParam().volume, GetParam().whilePlaying);
    EXPECT_NEAR(20 * std::log10(level / reference), GetParam().decibels, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Levels, MasterVolume,
                         ::testing::Values(VolumeCase{-600, false, -6}, VolumeCase{600, false, 6},
                                           VolumeCase{-600, true, -6}, VolumeCase{600, true, 6},
                                           VolumeCase{-2000, false, -20}),
                         [](const auto& info) {
                             // Builds names such as "Minus600WhilePlaying" or
                             // "Plus600BeforePlaying".
                             return std::string(info.param.volume < 0 ? "Minus" : "Plus") +
                                    std::to_string(std::abs(info.param.volume)) +
                                    (info.param.whilePlaying ? "WhilePlaying" : "BeforePlaying");
                         });

TEST_F(FluidService, StopLeavesSilenceWithinOneBuffer) {
    auto song = Load(Chord);
    service.sound.PlayMusic(song, -1);
    ASSERT_GT(Rms(service.Render(0.5)), 0.01);
    ASSERT_TRUE(service.sound.StopMusic(song));
    auto after = service.Render(1.0);
    // 1024 interleaved samples make 512 stereo frames: one buffer.
    constexpr std::size_t OneBuffer = 2 * 512; // interleaved stereo
    EXPECT_LT(Peak(after, OneBuffer), Silent);
}

// Where the drum hit of each pass begins: the first frame that reaches a
// third of the first hit's peak, searched around where the pass should start.
std::vector<std::int64_t> HitOnsets(const std::vector<float>& audio, int passes) {
    // Samples are interleaved, so the left sample of frame f sits at index 2f.
    auto frames = static_cast<std::int64_t>(audio.size() / 2);
    auto left = [&](std::int64_t frame) { return std::fabs(audio[2 * frame]); };
    float firstPeak = 0;
    // The reference peak comes from the first 4000 frames, which hold the first hit.
    for (std::int64_t f = 0; f < 4000; ++f)
        firstPeak = std::max(firstPeak, left(f));
    std::vector<std::int64_t> onsets;
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass is searched in a window of 4000 frames starting 2000 before where it should
        // begin. Pass 2, for example, is searched from frame 42100 to 46100. A pass with no
        // crossing adds nothing, so the result's size counts the passes heard.
        std::int64_t from = std::max<std::int64_t>(0, pass * std::int64_t{HitPassFrames} - 2000);
        for (std::int64_t f = from; f < std::min(frames, from + 4000); ++f) {
            if (left(f) >= firstPeak / 3) {
                onsets.push_back(f);
                break;
            }
        }
    }
    return onsets;
}

TEST_F(FluidService, RepeatingForeverStartsEachPassWithinOneBlockOfTheLastOnesEnd) {
    auto song = Load(Hit);
    service.sound.PlayMusic(song, -1);
    constexpr int Passes = 6;
    // Six passes of 22050 frames, converted to seconds for Render.
    auto onsets =
        HitOnsets(service.Render(double(Passes) * HitPassFrames / Smf::SampleRate), Passes);
    ASSERT_EQ(onsets.size(), std::size_t{Passes});
    for (int pass = 1; pass < Passes; ++pass)
        EXPECT_NEAR(onsets[pass] - onsets[0], pass * HitPassFrames, Smf::BlockFrames)
            << "pass " << pass;
}

TEST_F(FluidService, RepeatsZeroPlaysTheSongOnceAndEnds) {
    auto song = Load(Hit);
    service.sound.PlayMusic(song, 0);
    auto audio = service.Render(4.0);
    // Of the two windows searched, only the first may hold a hit.
    EXPECT_EQ(HitOnsets(audio, 2).size(), 1u);
    // 2·3·SampleRate interleaved samples make three seconds of stereo.
    EXPECT_LT(Peak(audio, 2 * 3 * Smf::SampleRate), Silent);
}

TEST_F(FluidService, PlayingAStoppedSongStartsItAgainFromItsStart) {
    auto song = Load(Hit);
    service.sound.PlayMusic(song, 0);
    service.Render(0.25);
    service.sound.StopMusic(song);
    service.Render(0.25);
    auto first = song.SegmentState;
    ASSERT_TRUE(service.sound.PlayMusic(song, 0));
    // Playing again yields a new segment state, not the one left by the stop.
    EXPECT_NE(song.SegmentState, first);
    EXPECT_EQ(HitOnsets(service.Render(1.0), 2).size(), 1u);
}

TEST_F(FluidService, ARefusedFileLeavesAnEmptyHandleAndNothingPlays) {
    // An HTML text saved as .mid must be refused at load.
    auto song = service.sound.LoadMusic(folder.Write("html.mid", Text("<html>Not Found</html>")));
    EXPECT_TRUE(song.IsEmpty());
    // PlayMusic on the empty handle returns false, and the render stays silent.
    EXPECT_FALSE(service.sound.PlayMusic(song, 0));
    EXPECT_LT(Peak(service.Render(0.5)), Silent);
}

TEST_F(FluidService, UnloadMusicSilencesTheSongAndEmptiesTheHandle) {
    auto song = Load(Chord);
    service.sound.PlayMusic(song, -1);
    service.Render(0.5);
    EXPECT_TRUE(service.sound.UnloadMusic(song));
    EXPECT_TRUE(song.IsEmpty());
    // A second unload of the now-empty handle returns false.
    EXPECT_FALSE(service.sound.UnloadMusic(song));
    EXPECT_LT(Peak(service.Render(0.5), 2 * 512), Silent);
}

TEST_F(FluidService, ReleasingTheMusicSystemStopsEverythingAndIsHarmlessTwice) {
    auto song = Load(Chord);
    service.sound.PlayMusic(song, -1);
    service.Render(0.5);
    service.sound.ReleaseDirectMusic();
    // The second release must be a quiet no-op.
    service.sound.ReleaseDirectMusic();
    EXPECT_FALSE(service.sound.SetMusicVolume(0));
    EXPECT_LT(Peak(service.Render(0.5)), Silent);
    service.sound.ReleaseDirectSound();
    // No release step may show a box.
    EXPECT_TRUE(service.boxes.shown.empty());
}

TEST_F(FluidService, ASecondInitDirectMusicStopsTheFirstPerformance) {
    auto song = Load(Chord);
    service.sound.PlayMusic(song, -1);
    service.Render(0.5);
    // A second InitDirectMusic silences the song that was playing, and a song loaded afterwards
    // plays normally on the new system.
    ASSERT_TRUE(service.sound.InitDirectMusic());
    EXPECT_LT(Peak(service.Render(0.5)), Silent);
    auto again = Load(Chord);
    service.sound.PlayMusic(again, 0);
    EXPECT_GT(Rms(service.Render(0.5)), 0.01);
}

// A fallback that stands in for a missing preset stays pinned while any
// request still needs it, whoever pinned it first.
TEST(FluidPerformancePins, CountThePresetsActuallyPinned) {
    // An offline root, without the OfflineService wrapper, so the performance's pin counts can be
    // reached directly.
    auto root = FluidSynthService::CreateOfflineRoot("");
    auto performance =
        std::dynamic_pointer_cast<FluidSynthService::FluidPerformance>(root->CreatePerformance());
    ASSERT_TRUE(performance);
    performance->InitPerformance(root->CreateSoundDevice(""), 0);
    using Preset = FluidSynthService::FluidPerformance::Preset;
    const Preset missing{5, 10}, its{0, 10}, otherMissing{7, 10};

    const int engine = performance->PinPresets({missing});
    EXPECT_EQ(performance->PinsOf(its), 1);
    EXPECT_EQ(performance->PinsOf(missing), 0);
    // PinPresets returns the engine it pinned on; the second request must land on the engine that
    // already holds part of it.
    ASSERT_EQ(performance->PinPresets({its, otherMissing, missing}), engine)
        << "nothing plays, so the engine that holds some of them takes the rest";
    EXPECT_EQ(performance->PinsOf(its), 3);

    performance->UnpinPresets(engine, {missing});
    EXPECT_EQ(performance->PinsOf(its), 3) << "the first request still holds it";
    performance->UnpinPresets(engine, {missing, its});
    EXPECT_EQ(performance->PinsOf(its), 1) << "the other missing preset still needs it";
    performance->UnpinPresets(engine, {otherMissing});
    EXPECT_EQ(performance->PinsOf(its), 0);
}

// The sound device does not need a SoundFont, so InitDirectSound succeeds; only music set-up
// fails, with the searched path in the box details.
TEST(FluidServiceSetUp, WithoutASoundFontTheMusicSystemIsNotAvailable) {
    OfflineService service({.soundFontPaths = {"/nonexistent/kestrova/none.sf2"}});
    ASSERT_TRUE(service.sound.InitDirectSound(1, 2));
    EXPECT_FALSE(service.sound.InitDirectMusic());
    EXPECT_THAT(service.boxes.shown,
                ElementsAre(DirectMusicUnavailable("no readable General MIDI SoundFont among "
                                                   "/nonexistent/kestrova/none.sf2")));
    EXPECT_FALSE(service.sound.HasPerformance());
    EXPECT_FALSE(service.sound.HasLoader());
}

// A held set-up reads the SoundFont only when asked, or when the first song needs
// it: until then the window's start has the cores to itself.
TEST(FluidServiceSetUp, AHeldSetUpBeginsWhenAskedOrAtTheFirstSong) {
    // Both ways of starting the held set-up run in one test, each pass with its own folder,
    // service and promise.
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "begun by BeginSetUp" : "begun by the first song");
        SongFolder folder;
        FluidSynthService::Options held;
        held.holdSetUp = true;
        OfflineService service(held);
        std::promise<void> ended;
        auto setUpEnded = ended.get_future();
        std::once_flag once;
        // call_once keeps a listener that fires more than once from setting the promise twice,
        // which would throw std::future_error.
        service.sound.SetSetUpListener([&] { std::call_once(once, [&] { ended.set_value(); }); });
        ASSERT_TRUE(service.SetUp());
        // A 300 ms wait that must time out: the held set-up has not started.
        EXPECT_EQ(setUpEnded.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
            << "the SoundFont was read before anyone asked";
        if (asked) {
            service.sound.BeginSetUp();
            EXPECT_EQ(setUpEnded.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        }
        // Without BeginSetUp, loading and playing the first song must start the set-up and still
        // produce sound.
        auto song = service.sound.LoadMusic(folder.Write("chord.mid", Chord));
        ASSERT_TRUE(service.sound.PlayMusic(song, 0));
        EXPECT_GT(Rms(service.Render(1.0)), 0.01);
        EXPECT_EQ(setUpEnded.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_TRUE(service.sound.CheckDirectMusic());
        // The listener is cleared before the promise and once_flag it refers to go out of scope at
        // the end of the pass.
        service.sound.SetSetUpListener(nullptr);
    }
}

// What the user names in KESTROVA_SOUNDFONT, in a folder of its own.
struct ChosenSoundFont {
    const char* what;
    // Builds the variable's value, creating any file or link it needs in the given folder.
    std::function<std::string(const SongFolder&)> make; // gives the variable's value
    // Whether SetUp must report the music system as available with this value.
    bool available;
};

void PrintTo(const ChosenSoundFont& chosen, std::ostream* out) {
    *out << chosen.what;
}

class FluidServiceChosenSoundFont : public ::testing::TestWithParam<ChosenSoundFont> {};

// The choice alone is tried: a wrong one goes the set-up failure path instead of
// quietly playing with the system's instruments.
TEST_P(FluidServiceChosenSoundFont, IsUsedOrReportedAtSetUp) {
    // A system SoundFont is required, since the first case links to it under another name.
    const auto system =
        FluidSynthService::FindSoundFont(FluidSynthService::DefaultSoundFontPaths());
    ASSERT_TRUE(system) << "no system SoundFont to compare with";
    SongFolder folder;
    const std::string value = GetParam().make(folder);
    ::setenv("KESTROVA_SOUNDFONT", value.c_str(), 1);
    OfflineService service;
    const bool available = service.SetUp();
    ::unsetenv("KESTROVA_SOUNDFONT");
    EXPECT_EQ(available, GetParam().available) << value;
    if (GetParam().available)
        EXPECT_TRUE(service.boxes.shown.empty());
    else
        EXPECT_THAT(service.boxes.shown, ElementsAre(DirectMusicUnavailable(value)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FluidServiceChosenSoundFont,
    ::testing::Values(
        ChosenSoundFont{"the system's own under another name",
                        [](const SongFolder& folder) {
                            // A symbolic link with a new name to the system SoundFont; it must be
                            // accepted like the file itself.
                            auto link = folder.path / "mine.sf2";
                            std::filesystem::create_symlink(
                                *FluidSynthService::FindSoundFont(
                                    FluidSynthService::DefaultSoundFontPaths()),
                                link);
                            return link.string();
                        },
                        true},
        ChosenSoundFont{"empty, as if unset", [](const SongFolder&) { return std::string(); },
                        true},
        ChosenSoundFont{
            "a missing file",
            [](const SongFolder& folder) { return (folder.path / "none.sf2").string(); }, false},
        ChosenSoundFont{"a folder", [](const SongFolder& folder) { return folder.path.string(); },
                        false},
        ChosenSoundFont{
            "a file that is no SoundFont",
            [](const SongFolder& folder) {
                // A seven-byte text file carrying the .sf2 extension.
                return folder.Write("text.sf2", Bytes{'n', 'o', 't', ' ', 's', 'f', '2'});
            },
            false}));

// Its presets are read after set-up, on a thread of their own, so a SoundFont
// that only turns out broken there is reported by the first song's download,
// and by every one after it, without taking the music system down.
TEST(FluidServiceSetUp, ASoundFontBrokenInsideIsReportedWhenASongIsLoaded) {
    SongFolder folder;
    // A RIFF sfbk header followed by only 20 zero bytes. Set-up accepts the file, and the failure
    // surfaces only once the presets are read.
    const auto broken = folder.Write(
        "cut.sf2", Concat({Text("RIFF"), BigEndian(0x00100000, 4), Text("sfbkLIST"), Bytes(20)}));
    OfflineService service({.soundFontPaths = {broken}});
    ASSERT_TRUE(service.SetUp());
    const auto song = folder.Write("chord.mid", Chord);
    // Two attempts: the broken SoundFont must be reported again on each load, not only once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            service.sound.LoadMusic(song);
            ADD_FAILURE() << "a song loaded on a broken SoundFont";
        } catch (const MusicService::Error& error) {
            // The error names the broken file.
            EXPECT_THAT(error.what(), ::testing::HasSubstr(broken));
        }
    }
    // The breakage comes only as exceptions; no warning box is shown.
    EXPECT_TRUE(service.boxes.shown.empty());
}

// What may become of the SoundFont after start, before a song needs its
// instruments: an update replaces it, a person deletes or empties it.
struct SoundFontAfterStart {
    const char* what;
    std::function<void(const std::string& path)> change;
    bool plays; // else the song is refused with the SoundFont's name
};

void PrintTo(const SoundFontAfterStart& after, std::ostream* out) {
    *out << after.what;
}

class FluidServiceSoundFontChanged : public ::testing::TestWithParam<SoundFontAfterStart> {};

TEST_P(FluidServiceSoundFontChanged, NeverCrashesTheNextSong) {
    const auto system =
        FluidSynthService::FindSoundFont(FluidSynthService::DefaultSoundFontPaths());
    ASSERT_TRUE(system) << "no system SoundFont to copy";
    SongFolder folder;
    const auto copy = (folder.path / "copy.sf2").string();
    // A copy, so the changes below never touch the system file.
    std::filesystem::copy_file(*system, copy);
    OfflineService service({.soundFontPaths = {copy}});
    ASSERT_TRUE(service.SetUp());
    // The change happens after set-up and before any song has read the violin.
    GetParam().change(copy);

    const auto path = folder.Write("violin.mid", Violin);
    SongHandle song;
    try {
        // LoadMusic either returns a handle or throws MusicService::Error naming the copy.
        song = service.sound.LoadMusic(path);
    } catch (const MusicService::Error& error) {
        EXPECT_FALSE(GetParam().plays) << error.what();
        EXPECT_THAT(error.what(), ::testing::HasSubstr(copy));
        // An expected refusal ends the test here.
        return;
    }
    ASSERT_TRUE(GetParam().plays);
    ASSERT_FALSE(song.IsEmpty());
    ASSERT_TRUE(service.sound.PlayMusic(song, 0));
    EXPECT_GT(Rms(service.Render(0.5)), 0.01);
}

// Deleting, replacing or locking the file must still let the violin play. Only emptying the same
// file in place must end in a refusal naming the copy.
INSTANTIATE_TEST_SUITE_P(
    Cases, FluidServiceSoundFontChanged,
    ::testing::Values(
        SoundFontAfterStart{"deleted",
                            [](const std::string& path) { std::filesystem::remove(path); }, true},
        SoundFontAfterStart{"replaced by another file",
                            [](const std::string& path) {
                                // A new file is renamed over the path, so the name now points to
                                // other contents while the original file is unlinked.
                                SmfBuilder::WriteFile(path + ".new", Bytes{'x'});
                                std::filesystem::rename(path + ".new", path);
                            },
                            true},
        SoundFontAfterStart{"made unreadable",
                            [](const std::string& path) {
                                // Removes every permission bit, so the file can no longer be
                                // opened for reading.
                                std::filesystem::permissions(path, std::filesystem::perms::none);
                            },
                            true},
        SoundFontAfterStart{"emptied in place",
                            [](const std::string& path) { std::filesystem::resize_file(path, 0); },
                            false}));

TEST(FluidServiceSetUp, WithNoAudioServerAndNoAlsaDeviceTheSoundDeviceIsNotAvailable) {
    // The process id in the folder name keeps concurrent test runs apart.
    auto folder =
        std::filesystem::temp_directory_path() / ("kestrova-noaudio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // An empty ALSA configuration, paired below with a PulseAudio socket that does not exist and
    // SDL's audio driver set to "none".
    SmfBuilder::WriteFile((folder / "asound.conf").string(), {});
    ::setenv("PULSE_SERVER", ("unix:" + (folder / "no-such-socket").string()).c_str(), 1);
    ::setenv("ALSA_CONFIG_PATH", (folder / "asound.conf").c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "none", 1);

    RecordingMessageBoxes boxes;
    // A live root, which has to open a real audio output.
    Dx7DSndSupport sound([] { return FluidSynthService::CreateLiveRoot(); }, boxes);
    EXPECT_FALSE(sound.InitDirectSound(1, 2));
    // The details must begin with the PulseAudio failure text.
    EXPECT_THAT(boxes.shown, ElementsAre(DirectSoundUnavailable(
                                 "no audio output could be opened (pulseaudio: ")));
    EXPECT_FALSE(sound.HasSoundDevice());
    std::filesystem::remove_all(folder);
}

// The event thread loads, plays, stops and turns the volume while the
// device renders on its own thread.
TEST_F(FluidService, EventThreadAndRenderingThreadMeetSafely) {
    auto path = folder.Write("hit.mid", Hit);
    std::atomic<bool> done{false};
    // Renders 512 frames at a time straight from the device for as long as the loop runs below.
    std::thread rendering([&] {
        while (!done.load())
            service.root->Device()->Render(512);
    });
    for (int i = 0; i < 20; ++i) {
        auto song = service.sound.LoadMusic(path);
        // Even passes play once and odd passes loop forever.
        service.sound.PlayMusic(song, i % 2 ? -1 : 0);
        // Volumes run from -500 up to 450 in steps of 50.
        service.sound.SetMusicVolume(i * 50 - 500);
        // A short pause, so renders fall between play and stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        service.sound.StopMusic(song);
        service.sound.UnloadMusic(song);
    }
    // Released while the render thread is still running, so teardown also overlaps rendering.
    service.sound.ReleaseDirectMusic();
    done.store(true);
    rendering.join();
}

// Every melodic instrument of the SoundFont, chosen in turn: the most samples a
// song can ask to be read.
Bytes EveryInstrument() {
    Bytes events;
    // 128 program changes at tick 0 on channel 0, one for each melodic instrument number.
    for (int program = 0; program < 128; ++program)
        events = Concat({events, At(0, Program(0, program))});
    // Wrapped by hand in a header and one MTrk chunk, since every event sits at tick 0.
    return Concat({Header(0, 1, 96), Chunk("MTrk", Concat({events, At(0, EndOfTrack())}))});
}

// A song's instruments are read while another plays, as when a file is
// chosen during playback: the output must go on rendering meanwhile, never
// waiting for the reading to end.
TEST_F(FluidService, ReadingOneSongsInstrumentsNeverHoldsUpAnotherThatPlays) {
    using Clock = std::chrono::steady_clock;
    // The chord loops forever, so the render loop has work throughout the reading.
    auto playing = Load(Chord);
    ASSERT_TRUE(service.sound.PlayMusic(playing, -1));
    std::atomic<bool> done{false};
    std::atomic<int> renders{0};
    std::atomic<Clock::rep> longestRender{0};
    std::thread rendering([&] {
        while (!done.load()) {
            const auto start = Clock::now();
            service.root->Device()->Render(512);
            // Durations in steady_clock ticks, the same unit as reading below.
            const auto took = (Clock::now() - start).count();
            if (took > longestRender.load())
                longestRender.store(took);
            renders.fetch_add(1);
        }
    });
    // Waits for 10 renders, so the loop is running before anything is measured.
    while (renders.load() < 10)
        std::this_thread::yield();

    // Reset, so only renders overlapping the load are measured.
    longestRender.store(0);
    const int rendersBefore = renders.load();
    const auto start = Clock::now();
    auto chosen = service.sound.LoadMusic(folder.Write("every.mid", EveryInstrument()));
    const auto reading = (Clock::now() - start).count();
    const int rendersDuring = renders.load() - rendersBefore;
    const auto longest = longestRender.load();
    done.store(true);
    rendering.join();

    ASSERT_FALSE(chosen.IsEmpty());
    // A render that waited for the reading would last as long as the reading itself.
    EXPECT_GE(rendersDuring, 3);
    // Half the reading time leaves room for ordinary render cost while still catching a render
    // that waited for the load.
    EXPECT_LT(longest, reading / 2) << "renders during the reading: " << rendersDuring;
    service.sound.UnloadMusic(chosen);
    service.sound.UnloadMusic(playing);
}

int EngineOf(const std::shared_ptr<MusicService::Segment>& segment,
             const FluidSynthService::FluidPerformance& performance) {
    // EngineIn gives the engine the segment is downloaded to; the tests below read a value of 0 or
    // more as downloaded.
    return std::dynamic_pointer_cast<FluidSynthService::FluidSegment>(segment)->EngineIn(
        performance);
}

// The instrument a song chooses first.
int FirstProgramOf(const std::shared_ptr<MusicService::Segment>& segment) {
    for (const auto& event :
         std::dynamic_pointer_cast<FluidSynthService::FluidSegment>(segment)->Song()->events)
        if ((event.status & 0xF0) == 0xC0)
            return event.data1;
    return -1;
}

// What may happen to the file chosen between the click that reads it ahead and PLAY.
struct BetweenClickAndPlay {
    const char* what;
    std::function<void(const std::string& path)> change;
    // 40 is Violin's program and 19 is Chord's.
    int program; // of the song PLAY then loads; -1: none loads
};

void PrintTo(const BetweenClickAndPlay& between, std::ostream* out) {
    *out << between.what;
}

class SongReadAhead : public ::testing::TestWithParam<BetweenClickAndPlay> {};

// PLAY plays what the file holds when it is pressed.
TEST_P(SongReadAhead, IsWhatPlayLoadsWhileTheFileIsUnchanged) {
    SongFolder folder;
    FluidParts parts;
    const auto path = folder.Write("song.mid", Violin);
    // Starts reading the file ahead, as a click on it would.
    parts.loader->Prefetch(path, parts.performance);
    // Gives the read-ahead 50 ms to make progress before the file changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    GetParam().change(path);
    if (GetParam().program < 0) {
        // A deleted file must make the load throw rather than play what was read ahead.
        EXPECT_THROW(parts.loader->LoadSegment(path), MusicService::Error);
        return;
    }
    auto segment = parts.loader->LoadSegment(path);
    EXPECT_EQ(FirstProgramOf(segment), GetParam().program);
    EXPECT_GE(EngineOf(segment, *parts.performance), 0) << "PLAY finds it downloaded";
    // When the file has changed, the stale read must have released its pin on the violin preset
    // {0, 40}.
    if (GetParam().program != 40) {
        EXPECT_EQ(parts.performance->PinsOf({0, 40}), 0) << "the stale read let go of its violin";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongReadAhead,
    ::testing::Values(BetweenClickAndPlay{"nothing", [](const std::string&) {}, 40},
                      BetweenClickAndPlay{"replaced by another song",
                                          [](const std::string& path) {
                                              const auto other = path + ".new";
                                              SmfBuilder::WriteFile(other, Chord);
                                              // The rename swaps in a new file under the old name,
                                              // whereas the next case rewrites the same file in
                                              // place.
                                              std::filesystem::rename(other, path);
                                          },
                                          19},
                      BetweenClickAndPlay{
                          "written over in place",
                          [](const std::string& path) { SmfBuilder::WriteFile(path, Chord); }, 19},
                      BetweenClickAndPlay{
                          "deleted", [](const std::string& path) { std::filesystem::remove(path); },
                          -1}));

// Only the song chosen last is held ahead: choosing another lets go of the
// instruments of the one before.
TEST(SongReadAheadMemory, HoldsTheLastChoiceOnly) {
    SongFolder folder;
    FluidParts parts;
    const auto violin = folder.Write("violin.mid", Violin);
    const auto organ = folder.Write("organ.mid", Chord);
    parts.loader->Prefetch(violin, parts.performance);
    // The second choice replaces the first read-ahead.
    parts.loader->Prefetch(organ, parts.performance);
    auto segment = parts.loader->LoadSegment(organ);
    EXPECT_GE(EngineOf(segment, *parts.performance), 0);
    // Only the organ's preset {0, 19} is pinned; the violin's pin was released.
    EXPECT_EQ(parts.performance->PinsOf({0, 19}), 1);
    EXPECT_EQ(parts.performance->PinsOf({0, 40}), 0);
}

} // namespace

namespace {

TEST(FluidLoader, TakesARelativePathFromTheSearchDirectory) {
    SongFolder folder;
    folder.Write("song.mid", Song({At(0, NoteOn(0, 60, 1)), At(0, EndOfTrack())}));
    FluidSynthService::FluidLoader loader;
    loader.SetSearchDirectory(folder.path.string());
    // A relative name resolves from the search directory, and an absolute path in that folder
    // loads too.
    EXPECT_NE(loader.LoadSegment("song.mid"), nullptr);
    EXPECT_NE(loader.LoadSegment((folder.path / "song.mid").string()), nullptr);
    // A name missing from the folder and an empty name both throw rather than return null.
    EXPECT_THROW(loader.LoadSegment("elsewhere.mid"), MusicService::Error);
    EXPECT_THROW(loader.LoadSegment(""), MusicService::Error);
}

} // namespace
