/*
 * Tests Smf::Sequencer, which turns a read song into messages to a SynthPort and renders audio
 * through that port one block at a time. RecordingPort logs each message with the frame of its
 * clock, and that clock moves only in RenderBlock. A logged frame is therefore the start of the
 * block in which the message went out, and BlockOf gives the frame expected for a song time. The
 * tests cover repeats and marked loops, stop, seek with fade and chase, note-on thinning, rate,
 * progress, very distant times and two threads. StatePort follows what a synthesizer keeps of the
 * messages, so each loop pass can be compared with the first.
 */
#include "smf_builder.h"
#include "sound/smf/sequencer.h"
#include "sound/smf/smf_reader.h"

#include <array>
#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <tuple>

using namespace SmfBuilder;
using ::testing::ElementsAre;

namespace {

// Writes down what reaches the synthesizer and at which frame of the clock.
class RecordingPort : public Smf::SynthPort {
public:
    struct Sent {
        std::int64_t frame;
        std::uint8_t status;
        std::uint8_t data1;
    };

    void Send(const Smf::Event& event, std::span<const std::uint8_t>) override {
        // The clock is read when the message arrives. Since only RenderBlock moves it, this is the
        // start of the block about to be rendered. Sysex bytes are not kept.
        sent.push_back({clock, event.status, event.data1});
        journal.push_back(sent.back());
    }
    void Silence() override { silenced.push_back(clock); }
    void ReleaseAll() override {
        released.push_back(clock);
        // Status 0 is no MIDI status byte, so in the journal it cannot be mistaken for a sent
        // message.
        journal.push_back({clock, Released, 0});
    }
    // Fills a whole block with fixed levels, whatever count the caller asked for; the rendering
    // test checks that these values reach the sequencer's output.
    void RenderBlock(float* left, float* right) override {
        std::fill_n(left, Smf::BlockFrames, 0.5f);
        std::fill_n(right, Smf::BlockFrames, -0.5f);
        clock += Smf::BlockFrames;
    }

    // Every frame at which the given status and first data byte went out, in order, such as the
    // single frame of a note in each pass.
    std::vector<std::int64_t> FramesOf(std::uint8_t status, std::uint8_t data1) const {
        std::vector<std::int64_t> frames;
        for (const auto& s : sent)
            if (s.status == status && s.data1 == data1)
                frames.push_back(s.frame);
        return frames;
    }

    static constexpr std::uint8_t Released = 0; // in the journal: ReleaseAll

    std::int64_t clock = 0;
    std::vector<Sent> sent;
    std::vector<Sent> journal; // what was sent and released, in order
    std::vector<std::int64_t> silenced;
    std::vector<std::int64_t> released;
};

std::shared_ptr<const Smf::Song> Read(const Bytes& file) {
    return std::make_shared<const Smf::Song>(Smf::ReadSong(file));
}

std::int64_t BlockOf(std::int64_t frame) {
    // Rounds down to the start of the block holding the frame; the jump test below names 22016 as
    // the start of the block holding 22050.
    return frame / Smf::BlockFrames * Smf::BlockFrames;
}

class SequencerTest : public ::testing::Test {
protected:
    // One call of any length, so the sequencer must split it into blocks itself.
    void Render(std::int64_t frames) {
        std::vector<float> left(static_cast<std::size_t>(frames)),
            right(static_cast<std::size_t>(frames));
        sequencer.Render(left.data(), right.data(), static_cast<int>(frames));
    }

