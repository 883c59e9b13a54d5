// same_controls_window: the program's own window, its nine controls, texts and
// places, its fixed size and the start folder's file list read, over a music
// system that does nothing, and with no session bus: the floor the start-up
// benchmark holds the program against. What the program takes beyond it is
// its own: the sound set-up, and whatever else runs before the window shows.

#include "main_window/form1.h"
#include "main_window/qt_message_boxes.h"
#include "support/recording_music_service.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QtMessageBoxes messages;
    RecordingMusicService silent;
    Dx7DSndSupport sound(silent.RootFactory(), messages);
    Form1 form(sound, messages);
    if (!form.Load())
        return 1;
    form.show();
    return QApplication::exec();
}
