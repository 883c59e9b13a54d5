// The command-line companion run as a user runs it.

#include "support/midi_builder.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

using namespace std::string_literals;
using namespace midi_builder;

namespace {

// The exit code stays -1 when the tool could not be started or did not end by exiting, for example
// when a signal killed it; out and err hold all that the tool wrote to each stream.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads in binary mode so the bytes come back unchanged; a file that cannot be opened reads as an
// empty string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the tool in dir with the given arguments and locale, nothing else in its environment.
ToolRun RunTool(const TempDir& dir, std::vector<std::string> args,
                const std::string& locale = "C") {
    // Standard output and standard error go to files in the test's own folder, truncated on each
    // run, and are read only after the child has ended, so one run's output never mixes with an
    // earlier one's.
    const std::string outFile = (dir.Path() / "stdout.txt").string();
    const std::string errFile = (dir.Path() / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    // argv[0] is the tool's own path, as a shell would pass it. The char pointers point into args,
    // so args must not grow or shrink between this loop and the spawn.
    args.insert(args.begin(), KESTROVA_MIDIINFO);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The environment holds only LC_ALL, so the output depends only on the locale passed in, not
    // on the runner's own settings.
    std::string lcAll = "LC_ALL=" + locale;
    char* envp[] = {lcAll.data(), nullptr};

    ToolRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KESTROVA_MIDIINFO, &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    // A failed start is recorded as a test failure and gives a run with exit code -1 and no
    // output.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << KESTROVA_MIDIINFO;
        return run;
    }
    int status = 0;
    // Waits for the child to end; only then are both output files complete.
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(outFile);
    run.err = ReadAll(errFile);
    return run;
}

// Format 1, two tracks, 480 ticks per quarter note, with the title as the first track's name.
std::string Song(std::string_view title) {
    return Header(1, 2, 480) + Track(Name(title) + EndOfTrack()) + Track(EndOfTrack());
}

class MidiInfoTool : public ::testing::Test {
protected:
    TempDir dir;
    std::string Write(const std::string& name, std::string_view bytes) {
        dir.Write(name, bytes);
        return name;
    }
    // Arguments that start with '-' pass unchanged, and every other is made a path in the test's
    // folder, e.g. "a.mid" becomes "<dir>/a.mid". A file name that itself starts with '-'
    // therefore cannot be passed through here.
    ToolRun RunHere(std::vector<std::string> args, const std::string& locale = "C") {
        // File names are taken in the test's own directory.
        for (std::string& arg : args) {
            if (!arg.starts_with('-')) {
                arg = (dir.Path() / arg).string();
            }
        }
        return RunTool(dir, std::move(args), locale);
    }
    // The exact line expected for one file: the absolute path as the tool was given it, then the
    // other fields, then a newline.
    std::string Line(const std::string& name, const std::string& rest) {
        return "{\"path\": \"" + (dir.Path() / name).string() + "\", " + rest + "}\n";
    }
};

TEST_F(MidiInfoTool, PrintsOneLinePerFile) {
    Write("a.mid", Song("First"));
    // 0xE250 is 57936, which as a signed 16-bit value is 57936 - 65536 = -7600, so the frame-based
    // division is printed negative. The track has only a text event and no end of track.
    Write("b.mid", Header(0, 1, 0xE250) + Track(Text("Second")));
    const ToolRun run = RunHere({"a.mid", "b.mid"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(
        run.out,
        Line("a.mid", "\"format\": 1, \"tracks\": 2, \"division\": 480, \"title\": \"First\"") +
            Line("b.mid",
                 "\"format\": 0, \"tracks\": 1, \"division\": -7600, \"title\": \"Second\""));
    EXPECT_EQ(run.err, "");
}

// A missing file, a dot file and a file that is not MIDI each print the empty record, and the tool
// still exits with 0.
TEST_F(MidiInfoTool, FilesThatGiveTheEmptyRecordAreResultsNotErrors) {
    Write(".hidden.mid", Song("Hidden"));
    Write("text.mid", "not a MIDI file");
    const std::string empty = "\"format\": 0, \"tracks\": 0, \"division\": 0, \"title\": \"\"";
    const ToolRun run = RunHere({"missing.mid", ".hidden.mid", "text.mid"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              Line("missing.mid", empty) + Line(".hidden.mid", empty) + Line("text.mid", empty));
}

// Named like a song, but nothing to read to its end: each is answered at once,
// and none keeps the tool waiting (a hang ends at CTest's limit).
struct NotASongCase {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string rest;
};

void PrintTo(const NotASongCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string EmptyRecord = "\"format\": 0, \"tracks\": 0, \"division\": 0, \"title\": \"\"";

class MidiInfoToolNotASong : public MidiInfoTool,
                             public ::testing::WithParamInterface<NotASongCase> {};

// Each case makes x.mid in its own way; the tool must print exactly one line for it, exit with 0
// and write nothing to standard error.
TEST_P(MidiInfoToolNotASong, IsAnsweredAtOnce) {
    GetParam().make(dir.Path() / "x.mid");
    const ToolRun run = RunHere({"x.mid"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, Line("x.mid", GetParam().rest));
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiInfoToolNotASong,
    ::testing::Values(
        NotASongCase{"Fifo", [](const auto& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
                     EmptyRecord},
        NotASongCase{"Directory", [](const auto& at) { std::filesystem::create_directory(at); },
                     EmptyRecord},
        NotASongCase{"EndlessDevice",
                     [](const auto& at) { std::filesystem::create_symlink("/dev/zero", at); },
                     EmptyRecord},
        NotASongCase{"EmptyDevice",
                     [](const auto& at) { std::filesystem::create_symlink("/dev/null", at); },
                     EmptyRecord},
        // Only the start of a sparse gigabyte is read, where the title is.
        NotASongCase{"SparseGigabyte",
                     [](const auto& at) {
                         // The song is written first, and then resize_file extends the file to 1
                         // GiB with zeros after it, leaving the title at the start.
                         std::ofstream(at, std::ios::binary) << Song("Huge");
                         std::filesystem::resize_file(at, std::uintmax_t{1} << 30);
                     },
                     "\"format\": 1, \"tracks\": 2, \"division\": 480, \"title\": \"Huge\""}),
    [](const auto& info) { return info.param.name; });

TEST_F(MidiInfoTool, EscapesTheTitleForJson) {
    // The s suffix keeps the embedded zero byte; without it the literal would end there. The title
    // mixes a quote, a backslash, control bytes, DEL and a non-ASCII character in UTF-8.
    Write("a.mid", Song("\"Q\" \\ \n\t\r\b\f \x01\x1F\0 \x7F 曲"s));
    const ToolRun run = RunHere({"a.mid"});
    EXPECT_EQ(run.out, Line("a.mid", "\"format\": 1, \"tracks\": 2, \"division\": 480, "
                                     "\"title\": \"\\\"Q\\\" \\\\ \\n\\t\\r\\b\\f "
                                     "\\u0001\\u001f\\u0000 \x7F 曲\""));
}

TEST_F(MidiInfoTool, DecodesTheTitleInTheLocalesCodePage) {
    // The same byte 0xE4 is decoded with the code page of the locale passed, so the German UTF-8
    // locale and "C" give different titles.
    Write("a.mid", Song("Pr\xE4ludium"s));
    const std::string words = "\"format\": 1, \"tracks\": 2, \"division\": 480, ";
    EXPECT_EQ(RunHere({"a.mid"}, "de_DE.UTF-8").out,
              Line("a.mid", words + "\"title\": \"Präludium\""));
    EXPECT_EQ(RunHere({"a.mid"}, "C").out, Line("a.mid", words + "\"title\": \"Pr舁udium\""));
}

TEST_F(MidiInfoTool, PathThatIsNotUtf8IsPrintedWithReplacements) {
    // RunTool is called directly so that the relative name reaches the tool as given. No such file
    // exists; the 0xFF byte is printed as U+FFFD and the quote is escaped.
    const ToolRun run = RunTool(dir, {"bad\xFF\"name.mid"s});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "{\"path\": \"bad\uFFFD\\\"name.mid\", \"format\": 0, \"tracks\": 0, "
                       "\"division\": 0, \"title\": \"\"}\n");
}

TEST_F(MidiInfoTool, DoubleDashEndsTheOptions) {
    Write("-dash.mid", Song("Dash"));
    // The path is made absolute by hand: RunHere would leave "-dash.mid" relative because it
    // starts with '-', and the child runs in the test's working directory, not in dir.
    const ToolRun run = RunTool(dir, {"--", (dir.Path() / "-dash.mid").string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, Line("-dash.mid", "\"format\": 1, \"tracks\": 2, \"division\": 480, "
                                         "\"title\": \"Dash\""));
}

TEST(MidiInfoToolVersion, PrintsTheVersion) {
    const TempDir dir;
    // The folder is used only for the output files.
    const ToolRun run = RunTool(dir, {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "kestrova-midiinfo 1.00\n");
    EXPECT_EQ(run.err, "");
}

TEST(MidiInfoToolVersion, DoubleDashMakesItAFileName) {
    const TempDir dir;
    // After "--", "--version" is taken as the name of a missing file, which gives the empty record
    // and exit code 0.
    const ToolRun run = RunTool(dir, {"--", "--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "{\"path\": \"--version\", \"format\": 0, \"tracks\": 0, "
                       "\"division\": 0, \"title\": \"\"}\n");
}

struct UsageCase {
    std::string name;
    std::vector<std::string> args;
    int exitCode;
};

void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.name;
}

class MidiInfoToolUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(MidiInfoToolUsage, ExitsWithTheUsage) {
    const TempDir dir;
    const ToolRun run = RunTool(dir, GetParam().args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    // Help is printed on standard output with exit code 0, while a usage error goes to standard
    // error with exit code 2 and must leave standard output empty.
    const std::string& usage = run.exitCode == 0 ? run.out : run.err;
    EXPECT_NE(usage.find("usage: kestrova-midiinfo FILE..."), std::string::npos) << usage;
    if (run.exitCode != 0) {
        EXPECT_EQ(run.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MidiInfoToolUsage,
                         ::testing::Values(UsageCase{"NoFile", {}, 2},
                                           UsageCase{"OnlyDoubleDash", {"--"}, 2},
                                           UsageCase{"UnknownOption", {"--json", "a.mid"}, 2},
                                           UsageCase{"Help", {"--help"}, 0},
                                           UsageCase{"ShortHelp", {"-h"}, 0}),
                         [](const auto& info) { return info.param.name; });

} // namespace