    RecordingPort port;
    Smf::Sequencer sequencer{port};
};

// 96 ticks a quarter at 120 a minute: 22050 frames a quarter. Notes at
// frames that are not multiples of a block.
const Bytes ThreeNotes =
    Song({At(0, NoteOn(0, 60, 100)), At(10, NoteOff(0, 60)), At(86, NoteOn(0, 62, 100)),
          At(10, NoteOff(0, 62)), At(0, Tempo(250000)), At(86, NoteOn(0, 64, 100)),
          At(10, NoteOff(0, 64)), At(86, EndOfTrack())});

TEST_F(SequencerTest, SendsEachEventAtTheStartOfTheBlockItFallsIn) {
    auto song = Read(ThreeNotes);
    Render(128); // the clock does not start at zero
    sequencer.Play(song, 0, 0);
    Render(3 * 44100);
    for (const auto& event : song->events) {
        SCOPED_TRACE(event.frame);
        auto frames = port.FramesOf(event.status, event.data1);
        ASSERT_FALSE(frames.empty());
        // The clock stood at 128 when Play was called, so each event is expected in the block of
        // its own frame moved on by 128.
        EXPECT_EQ(frames.front(), BlockOf(128 + event.frame));
    }
    // Silence goes out once, as the song begins, at frame 128.
    EXPECT_THAT(port.silenced, ::testing::ElementsAre(128));
}

TEST_F(SequencerTest, KeepsBlockTimingWhateverTheBufferSize) {
    auto song = Read(ThreeNotes);
    sequencer.Play(song, 0, 0);
    for (int i = 0; i < 300; ++i)
        Render(441); // 10 ms buffers, not a multiple of a block
    // Key 64 is at tick 192, after the tempo change at tick 106, so FrameAtTick gives its frame;
    // 441-frame buffers must still send it at the start of its block.
    EXPECT_EQ(port.FramesOf(0x90, 64).front(), BlockOf(song->FrameAtTick(192)));
}

TEST_F(SequencerTest, RepeatsEachPassRightWhereTheLastEnded) {
    auto song = Read(ThreeNotes);
    std::int64_t length = song->lengthFrames;
    // A repeat count of 2 gives three passes, and with no loop marked each pass starts over from
    // the song's frame 0.
    sequencer.Play(song, 0, 2);
    Render(5 * length);
    EXPECT_THAT(port.FramesOf(0x90, 60),
                ::testing::ElementsAre(0, BlockOf(length), BlockOf(2 * length)));
    EXPECT_THAT(port.FramesOf(0x90, 64),
                ::testing::ElementsAre(BlockOf(song->events[4].frame),
                                       BlockOf(length + song->events[4].frame),
                                       BlockOf(2 * length + song->events[4].frame)));
    // Without a marked loop nothing is released between passes: ReleaseAll comes once, after the
    // third pass ends.
    EXPECT_THAT(port.released, ::testing::ElementsAre(BlockOf(3 * length)));
}

TEST_F(SequencerTest, RepeatsForeverWithANoteLeftHanging) {
    auto song = Read(Song({At(0, NoteOn(0, 60, 100)), At(96, EndOfTrack())}));
    auto id = sequencer.Play(song, 0, -1);
    // One pass is 96 ticks, 22050 frames, so 20 * 22050 + 1 frames reach the start of the 21st
    // pass.
    Render(20 * 22050 + 1);
    auto frames = port.FramesOf(0x90, 60);
    ASSERT_EQ(frames.size(), 21u);
    for (std::size_t pass = 0; pass < frames.size(); ++pass)
        EXPECT_EQ(frames[pass], BlockOf(static_cast<std::int64_t>(pass) * 22050));
    EXPECT_TRUE(sequencer.IsPlaying(id));
    // A song repeating forever never reaches the release after its last pass, so the hanging note
    // is never released.
    EXPECT_TRUE(port.released.empty());
}

TEST_F(SequencerTest, AnEndedSongIsNoLongerPlaying) {
    auto id = sequencer.Play(Read(ThreeNotes), 0, 0);
    // ThreeNotes ends at tick 288. Its 106 ticks at 229.6875 frames a tick plus 182 ticks at
    // 114.84375 after the tempo change give about 45248 frames. It is therefore still playing
    // after 44100 frames and has ended by 88200.
    Render(44100);
    EXPECT_TRUE(sequencer.IsPlaying(id));
    Render(44100);
    EXPECT_FALSE(sequencer.IsPlaying(id));
}

TEST_F(SequencerTest, AnEmptySongRepeatingForeverDoesNotSpin) {
    auto id = sequencer.Play(Read(Song({At(0, EndOfTrack())})), 0, -1);
    Render(44100);
    EXPECT_TRUE(sequencer.IsPlaying(id));
    // 44100 is no whole number of blocks, so the clock ends one block past 44100 / BlockFrames *
    // BlockFrames. The render ran all its blocks and returned, although every pass of this song is
    // empty.
    EXPECT_EQ(port.clock, 44100 / Smf::BlockFrames * Smf::BlockFrames + Smf::BlockFrames);
}

TEST_F(SequencerTest, StopSilencesAtTheNextBlockAndSendsNothingMore) {
    auto id = sequencer.Play(Read(ThreeNotes), 0, -1);
    Render(1024);
    auto sentBefore = port.sent.size();
    // Stop shows at once in IsPlaying. The port hears Silence at the next block, 1024, after the
    // Silence at 0 from Play, and no message after it.
    sequencer.Stop(id);
    EXPECT_FALSE(sequencer.IsPlaying(id));
    Render(3 * 44100);
    EXPECT_THAT(port.silenced, ::testing::ElementsAre(0, 1024));
    EXPECT_EQ(port.sent.size(), sentBefore);
}

TEST_F(SequencerTest, StopOfAnEarlierPlayingLeavesTheCurrentOne) {
    auto song = Read(ThreeNotes);
    auto first = sequencer.Play(song, 0, -1);
    Render(1024);
    auto second = sequencer.Play(song, 0, -1);
    // The first id was replaced by the second Play, so stopping it leaves the second song playing
    // until StopAll.
    sequencer.Stop(first);
    EXPECT_TRUE(sequencer.IsPlaying(second));
    sequencer.StopAll();
    EXPECT_FALSE(sequencer.IsPlaying(second));
}

TEST_F(SequencerTest, AStartPastTheEndOfASongWithoutALoopBeginsTheNextPassAtOnce) {
    // The start tick lies far past tick 288 and the song has no loop, so the next pass from tick 0
    // begins at once and sends key 60 at frame 0.
    auto id = sequencer.Play(Read(ThreeNotes), 3'145'472, -1);
    Render(44100);
    EXPECT_TRUE(sequencer.IsPlaying(id));
    EXPECT_THAT(port.FramesOf(0x90, 60), ElementsAre(0));
}

TEST_F(SequencerTest, StartsAtTheStartPointWithTheSettingsBeforeIt) {
    auto song =
        Read(Song({At(0, Program(0, 40)), At(0, NoteOn(0, 60, 100)), At(96, Controller(0, 7, 90)),
                   At(0, NoteOff(0, 60)), At(96, NoteOn(0, 62, 100)), At(96, EndOfTrack())}));
    // Starts at tick 144 with one repeat. Program 40 and controller 7, both before tick 144, go
    // out at frame 0 as settings, but note 60's note-on does not. The second pass starts from tick
    // 0 at lengthFrames - start and sends all of them again in place.
    sequencer.Play(song, 144, 1);
    Render(2 * song->lengthFrames);
    auto start = song->FrameAtTick(144);
    EXPECT_THAT(port.FramesOf(0xC0, 40),
                ::testing::ElementsAre(0, BlockOf(song->lengthFrames - start)));
    EXPECT_THAT(port.FramesOf(0xB0, 7),
                ::testing::ElementsAre(0, BlockOf(song->lengthFrames - start + 22050)));
    EXPECT_THAT(port.FramesOf(0x90, 60),
                ::testing::ElementsAre(BlockOf(song->lengthFrames - start)));
    EXPECT_THAT(
        port.FramesOf(0x90, 62),
        ::testing::ElementsAre(BlockOf(song->FrameAtTick(192) - start),
                               BlockOf(song->lengthFrames - start + song->FrameAtTick(192))));
}

TEST_F(SequencerTest, RendersWhatTheSynthesizerRenders) {
    std::vector<float> left(100), right(100);
    sequencer.Render(left.data(), right.data(), 100);
    // The port fills left with 0.5 and right with -0.5, and both values come through unchanged.
    EXPECT_EQ(left.front(), 0.5f);
    EXPECT_EQ(right.back(), -0.5f);
}

// With a limit on note-ons at one instant, what reaches the synthesizer.
struct Thinning {
    const char* what;
    int limit;
    Bytes song;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sent; // status and first data byte
};

void PrintTo(const Thinning& thinning, std::ostream* out) {
    *out << thinning.what;
}

class SequencerThinning : public SequencerTest, public ::testing::WithParamInterface<Thinning> {};

TEST_P(SequencerThinning, HandsOverWhatCanSound) {
    // The limit is the most note-ons sent in one block; 0 means no limit, as the last case shows.
    sequencer.LimitNoteOnsPerBlock(GetParam().limit);
    sequencer.Play(Read(GetParam().song), 0, 0);
    Render(44100);
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sent;
    for (const auto& s : port.sent)
        sent.emplace_back(s.status, s.data1);
    EXPECT_EQ(sent, GetParam().sent);
}

// Four note-ons and two other events at one instant.
const Bytes Crowd =
    Song({At(0, Program(0, 1)), At(0, NoteOn(0, 60, 100)), At(0, NoteOn(0, 61, 100)),
          At(0, Controller(0, 7, 90)), At(0, NoteOn(0, 62, 100)), At(0, NoteOn(1, 63, 100)),
          At(96, EndOfTrack())});
// Two note-ons at one instant, then the note-offs of both keys and more.
const Bytes Endings = Song({At(0, NoteOn(0, 60, 100)), At(0, NoteOn(0, 61, 100)),
                            At(10, NoteOff(0, 60)), At(0, NoteOff(0, 61)), At(0, NoteOff(0, 61)),
                            At(10, NoteOn(0, 61, 0)), At(96, EndOfTrack())});

// Crowd with limit 2 keeps only the last two note-ons, 62 and 63, plus every other message in
// order. In Endings with limit 1 only key 61 starts, so several messages are dropped: key 60's
// note-off, the second note-off of 61, and the velocity-zero note-on of 61, which would end a key
// already ended.
INSTANTIATE_TEST_SUITE_P(
    Cases, SequencerThinning,
    ::testing::Values(
        Thinning{"beyond the limit, the last note-ons and every other event",
                 2,
                 Crowd,
                 {{0xC0, 1}, {0xB0, 7}, {0x90, 62}, {0x91, 63}}},
        Thinning{"within the limit, every event",
                 4,
                 Crowd,
                 {{0xC0, 1}, {0x90, 60}, {0x90, 61}, {0xB0, 7}, {0x90, 62}, {0x91, 63}}},
        Thinning{"note-offs only for keys started and not yet ended",
                 1,
                 Endings,
                 {{0x90, 61}, {0x80, 61}}},
        Thinning{"a note-on of velocity zero ends a key as a note-off does",
                 2,
                 Song({At(0, NoteOn(0, 60, 100)), At(10, NoteOn(0, 60, 0)), At(10, NoteOff(0, 60)),
                       At(96, EndOfTrack())}),
                 {{0x90, 60}, {0x90, 60}}},
        Thinning{"without a limit, every event",
                 0,
                 Endings,
                 {{0x90, 60}, {0x90, 61}, {0x80, 60}, {0x80, 61}, {0x80, 61}, {0x90, 61}}}));

// 96 ticks a quarter of 22050 frames: an intro beat (key 60), a loop of one
// beat (62, then 64 half a beat later) and an outro beat (66).
const Bytes Looped =
    Song({At(0, NoteOn(0, 60, 100)), At(6, NoteOff(0, 60)), At(90, Marker("loopStart")),
          At(0, NoteOn(0, 62, 100)), At(6, NoteOff(0, 62)), At(42, NoteOn(0, 64, 100)),
          At(6, NoteOff(0, 64)), At(42, Marker("loopEnd")), At(0, NoteOn(0, 66, 100)),
          At(6, NoteOff(0, 66)), At(90, EndOfTrack())});

TEST_F(SequencerTest, JumpsBackAtTheLoopsEndAndPlaysTheOutroOnlyAfterTheLastPass) {
    auto song = Read(Looped);
    sequencer.Play(song, 0, 2);
    Render(6 * 22050);
    EXPECT_THAT(port.FramesOf(0x90, 60), ElementsAre(0));
    EXPECT_THAT(port.FramesOf(0x90, 62),
                ElementsAre(BlockOf(22050), BlockOf(44100), BlockOf(66150)));
    EXPECT_THAT(port.FramesOf(0x90, 64),
                ElementsAre(BlockOf(33075), BlockOf(55125), BlockOf(77175)));
    EXPECT_THAT(port.FramesOf(0x90, 66), ElementsAre(BlockOf(88200)));
    // The loop ends at tick 192, frame 44100, so the jumps back at 44100 and 66150 each release.
    // After the third pass the outro runs to tick 288, ending at 88200 + 22050 = 110250 with the
    // last release.
    EXPECT_THAT(port.released, ElementsAre(BlockOf(44100), BlockOf(66150), BlockOf(110250)));
}

TEST_F(SequencerTest, NeverPlaysWhatFollowsTheLoopWhileItRepeats) {
    auto song = Read(Looped);
    auto id = sequencer.Play(song, 0, -1);
    Render(50 * 22050);
    EXPECT_TRUE(sequencer.IsPlaying(id));
    // Key 62 opens each loop pass, one every 22050 frames from frame 22050, and key 66 is never
    // reached.
    EXPECT_EQ(port.FramesOf(0x90, 62).size(), 50u);
    EXPECT_THAT(port.FramesOf(0x90, 66), ::testing::IsEmpty());
}

// What a panel is told while a song plays: the frame within the pass, from
// the song's start, and how many times it went back. The clock stands at
// whole blocks here, so each figure is exact.
TEST_F(SequencerTest, TellsWhereThePassStandsAndHowOftenItWentBack) {
    struct Moment {
        std::int64_t clock;
        Smf::Sequencer::Progress progress;
    };
    auto looped = Read(Looped); // loop from frame 22050 to 44100
    auto id = sequencer.Play(looped, 0, -1);
    EXPECT_EQ(sequencer.ProgressOf(id)->frame, 0) << "asked before it began";
    // At 44160 the loop has jumped back once, at 44100, so the pass stands at 22050 + 60 = 22110.
    // At 66176 it has jumped again, at 66150, and stands at 22050 + 26 = 22076.
    for (const Moment& moment :
         {Moment{6400, {6400, 0}}, Moment{44160, {22110, 1}}, Moment{66176, {22076, 2}}}) {
        Render(moment.clock - sequencer.Clock());
        auto progress = sequencer.ProgressOf(id);
        ASSERT_TRUE(progress) << moment.clock;
        EXPECT_EQ(progress->frame, moment.progress.frame) << moment.clock;
        EXPECT_EQ(progress->jumpsBack, moment.progress.jumpsBack) << moment.clock;
    }

    auto whole = Read(ThreeNotes);
    auto next = sequencer.Play(whole, 0, -1);
    // Playing another song replaces the first, whose id then has no progress.
    EXPECT_FALSE(sequencer.ProgressOf(id)) << "a song replaced";
    const std::int64_t begun = sequencer.Clock();
    Render(BlockOf(whole->lengthFrames) + 2 * Smf::BlockFrames);
    auto progress = sequencer.ProgressOf(next);
    ASSERT_TRUE(progress);
    // ThreeNotes has no loop, so the end of a pass counts as a jump back and the frame restarts
    // from 0: the clock since begun minus one song length.
    EXPECT_EQ(progress->frame, sequencer.Clock() - begun - whole->lengthFrames);
    EXPECT_EQ(progress->jumpsBack, 1);

    sequencer.Stop(next);
    EXPECT_FALSE(sequencer.ProgressOf(next)) << "a song stopped";
}

// A seek into the intro, after the loop has gone back once: what sounds fades
// out over FadeBlocks blocks, then the song goes on from the intro's place,
// through the loop again, never back to the intro.
TEST_F(SequencerTest, SeeksToAPlaceInTheSongAfterAFade) {
    auto id = sequencer.Play(Read(Looped), 0, -1); // loop from frame 22050 to 44100
    Render(50048);
    constexpr std::int64_t Target = 11025;
    // The seek comes at clock 50048, a block start, after the jump back at 44100.
    sequencer.Seek(id, Target);
    Render(39936);
    // The song resumes only after FadeBlocks blocks of fade, so Begun is where Silence comes and
    // target frame 11025 plays.
    constexpr std::int64_t Begun = 50048 + Smf::Sequencer::FadeBlocks * Smf::BlockFrames;
    constexpr std::int64_t Origin = Begun - Target; // where the song's frame 0 would have been
    constexpr std::int64_t Jump = Origin + 44100;
    // Three releases: the jump at 44100, the seek itself at 50048 as the fade begins, and the next
    // jump back, one loop after the resumed song reaches frame 44100.
    EXPECT_THAT(port.released, ElementsAre(BlockOf(44100), 50048, BlockOf(Jump)));
    EXPECT_THAT(port.silenced, ElementsAre(0, Begun));
    EXPECT_THAT(port.FramesOf(0x90, 60), ElementsAre(0));
    EXPECT_THAT(port.FramesOf(0x90, 62), ElementsAre(BlockOf(22050), BlockOf(44100),
                                                     BlockOf(Origin + 22050), BlockOf(Jump)));
    const auto progress = sequencer.ProgressOf(id);
    ASSERT_TRUE(progress);
    // After that jump the pass stands at loop start 22050, so progress counts as if frame 0 had
    // been at Jump - 22050. The count of jumps carries on from before the seek.
    EXPECT_EQ(progress->frame, sequencer.Clock() - (Jump - 22050));
    EXPECT_EQ(progress->jumpsBack, 2);
}

TEST_F(SequencerTest, ASeekBeforeTheFirstBlockStartsTheSongThereWithNothingToFade) {
    auto id = sequencer.Play(Read(Looped), 0, 0);
    // With no block rendered yet, the song simply starts at 33075. Key 64, exactly there, goes at
    // 0 with nothing to release, and key 66 follows 44100 - 33075 frames later.
    sequencer.Seek(id, 33075); // tick 144, key 64 itself
    Render(22050);
    EXPECT_TRUE(port.released.empty());
    EXPECT_THAT(port.silenced, ElementsAre(0));
    EXPECT_THAT(port.FramesOf(0x90, 64), ElementsAre(0));
    EXPECT_THAT(port.FramesOf(0x90, 66), ElementsAre(BlockOf(44100 - 33075)));
}

// Forty keys held at the place sought: a block's share struck at once, the
// rest in the next block, and the song's own events from there on.
TEST_F(SequencerTest, StrikesAChasesNotesOverBlocksBeforeTheSongGoesOn) {
    std::vector<Timed> held;
    for (int key = 40; key < 80; ++key)
        held.push_back({0, NoteOn(0, key, 100)});
    held.push_back({96, NoteOn(0, 100, 100)});
    // Tick 48 lies inside the forty notes held from tick 0, so the seek must strike them again as
    // a chase.
    auto id = sequencer.Play(Read(Concat({Header(0, 1, 96), TrackAt(held, 192)})), 0, 0);
    sequencer.Seek(id, 11025); // tick 48
    Render(22050);
    std::vector<std::int64_t> struck;
    for (const auto& sent : port.sent)
        if (sent.status == 0x90 && sent.data1 < 80)
            struck.push_back(sent.frame);
    ASSERT_EQ(struck.size(), 40u);
    EXPECT_EQ(std::count(struck.begin(), struck.end(), 0), Smf::Sequencer::ChaseNoteOnsPerBlock);
    EXPECT_EQ(std::count(struck.begin(), struck.end(), Smf::BlockFrames),
              40 - Smf::Sequencer::ChaseNoteOnsPerBlock);
    // The chase costs one block, so key 100, 22050 - 11025 frames after the place sought, comes
    // one block later than it would otherwise.
    EXPECT_THAT(port.FramesOf(0x90, 100), ElementsAre(BlockOf(Smf::BlockFrames + 22050 - 11025)));
}

// Messages the synthesizer takes as they are, sent again by a chase: a block's
// share at once, the rest in the next block.
TEST_F(SequencerTest, SendsAChasesMessagesOverBlocksBeforeTheSongGoesOn) {
    constexpr int Messages = Smf::Sequencer::ChaseEventsPerBlock + 100;
    std::vector<Timed> sysex;
    for (int i = 0; i < Messages; ++i)
        sysex.push_back({0, Sysex({0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7})}); // master volume
    // Every message lies at tick 0, before tick 48, so the seek sends all of them again. Those
    // beyond the first ChaseEventsPerBlock go out one block later.
    auto id = sequencer.Play(Read(Concat({Header(0, 1, 96), TrackAt(sysex, 192)})), 0, 0);
    sequencer.Seek(id, 11025);
    Render(1024);
    std::vector<std::int64_t> frames;
    for (const auto& sent : port.sent)
        if (sent.status == 0xF0)
            frames.push_back(sent.frame);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(Messages));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 0), Smf::Sequencer::ChaseEventsPerBlock);
    EXPECT_EQ(frames.back(), Smf::BlockFrames);
}

