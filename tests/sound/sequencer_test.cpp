#include "smf_builder.h"
#include "sound/smf/sequencer.h"
#include "sound/smf/smf_reader.h"

#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using namespace SmfBuilder;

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
        sent.push_back({clock, event.status, event.data1});
    }
    void Silence() override { silenced.push_back(clock); }
    void ReleaseAll() override { released.push_back(clock); }
    void RenderBlock(float* left, float* right) override {
        std::fill_n(left, Smf::BlockFrames, 0.5f);
        std::fill_n(right, Smf::BlockFrames, -0.5f);
        clock += Smf::BlockFrames;
    }

    std::vector<std::int64_t> FramesOf(std::uint8_t status, std::uint8_t data1) const {
        std::vector<std::int64_t> frames;
        for (const auto& s : sent)
            if (s.status == status && s.data1 == data1)
                frames.push_back(s.frame);
        return frames;
    }

    std::int64_t clock = 0;
    std::vector<Sent> sent;
    std::vector<std::int64_t> silenced;
    std::vector<std::int64_t> released;
};

std::shared_ptr<const Smf::Song> Read(const Bytes& file) {
    return std::make_shared<const Smf::Song>(Smf::ReadSong(file));
}

std::int64_t BlockOf(std::int64_t frame) {
    return frame / Smf::BlockFrames * Smf::BlockFrames;
}

class SequencerTest : public ::testing::Test {
protected:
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
        EXPECT_EQ(frames.front(), BlockOf(128 + event.frame));
    }
    EXPECT_THAT(port.silenced, ::testing::ElementsAre(128));
}

TEST_F(SequencerTest, KeepsBlockTimingWhateverTheBufferSize) {
    auto song = Read(ThreeNotes);
    sequencer.Play(song, 0, 0);
    for (int i = 0; i < 300; ++i)
        Render(441); // 10 ms buffers, not a multiple of a block
    EXPECT_EQ(port.FramesOf(0x90, 64).front(), BlockOf(song->FrameAtTick(192)));
}

TEST_F(SequencerTest, RepeatsEachPassRightWhereTheLastEnded) {
    auto song = Read(ThreeNotes);
    std::int64_t length = song->lengthFrames;
    sequencer.Play(song, 0, 2);
    Render(5 * length);
    EXPECT_THAT(port.FramesOf(0x90, 60),
                ::testing::ElementsAre(0, BlockOf(length), BlockOf(2 * length)));
    EXPECT_THAT(port.FramesOf(0x90, 64),
                ::testing::ElementsAre(BlockOf(song->events[4].frame),
                                       BlockOf(length + song->events[4].frame),
                                       BlockOf(2 * length + song->events[4].frame)));
    EXPECT_THAT(port.released, ::testing::ElementsAre(BlockOf(3 * length)));
}

TEST_F(SequencerTest, RepeatsForeverWithANoteLeftHanging) {
    auto song = Read(Song({At(0, NoteOn(0, 60, 100)), At(96, EndOfTrack())}));
    auto id = sequencer.Play(song, 0, -1);
    Render(20 * 22050 + 1);
    auto frames = port.FramesOf(0x90, 60);
    ASSERT_EQ(frames.size(), 21u);
    for (std::size_t pass = 0; pass < frames.size(); ++pass)
        EXPECT_EQ(frames[pass], BlockOf(static_cast<std::int64_t>(pass) * 22050));
    EXPECT_TRUE(sequencer.IsPlaying(id));
    EXPECT_TRUE(port.released.empty());
}

TEST_F(SequencerTest, AnEndedSongIsNoLongerPlaying) {
    auto id = sequencer.Play(Read(ThreeNotes), 0, 0);
    Render(44100);
    EXPECT_TRUE(sequencer.IsPlaying(id));
    Render(44100);
    EXPECT_FALSE(sequencer.IsPlaying(id));
}

TEST_F(SequencerTest, AnEmptySongRepeatingForeverDoesNotSpin) {
    auto id = sequencer.Play(Read(Song({At(0, EndOfTrack())})), 0, -1);
    Render(44100);
    EXPECT_TRUE(sequencer.IsPlaying(id));
    EXPECT_EQ(port.clock, 44100 / Smf::BlockFrames * Smf::BlockFrames + Smf::BlockFrames);
}

TEST_F(SequencerTest, StopSilencesAtTheNextBlockAndSendsNothingMore) {
    auto id = sequencer.Play(Read(ThreeNotes), 0, -1);
    Render(1024);
    auto sentBefore = port.sent.size();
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
    sequencer.Stop(first);
    EXPECT_TRUE(sequencer.IsPlaying(second));
    sequencer.StopAll();
    EXPECT_FALSE(sequencer.IsPlaying(second));
}

TEST_F(SequencerTest, StartsAtTheStartPointWithTheSettingsBeforeIt) {
    auto song =
        Read(Song({At(0, Program(0, 40)), At(0, NoteOn(0, 60, 100)), At(96, Controller(0, 7, 90)),
                   At(0, NoteOff(0, 60)), At(96, NoteOn(0, 62, 100)), At(96, EndOfTrack())}));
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
        auto id = sequencer.Play(song, i % 200, i % 3 - 1);
        EXPECT_GE(sequencer.Clock(), 0);
        if (i % 2)
            sequencer.Stop(id);
        else
            sequencer.IsPlaying(id);
    }
    sequencer.StopAll();
    auto stoppedAt = sequencer.Clock();
    while (sequencer.Clock() < stoppedAt + 4 * 512)
        std::this_thread::yield();
    done.store(true);
    audio.join();
    EXPECT_FALSE(port.silenced.empty());
}

} // namespace
