// kestrova-midiinfo FILE...: the header words and title of each MIDI file, one JSON
// line each, as the window would read them.

#include "kestrova_identity.h"
#include "midi_info/read_midi_info.h"
#include "tools/midiinfo/json_line.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int UsageError = 2;
constexpr const char* Usage = "usage: kestrova-midiinfo FILE...\n"
                              "Prints each FILE's header words and title as one line of JSON.\n"
                              "  -h, --help  print this text\n"
                              "  --version   print the version\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    // Once "--" is seen, every later argument is taken as a file, even "-h" or one that starts
    // with '-'.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (options && arg == "--version") {
            std::printf("kestrova-midiinfo %s\n", KestrovaVersion);
            return 0;
        } else if (options && arg.size() > 1 && arg.starts_with('-')) {
            std::fprintf(stderr, "kestrova-midiinfo: unknown option %s\n%s", argv[i], Usage);
            return UsageError;
        } else {
            files.emplace_back(arg);
        }
    }
    // With no files named, the usage goes to standard error with the same status 2 as an unknown
    // option.
    if (files.empty()) {
        std::fputs(Usage, stderr);
        return UsageError;
    }
    for (const std::string& file : files) {
        // Each file yields one JSON line, in the order given, with the path as it was typed.
        const std::string line = JsonLine(file, Module1::ReadMidiInfo(file)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    // The writes are not checked one by one: flushing and then testing the stream's error flag
    // reports any failed write at the end, as status 1.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("kestrova-midiinfo: cannot write the output");
        return 1;
    }
    return 0;
}
