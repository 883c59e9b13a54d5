#include "main_window/opening/command_line.h"
#include "main_window/qt_message_boxes.h"
#include "main_window/run_kestrova.h"
#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_root.h"

#include <QApplication>
#include <iostream>

int main(int argc, char* argv[]) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (const auto status = AnswerWithoutWindow(line, std::cout, std::cerr)) {
        return *status;
    }
    // The arguments are the program's own, read above: the toolkit gets none of them.
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QtMessageBoxes messages;
    Dx7DSndSupport sound([] { return FluidSynthService::CreateLiveRoot(); }, messages);
    return RunKestrova(sound, messages, line.path);
}
