#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What `kestrova [--help | --version] [PATH]` asks for. It is read before anything else is set
// up, so that help, the version and a mistake are answered without a display or a sound server.
struct CommandLine {
    enum class Asks { Window, Help, Version, Mistake };
    Asks asks = Asks::Window;
    // PATH as a local path, a file URI decoded to its bytes; empty when none was given.
    std::string path;
    // What is wrong, in one line, when the command line is a mistake.
    std::string mistake;
    // The toolkit's own options (-platform, -session, -style ...) with their values, in order,
    // for it to read: a desktop's session manager starts the program again with -session.
    std::vector<std::string> toolkitArguments;
};

// argv as main() has it, the program's own name first.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Answers a command line that wants no window, on out or err, and returns the exit status;
// nothing when the window should start.
std::optional<int> AnswerWithoutWindow(const CommandLine& line, std::ostream& out,
                                       std::ostream& err);
