/*
 * Checks the MIDI file reader by building files in memory with SmfBuilder and handing them to
 * Smf::ReadSong, or by writing them to a temporary directory for Smf::ReadSongFile. One
 * parameterised suite lists damaged but readable files with the notes and length they must still
 * give. Another lists broken files with a fragment of the error each must raise, and a third
 * checks note frames under tempo and timecode changes. Single tests cover merging several tracks,
 * chaining format 2 patterns, System Exclusive data, output ports and file-system refusals.
 * NotesOf reduces a song to note-on and note-off ticks so that results can be compared as plain
 * lists.
 */
#include "smf_builder.h"
#include "sound/smf/part_setup.h"
#include "sound/smf/smf_reader.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SmfBuilder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// The defaulted == lets gmock compare whole lists, and PrintTo below makes failure output
// readable.
struct Note {
    std::int64_t tick;
    std::uint8_t status;
    std::uint8_t key;
    bool operator==(const Note&) const = default;
};

// Keeps events whose high nibble is 9 or 8, meaning note-on and note-off on any channel, and
// records data1 as the key.
std::vector<Note> NotesOf(const Smf::Song& song) {
    std::vector<Note> notes;
    for (const auto& event : song.events)
        if ((event.status & 0xF0) == 0x90 || (event.status & 0xF0) == 0x80)
            notes.push_back({event.tick, event.status, event.data1});
    return notes;
}

// gtest finds this printer by argument-dependent lookup, because it sits in the same namespace as
// Note.
void PrintTo(const Note& note, std::ostream* out) {
    *out << "{tick " << note.tick << ", status " << int(note.status) << ", key " << int(note.key)
         << "}";
}

// Two quarter-note notes at 96 ticks a quarter, landing on absolute ticks 0, 96, 96 and 192. There
// is no end-of-track here, so each case appends one or leaves it out on purpose.
const Bytes Scale = Concat({At(0, NoteOn(0, 60, 100)), At(96, NoteOff(0, 60)),
                            At(0, NoteOn(0, 62, 100)), At(96, NoteOff(0, 62))});

struct AcceptedCase {
    const char* name;
    Bytes file;
    std::vector<Note> notes;
    std::int64_t lengthTicks;
};

class AcceptedFile : public ::testing::TestWithParam<AcceptedCase> {};

// Every case must yield the same note list and total length as a clean file would, despite its
// defect.
TEST_P(AcceptedFile, PlaysItsNotes) {
    auto song = Smf::ReadSong(GetParam().file);
    EXPECT_THAT(NotesOf(song), ::testing::ElementsAreArray(GetParam().notes));
    EXPECT_EQ(song.lengthTicks, GetParam().lengthTicks);
}

const std::vector<Note> ScaleNotes{{0, 0x90, 60}, {96, 0x80, 60}, {96, 0x90, 62}, {192, 0x80, 62}};
// The second note-on reaches the song through running status, carrying only its key and velocity
// bytes.
const std::vector<Note> TwoNotes{{0, 0x90, 60}, {96, 0x90, 62}};

