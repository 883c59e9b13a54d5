#include "main_window/qt_message_boxes.h"
#include "main_window/run_kestrova.h"
#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_root.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QtMessageBoxes messages;
    Dx7DSndSupport sound([] { return FluidSynthService::CreateLiveRoot(); }, messages);
    return RunKestrova(sound, messages);
}
