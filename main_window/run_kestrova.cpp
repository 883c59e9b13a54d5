#include "run_kestrova.h"

#include "app_identity.h"
#include "form1.h"
#include "main_window/opening/starting_point.h"
#include "media_controls/hand_over.h"
#include "media_controls/media_controls.h"
#include "toolkit_japanese.h"
#include "window_icon.h"

#include <QApplication>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

int RunKestrova(Dx7DSndSupport& sound, MessageBoxes& messages, const std::string& path) {
    const StartingPoint start = StartingPointOf(path);
    if (!start.warning.empty()) {
        std::cerr << start.warning << std::endl;
    }
    const QByteArray file = QByteArray::fromStdString(start.file);
    if (!file.isEmpty() && HandOverToRunningWindow(file)) {
        return 0;
    }
    // Before the window loads: its lists open on the current directory, and the music system's
    // loader searches it.
    if (!EnterStartingFolder(start)) {
        std::cerr << "kestrova: " << start.folder << ": " << std::strerror(errno) << std::endl;
    }

    SetKestrovaIdentity();
    LoadToolkitJapanese();
    QApplication::setWindowIcon(KestrovaIcon());
    // The window ends the program itself when it unloads, with its own status.
    QApplication::setQuitOnLastWindowClosed(false);
    Form1 form(sound, messages);
    if (!form.Load()) {
        return form.ExitStatus();
    }
    form.show();
    // Offered to the desktop once the window is up: the session bus is no reason
    // for the window to wait.
    std::unique_ptr<MediaControls> mediaControls;
    QTimer::singleShot(0, &form, [&] { mediaControls = std::make_unique<MediaControls>(form); });
    if (!file.isEmpty()) {
        QTimer::singleShot(0, &form, [&form, file] { form.OpenFile(file); });
    }
    QApplication::exec();
    return form.ExitStatus();
}