// Events come `rate` times as often, and the song's own frames are what ProgressOf
// tells; a change takes effect at the next block.
TEST_F(SequencerTest, PlaysAtTheRateSetWhereverItChanges) {
    auto id = sequencer.Play(Read(Looped), 0, 0);
    sequencer.SetRate(2.0);
    Render(6400);
    // At rate 2, 6400 clock frames play 12800 of the song's frames.
    EXPECT_EQ(sequencer.ProgressOf(id)->frame, 2 * 6400);
    sequencer.SetRate(0.5);
    Render(60000);
    // Key 62 at frame 22050 of the song: 12800 of its frames played at 2, the rest at 0.5.
    const std::int64_t atHalf = 6400 + 2 * (22050 - 12800);
    // The remaining 9250 song frames at 0.5 take 18500 clock frames: 6400 + 18500 = 24900, within
    // a block, since the change acts at a block.
    EXPECT_NEAR(static_cast<double>(port.FramesOf(0x90, 62).front()), atHalf, Smf::BlockFrames);
    // Progress is 12800, then half the clock frames rendered since 6400.
    EXPECT_NEAR(static_cast<double>(sequencer.ProgressOf(id)->frame),
                12800 + (sequencer.Clock() - 6400) / 2.0, 1);
    sequencer.SetRate(5.0);
    // Asking for 5.0 leaves the rate at MaxRate.
    EXPECT_EQ(sequencer.Rate(), Smf::Sequencer::MaxRate);
}

