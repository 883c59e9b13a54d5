/*
 * Checks Dx7DSndSupport's set-up, teardown and song calls against RecordingMusicService, a fake
 * that logs every call as a string. The log names objects by kind and creation order: root1,
 * device1, performance1, loader1, segment1, state1, and so on. Fail makes a named step fail and
 * Refuse makes a named file fail to load. The tests fix the exact order of creation and release,
 * that failures during set-up show one warning box and undo what was built, and that failures
 * elsewhere reach the caller as MusicService::Error with no box. TakeCalls empties the log between
 * phases, so each expectation sees only its own calls.
 */
#include "sound/dx7_dsnd_support.h"
#include "support/recording_music_service.h"

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// An arbitrary handle; it shows up as 4242 in each logged SetCooperativeLevel call.
constexpr MusicService::WindowHandle Window = 4242;

using Shown = RecordingMessageBoxes::Shown;

// Shown when music set-up is asked for before a sound device exists; this warning carries no
// details.
const Shown DirectSoundNotInitialised{MessageIcon::Warning, "Kestrova",
                                      "DirectSoundが初期化されていません。"};

// The set-up warnings, with the failure of the music system in their details.
Shown DirectSoundUnavailable(const std::string& failing) {
    // The details name the step that failed; a failing "CreateSoundDevice", for example, gives
    // "CreateSoundDevice failed".
    return {MessageIcon::Warning, "Kestrova", "DirectSoundは利用できません。", failing + " failed"};
}
Shown DirectMusicUnavailable(const std::string& failing) {
    return {MessageIcon::Warning, "Kestrova", "DirectMusicは利用できません。", failing + " failed"};
}

class SoundModule : public ::testing::Test {
protected:
    // Builds the device and the music system, then clears the log, so a test sees only the calls
    // it makes itself.
    void SetUpMusic() {
        ASSERT_TRUE(sound.InitDirectSound(Window, 2));
        ASSERT_TRUE(sound.InitDirectMusic());
        fake.TakeCalls();
    }
    // The loader's search directory is expected to be the process's current directory, read when
    // the test runs.
    std::string SearchDirectory() const { return std::filesystem::current_path().string(); }

    RecordingMusicService fake;
    RecordingMessageBoxes boxes;
    // Declared after fake and boxes, so both are built before sound and destroyed after it.
    Dx7DSndSupport sound{fake.RootFactory(), boxes};
};

TEST_F(SoundModule, InitDirectSoundCreatesTheDeviceForTheWindow) {
    EXPECT_TRUE(sound.InitDirectSound(Window, 2));
    // The root is created on the first InitDirectSound. The device is asked for with an empty
    // name, and the window and level pass through unchanged.
    EXPECT_THAT(fake.Calls(), ElementsAre("CreateRoot()", "root1.CreateSoundDevice(\"\")",
                                          "device1.SetCooperativeLevel(4242, 2)"));
    EXPECT_TRUE(sound.HasSoundDevice());
    EXPECT_THAT(boxes.shown, IsEmpty());
}

// The step to make fail, and the whole log expected up to and including any release that follows.
struct InitFailure {
    const char* failing;
    std::vector<std::string> calls;
};

class InitDirectSoundFailure : public SoundModule,
                               public ::testing::WithParamInterface<InitFailure> {};

TEST_P(InitDirectSoundFailure, WarnsDropsTheDeviceAndReturnsFalse) {
    // Fail makes the fake's call of that name fail.
    fake.Fail(GetParam().failing);
    EXPECT_FALSE(sound.InitDirectSound(Window, 2));
    // The log must stop exactly where the failure happened, apart from any release of what was
    // already made.
    EXPECT_THAT(fake.Calls(), ElementsAreArray(GetParam().calls));
    EXPECT_THAT(boxes.shown, ElementsAre(DirectSoundUnavailable(GetParam().failing)));
    EXPECT_FALSE(sound.HasSoundDevice());
}

// Only a failure at SetCooperativeLevel has a device to drop, hence the final ~device1. The two
// earlier failures leave nothing to release.
INSTANTIATE_TEST_SUITE_P(
    AtEachStep, InitDirectSoundFailure,
    ::testing::Values(InitFailure{"CreateRoot", {"CreateRoot()"}},
                      InitFailure{"CreateSoundDevice",
                                  {"CreateRoot()", "root1.CreateSoundDevice(\"\")"}},
                      InitFailure{"SetCooperativeLevel",
                                  {"CreateRoot()", "root1.CreateSoundDevice(\"\")",
                                   "device1.SetCooperativeLevel(4242, 2)", "~device1"}}),
    [](const auto& info) { return std::string(info.param.failing); });

