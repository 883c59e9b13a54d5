/*
 * Tests the chase, which finds the synthesizer state a song has reached before any event and the
 * events that bring a synthesizer to it. RandomSong mixes every kind of message on few keys, so
 * states clash often. An index with a step of 7 must agree with one whose step is longer than the
 * song. Replaying ChaseFromReset on an empty state with Play must reach the indexed state.
 * ChaseEvents must bring a state back from a later place once its notes are released.
 * ExpectReached compares only what a chase can set.
 */
#include "smf_builder.h"
#include "sound/smf/chase.h"
#include "sound/smf/chase_index.h"
#include "sound/smf/smf_reader.h"

#include <gtest/gtest.h>
#include <random>

using namespace SmfBuilder;

namespace {

const Bytes GsReset = Sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
const Bytes XgReset = Sysex({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
// GS part 3 (MIDI channel 3) for rhythm, and back to normal.
const Bytes GsDrumPart = Sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x13, 0x15, 0x01, 0x17, 0xF7});
const Bytes GsNormalPart = Sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x13, 0x15, 0x00, 0x18, 0xF7});
// A scale tuning message the synthesizer takes as it is.
const Bytes Tuning = Sysex({0x7F, 0x10, 0x08, 0x08, 0x03, 0x7F, 0x7F, 0x40, 0x40, 0x40,
                            0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0xF7});

// Every kind of message a chase follows, at random over two ports, with few
// keys and controllers so that notes and pedals meet often.
Bytes RandomSong(unsigned seed, int events) {
    std::mt19937 random(seed);
    // random() % below gives 0 to below − 1. The small bias of the modulo is harmless for test
    // data.
    const auto pick = [&](int below) { return static_cast<int>(random() % below); };
    // 64 and 66 appear twice, so the pedals are drawn twice as often as the others.
    constexpr std::array Controllers{0,  1,  6,  7,  8,  10, 11,  32,  38,  64,  64,
                                     66, 66, 84, 91, 98, 99, 100, 101, 120, 121, 123};
    std::vector<Timed> timed;
    std::uint32_t tick = 0;
    for (int i = 0; i < events; ++i) {
        // Steps of 0 to 2 ticks put many events on the same tick.
        tick += static_cast<std::uint32_t>(pick(3));
        // One event in four goes to channel 9, and the rest to channels 0 to 3.
        const int channel = pick(4) == 0 ? 9 : pick(4);
        Bytes event;
        switch (pick(12)) {
        case 0:
        case 1:
        case 2:
            event = NoteOn(channel, 60 + pick(6), 1 + pick(127));
            break;
        case 3:
        case 4:
            event = NoteOff(channel, 60 + pick(6));
            break;
        case 5:
        case 6:
            event = Controller(channel, Controllers[pick(Controllers.size())],
                               pick(3) == 0 ? 120 : pick(128));
            break;
        case 7:
            event = Program(channel, pick(128));
            break;
        case 8:
            event = PitchBend(channel, pick(16384));
            break;
        // Channel pressure (0xD0) or polyphonic key pressure (0xA0) on the same six keys the notes
        // use.
        case 9:
            event = pick(2) ? Bytes{static_cast<std::uint8_t>(0xD0 | channel),
                                    static_cast<std::uint8_t>(pick(128))}
                            : Bytes{static_cast<std::uint8_t>(0xA0 | channel),
                                    static_cast<std::uint8_t>(60 + pick(6)),
                                    static_cast<std::uint8_t>(pick(128))};
            break;
        case 10:
            event = PortPrefix(static_cast<std::uint8_t>(pick(2)));
            break;
        default: {
            // Tuning is listed twice, so it comes up twice as often as each reset or part message.
            const Bytes sysex[] = {GsReset, XgReset, GsDrumPart, GsNormalPart, Tuning, Tuning};
            event = sysex[pick(6)];
            break;
        }
        }
        timed.push_back({tick, event});
    }
    // The track ends one tick after the last event, so every event falls inside it.
    return Concat({Header(0, 1, 96), TrackAt(std::move(timed), tick + 1)});
}

TEST(ChaseIndex, FindsTheStateBeforeEveryEventAsAReplayFromTheStartDoes) {
    const auto song = Smf::ReadSong(RandomSong(1, 3000));
    const Smf::ChaseIndex stepped(song, 7);
    // A step longer than the event count gives an index that reaches each state by replaying from
    // the start, the reference for the stepped index.
    const Smf::ChaseIndex whole(song, song.events.size() + 1);
    // The bound is inclusive so that the state after the last event is checked too.
    for (std::size_t event = 0; event <= song.events.size(); ++event)
        ASSERT_TRUE(stepped.StateBefore(song, event) == whole.StateBefore(song, event))
            << "before event " << event;
}