// The lengths come from tick arithmetic: an end-of-track 300 ticks after the last note at 192
// stretches the song to 492. A track claiming 100000 bytes is read only as far as the data goes.
// Where reading stops inside an event, only the earlier note survives and the length is 0.
// FourByteDelta uses 0x0FFFFFFF, the largest value a four-byte variable-length quantity holds, and
// 0x7FFF ticks a quarter. MacBinaryWrapped puts 128 zero bytes before the header.
INSTANTIATE_TEST_SUITE_P(
    WellFormedAndSloppy, AcceptedFile,
    ::testing::Values(
        AcceptedCase{
            "WellFormed",
            Concat({Header(0, 1, 96), Chunk("MTrk", Concat({Scale, At(0, EndOfTrack())}))}),
            ScaleNotes, 192},
        AcceptedCase{
            "EndOfTrackLaterThanLastNote",
            Concat({Header(0, 1, 96), Chunk("MTrk", Concat({Scale, At(300, EndOfTrack())}))}),
            ScaleNotes, 492},
        AcceptedCase{"MissingEndOfTrack", Concat({Header(0, 1, 96), Chunk("MTrk", Scale)}),
                     ScaleNotes, 192},
        AcceptedCase{"TrackLengthPastTheEnd",
                     Concat({Header(0, 1, 96),
                             ChunkClaiming("MTrk", 100000, Concat({Scale, At(0, EndOfTrack())}))}),
                     ScaleNotes, 192},
        AcceptedCase{"UnknownChunkBeforeTheTrack",
                     Concat({Header(0, 1, 96), Chunk("Junk", Text("not a track at all")),
                             Chunk("MTrk", Concat({Scale, At(0, EndOfTrack())}))}),
                     ScaleNotes, 192},
        AcceptedCase{"TrailingGarbageAfterTheTrack",
                     Concat({Header(0, 1, 96),
                             Chunk("MTrk", Concat({Scale, At(0, EndOfTrack())})),
                             {0x00, 0x42}}),
                     ScaleNotes, 192},
        AcceptedCase{
            "MetaEventsOfOddLength",
            Concat({Header(0, 1, 96),
                    Chunk("MTrk",
                          Concat({At(0, Meta(0x51, {0x07, 0xA1, 0x20, 0x00, 0x01})),
                                  At(0, Meta(0x03, Text("odd"))), Scale, At(0, EndOfTrack())}))}),
            ScaleNotes, 192},
        AcceptedCase{"RunningStatusAcrossAMetaEvent",
                     Concat({Header(0, 1, 96),
                             Chunk("MTrk", Concat({At(0, NoteOn(0, 60, 100)),
                                                   At(0, Meta(0x01, Text("text"))),
                                                   At(96, {62, 100}), At(0, EndOfTrack())}))}),
                     TwoNotes, 96},
        AcceptedCase{"RunningStatusAcrossSystemExclusive",
                     Concat({Header(0, 1, 96),
                             Chunk("MTrk", Concat({At(0, NoteOn(0, 60, 100)),
                                                   At(0, Sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7})),
                                                   At(96, {62, 100}), At(0, EndOfTrack())}))}),
                     TwoNotes, 96},
        AcceptedCase{"SystemCommonBytesSteppedOver",
                     Concat({Header(0, 1, 96),
                             Chunk("MTrk", Concat({At(0, {0xF1, 0x7F}), At(0, {0xF2, 0x7F, 0x7F}),
                                                   At(0, {0xF4}), At(0, {0xFE}), Scale,
                                                   At(0, EndOfTrack())}))}),
                     ScaleNotes, 192},
        AcceptedCase{"TruncatedInsideAnEvent",
                     Concat({Header(0, 1, 96), Chunk("MTrk", Concat({At(0, NoteOn(0, 60, 100)),
                                                                     At(96, {0x90, 62})}))}),
                     {{0, 0x90, 60}},
                     0},
        AcceptedCase{"DataByteWithoutStatusEndsTheTrack",
                     Concat({Header(0, 1, 96),
                             Chunk("MTrk", Concat({At(0, NoteOn(0, 60, 100)), At(0, {0xC0, 0x80}),
                                                   At(96, NoteOn(0, 62, 100))}))}),
                     {{0, 0x90, 60}},
                     0},
        AcceptedCase{
            "HeaderLengthMiscounted",
            Concat({ChunkClaiming("MThd", 22,
                                  Concat({BigEndian(0, 2), BigEndian(1, 2), BigEndian(96, 2)})),
                    Chunk("MTrk", Concat({Scale, At(0, EndOfTrack())}))}),
            ScaleNotes, 192},
        AcceptedCase{
            "LongerHeader",
            Concat({Chunk("MThd",
                          Concat({BigEndian(0, 2), BigEndian(1, 2), BigEndian(96, 2), {0, 0}})),
                    Chunk("MTrk", Concat({Scale, At(0, EndOfTrack())}))}),
            ScaleNotes, 192},
        AcceptedCase{
            "RiffWrapped",
            Rmid(Concat({Header(0, 1, 96), Chunk("MTrk", Concat({Scale, At(0, EndOfTrack())}))})),
            ScaleNotes, 192},
        AcceptedCase{"MacBinaryWrapped",
                     Concat({Bytes(128, 0), Header(0, 1, 96),
                             Chunk("MTrk", Concat({Scale, At(0, EndOfTrack())}))}),
                     ScaleNotes, 192},
        AcceptedCase{"OnlyAnEndOfTrack",
                     Concat({Header(0, 1, 96), Chunk("MTrk", At(0, EndOfTrack()))}),
                     {},
                     0},
        AcceptedCase{
            "FourByteDelta",
            Concat({Header(0, 1, 0x7FFF), Chunk("MTrk", Concat({At(0x0FFFFFFF, NoteOn(0, 60, 1)),
                                                                At(0, EndOfTrack())}))}),
            {{0x0FFFFFFF, 0x90, 60}},
            0x0FFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    Bytes file;
    const char* reason;
};

