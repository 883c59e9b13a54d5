/*
 * Runs command lines through ParseCommandLine and AnswerWithoutWindow. For those that start the
 * window, it goes on through StartingPointOf and EnterStartingFolder, checking status, output,
 * starting folder, file and warning. Each case gets a fresh temporary folder that SetUp fills with
 * sample songs and makes the working directory, so "@" can be replaced by that folder and relative
 * arguments resolve inside it. Separate tests check that toolkit options pass through untouched,
 * that LocalPathOfFileUri turns only local file URIs within the path limit into paths, and which
 * strings LooksLikeUri accepts.
 */
#include "main_window/opening/command_line.h"
#include "main_window/opening/file_uri.h"
#include "main_window/opening/starting_point.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "@" in an argument or an expectation stands for the test's own folder.
struct Case {
    // Used as the test parameter suffix, so it must be unique and made only of letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> arguments;
    std::optional<int> status; // nothing: the window starts
    // Checked with starts_with, so an empty string matches any output.
    const char* out;           // what standard output starts with
    // Checked with find, so the text may sit anywhere in standard error; an empty string matches
    // anything.
    const char* err;           // what standard error holds
    const char* folder;        // where the window starts ("" stays where it was started)
    const char* file;          // what it plays once up ("" nothing)
    bool warned;               // a line on standard error before the window starts
};

// For example, AFileRelativeToHere passes songs/../songs/song.mid; since the temporary folder is
// current, the expected folder is the absolute, normalized @/songs. After "--", "-dash.mid" is a
// path in the current folder, so the folder expected is "@" itself.
const Case Cases[] = {
    {"None", {}, std::nullopt, "", "", "", "", false},
    {"AFolder", {"@/songs"}, std::nullopt, "", "", "@/songs", "", false},
    {"AFolderEndingInASlash", {"@/songs/"}, std::nullopt, "", "", "@/songs", "", false},
    {"AFile", {"@/songs/song.mid"}, std::nullopt, "", "", "@/songs", "@/songs/song.mid", false},
    {"AFileRelativeToHere",
     {"songs/../songs/song.mid"},
     std::nullopt,
     "",
     "",
     "@/songs",
     "@/songs/song.mid",
     false},
    {"AFileUri",
     {"file://@/songs/my%20song.mid"},
     std::nullopt,
     "",
     "",
     "@/songs",
     "@/songs/my song.mid",
     false},
    {"AKaraokeFile",
     {"@/songs/karaoke.kar"},
     std::nullopt,
     "",
     "",
     "@/songs",
     "@/songs/karaoke.kar",
     false},
    {"AMissingFileInAFolderThatIsThere",
     {"@/songs/gone.mid"},
     std::nullopt,
     "",
     "",
     "@/songs",
     "@/songs/gone.mid",
     true},
    {"AMissingFileInAMissingFolder",
     {"@/nowhere/gone.mid"},
     std::nullopt,
     "",
     "",
     "",
     "@/nowhere/gone.mid",
     true},
    {"AFileAfterTheEndOfOptions",
     {"--", "-dash.mid"},
     std::nullopt,
     "",
     "",
     "@",
     "@/-dash.mid",
     false},
    {"Help", {"--help"}, 0, "usage: kestrova [--help | --version] [PATH]\n", "", "", "", false},
    {"ShortHelp", {"-h"}, 0, "usage: kestrova", "", "", "", false},
    {"Version", {"--version"}, 0, "kestrova 1.00\n", "", "", "", false},
    {"AnUnknownOption", {"--play"}, 2, "", "unknown option --play", "", "", false},
    {"TwoPaths",
     {"@/songs/song.mid", "@/songs/karaoke.kar"},
     2,
     "",
     "only one PATH",
     "",
     "",
     false},
    {"ARemoteUri", {"https://example.org/song.mid"}, 2, "", "local file", "", "", false},
    {"AFileOnAnotherHost", {"file://elsewhere/song.mid"}, 2, "", "local file", "", "", false},
    {"AnEmptyPath", {""}, 2, "", "the PATH is empty", "", "", false},
    {"TheToolkitsOwnOptions",
     {"-session", "1a2b", "-reverse", "@/songs/song.mid", "-style=fusion"},
     std::nullopt,
     "",
     "",
     "@/songs",
     "@/songs/song.mid",
     false},
    {"AToolkitOptionWithoutItsValue",
     {"-platform"},
     2,
     "",
     "-platform needs a value",
     "",
     "",
     false},
};

// Replaces every '@' with root, resuming the search after the inserted text so an '@' inside root
// is not replaced again; "@/songs" with root /tmp/x gives /tmp/x/songs.
std::string Placed(const std::string& text, const std::string& root) {
    std::string placed = text;
    for (std::size_t at = placed.find('@'); at != std::string::npos; at = placed.find('@', at)) {
        placed.replace(at, 1, root);
        at += root.size();
    }
    return placed;
}

class CommandLineTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the array must be writable, and
        // afterwards it holds the created folder's name.
        char pattern[] = "/tmp/kestrova-command-line.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directory(root_ + "/songs");
        for (const char* name :
             {"songs/song.mid", "songs/my song.mid", "songs/karaoke.kar", "-dash.mid"}) {
            // The files only need to exist. Their names cover a space, for the %20 URI case, and a
            // leading dash, for the case after "--".
            std::ofstream(root_ + "/" + name) << "MThd";
        }
        // Relative arguments resolve inside the temporary folder once it is current. TearDown
        // restores the saved folder before removing this one, so the process is not left in a
        // deleted directory.
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    std::string root_;
    fs::path previous_;
};

