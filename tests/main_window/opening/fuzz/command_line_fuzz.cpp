// Feeds arbitrary arguments to the command line's reading, each argument a
// run of bytes up to a zero byte, and answers it as the program would without
// a window: nothing it is given can crash it, and a window is asked for only
// with at most one path.

#include "main_window/opening/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments{"kestrova"};
    std::string argument;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(argument);
            argument.clear();
        } else {
            argument += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(argument);
    std::vector<const char*> argv;
    for (const std::string& each : arguments) {
        argv.push_back(each.c_str());
    }
    argv.push_back(nullptr);
    const CommandLine line = ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
    std::ostringstream out, err;
    const auto status = AnswerWithoutWindow(line, out, err);
    if (status.has_value() == (line.asks == CommandLine::Asks::Window)) {
        std::abort();
    }
    if (line.asks == CommandLine::Asks::Mistake && (*status != 2 || err.str().empty())) {
        std::abort();
    }
    return 0;
}