class RefusedFile : public ::testing::TestWithParam<RefusedCase> {};

// FAIL reports a file that was read without throwing; an exception of any other type escapes and
// fails the test on its own.
TEST_P(RefusedFile, IsRefusedWithItsReason) {
    try {
        Smf::ReadSong(GetParam().file);
        FAIL() << "accepted";
    } catch (const Smf::ReadError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().reason));
    }
}

// 0xF060 sets the timecode bit with frame rate byte F0, which is -16 as a signed byte and not a
// standard rate. 0xE700 is -25 frames a second with zero ticks a frame. TracksOfGarbage begins
// with data byte 0x40 and no earlier status for it to run on. TooLarge adds a header to
// MaxFileBytes zero bytes, putting the file past the limit.
INSTANTIATE_TEST_SUITE_P(
    Broken, RefusedFile,
    ::testing::Values(
        RefusedCase{"Empty", {}, "no MThd header"},
        RefusedCase{"Garbage", Text("<html>404 Not Found</html>"), "no MThd header"},
        RefusedCase{"HeaderOnly", Header(0, 1, 96), "no track"},
        RefusedCase{"TruncatedHeader", Concat({Text("MThd"), BigEndian(6, 4), {0, 0}}),
                    "too short"},
        RefusedCase{
            "ShortHeaderLength",
            Concat({ChunkClaiming("MThd", 4, {0, 0, 0, 1, 0, 96}), Track({At(0, EndOfTrack())})}),
            "too short"},
        RefusedCase{"ZeroDivision", Concat({Header(0, 1, 0), Track({At(0, EndOfTrack())})}),
                    "time division"},
        RefusedCase{"UnknownFrameRate",
                    Concat({Header(0, 1, 0xF060), Track({At(0, EndOfTrack())})}), "timecode"},
        RefusedCase{"ZeroTicksPerFrame",
                    Concat({Header(0, 1, 0xE700), Track({At(0, EndOfTrack())})}), "timecode"},
        RefusedCase{"FormatThree", Concat({Header(3, 1, 96), Track({At(0, EndOfTrack())})}),
                    "format 3"},
        RefusedCase{"MisspelledTrack",
                    Concat({Header(0, 1, 96), Chunk("mTrk", At(0, EndOfTrack()))}), "no track"},
        RefusedCase{
            "TracksOfGarbage",
            Concat({Header(1, 2, 96), Chunk("MTrk", {0x00, 0x40, 0x40}), Chunk("MTrk", {})}),
            "readable event"},
        RefusedCase{"RiffWithoutData", Concat({Text("RIFF"), {4, 0, 0, 0}, Text("RMID")}),
                    "no MIDI data"},
        RefusedCase{"TooLarge", Concat({Header(0, 1, 96), Bytes(Smf::MaxFileBytes, 0)}),
                    "larger than"}),
    [](const auto& info) { return std::string(info.param.name); });