// What a synthesizer that took the events keeps, as far as a chase can set it:
// a drum part's keys are never struck again, nor its bank selected; portamento
// control, the data increments and the last data entry are no setting that lasts.
void ExpectReached(const Smf::SynthState& reached, const Smf::SynthState& wanted,
                   const std::string& where) {
    EXPECT_EQ(reached.parts.CurrentMode(), wanted.parts.CurrentMode()) << where;
    for (int channel = 0; channel < Smf::Channels; ++channel) {
        const auto& got = reached.channels[channel];
        const auto& want = wanted.channels[channel];
        const auto what = where + ", channel " + std::to_string(channel);
        EXPECT_EQ(reached.parts.IsDrum(channel), wanted.parts.IsDrum(channel)) << what;
        EXPECT_EQ(reached.parts.Bank(channel), wanted.parts.Bank(channel)) << what;
        const bool drum = wanted.parts.IsDrum(channel);
        // On a drum part, starting at 1 leaves out controller 0, bank select MSB, which the chase
        // does not send there.
        for (int number = drum ? 1 : 0; number < 120; ++number) {
            if (number != 6 && number != 84 && number != 96 && number != 97) {
                EXPECT_EQ(got.controllers[number], want.controllers[number])
                    << what << ", controller " << number;
            }
        }
        EXPECT_EQ(got.program, want.program) << what;
        if (!drum) {
            EXPECT_EQ(got.programBankMsb, want.programBankMsb) << what;
        }
        EXPECT_EQ(got.programBankLsb, want.programBankLsb) << what;
        EXPECT_EQ(got.bend, want.bend) << what;
        EXPECT_EQ(got.pressure, want.pressure) << what;
        EXPECT_EQ(got.registered, want.registered) << what;
        EXPECT_EQ(got.nrpnSelected, want.nrpnSelected) << what;
        EXPECT_EQ(got.keyPressure, want.keyPressure) << what;
        if (drum) {
            // A drum part's velocities must stay all zero because its keys are never struck again.
            // Its held and latched notes are then skipped.
            EXPECT_EQ(got.velocity, decltype(got.velocity){}) << what;
            continue;
        }
        EXPECT_EQ(got.velocity, want.velocity) << what;
        EXPECT_EQ(got.down, want.down) << what;
        EXPECT_EQ(got.latched, want.latched) << what;
    }
}

// Applies each event with its own sysex bytes, in list order, to a copy of the state and returns
// that copy.
Smf::SynthState Play(Smf::SynthState state, const Smf::EventList& list) {
    for (const auto& event : list.events)
        state.Apply(event, list.SysexOf(event));
    return state;
}

TEST(Chase, BringsAResetSynthesizerWhereTheSongStands) {
    const auto song = Smf::ReadSong(RandomSong(2, 3000));
    ASSERT_TRUE(song.chase);
    // Checks every 37th position, including the end when it lands on it, to keep the run short.
    for (std::size_t event = 0; event <= song.events.size(); event += 37) {
        const auto wanted = song.chase->StateBefore(song, event);
        ExpectReached(Play({}, Smf::ChaseFromReset(song, event)), wanted,
                      "before event " + std::to_string(event));
    }
}

TEST(Chase, BringsASynthesizerBackFromALaterPlaceWithItsNotesReleased) {
    const auto song = Smf::ReadSong(RandomSong(3, 3000));
    const auto& index = *song.chase;
    for (std::size_t to = 0; to < song.events.size(); to += 211) {
        // from starts at to and moves later in steps of 503, so each check goes backwards or stays
        // in place.
        for (std::size_t from = to; from <= song.events.size(); from += 503) {
            auto now = index.StateBefore(song, from);
            // Releases the notes, as stopping playback before jumping back would, since
            // ChaseEvents starts from a state with no notes held.
            now.ReleaseAll();
            const auto wanted = index.StateBefore(song, to);
            // Only a reset undoes a message passed on as it is, and the chase sends none for it.
            if (now.resets == wanted.resets && now.forwarded != wanted.forwarded)
                continue;
            // Plays the chase events on the released state and expects the target state before
            // event to.
            ExpectReached(Play(now, Smf::ChaseEvents(song, index, now, wanted)), wanted,
                          "from event " + std::to_string(from) + " to " + std::to_string(to));
        }
    }
}

} // namespace