// Where a pass starts from a start point inside the loop or past it.
struct StartPoint {
    const char* what;
    std::int64_t startTick;
    std::vector<std::int64_t> loopStarts; // frames of key 62
    std::vector<std::int64_t> outros;     // frames of key 66
};

void PrintTo(const StartPoint& start, std::ostream* out) {
    *out << start.what;
}

class SequencerStartPoint : public SequencerTest,
                            public ::testing::WithParamInterface<StartPoint> {};

TEST_P(SequencerStartPoint, RepeatsFromTheLoopsStart) {
    sequencer.Play(Read(Looped), GetParam().startTick, 1);
    Render(4 * 22050);
    EXPECT_EQ(port.FramesOf(0x90, 62), GetParam().loopStarts);
    EXPECT_EQ(port.FramesOf(0x90, 66), GetParam().outros);
}

// One repeat is one jump back. From tick 144 the loop end at tick 192 comes 11025 frames in. From
// tick 240 the song end comes at 11025, and the next pass begins at the loop's start, not the
// intro. From tick 48 the intro's remaining 48 ticks come first.
INSTANTIATE_TEST_SUITE_P(Cases, SequencerStartPoint,
                         ::testing::Values(StartPoint{"inside the loop: to the loop's end first",
                                                      144,
                                                      {BlockOf(11025)},
                                                      {BlockOf(33075)}},
                                           StartPoint{"past the loop: to the song's end first",
                                                      240,
                                                      {BlockOf(11025)},
                                                      {BlockOf(33075)}},
                                           StartPoint{"before the loop: through the intro",
                                                      48,
                                                      {BlockOf(11025), BlockOf(33075)},
                                                      {BlockOf(55125)}}));