// At tick 192 the note-off from the second track comes before the one from the third, so ties keep
// track order. The first track holds only a tempo event, yet it still counts in trackCount.
TEST(SmfReader, MergesTheTracksOfFormatOneInTimeOrder) {
    auto file =
        Concat({Header(1, 3, 96), Track({At(0, Tempo(500000)), At(0, EndOfTrack())}),
                Track({At(0, NoteOn(0, 60, 100)), At(192, NoteOff(0, 60)), At(0, EndOfTrack())}),
                Track({At(96, NoteOn(1, 64, 100)), At(96, NoteOff(1, 64)), At(0, EndOfTrack())})});
    auto song = Smf::ReadSong(file);
    EXPECT_EQ(song.trackCount, 3);
    EXPECT_THAT(NotesOf(song), ElementsAre(Note{0, 0x90, 60}, Note{96, 0x91, 64},
                                           Note{192, 0x80, 60}, Note{192, 0x81, 64}));
}

// Seven tracks, so that they are merged over several rounds with one left over
// in some: every event lands in time order, an earlier track's first at equal times.
TEST(SmfReader, MergesManyTracksKeepingTrackOrderAtEqualTimes) {
    // Each inner list holds one track's absolute note ticks, and the empty one makes a track with
    // only an end-of-track. The channel is the track index and the key is 40 plus the note's
    // position, so every expected note shows where it came from.
    const std::vector<std::vector<std::uint32_t>> tracks = {
        {0, 96, 96, 300}, {}, {96, 96}, {0, 0, 500}, {50, 96, 250}, {96}, {0, 400, 400}};
    Bytes file = Header(1, static_cast<std::uint16_t>(tracks.size()), 96);
    std::vector<Note> expected;
    for (std::size_t track = 0; track < tracks.size(); ++track) {
        Bytes events;
        std::uint32_t previous = 0;
        for (std::size_t n = 0; n < tracks[track].size(); ++n) {
            const auto tick = tracks[track][n];
            const int channel = static_cast<int>(track);
            const int key = static_cast<int>(40 + n);
            events = Concat({events, At(tick - previous, NoteOn(channel, key, 100))});
            expected.push_back(
                {tick, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key)});
            previous = tick;
        }
        file = Concat({file, Track({events, At(0, EndOfTrack())})});
    }
    // A stable sort of notes collected in track order gives exactly the order the reader must
    // produce: by tick, with the earlier track first on ties.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Note& a, const Note& b) { return a.tick < b.tick; });
    EXPECT_THAT(NotesOf(Smf::ReadSong(file)), ElementsAreArray(expected));
}

// The second pattern starts where the first ended, including its end-of-track 96 ticks after the
// note-off at 96. The first pattern therefore ends at 192, the second note plays from 192 to 288,
// and 288 is the length.
TEST(SmfReader, PlaysFormatTwoPatternsOneAfterAnother) {
    auto file =
        Concat({Header(2, 2, 96),
                Track({At(0, NoteOn(0, 60, 100)), At(96, NoteOff(0, 60)), At(96, EndOfTrack())}),
                Track({At(0, NoteOn(0, 62, 100)), At(96, NoteOff(0, 62)), At(0, EndOfTrack())})});
    auto song = Smf::ReadSong(file);
    EXPECT_THAT(NotesOf(song), ElementsAre(Note{0, 0x90, 60}, Note{96, 0x80, 60},
                                           Note{192, 0x90, 62}, Note{288, 0x80, 62}));
    EXPECT_EQ(song.lengthTicks, 288);
}

struct TimingCase {
    const char* name;
    Bytes file;
    std::vector<std::int64_t> noteFrames;
    std::int64_t lengthFrames;
};

class NoteTiming : public ::testing::TestWithParam<TimingCase> {};

