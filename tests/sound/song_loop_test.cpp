/*
 * Tests that Smf::ReadSong finds the loop a song marks, either with loopStart and loopEnd markers
 * or with controller 111, in format 0 and format 1 files. Each case builds the song's bytes in
 * memory, reads them, and checks whether a loop is marked and, if so, its start and end ticks, the
 * frames at those ticks, and which events it spans. The cases cover marker text in other cases or
 * padded, missing or misordered marks, and which kind of mark wins when both appear.
 */
#include "smf_builder.h"
#include "sound/smf/smf_reader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace SmfBuilder;

namespace {

// A short note on every beat of four, and `marks` where they fall among them:
// a format 0 song 384 ticks long.
Bytes Beats(std::vector<Timed> marks) {
    // Beats fall at ticks 0, 96, 192 and 288, each lasting 6 ticks, so a mark at 96 or 192 lands
    // on a note's own tick.
    for (std::uint32_t beat = 0; beat < 4; ++beat) {
        marks.push_back({beat * 96, NoteOn(0, 60, 100)});
        marks.push_back({beat * 96 + 6, NoteOff(0, 60)});
    }
    return Concat({Header(0, 1, 96), TrackAt(std::move(marks), 384)});
}

// The loop's expected tick span, with the end excluded as the event check below shows.
struct Ticks {
    std::int64_t start;
    std::int64_t end;
};

struct LoopShape {
    const char* what;
    Bytes song;
    std::optional<Ticks> loop; // none: the whole song repeats, as without marks
};

void PrintTo(const LoopShape& shape, std::ostream* out) {
    *out << shape.what;
}

class FoundLoop : public ::testing::TestWithParam<LoopShape> {};

TEST_P(FoundLoop, SpansTheMarkedTicks) {
    const auto song = Smf::ReadSong(GetParam().song);
    // Every case is 384 ticks long, so a loop that runs to the song's end ends at tick 384.
    ASSERT_EQ(song.lengthTicks, 384);
    const auto& loop = GetParam().loop;
    // Cases without a loop stop here, after checking that nothing was marked.
    ASSERT_EQ(song.loop.marked, loop.has_value());
    if (!loop)
        return;
    EXPECT_EQ(song.loop.startTick, loop->start);
    EXPECT_EQ(song.loop.endTick, loop->end);
    // The frames must match the song's own tick-to-frame conversion, so a tempo change before the
    // loop would move them.
    EXPECT_EQ(song.loop.startFrame, song.FrameAtTick(loop->start));
    EXPECT_EQ(song.loop.endFrame, song.FrameAtTick(loop->end));
    // The loop's events are those of its ticks, the end's own excluded.
    for (std::size_t i = 0; i < song.events.size(); ++i) {
        // The span is half open: an event at tick 192 in a 96 to 192 loop lies outside it.
        const bool inside = song.events[i].tick >= loop->start && song.events[i].tick < loop->end;
        EXPECT_EQ(inside, i >= song.loop.startEvent && i < song.loop.endEvent) << "event " << i;
    }
}

// Track takes delta times. The second marker is 96 ticks after the first, at 192, and the first
// track's end falls at 0 + 300 + 84 = 384.
const Bytes SecondTrackMarks =
    Concat({Header(1, 2, 96),
            Track({At(0, NoteOn(0, 60, 100)), At(300, NoteOff(0, 60)), At(84, EndOfTrack())}),
            Track({At(96, Marker("loopStart")), At(96, Marker("loopEnd")), At(0, EndOfTrack())})});

// A controller 111 at `tick`, on channel 3.
Timed LoopController(std::uint32_t tick) {
    // Channel 3 with value 0. The all-tracks case below shows that a controller 111 on channel 0
    // with value 127 also counts, and that the earliest across tracks wins: 150 over 200.
    return {tick, Controller(3, 111, 0)};
}

Timed MarkerAt(std::uint32_t tick, std::string_view text) {
    return {tick, Marker(text)};
}

// Controller 111 at tick 0 leaves no loop even with a second one at 96, since only the first
// controller 111 is used.
INSTANTIATE_TEST_SUITE_P(
    Marks, FoundLoop,
    ::testing::Values(
        LoopShape{"no marks", Beats({}), std::nullopt},
        LoopShape{"controller 111 mid-song: to the song's end", Beats({LoopController(96)}),
                  Ticks{96, 384}},
        LoopShape{"loopStart and loopEnd, with an outro",
                  Beats({MarkerAt(96, "loopStart"), MarkerAt(192, "loopEnd")}), Ticks{96, 192}},
        LoopShape{"marker text in any case",
                  Beats({MarkerAt(96, "LOOPSTART"), MarkerAt(192, "LoopEnd")}), Ticks{96, 192}},
        LoopShape{
            "marker text padded with a NUL or a space",
            Beats({MarkerAt(96, std::string_view("loopStart\0", 10)), MarkerAt(192, "loopEnd ")}),
            Ticks{96, 192}},
        LoopShape{"other marker text", Beats({MarkerAt(96, "loop start"), MarkerAt(192, "end")}),
                  std::nullopt},
        LoopShape{"loopStart without loopEnd: to the song's end",
                  Beats({MarkerAt(96, "loopStart")}), Ticks{96, 384}},
        LoopShape{"loopEnd without loopStart", Beats({MarkerAt(96, "loopEnd")}), std::nullopt},
        LoopShape{"loopEnd before loopStart",
                  Beats({MarkerAt(96, "loopEnd"), MarkerAt(192, "loopStart")}), std::nullopt},
        LoopShape{"loopEnd at the loopStart's tick",
                  Beats({MarkerAt(96, "loopStart"), MarkerAt(96, "loopEnd")}), std::nullopt},
        LoopShape{"loopStart at the song's end", Beats({MarkerAt(384, "loopStart")}), std::nullopt},
        LoopShape{
            "the first loopStart and the first loopEnd after it",
            Beats({MarkerAt(48, "loopEnd"), MarkerAt(96, "loopStart"), MarkerAt(144, "loopStart"),
                   MarkerAt(192, "loopEnd"), MarkerAt(240, "loopEnd")}),
            Ticks{96, 192}},
        LoopShape{"markers before controller 111",
                  Beats({LoopController(48), MarkerAt(96, "loopStart"), MarkerAt(192, "loopEnd")}),
                  Ticks{96, 192}},
        LoopShape{"controller 111 where the markers make no loop",
                  Beats({LoopController(48), MarkerAt(96, "loopEnd")}), Ticks{48, 384}},
        LoopShape{"controller 111 at tick 0", Beats({LoopController(0), LoopController(96)}),
                  std::nullopt},
        LoopShape{"the first controller 111 of all tracks",
                  Concat({Header(1, 2, 96),
                          Track({At(0, NoteOn(0, 60, 100)), At(200, Controller(0, 111, 127)),
                                 At(184, NoteOff(0, 60)), At(0, EndOfTrack())}),
                          Track({At(150, Controller(3, 111, 0)), At(0, EndOfTrack())})}),
                  Ticks{150, 384}},
        LoopShape{"marks in the second track of a format 1 file", SecondTrackMarks,
                  Ticks{96, 192}}));

} // namespace
