/*
 * Reads the program's arguments into a CommandLine, then answers the ones that need no window.
 * ParseCommandLine walks argv once, taking options until "--", handing the toolkit's own options
 * on with their values in their order, and taking at most one PATH; a URI becomes a local path
 * through LocalPathOfFileUri first. Any mistake ends the walk at once and is the whole result.
 * AnswerWithoutWindow then prints help, the version or the mistake on the given streams and gives
 * the exit status, or nothing when the window should start.
 */
#include "command_line.h"

#include "file_uri.h"
#include "kestrova_identity.h"

#include <string_view>

namespace {

// The status for a mistake, and for an Asks value the switch below does not name.
constexpr int UsageError = 2;
constexpr const char* Usage =
    "usage: kestrova [--help | --version] [PATH]\n"
    "Opens the window in PATH's folder; when PATH is a file (or a file:// URI), plays it.\n"
    "A window already running in the desktop's session plays the file instead.\n"
    "  -h, --help  print this text\n"
    "  --version   print the version\n";

// Only the mistake is kept: a path or toolkit arguments read before it are dropped.
CommandLine Mistake(std::string what) {
    return {CommandLine::Asks::Mistake, {}, std::move(what), {}};
}

// The toolkit's options that every program built on it takes, and which of them take the
// next argument as their value; "-name=value" forms need no such.
constexpr std::string_view ToolkitOptionsWithValue[] = {
    "-display",       "-geometry", "-platform",        "-platformpluginpath",
    "-platformtheme", "-plugin",   "-qwindowgeometry", "-qwindowicon",
    "-qwindowtitle",  "-session",  "-style",           "-stylesheet"};
// Options taken with no value; the joined ones below carry theirs after the "=".
constexpr std::string_view ToolkitOptionsAlone[] = {"-reverse", "-widgetcount"};
constexpr std::string_view ToolkitOptionsJoined[] = {
    "-style=", "-stylesheet=", "-qmljsdebugger=", "-dialogs=", "-fontengine="};

// Exact matches only, so "-stylex" is not the toolkit's "-style" and goes on to be an unknown
// option.
template <std::size_t N>
bool IsOneOf(std::string_view argument, const std::string_view (&options)[N]) {
    for (std::string_view option : options) {
        if (argument == option) {
            return true;
        }
    }
    return false;
}

// Matched by prefix, as "-style=Fusion" begins with "-style=".
bool IsJoinedToolkitOption(std::string_view argument) {
    for (std::string_view prefix : ToolkitOptionsJoined) {
        if (argument.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool options = true;
    bool pathGiven = false;
    // A later --help or --version replaces an earlier one: "--version --help" asks for Help; a
    // mistake anywhere still wins over both.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            line.asks = CommandLine::Asks::Help;
        } else if (options && argument == "--version") {
            line.asks = CommandLine::Asks::Version;
        } else if (options && IsOneOf(argument, ToolkitOptionsWithValue)) {
            // "-platform" as the last argument has no value to take.
            if (i + 1 == argc) {
                return Mistake(std::string(argument) + " needs a value");
            }
            line.toolkitArguments.emplace_back(argument);
            // The value is taken as it is, even when it starts with '-', and skipped so that it is
            // read neither as an option nor as PATH.
            line.toolkitArguments.emplace_back(argv[++i]);
        } else if (options &&
                   (IsOneOf(argument, ToolkitOptionsAlone) || IsJoinedToolkitOption(argument))) {
            line.toolkitArguments.emplace_back(argument);
        } else if (options && argument.size() > 1 && argument.starts_with('-')) {
            return Mistake("unknown option " + std::string(argument));
        } else if (pathGiven) {
            return Mistake("only one PATH can be opened, not also " + std::string(argument));
        } else if (argument.empty()) {
            return Mistake("the PATH is empty");
        } else if (LooksLikeUri(argument)) {
            const auto path = LocalPathOfFileUri(argument);
            if (!path) {
                return Mistake("only a local file's URI can be opened, not " +
                               std::string(argument));
            }
            line.path = *path;
            pathGiven = true;
        } else {
            line.path = argument;
            pathGiven = true;
        }
    }
    return line;
}

std::optional<int> AnswerWithoutWindow(const CommandLine& line, std::ostream& out,
                                       std::ostream& err) {
    switch (line.asks) {
    case CommandLine::Asks::Window:
        return std::nullopt;
    case CommandLine::Asks::Help:
        out << Usage;
        // A failed flush, as on a closed standard output, gives status 1.
        return out.flush() ? 0 : 1;
    case CommandLine::Asks::Version:
        out << "kestrova " << KestrovaVersion << "\n";
        return out.flush() ? 0 : 1;
    case CommandLine::Asks::Mistake:
        err << "kestrova: " << line.mistake << " (try kestrova --help)\n";
        return UsageError;
    }
    return UsageError;
}