TEST_F(SequencerTest, AJumpInsideABlockEndsThePassReleasesAndStartsTheLoopInThatBlock) {
    // 960 ticks a quarter: the loop ends at frame 22050, inside the block
    // from 22016; its last event, a frame ahead, falls in that block too.
    auto song =
        Read(Song({At(96, Marker("loopStart")), At(0, NoteOn(0, 61, 100)), At(863, NoteOff(0, 61)),
                   At(1, Marker("loopEnd")), At(0, NoteOn(0, 66, 100)), At(96, EndOfTrack())},
                  960));
    sequencer.Play(song, 0, -1);
    Render(23000);
    std::vector<std::tuple<std::int64_t, std::uint8_t, std::uint8_t>> jumpBlock;
    for (const auto& s : port.journal)
        if (s.frame == 22016)
            jumpBlock.emplace_back(s.frame, s.status, s.data1);
    // In the block from 22016, the pass's last message goes first, then the release, then the loop
    // start's note again.
    EXPECT_THAT(jumpBlock, ElementsAre(std::tuple(22016, 0x80, 61),
                                       std::tuple(22016, RecordingPort::Released, 0),
                                       std::tuple(22016, 0x90, 61)));
}

TEST_F(SequencerTest, ManyPassesDoNotDriftFromTheExactLoopLength) {
    // 229.6875 frames a tick: a loop of one tick, from tick 1, rounds to 229 frames.
    auto song = Read(Song({At(1, Marker("loopStart")), At(0, NoteOn(0, 62, 100)),
                           At(1, Marker("loopEnd")), At(0, NoteOff(0, 62)), At(0, EndOfTrack())}));
    sequencer.Play(song, 0, -1);
    constexpr int Passes = 3000;
    // Each pass is 229.6875 frames. Rounding each pass to 229 would put pass 3000 about 0.6875 *
    // 3000 = 2062 frames early, far beyond the one block the check allows.
    Render(static_cast<std::int64_t>(Passes * 229.6875 + 1000));
    auto frames = port.FramesOf(0x90, 62);
    ASSERT_GE(frames.size(), std::size_t{Passes});
    for (std::size_t pass = 0; pass < Passes; ++pass) {
        const double exact = 229.6875 * static_cast<double>(pass + 1);
        ASSERT_NEAR(static_cast<double>(frames[pass]), exact, Smf::BlockFrames) << "pass " << pass;
    }
}

