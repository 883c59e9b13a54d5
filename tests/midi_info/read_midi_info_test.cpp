/*
 * Checks the MIDI reader that gives a file's format, track count, division and title. Each byte
 * case from the shared table is read from a file, from memory and through the scanner at several
 * search block sizes, and all of these must agree. A second table checks which kinds of path count
 * as a readable file; every other kind must give the empty record. Further tests cover a file the
 * process may not open, a huge sparse file, a title past the search limit, and the locale taken
 * from the environment.
 */
#include "midi_info/file_bytes.h"
#include "midi_info/midi_scan.h"
#include "midi_info/read_midi_info.h"
#include "print_midi_info.h"
#include "support/byte_cases.h"
#include "support/midi_builder.h"
#include "temp_dir.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using Module1::MidiInfo;
using Module1::MidiInfoFromBytes;
using Module1::ReadMidiInfo;
namespace fs = std::filesystem;

namespace {

// Views the string's bytes without copying; the span is valid only while the string lives.
std::span<const std::byte> AsBytes(const std::string& bytes) {
    return std::as_bytes(std::span(bytes.data(), bytes.size()));
}

class ReadMidiInfoOfBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ReadMidiInfoOfBytes, GivesTheRecordFromTheFile) {
    const ByteCase& c = GetParam();
    const TempDir dir;
    EXPECT_EQ(ReadMidiInfo(dir.Write("song.mid", c.bytes), c.locale), c.expected);
}

TEST_P(ReadMidiInfoOfBytes, GivesTheSameRecordFromMemory) {
    const ByteCase& c = GetParam();
    EXPECT_EQ(MidiInfoFromBytes(AsBytes(c.bytes), c.locale), c.expected);
}