TEST_P(CommandLineTest, IsAnsweredOrStartsTheWindowWhereItSays) {
    const Case& c = GetParam();
    // The program name comes first, in the place of argv[0].
    std::vector<std::string> arguments{"kestrova"};
    for (const std::string& argument : c.arguments) {
        arguments.push_back(Placed(argument, root_));
    }
    // The pointers borrow from arguments, which must outlive argv and must not grow after this
    // loop.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }

    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    std::ostringstream out, err;
    EXPECT_EQ(AnswerWithoutWindow(line, out, err), c.status);
    EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    // A status means an answer without a window. Help and version write nothing to standard error,
    // a mistake writes exactly one line, and the starting point is not checked.
    if (c.status) {
        // One line, and only for a mistake.
        const std::string said = err.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), *c.status == 0 ? 0 : 1) << said;
        return;
    }
    // When the window starts, reading the arguments stays silent; any warning travels in
    // start.warning instead.
    EXPECT_EQ(err.str(), "");

    const StartingPoint start = StartingPointOf(line.path);
    EXPECT_EQ(start.folder, Placed(c.folder, root_));
    EXPECT_EQ(start.file, Placed(c.file, root_));
    // A warning is expected only in the missing-file cases, and it must fit on one line.
    EXPECT_EQ(!start.warning.empty(), c.warned) << start.warning;
    EXPECT_EQ(start.warning.find('\n'), std::string::npos);
    // An empty folder leaves the working directory at root_, where SetUp put it.
    ASSERT_TRUE(EnterStartingFolder(start));
    EXPECT_EQ(fs::current_path().string(), start.folder.empty() ? root_ : start.folder);
}

// Each instance is named after Case::name, for example
// Arguments/CommandLineTest.IsAnsweredOrStartsTheWindowWhereItSays/AFile.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A session manager starts the program again with the toolkit's options; they reach the
// toolkit as they came, and never stand for PATH.
TEST(CommandLine, HandsTheToolkitItsOwnOptions) {
    // -platform and -session take the next argument as their value, while -widgetcount and the
    // -qmljsdebugger=… form take none, so song.mid is the only PATH.
    const char* argv[] = {"kestrova", "-platform", "offscreen", "-widgetcount",
                          "song.mid", "-session",  "id",        "-qmljsdebugger=port:1"};
    // 8 is the number of entries in argv above.
    const CommandLine line = ParseCommandLine(8, argv);
    EXPECT_EQ(line.asks, CommandLine::Asks::Window);
    EXPECT_EQ(line.path, "song.mid");
    EXPECT_EQ(line.toolkitArguments,
              (std::vector<std::string>{"-platform", "offscreen", "-widgetcount", "-session", "id",
                                        "-qmljsdebugger=port:1"}));
}

struct UriCase {
    const char* name;
    std::string uri;
    // nullopt means the URI must be refused.
    std::optional<std::string> path;
};

// One '/' plus PATH_MAX - 2 letters makes PATH_MAX - 1 bytes, the longest path that still fits
// with its terminating zero; one more byte, raw or escaped as %61, must be refused.
const std::string LongestPath = "/" + std::string(PATH_MAX - 2, 'a');

// Escapes decode to raw bytes, so %E9 stays one byte and %2f becomes a slash. The raw-zero case
// gives an explicit length of 20 because the literal would otherwise end at the embedded zero.
const UriCase UriCases[] = {
    {"EmptyHost", "file:///music/a.mid", "/music/a.mid"},
    {"ThisMachine", "file://localhost/music/a.mid", "/music/a.mid"},
    {"ThisMachineInCapitals", "FILE://LOCALHOST/music/a.mid", "/music/a.mid"},
    {"NoAuthority", "file:/music/a.mid", "/music/a.mid"},
    {"EscapesAreBytesNotText", "file:///music/caf%E9%2fb.mid", "/music/caf\xe9/b.mid"},
    {"UnescapedUtf8IsKept", "file:///m\xc3\xbasica/a.mid", "/m\xc3\xbasica/a.mid"},
    {"AnotherHost", "file://server/music/a.mid", std::nullopt},
    {"ARelativePath", "file:music/a.mid", std::nullopt},
    {"AnEscapeCutShort", "file:///music/a%4", std::nullopt},
    {"AnEscapeThatIsNotHex", "file:///music/a%zz.mid", std::nullopt},
    {"AZeroByte", "file:///music/a%00.mid", std::nullopt},
    {"ARawZeroByte", std::string("file:///music/a\0.mid", 20), std::nullopt},
    {"ThePathLimit", "file://" + LongestPath, LongestPath},
    {"PastThePathLimit", "file://" + LongestPath + "a", std::nullopt},
    {"PastThePathLimitInEscapes", "file://" + LongestPath + "%61", std::nullopt},
    {"AnotherScheme", "smb://server/music/a.mid", std::nullopt},
};

class FileUriTest : public testing::TestWithParam<UriCase> {};

TEST_P(FileUriTest, NamesTheLocalPathOrNothing) {
    EXPECT_EQ(LocalPathOfFileUri(GetParam().uri), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Uris, FileUriTest, testing::ValuesIn(UriCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A string counts as a URI when a non-empty scheme and ':' are followed by "//", or when it starts
// with file:. A colon after a slash, or a scheme without slashes, does not count.
TEST(LooksLikeUri, OnlyASchemeBeforeItsSlashesOrAFileUriIsOne) {
    EXPECT_TRUE(LooksLikeUri("file:/a.mid"));
    EXPECT_TRUE(LooksLikeUri("sftp://host/a.mid"));
    EXPECT_FALSE(LooksLikeUri("/music/a.mid"));
    EXPECT_FALSE(LooksLikeUri("songs/a://b.mid"));
    EXPECT_FALSE(LooksLikeUri("a:b.mid"));
    EXPECT_FALSE(LooksLikeUri("://a.mid"));
}

} // namespace