// Only note-on frames are collected. The expected frames imply 44100 frames a second, so a quarter
// at the default 500000 microseconds takes 22050 frames. The timecode case uses E7 28, meaning 25
// frames of 40 ticks, or 1000 ticks a second, and its tempo event changes nothing. Ticks 500 and
// 1000 therefore land on frames 22050 and 44100.
TEST_P(NoteTiming, LandsOnTheRightFrame) {
    auto song = Smf::ReadSong(GetParam().file);
    std::vector<std::int64_t> frames;
    for (const auto& event : song.events)
        if ((event.status & 0xF0) == 0x90)
            frames.push_back(event.frame);
    // For example, TempoDoubledHalfway plays ticks 0 to 96 at 22050 frames a quarter, then 96 more
    // ticks at 11025 frames, reaching 33075. In TwoTempoChangesOnOneTick the later event on the
    // tick wins, so 96 ticks at 250000 give 11025 frames. In TempoChangeInAnotherTrack, 192
    // default ticks take 44100 frames, then each quarter at one second takes 44100 more.
    EXPECT_EQ(frames, GetParam().noteFrames);
    EXPECT_EQ(song.lengthFrames, GetParam().lengthFrames);
}

// At 96 ticks a quarter and 120 a minute a tick lasts 22050/96 frames.
INSTANTIATE_TEST_SUITE_P(
    TempoMap, NoteTiming,
    ::testing::Values(
        TimingCase{"DefaultTempo",
                   Song({At(0, NoteOn(0, 60, 1)), At(96, NoteOn(0, 62, 1)), At(96, EndOfTrack())}),
                   {0, 22050},
                   44100},
        TimingCase{"TempoDoubledHalfway",
                   Song({At(0, NoteOn(0, 60, 1)), At(96, Tempo(250000)), At(0, NoteOn(0, 62, 1)),
                         At(96, NoteOn(0, 64, 1)), At(0, EndOfTrack())}),
                   {0, 22050, 33075},
                   33075},
        TimingCase{"TempoChangeInAnotherTrack",
                   Concat({Header(1, 2, 96), Track({At(192, Tempo(1000000)), At(0, EndOfTrack())}),
                           Track({At(96, NoteOn(0, 60, 1)), At(192, NoteOn(0, 62, 1)),
                                  At(96, EndOfTrack())})}),
                   {22050, 44100 + 44100},
                   44100 + 2 * 44100},
        TimingCase{"TwoTempoChangesOnOneTick",
                   Song({At(0, Tempo(1000000)), At(0, Tempo(250000)), At(96, NoteOn(0, 60, 1)),
                         At(0, EndOfTrack())}),
                   {11025},
                   11025},
        TimingCase{"Timecode25FramesOf40Ticks",
                   Song({At(500, NoteOn(0, 60, 1)), At(0, Tempo(250000)), At(500, NoteOn(0, 62, 1)),
                         At(0, EndOfTrack())},
                        0xE728),
                   {22050, 44100},
                   44100}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither the leading F0 and its length nor the closing F7 appear in the bytes SysexOf returns.
TEST(SmfReader, KeepsSystemExclusiveBytesWithoutTheirFraming) {
    auto song =
        Smf::ReadSong(Song({At(0, Sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7})), At(0, EndOfTrack())}));
    ASSERT_EQ(song.events.size(), 1u);
    auto bytes = song.SysexOf(song.events[0]);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{0x7E, 0x7F, 0x09, 0x01}));
}

// Each track's events go to the port its last FF 21 named, port 0 before any;
// a port past the synthesizer's folds onto it.
TEST(SmfReader, SendsEachTrackToThePortItNamedLast) {
    // The first track plays key 60 at tick 0, before any port is named, and key 61 at tick 2,
    // after port 2. The second track plays key 62 at tick 5 on port 1, then key 63 at tick 10
    // after the large port number. Every event is collected, yet only four pairs are expected, so
    // the FF 21 events themselves do not appear in song.events.
    const auto port = [](std::uint8_t number) { return Meta(0x21, {number}); };
    auto song = Smf::ReadSong(
        Concat({Header(1, 2, 96),
                Track({At(0, NoteOn(0, 60, 1)), At(1, port(2)), At(1, NoteOn(0, 61, 1)),
                       At(0, EndOfTrack())}),
                Track({At(0, port(1)), At(5, NoteOn(0, 62, 1)), At(0, port(Smf::Ports + 3)),
                       At(5, NoteOn(0, 63, 1)), At(0, EndOfTrack())})}));
    std::vector<std::pair<int, int>> keyAndPort;
    for (const auto& event : song.events)
        keyAndPort.emplace_back(event.data1, event.port);
    EXPECT_EQ(keyAndPort, (std::vector<std::pair<int, int>>{{60, 0}, {61, 2}, {62, 1}, {63, 3}}));
}