// A second call reuses root1 but creates a new device. The log shows the old device released after
// the new one is created and before the new one's cooperative level is set.
TEST_F(SoundModule, InitDirectSoundCreatesTheRootOnlyOnce) {
    ASSERT_TRUE(sound.InitDirectSound(Window, 2));
    ASSERT_TRUE(sound.InitDirectSound(Window, 3));
    EXPECT_THAT(fake.Calls(),
                ElementsAre("CreateRoot()", "root1.CreateSoundDevice(\"\")",
                            "device1.SetCooperativeLevel(4242, 2)", "root1.CreateSoundDevice(\"\")",
                            "~device1", "device2.SetCooperativeLevel(4242, 3)"));
}

// Without a device, InitDirectMusic warns and returns false without making a single call to the
// fake.
TEST_F(SoundModule, InitDirectMusicBeforeTheDeviceCreatesNothing) {
    EXPECT_FALSE(sound.InitDirectMusic());
    EXPECT_THAT(boxes.shown, ElementsAre(DirectSoundNotInitialised));
    EXPECT_THAT(fake.Calls(), IsEmpty());
    EXPECT_FALSE(sound.HasPerformance());
    EXPECT_FALSE(sound.HasLoader());
}

TEST_F(SoundModule, InitDirectMusicSetsUpThePerformanceThenTheLoader) {
    ASSERT_TRUE(sound.InitDirectSound(Window, 2));
    fake.TakeCalls();
    EXPECT_TRUE(sound.InitDirectMusic());
    // The performance is created, initialised on device1 and given its port before the loader
    // exists, so a loader failure has a performance to take down.
    EXPECT_THAT(fake.Calls(),
                ElementsAre("root1.CreatePerformance()", "performance1.InitPerformance(device1, 0)",
                            "performance1.SetPort(-1, 80)", "root1.CreateLoader()",
                            "loader1.SetSearchDirectory(" + SearchDirectory() + ")"));
    EXPECT_THAT(boxes.shown, IsEmpty());
}

class InitDirectMusicFailure : public SoundModule,
                               public ::testing::WithParamInterface<InitFailure> {};

// A failing music set-up undoes only its own work; the sound device made before it survives.
TEST_P(InitDirectMusicFailure, WarnsReleasesWhatWasMadeAndKeepsTheDevice) {
    ASSERT_TRUE(sound.InitDirectSound(Window, 2));
    fake.TakeCalls();
    fake.Fail(GetParam().failing);
    EXPECT_FALSE(sound.InitDirectMusic());
    auto expected = GetParam().calls;
    // "SEARCH" stands in the table because the search directory is known only at run time.
    for (auto& call : expected) {
        if (call == "SEARCH") {
            call = "loader1.SetSearchDirectory(" + SearchDirectory() + ")";
        }
    }
    EXPECT_THAT(fake.Calls(), ElementsAreArray(expected));
    EXPECT_THAT(boxes.shown, ElementsAre(DirectMusicUnavailable(GetParam().failing)));
    EXPECT_FALSE(sound.HasPerformance());
    EXPECT_FALSE(sound.HasLoader());
    EXPECT_TRUE(sound.HasSoundDevice());
}

const std::vector<std::string> PerformanceMade{"root1.CreatePerformance()",
                                               "performance1.InitPerformance(device1, 0)"};