// Songs whose times lie far past what any render reaches, with a loop marked
// by controller 111 at tick 1: at one tick a quarter and the slowest tempo a
// tick lasts 16.8 s, and each delta of 2^28 - 1 ticks some 142 years.
Bytes FarSong(int farDeltas, std::uint32_t loopTick = 1) {
    Bytes body = Concat({At(0, Tempo(0xFFFFFF)), At(0, NoteOn(0, 60, 100)),
                         At(loopTick, Controller(0, 111, 0)), At(0, NoteOff(0, 60))});
    // Each appended event sits a full maximal delta after the one before, so the track's end moves
    // that much further for each of them.
    for (int i = 0; i < farDeltas; ++i)
        body.insert(body.end(), {0x8F, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00}); // an empty text
    return Concat({Header(0, 1, 1), Chunk("MTrk", Concat({body, At(0, EndOfTrack())}))});
}

struct FarCase {
    const char* name;
    Bytes file;
};

class SequencerFarTimes : public SequencerTest, public ::testing::WithParamInterface<FarCase> {};

TEST_P(SequencerFarTimes, EndsEachRenderAndEachSumInRange) {
    auto song = Read(GetParam().file);
    std::int64_t last = 0;
    // Growing jump counts, up to the largest int, must give frames that never go down.
    for (std::int64_t jump : {0LL, 1LL, 1000LL, 46440LL, 2147483647LL}) {
        const std::int64_t frame = Smf::JumpFrame(*song, jump);
        EXPECT_GE(frame, last) << "jump " << jump;
        last = frame;
    }
    // Even the largest repeat count must not give fewer played frames than one song length, and
    // the length itself stays within MaxFrame.
    EXPECT_GE(Smf::PlayedFrames(*song, 2147483647), song->lengthFrames);
    EXPECT_LE(song->lengthFrames, static_cast<std::int64_t>(Smf::MaxFrame));
    for (int repeats : {-1, 2147483647}) {
        auto id = sequencer.Play(song, 0, repeats);
        const std::int64_t before = sequencer.Clock();
        Render(2 * 44100);
        // The render must still move the clock by nearly the frames asked, so no distant time
        // stalls it, and the song keeps playing.
        EXPECT_GT(sequencer.Clock() - before, 2 * 44100 - Smf::BlockFrames);
        EXPECT_TRUE(sequencer.IsPlaying(id)) << "repeats " << repeats;
    }
}