TEST_P(ReadMidiInfoOfBytes, GivesTheSameScanWhateverTheSearchBlocks) {
    const auto data = AsBytes(GetParam().bytes);
    const std::optional<Module1::MidiScan> usual = Module1::ScanMidiBytes(data);
    // Small blocks such as 1, 3 and 13 bytes put block edges inside every header field and every
    // title, so a scan that loses bytes across an edge would differ from the default.
    for (const std::size_t block : {1, 2, 3, 4, 5, 13, 64, 4096}) {
        const std::optional<Module1::MidiScan> scan = Module1::ScanMidiBytes(data, block);
        ASSERT_EQ(scan.has_value(), usual.has_value()) << "blocks of " << block;
        if (scan) {
            EXPECT_EQ(std::tie(scan->Format, scan->Tracks, scan->Division),
                      std::tie(usual->Format, usual->Tracks, usual->Division));
            EXPECT_TRUE(std::ranges::equal(scan->TitleBytes, usual->TitleBytes))
                << "blocks of " << block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadMidiInfoOfBytes, ::testing::ValuesIn(ByteCases()),
                         [](const auto& info) { return info.param.name; });

// Files that only the existence test or the file system decide about.
struct FileCase {
    std::string name;
    std::function<std::string(const TempDir&)> make; // returns the path to read
    // True expects the Song record, and false expects the empty MidiInfo{}.
    bool visible;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

// The first track holds only a name, with no end of track, and is still read as Song.
const std::string SongBytes = midi_builder::Header(1, 2, 480) +
                              midi_builder::Track(midi_builder::Name("Song")) +
                              midi_builder::Track(midi_builder::EndOfTrack());
const MidiInfo Song{1, 2, 480, "Song"};

// The target need not exist, which the dangling link case relies on.
std::string Link(const TempDir& dir, const std::string& name, const fs::path& target) {
    fs::create_symlink(target, dir.Path() / name);
    return (dir.Path() / name).string();
}

std::vector<FileCase> FileCases() {
    return {
        {"PlainFile", [](const TempDir& d) { return d.Write("song.mid", SongBytes); }, true},
        {"ReadOnlyFile",
         [](const TempDir& d) {
             const std::string path = d.Write("song.mid", SongBytes);
             fs::permissions(path, fs::perms::owner_read);
             return path;
         },
         true},
        {"FileInADotDirectory",
         [](const TempDir& d) {
             fs::create_directory(d.Path() / ".music");
             return d.Write(".music/song.mid", SongBytes);
         },
         true},
        {"LinkToAFile",
         [](const TempDir& d) { return Link(d, "link.mid", d.Write("target", SongBytes)); }, true},
        {"LinkToADotFile",
         [](const TempDir& d) { return Link(d, "link.mid", d.Write(".target.mid", SongBytes)); },
         true},
        {"NonAsciiName",
         [](const TempDir& d) { return d.Write("\xE6\x9B\xB2 song.mid", SongBytes); }, true},
        {"DotFile", [](const TempDir& d) { return d.Write(".song.mid", SongBytes); }, false},
        {"DotLinkToAFile",
         [](const TempDir& d) { return Link(d, ".link.mid", d.Write("target.mid", SongBytes)); },
         false},
        {"DirectoryNamedLikeAFile",
         [](const TempDir& d) {
             fs::create_directory(d.Path() / "x.mid");
             return (d.Path() / "x.mid").string();
         },
         false},
        {"Fifo",
         [](const TempDir& d) {
             const std::string path = (d.Path() / "pipe.mid").string();
             mkfifo(path.c_str(), 0600);
             return path;
         },
         false},
        {"Device", [](const TempDir&) { return std::string("/dev/null"); }, false},
        {"DanglingLink", [](const TempDir& d) { return Link(d, "gone.mid", d.Path() / "none"); },
         false},
        {"MissingFile", [](const TempDir& d) { return (d.Path() / "none.mid").string(); }, false},
        {"EmptyPath", [](const TempDir&) { return std::string(); }, false},
        {"PathWithAZeroByte",
         [](const TempDir& d) {
             // A real file's path followed by a zero byte and "x": the path must not be cut at the
             // zero byte and read as song.mid.
             return d.Write("song.mid", SongBytes) + std::string(1, '\0') + "x";
         },
         false},
        {"PathThroughAFile",
         [](const TempDir& d) { return d.Write("song.mid", SongBytes) + "/song.mid"; }, false},
    };
}

class ReadMidiInfoOfFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadMidiInfoOfFile, SeesOnlyVisibleRegularFiles) {
    const FileCase& c = GetParam();
    const TempDir dir;
    const std::string path = c.make(dir);
    EXPECT_EQ(ReadMidiInfo(path, "C"), c.visible ? Song : MidiInfo{});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadMidiInfoOfFile, ::testing::ValuesIn(FileCases()),
                         [](const auto& info) { return info.param.name; });

// Runs check in a child process without the superuser's right to read any file, and
// tells whether it held there.
bool HoldsWithoutPrivileges(const std::function<bool()>& check) {
    // Root can read a file with no permission bits, so a child running as root drops to uid and
    // gid 65534 first. The group is set before the user, because once the user is changed the
    // process can no longer change its group. If dropping fails, the child exits with 2, which
    // counts as not holding.
    const pid_t child = fork();
    if (child == 0) {
        const uid_t nobody = 65534;
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(2);
        }
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Only a normal exit with 0 counts; a crash or a signal counts as not holding.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ReadMidiInfo, FileThatCannotBeOpenedGivesTheEmptyRecord) {
    const TempDir dir;
    // The folder is opened to everyone so the unprivileged child can reach both files: open.mid is
    // readable by all, and locked.mid by no one.
    fs::permissions(dir.Path(), fs::perms::all);
    const std::string locked = dir.Write("locked.mid", SongBytes);
    const std::string open = dir.Write("open.mid", SongBytes);
    fs::permissions(locked, fs::perms::none);
    fs::permissions(open, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(HoldsWithoutPrivileges([&] { return ReadMidiInfo(open, "C") == Song; }));
    EXPECT_TRUE(HoldsWithoutPrivileges([&] { return ReadMidiInfo(locked, "C") == MidiInfo{}; }));
}

// The title is sought in the first MiB only: a sparse gigabyte file is read at
// once, and a title past the first MiB is not looked for.
TEST(ReadMidiInfo, ReadsNoMoreThanTheStartOfAHugeFile) {
    const TempDir dir;
    const std::string huge = dir.Write("huge.mid", SongBytes);
    fs::resize_file(huge, std::uintmax_t{1} << 30);
    EXPECT_EQ(ReadMidiInfo(huge, "C"), Song);

    namespace mb = midi_builder;
    // The assert makes sure the file really is longer than the search limit, so an empty title
    // cannot come only from a file that is too short.
    const std::string late =
        mb::Header(0, 1, 96) +
        mb::Track(mb::Notes(Module1::TitleSearchBytes / 8) + mb::Name("Late") + mb::EndOfTrack());
    ASSERT_GT(late.size(), Module1::TitleSearchBytes);
    EXPECT_EQ(ReadMidiInfo(dir.Write("late.mid", late), "C").Title, "");
}

TEST(ReadMidiInfo, UsesTheLocaleOfTheEnvironmentForAnAsciiTitle) {
    const TempDir dir;
    // No locale is passed, so the environment's locale is used; the title is ASCII, so any locale
    // gives "Song".
    EXPECT_EQ(ReadMidiInfo(dir.Write("song.mid", SongBytes)), Song);
}

} // namespace