// From InitPerformance on, every failure takes the performance down with StopSegment on nothing,
// CloseDown and its release. At SetSearchDirectory the loader also exists and is released last. A
// failure at CreatePerformance has nothing to undo.
INSTANTIATE_TEST_SUITE_P(
    AtEachStep, InitDirectMusicFailure,
    ::testing::Values(
        InitFailure{"CreatePerformance", {"root1.CreatePerformance()"}},
        InitFailure{"InitPerformance",
                    {"root1.CreatePerformance()", "performance1.InitPerformance(device1, 0)",
                     "performance1.StopSegment(none, none, 0, 0)", "performance1.CloseDown()",
                     "~performance1"}},
        InitFailure{"SetPort",
                    {"root1.CreatePerformance()", "performance1.InitPerformance(device1, 0)",
                     "performance1.SetPort(-1, 80)", "performance1.StopSegment(none, none, 0, 0)",
                     "performance1.CloseDown()", "~performance1"}},
        InitFailure{"CreateLoader",
                    {"root1.CreatePerformance()", "performance1.InitPerformance(device1, 0)",
                     "performance1.SetPort(-1, 80)", "root1.CreateLoader()",
                     "performance1.StopSegment(none, none, 0, 0)", "performance1.CloseDown()",
                     "~performance1"}},
        InitFailure{"SetSearchDirectory",
                    {"root1.CreatePerformance()", "performance1.InitPerformance(device1, 0)",
                     "performance1.SetPort(-1, 80)", "root1.CreateLoader()", "SEARCH",
                     "performance1.StopSegment(none, none, 0, 0)", "performance1.CloseDown()",
                     "~performance1", "~loader1"}}),
    [](const auto& info) { return std::string(info.param.failing); });

// The set-up begun ahead runs on a thread of its own; the window's thread finds it made.
TEST(PreparedSetUp, MakesTheMusicSystemOffTheCallersThread) {
    // A standalone test, not the fixture, because the root factory has to be wrapped.
    RecordingMusicService fake;
    RecordingMessageBoxes boxes;
    std::thread::id madeOn;
    // The wrapped factory notes the thread it runs on, then hands over the fake's root.
    Dx7DSndSupport sound(
        [&] {
            madeOn = std::this_thread::get_id();
            return fake.RootFactory()();
        },
        boxes);
    // PrepareSetUp starts the set-up ahead. InitDirectSound then takes what was made, and the log
    // reads exactly as it does when everything runs inline.
    sound.PrepareSetUp();
    ASSERT_TRUE(sound.InitDirectSound(Window, 2));
    ASSERT_TRUE(sound.InitDirectMusic());
    // The root must have been created on a thread other than the test's own.
    EXPECT_NE(madeOn, std::this_thread::get_id());
    EXPECT_THAT(fake.Calls(),
                ElementsAre("CreateRoot()", "root1.CreateSoundDevice(\"\")",
                            "device1.SetCooperativeLevel(4242, 2)", "root1.CreatePerformance()",
                            "performance1.InitPerformance(device1, 0)",
                            "performance1.SetPort(-1, 80)", "root1.CreateLoader()",
                            "loader1.SetSearchDirectory(" +
                                std::filesystem::current_path().string() + ")"));
    EXPECT_THAT(boxes.shown, IsEmpty());
}

class PreparedSetUpFailure : public SoundModule,
                             public ::testing::WithParamInterface<const char*> {};

// The same box as when InitDirectSound does the work itself, and nothing is kept.
TEST_P(PreparedSetUpFailure, IsReportedByInitDirectSound) {
    // The failure is armed before PrepareSetUp, so it strikes during the set-up begun ahead.
    fake.Fail(GetParam());
    sound.PrepareSetUp();
    EXPECT_FALSE(sound.InitDirectSound(Window, 2));
    // The box only appears when InitDirectSound collects the result, and it matches the inline
    // failure box.
    EXPECT_THAT(boxes.shown, ElementsAre(DirectSoundUnavailable(GetParam())));
    EXPECT_FALSE(sound.HasSoundDevice());
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, PreparedSetUpFailure,
                         ::testing::Values("CreateRoot", "CreateSoundDevice",
                                           "SetCooperativeLevel"),
                         [](const auto& info) { return std::string(info.param); });

// The first music system is fully torn down (stop, close, release the performance, release the
// loader) before anything new is created. performance2 is then initialised on the same device1.
TEST_F(SoundModule, SecondInitDirectMusicStopsAndReleasesTheFirstPerformance) {
    SetUpMusic();
    EXPECT_TRUE(sound.InitDirectMusic());
    const auto calls = fake.Calls();
    ASSERT_GE(calls.size(), 5u);
    EXPECT_THAT(std::vector(calls.begin(), calls.begin() + 5),
                ElementsAre("performance1.StopSegment(none, none, 0, 0)",
                            "performance1.CloseDown()", "~performance1", "~loader1",
                            "root1.CreatePerformance()"));
    EXPECT_EQ(calls[5], "performance2.InitPerformance(device1, 0)");
}