// Each test gets a directory named after the process id, so separate test processes do not
// collide, and the directory is removed with all its contents afterwards.
class SmfReaderFile : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(directory); }
    void TearDown() override { std::filesystem::remove_all(directory); }
    std::string Path(const char* name) const { return (directory / name).string(); }

    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("kestrova-smf-" + std::to_string(::getpid()));
};

TEST_F(SmfReaderFile, ReadsARegularFile) {
    WriteFile(Path("song.mid"), Song({At(0, NoteOn(0, 60, 1)), At(0, EndOfTrack())}));
    EXPECT_EQ(Smf::ReadSongFile(Path("song.mid")).events.size(), 1u);
}

// A FIFO with no writer would block a plain open for reading, so this test only finishes if the
// reader refuses it. /dev/zero is a character device that never ends. The huge file is sized one
// byte past the limit by resize_file, so no data is written.
TEST_F(SmfReaderFile, RefusesWhatIsNotAReadableRegularFileWithoutHanging) {
    ASSERT_EQ(::mkfifo(Path("fifo.mid").c_str(), 0600), 0);
    WriteFile(Path("empty.mid"), {});
    std::filesystem::create_directory(Path("folder.mid"));
    std::filesystem::resize_file(Path("empty.mid"), 0);
    { std::ofstream huge(Path("huge.mid")); }
    std::filesystem::resize_file(Path("huge.mid"), Smf::MaxFileBytes + 1);

    EXPECT_THROW(Smf::ReadSongFile(Path("fifo.mid")), Smf::ReadError);
    EXPECT_THROW(Smf::ReadSongFile(Path("folder.mid")), Smf::ReadError);
    EXPECT_THROW(Smf::ReadSongFile(Path("missing.mid")), Smf::ReadError);
    EXPECT_THROW(Smf::ReadSongFile(Path("empty.mid")), Smf::ReadError);
    EXPECT_THROW(Smf::ReadSongFile(Path("huge.mid")), Smf::ReadError);
    EXPECT_THROW(Smf::ReadSongFile("/dev/zero"), Smf::ReadError);
}

TEST_F(SmfReaderFile, SaysWhyAFileIsRefused) {
    std::filesystem::create_directory(Path("folder.mid"));
    // Returning "read" when nothing is thrown makes an accepted file fail the substring checks
    // below.
    const auto reason = [](const std::string& path) {
        try {
            Smf::ReadSongFile(path);
        } catch (const Smf::ReadError& error) {
            return std::string(error.what());
        }
        return std::string("read");
    };
    // This is the usual C library text for ENOENT.
    EXPECT_THAT(reason(Path("missing.mid")), ::testing::HasSubstr("No such file or directory"));
    EXPECT_THAT(reason(Path("folder.mid")), ::testing::HasSubstr("is not a regular file"));
}

TEST_F(SmfReaderFile, RefusesAFileItMayNotRead) {
    // Root bypasses permission bits, so the refusal could not happen and the test is skipped.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    WriteFile(Path("locked.mid"), Song({At(0, EndOfTrack())}));
    // With every permission bit cleared, opening the file for reading fails for an ordinary user.
    std::filesystem::permissions(Path("locked.mid"), std::filesystem::perms::none);
    EXPECT_THROW(Smf::ReadSongFile(Path("locked.mid")), Smf::ReadError);
}

} // namespace