// Each case's test name is its name field.
INSTANTIATE_TEST_SUITE_P(
    Songs, SequencerFarTimes,
    ::testing::Values(FarCase{"LoopEndPastTheLastFrame", FarSong(1)},
                      FarCase{"LoopEndPastWhatSixtyFourBitsHold", FarSong(46440)},
                      FarCase{"LoopStartPastTheLastFrame", FarSong(46440, 0x0FFFFFFF)}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows what a synthesizer keeps of a song's messages, as SynthEngine does,
// and notes it down at each pass's first note (key 100).
class StatePort : public Smf::SynthPort {
public:
    struct Channel {
        std::array<std::uint8_t, 128> controllers{};
        int program = 0;
        int bend = 8192;
        int bendRange = 2;
        bool nrpn = false;
        bool operator==(const Channel&) const = default;
    };
    struct State {
        Smf::PartSetup::Mode mode;
        std::array<bool, Smf::Channels> drums;
        std::array<Channel, Smf::Channels> channels;
        std::set<std::size_t> sounding; // channel * 128 + key
        bool operator==(const State&) const = default;
    };

    // Starts from the same GM defaults as after Silence.
    StatePort() { Silence(); }

    void Send(const Smf::Event& event, std::span<const std::uint8_t> sysex) override {
        // ChannelOf folds the port into the channel, so the index channel * 128 + key is unique
        // across ports.
        const int channel = Smf::ChannelOf(event.port, event.status & 0x0F);
        Channel& c = state_.channels[channel];
        const std::size_t key = static_cast<std::size_t>(channel) * 128 + event.data1;
        switch (event.status & 0xF0) {
        case 0x80:
            state_.sounding.erase(key);
            break;
        case 0x90:
            // Key 100 opens each loop pass, and the snapshot is taken before this note counts as
            // sounding.
            if (event.data1 == 100)
                passes.push_back(Snapshot());
            if (event.data2 == 0)
                state_.sounding.erase(key);
            else
                state_.sounding.insert(key);
            break;
        case 0xB0:
            // A bank select that PartSetup reports as changing the part also resets the program to
            // 0.
            if (event.data1 == 0 && parts_.OnBankSelect(channel, event.data2))
                c.program = 0;
            c.controllers[event.data1] = event.data2;
            if (event.data1 == 99 || event.data1 == 98)
                c.nrpn = true;
            if (event.data1 == 101 || event.data1 == 100)
                c.nrpn = false;
            // Data entry changes the bend range only while registered parameter 0, 0 is selected
            // and no non-registered parameter was selected last.
            if (event.data1 == 6 && !c.nrpn && c.controllers[101] == 0 && c.controllers[100] == 0)
                c.bendRange = event.data2;
            break;
        case 0xC0:
            c.program = event.data1;
            break;
        case 0xE0:
            c.bend = event.data1 | event.data2 << 7;
            break;
        case 0xF0:
            switch (parts_.OnSysex(event.port, sysex)) {
            case Smf::PartSetup::SysexAction::Reset:
                ResetChannels();
                break;
            case Smf::PartSetup::SysexAction::PartChange:
                // A part change resets the program of the channel PartSetup names.
                state_.channels[parts_.ChangedChannel()].program = 0;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    void Silence() override {
        parts_.Reset(Smf::PartSetup::Mode::GM);
        ResetChannels();
    }
    void ReleaseAll() override {
        // Lifts the sustain and sostenuto pedals, controllers 64 and 66, and forgets sounding
        // keys; every other setting stays.
        for (auto& channel : state_.channels)
            channel.controllers[64] = channel.controllers[66] = 0;
        state_.sounding.clear();
    }
    void RenderBlock(float*, float*) override {}

    std::vector<State> passes;

private:
    void ResetChannels() {
        // FluidSynth's: no parameter selected.
        Channel defaults;
        defaults.controllers[7] = 100;
        defaults.controllers[10] = 64;
        defaults.controllers[11] = defaults.controllers[43] = 127;
        std::fill_n(defaults.controllers.begin() + 70, 10, 64);
        // Controllers 98 to 101, the parameter number controllers, are set to 127.
        std::fill_n(defaults.controllers.begin() + 98, 4, 127);
        state_.channels.fill(defaults);
        state_.sounding.clear();
    }
    State Snapshot() {
        // Mode and drum flags come from PartSetup at the moment of the snapshot, and the rest from
        // the state kept so far.
        state_.mode = parts_.CurrentMode();
        for (int channel = 0; channel < Smf::Channels; ++channel)
            state_.drums[channel] = parts_.IsDrum(channel);
        return state_;
    }

    Smf::PartSetup parts_;
    State state_;
};

struct LoopState {
    const char* what;
    Bytes song;
};

void PrintTo(const LoopState& loop, std::ostream* out) {
    *out << loop.what;
}

class EachPass : public ::testing::TestWithParam<LoopState> {};

TEST_P(EachPass, FindsTheSynthesizerAsTheFirstPassDid) {
    StatePort port;
    Smf::Sequencer sequencer(port);
    auto song = Read(GetParam().song);
    sequencer.Play(song, 0, -1);
    std::vector<float> left(4096), right(4096);
    // Renders until four passes have been seen; passes 2 to 4 must match the first.
    while (port.passes.size() < 4)
        sequencer.Render(left.data(), right.data(), 4096);
    for (std::size_t pass = 1; pass < port.passes.size(); ++pass)
        EXPECT_TRUE(port.passes[pass] == port.passes[0]) << "pass " << pass;
}

const Bytes GsDrumPart = Sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x01, 0x18, 0xF7});
const Bytes GsReset = Sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
const Bytes XgReset = Sysex({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});

// Each loop starts at tick 96 with key 100 and ends at tick 288.
Bytes LoopAround(const Bytes& before, const Bytes& inside) {
    // The inside events fall at tick 102, the loop end at 288 and the song end at 384.
    return Song({before, At(96, Marker("loopStart")), At(0, NoteOn(0, 100, 100)),
                 At(6, NoteOff(0, 100)), inside, At(186, Marker("loopEnd")), At(96, EndOfTrack())});
}

// In most cases the loop changes what was set before it, so a pass that started from the loop's
// changes rather than the first pass's settings would differ.
INSTANTIATE_TEST_SUITE_P(
    Settings, EachPass,
    ::testing::Values(
        LoopState{"program, controllers and pedal set before the loop, changed in it",
                  LoopAround(Concat({At(0, Program(0, 40)), At(0, Controller(0, 7, 90)),
                                     At(0, Controller(0, 64, 127)), At(0, Controller(0, 91, 70))}),
                             Concat({At(0, Program(0, 41)), At(0, Controller(0, 7, 50)),
                                     At(0, Controller(0, 64, 0)), At(0, Controller(0, 91, 0))}))},
        LoopState{"controllers first set in the loop",
                  LoopAround({}, Concat({At(0, Controller(0, 10, 20)), At(0, Controller(0, 11, 30)),
                                         At(0, Controller(2, 1, 90)), At(0, Controller(0, 64, 127)),
                                         At(0, Program(5, 12))}))},
        LoopState{"bend and its range, and the parameter selected",
                  LoopAround(Concat({At(0, Controller(0, 101, 0)), At(0, Controller(0, 100, 0)),
                                     At(0, Controller(0, 6, 12)), At(0, PitchBend(0, 10000))}),
                             Concat({At(0, Controller(0, 6, 3)), At(0, PitchBend(0, 0)),
                                     At(0, Controller(0, 99, 1)), At(0, Controller(0, 98, 8))}))},
        LoopState{"a bank and a part made drums, on a second port",
                  LoopAround(Concat({At(0, GsReset), At(0, PortPrefix(1)),
                                     At(0, Controller(4, 0, 8)), At(0, Program(4, 5))}),
                             Concat({At(0, GsDrumPart), At(0, Controller(4, 0, 0)),
                                     At(0, Program(4, 7))}))},
        LoopState{"a reset into another mode",
                  LoopAround(Concat({At(0, GsReset), At(0, Program(1, 30))}),
                             Concat({At(0, XgReset), At(0, Controller(1, 0, 127))}))},
        LoopState{"a note held across the loop's end, under the pedal",
                  LoopAround(At(0, Controller(0, 64, 127)),
                             Concat({At(0, NoteOn(0, 70, 100)), At(180, NoteOn(0, 71, 100))}))}));

// The event thread plays, stops and asks while the audio thread renders.
TEST_F(SequencerTest, EventThreadAndAudioThreadMeetSafely) {
    auto song = Read(ThreeNotes);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(512), right(512);
        while (!done.load())
            sequencer.Render(left.data(), right.data(), 512);
    });
    for (int i = 0; i < 2000; ++i) {
        // Start ticks 0 to 199 and repeats -1, 0 and 1 come in turn, with rate, seek, stop and
        // queries mixed in from this thread.
        auto id = sequencer.Play(song, i % 200, i % 3 - 1);
        EXPECT_GE(sequencer.Clock(), 0);
        sequencer.SetRate(0.5 + i % 4 * 0.5);
        if (i % 3 == 0)
            sequencer.Seek(id, i * 100);
        if (i % 2)
            sequencer.Stop(id);
        else
            sequencer.IsPlaying(id);
        sequencer.ProgressOf(id);
    }
    sequencer.StopAll();
    auto stoppedAt = sequencer.Clock();
    // Waits for the audio thread to render four buffers past StopAll, so the stop reaches the port
    // before the thread ends.
    while (sequencer.Clock() < stoppedAt + 4 * 512)
        std::this_thread::yield();
    done.store(true);
    audio.join();
    // silenced is read only after join, so the audio thread's writes are visible here.
    EXPECT_FALSE(port.silenced.empty());
}

} // namespace