// Failing SetPort sends InitDirectMusic down its cleanup path, and the CloseDown failure during
// that cleanup escapes. By then the warning for SetPort has already been shown, and neither
// performance nor loader remains.
TEST_F(SoundModule, AFailingReleaseInsideTheTrapReachesTheCaller) {
    ASSERT_TRUE(sound.InitDirectSound(Window, 2));
    fake.Fail("SetPort");
    fake.Fail("CloseDown");
    EXPECT_THROW(sound.InitDirectMusic(), MusicService::Error);
    EXPECT_THAT(boxes.shown, ElementsAre(DirectMusicUnavailable("SetPort")));
    EXPECT_FALSE(sound.HasPerformance());
    EXPECT_FALSE(sound.HasLoader());
}

// The first release stops, closes and drops performance and loader. The second finds nothing and
// logs nothing. The device is dropped only by ReleaseDirectSound.
TEST_F(SoundModule, ReleaseDirectMusicWithoutPerformanceOnlyDropsTheLoaderAndCanRepeat) {
    SetUpMusic();
    sound.ReleaseDirectMusic();
    EXPECT_THAT(fake.TakeCalls(),
                ElementsAre("performance1.StopSegment(none, none, 0, 0)",
                            "performance1.CloseDown()", "~performance1", "~loader1"));
    sound.ReleaseDirectMusic();
    EXPECT_THAT(fake.Calls(), IsEmpty());
    sound.ReleaseDirectSound();
    EXPECT_THAT(fake.Calls(), ElementsAre("~device1"));
}

TEST_F(SoundModule, LoadMusicLoadsMarksAndDownloads) {
    SetUpMusic();
    // The song is loaded, marked as a standard MIDI file and downloaded to the performance, in
    // that order.
    SongHandle song = sound.LoadMusic("/music/song.mid");
    EXPECT_THAT(fake.Calls(),
                ElementsAre("loader1.LoadSegment(/music/song.mid)",
                            "segment1.SetStandardMidiFile()", "segment1.Download(performance1)"));
    EXPECT_FALSE(song.IsEmpty());
    // No segment state exists until the song first plays.
    EXPECT_EQ(song.SegmentState, nullptr);
}

