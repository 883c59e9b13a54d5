#include "main_window/opening/command_line.h"
#include "main_window/qt_message_boxes.h"
#include "main_window/run_kestrova.h"
#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_root.h"
#include "sound/fluidsynth/output_check.h"

#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    CommandLine line = ParseCommandLine(argc, argv);
    if (const auto status = AnswerWithoutWindow(line, std::cout, std::cerr)) {
        return *status;
    }
    // First, while this is the only thread: the check is a copy of the program.
    auto outputCheck = FluidSynthService::OutputCheck::Start();
    // The toolkit reads its own options only; PATH and the program's options were read above.
    std::vector<char*> toolkitArgv{argv[0]};
    for (std::string& argument : line.toolkitArguments) {
        toolkitArgv.push_back(argument.data());
    }
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArgv.size()) - 1;
    QApplication app(toolkitArgc, toolkitArgv.data());
    QtMessageBoxes messages;
    Dx7DSndSupport sound([outputCheck] { return FluidSynthService::CreateLiveRoot(outputCheck); },
                         messages);
    return RunKestrova(sound, messages, line.path);
}
