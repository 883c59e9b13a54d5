/*
 * Tests PinBook, which counts requests for SoundFont presets and asks a PresetPinner to read or
 * free their samples. RecordingPinner pins only the presets it is given, logs each successful pin
 * and each unpin, and throws for presets marked unreadable. The tests check several behaviours: a
 * preset missing from its bank is read from bank 0, retained releases keep samples until
 * FreeRetained, destruction frees what is held, and a failing request holds nothing afterwards.
 */
#include "sound/fluidsynth/pin_book.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using FluidSynthService::PinBook;
using Preset = PinBook::Preset;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A SoundFont with only the presets it is given; records every read and free.
class RecordingPinner : public FluidSynthService::PresetPinner {
public:
    explicit RecordingPinner(std::set<Preset> present, std::set<Preset> unreadable = {})
        : present_(std::move(present)), unreadable_(std::move(unreadable)) {}
    // Unreadable presets throw before anything is logged, absent ones return false without a log
    // entry, and only a successful read is logged.
    bool PinPreset(int bank, int program) override {
        if (unreadable_.count({bank, program}))
            throw std::runtime_error("cannot read " + Name(bank, program));
        if (!present_.count({bank, program}))
            return false;
        calls.push_back("pin " + Name(bank, program));
        return true;
    }
    void UnpinPreset(int bank, int program) override {
        calls.push_back("unpin " + Name(bank, program));
    }
    std::vector<std::string> calls;

private:
    static std::string Name(int bank, int program) {
        return std::to_string(bank) + ":" + std::to_string(program);
    }
    std::set<Preset> present_;
    std::set<Preset> unreadable_;
};

// MissingStrings is in no pinner's set, so asking for it ends in a read of 0:48, the same samples
// as Strings.
const Preset Piano{0, 0}, Strings{0, 48}, MissingStrings{8, 48};

TEST(PinBook, ARetainedReleaseKeepsTheSamplesForTheSameSongPlayedAgain) {
    RecordingPinner pinner({Piano, Strings});
    PinBook book(pinner);
    book.Request({Piano, MissingStrings});
    book.Release({Piano, MissingStrings}, true);
    EXPECT_TRUE(book.Holds({Piano, MissingStrings}));
    book.Request({Piano, MissingStrings});
    // Both retained presets are still held, so the second request reads nothing and the log shows
    // one pin each.
    EXPECT_THAT(pinner.calls, ElementsAre("pin 0:0", "pin 0:48")) << "read once only";

    book.Release({Piano, MissingStrings}, true);
    pinner.calls.clear();
    book.FreeRetained();
    EXPECT_THAT(pinner.calls, ElementsAre("unpin 0:0", "unpin 0:48"));
    EXPECT_FALSE(book.Holds({Piano}));
    EXPECT_EQ(book.CountHeld({Piano, Strings, MissingStrings}), 0);
}

TEST(PinBook, FreeingWhatIsRetainedKeepsWhatOthersStillRequest) {
    RecordingPinner pinner({Piano, Strings});
    PinBook book(pinner);
    book.Request({Piano, Strings});
    book.Request({Piano});
    book.Release({Piano, Strings}, true);
    pinner.calls.clear();
    book.FreeRetained();
    // Piano is still requested once by the second Request, so freeing the retained pair unpins
    // only Strings and leaves Piano with one pin.
    EXPECT_THAT(pinner.calls, ElementsAre("unpin 0:48"));
    EXPECT_EQ(book.PinsOf(Piano), 1);
    EXPECT_EQ(book.CountHeld({Piano, Strings}), 1);
}

TEST(PinBook, LetsGoOfEverythingWhenDestroyed) {
    RecordingPinner pinner({Piano, Strings});
    {
        PinBook book(pinner);
        book.Request({Piano, MissingStrings, Strings});
        book.Release({Strings}, true);
        pinner.calls.clear();
    }
    // 0:48 is unpinned only once, though both MissingStrings and Strings led to it.
    EXPECT_THAT(pinner.calls, ElementsAre("unpin 0:0", "unpin 0:48"));
}

TEST(PinBook, APresetWithNoFallbackIsCountedButNeverRead) {
    RecordingPinner pinner({});
    PinBook book(pinner);
    book.Request({Strings});
    EXPECT_TRUE(book.Holds({Strings})) << "asking again would read nothing";
    book.Release({Strings}, true);
    EXPECT_FALSE(book.Holds({Strings}));
    // With nothing present, not even in bank 0, the preset is only counted: no pin on request and
    // no unpin on release.
    EXPECT_THAT(pinner.calls, IsEmpty());
}

// A song whose instruments cannot all be read is not played, and must not keep
// in memory the ones read before the failure.
TEST(PinBook, ARequestThatFailsHoldsNothing) {
    RecordingPinner pinner({Piano, Strings}, {{0, 1}});
    PinBook book(pinner);
    book.Request({Strings});
    book.Release({Strings}, true);
    pinner.calls.clear();
    EXPECT_THROW(book.Request({Piano, Strings, {0, 1}, {0, 2}}), std::runtime_error);
    // Strings is held only as retained, so the request pins just Piano. The throw at {0, 1} then
    // unpins Piano and also frees the retained Strings.
    EXPECT_THAT(pinner.calls, ElementsAre("pin 0:0", "unpin 0:0", "unpin 0:48"));
    EXPECT_EQ(book.CountHeld({Piano, Strings, {0, 1}, {0, 2}}), 0);
}

} // namespace