TEST_F(SoundModule, LoadMusicOnARefusedFileGivesAnEmptyHandleAndCallsNothingElse) {
    SetUpMusic();
    // Refuse makes the loader fail this one path.
    fake.Refuse("/music/broken.mid");
    SongHandle song = sound.LoadMusic("/music/broken.mid");
    EXPECT_TRUE(song.IsEmpty());
    // Nothing follows the failed LoadSegment, and no box is shown: refusal is reported only
    // through the empty handle.
    EXPECT_THAT(fake.Calls(), ElementsAre("loader1.LoadSegment(/music/broken.mid)"));
    EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(SoundModule, PlayStopPlayUnloadWalkTheSongThroughItsStates) {
    SetUpMusic();
    SongHandle song = sound.LoadMusic("a.mid");
    fake.TakeCalls();

    // Repeats and a start point of 0 are set on every play, before PlaySegment.
    EXPECT_TRUE(sound.PlayMusic(song, -1));
    EXPECT_THAT(fake.TakeCalls(),
                ElementsAre("segment1.SetRepeats(-1)", "segment1.SetStartPoint(0)",
                            "performance1.PlaySegment(segment1, 0, 0)"));

    // Stopping passes the live state1; the handle stays loaded and can be played again.
    EXPECT_TRUE(sound.StopMusic(song));
    EXPECT_THAT(fake.TakeCalls(), ElementsAre("performance1.StopSegment(segment1, state1, 0, 0)"));
    EXPECT_FALSE(song.IsEmpty());

    const std::int32_t repeats = 3;
    EXPECT_TRUE(sound.PlayMusic(song, repeats));
    // Replaying yields state2, and state1 is released only after the new play has begun.
    EXPECT_THAT(fake.TakeCalls(),
                ElementsAre("segment1.SetRepeats(3)", "segment1.SetStartPoint(0)",
                            "performance1.PlaySegment(segment1, 0, 0)", "~state1"));

    // Unloading stops the song with its current state, unloads it from the performance, then
    // releases the segment before the state, and leaves the handle empty.
    EXPECT_TRUE(sound.UnloadMusic(song));
    EXPECT_THAT(fake.TakeCalls(),
                ElementsAre("performance1.StopSegment(segment1, state2, 0, 0)",
                            "segment1.Unload(performance1)", "~segment1", "~state2"));
    EXPECT_TRUE(song.IsEmpty());
    EXPECT_EQ(song.SegmentState, nullptr);
}

// The output rests, closed, whenever nothing is to play: from set-up until a
// file is chosen or PLAY, and again from STOP.
TEST_F(SoundModule, TheOutputRestsWhileNothingIsToPlay) {
    SetUpMusic();
    // The counts run from set-up: a single rest so far and no wake.
    EXPECT_EQ(fake.Rests(), 1) << "set-up";
    EXPECT_EQ(fake.Wakes(), 0);
    // Choosing a file wakes the output and starts a prefetch of that file.
    sound.PrepareMusic("a.mid");
    EXPECT_EQ(fake.Wakes(), 1) << "a file chosen";
    EXPECT_THAT(fake.TakeCalls(), ElementsAre("loader1.Prefetch(a.mid)"));
    SongHandle song = sound.LoadMusic("a.mid");
    ASSERT_TRUE(sound.PlayMusic(song, -1));
    // The count is cumulative, so PLAY wakes the output again even though it is already awake from
    // the choice.
    EXPECT_EQ(fake.Wakes(), 2) << "PLAY";
    ASSERT_TRUE(sound.StopMusic(song));
    EXPECT_EQ(fake.Rests(), 2) << "STOP";
}

TEST_F(SoundModule, PlayWithAnOutputThatCannotWakeSaysSoAndPlaysNothing) {
    SetUpMusic();
    SongHandle song = sound.LoadMusic("a.mid");
    // Wake is armed to fail before PrepareMusic, which must swallow the failure.
    fake.Fail("Wake");
    sound.PrepareMusic("a.mid"); // only a hint: nothing said yet
    fake.TakeCalls();
    try {
        // PlayMusic has to throw SoundFailure before it makes any call to the fake.
        sound.PlayMusic(song, -1);
        ADD_FAILURE() << "PLAY went on without an output";
    } catch (const SoundFailure& failure) {
        // Message holds the user-facing text; what() names the failing step.
        EXPECT_EQ(failure.Message(), "サウンド出力を開けません。");
        EXPECT_STREQ(failure.what(), "Wake failed");
    }
    // No segment call followed the failed wake, and no box was shown.
    EXPECT_THAT(fake.TakeCalls(), IsEmpty());
    EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(SoundModule, UnloadingAStoppedSongPassesItsLastState) {
    SetUpMusic();
    SongHandle song = sound.LoadMusic("a.mid");
    fake.TakeCalls();
    // A song never played is stopped with no state ("none") before it is unloaded.
    EXPECT_TRUE(sound.UnloadMusic(song));
    EXPECT_THAT(fake.TakeCalls(), ElementsAre("performance1.StopSegment(segment1, none, 0, 0)",
                                              "segment1.Unload(performance1)", "~segment1"));
}

// A song operation, with a name used to label the test case.
struct SongOperation {
    const char* name;
    std::function<bool(Dx7DSndSupport&, SongHandle&)> run;
};

const SongOperation SongOperations[] = {
    {"UnloadMusic", [](Dx7DSndSupport& s, SongHandle& song) { return s.UnloadMusic(song); }},
    {"PlayMusic", [](Dx7DSndSupport& s, SongHandle& song) { return s.PlayMusic(song, -1); }},
    {"StopMusic", [](Dx7DSndSupport& s, SongHandle& song) { return s.StopMusic(song); }},
};

class OnAnEmptyHandle : public SoundModule, public ::testing::WithParamInterface<SongOperation> {};

// With an empty handle each operation returns false and makes no call, so nothing reaches the
// fake.
TEST_P(OnAnEmptyHandle, TheOperationReturnsFalseAndCallsNothing) {
    SetUpMusic();
    SongHandle empty;
    EXPECT_FALSE(GetParam().run(sound, empty));
    EXPECT_THAT(fake.Calls(), IsEmpty());
}

// After UnloadMusic the handle behaves exactly like one never loaded.
TEST_P(OnAnEmptyHandle, AnUnloadedSongCountsAsEmpty) {
    SetUpMusic();
    SongHandle song = sound.LoadMusic("a.mid");
    ASSERT_TRUE(sound.UnloadMusic(song));
    fake.TakeCalls();
    EXPECT_FALSE(GetParam().run(sound, song));
    EXPECT_THAT(fake.Calls(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(EverySongOperation, OnAnEmptyHandle, ::testing::ValuesIn(SongOperations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundModule, SetMusicVolumeNeedsAPerformance) {
    // False before set-up and with only a device: a volume needs a performance.
    EXPECT_FALSE(sound.SetMusicVolume(100)) << "before any set-up";
    ASSERT_TRUE(sound.InitDirectSound(Window, 2));
    EXPECT_FALSE(sound.SetMusicVolume(100)) << "with only the sound device";
    ASSERT_TRUE(sound.InitDirectMusic());
    fake.TakeCalls();

    EXPECT_TRUE(sound.SetMusicVolume(-2000));
    EXPECT_TRUE(sound.SetMusicVolume(2000));
    // Negative and positive values both reach SetMasterVolume unchanged.
    EXPECT_THAT(fake.TakeCalls(), ElementsAre("performance1.SetMasterVolume(-2000)",
                                              "performance1.SetMasterVolume(2000)"));

    sound.ReleaseDirectMusic();
    fake.TakeCalls();
    // Once released, setting the volume fails again and makes no call.
    EXPECT_FALSE(sound.SetMusicVolume(100)) << "after release";
    EXPECT_THAT(fake.Calls(), IsEmpty());
}

// A step to make fail, and the operation expected to let that failure through.
struct EscapingFailure {
    const char* failing;
    std::function<void(Dx7DSndSupport&, SongHandle&)> run;
};

class AnErrorOutsideTheTraps : public SoundModule,
                               public ::testing::WithParamInterface<EscapingFailure> {};

TEST_P(AnErrorOutsideTheTraps, ReachesTheCallerWithoutAMessage) {
    SetUpMusic();
    SongHandle song = sound.LoadMusic("a.mid");
    ASSERT_TRUE(sound.PlayMusic(song, -1));
    // Armed only after set-up, load and play, so the failure hits just the operation under test.
    fake.Fail(GetParam().failing);
    EXPECT_THROW(GetParam().run(sound, song), MusicService::Error);
    EXPECT_THAT(boxes.shown, IsEmpty());
}

// LoadMusic is used for two steps, SetStandardMidiFile and Download. Each of the other operations
// is paired with its own step.
INSTANTIATE_TEST_SUITE_P(
    InEachOperation, AnErrorOutsideTheTraps,
    ::testing::Values(
        EscapingFailure{"SetStandardMidiFile",
                        [](Dx7DSndSupport& s, SongHandle&) { s.LoadMusic("b.mid"); }},
        EscapingFailure{"Download", [](Dx7DSndSupport& s, SongHandle&) { s.LoadMusic("b.mid"); }},
        EscapingFailure{"Unload", [](Dx7DSndSupport& s, SongHandle& song) { s.UnloadMusic(song); }},
        EscapingFailure{"PlaySegment",
                        [](Dx7DSndSupport& s, SongHandle& song) { s.PlayMusic(song, -1); }},
        EscapingFailure{"StopSegment",
                        [](Dx7DSndSupport& s, SongHandle& song) { s.StopMusic(song); }},
        EscapingFailure{"SetMasterVolume",
                        [](Dx7DSndSupport& s, SongHandle&) { s.SetMusicVolume(1); }},
        EscapingFailure{"CloseDown",
                        [](Dx7DSndSupport& s, SongHandle&) { s.ReleaseDirectMusic(); }}),
    [](const auto& info) { return std::string(info.param.failing); });

// With the music system released, play, stop and unload on a handle that is still loaded throw
// rather than call anything.
TEST_F(SoundModule, SongOperationsAfterReleaseRaiseInsteadOfCrashing) {
    SetUpMusic();
    SongHandle song = sound.LoadMusic("a.mid");
    sound.ReleaseDirectMusic();
    fake.TakeCalls();
    EXPECT_THROW(sound.PlayMusic(song, -1), MusicService::Error);
    EXPECT_THROW(sound.StopMusic(song), MusicService::Error);
    EXPECT_THROW(sound.UnloadMusic(song), MusicService::Error);
    // Without a loader, LoadMusic reports failure through an empty handle rather than by throwing.
    EXPECT_TRUE(sound.LoadMusic("b.mid").IsEmpty()) << "no loader: the file cannot be loaded";
    EXPECT_THAT(fake.Calls(), IsEmpty());
}

} // namespace
