#include "run_kestrova.h"

#include "app_identity.h"
#include "form1.h"
#include "main_window/opening/opening_lock.h"
#include "main_window/opening/starting_point.h"
#include "media_controls/hand_over.h"
#include "media_controls/media_controls.h"
#include "toolkit_japanese.h"

#include <QApplication>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

// Long enough for any window to load and take its name on the bus, short enough
// that a start held up behind another's error box goes on by itself.
constexpr std::chrono::seconds OpeningPatience{10};

} // namespace

int RunKestrova(Dx7DSndSupport& sound, MessageBoxes& messages, const std::string& path) {
    // A running window is asked first, before the path itself is looked at: a path on a mount
    // that has stopped answering must not keep the window from being handed it.
    OpeningLock openingLock(path.empty() ? std::string() : RuntimeFolder(), OpeningPatience);
    if (!path.empty()) {
        const QByteArray absolute = QByteArray::fromStdString(AbsolutePathOf(path));
        if (openingLock.WaitedForAnotherStart() && RaiseRunningWindow()) {
            // Opened at the same moment as the window's own first song, which plays.
            std::cerr << "kestrova: " << path << ": opened with another song at once; "
                      << "the window plays the first" << std::endl;
            return 0;
        }
        if (HandOverToRunningWindow(absolute)) {
            return 0;
        }
    }
    const StartingPoint start = StartingPointOf(path);
    if (!start.warning.empty()) {
        std::cerr << start.warning << std::endl;
    }
    const QByteArray file = QByteArray::fromStdString(start.file);
    // Before the window loads: its lists open on the current directory, and the music system's
    // loader searches it.
    if (!EnterStartingFolder(start)) {
        std::cerr << "kestrova: " << start.folder << ": " << std::strerror(errno) << std::endl;
    }
    // The output is opened while the window is built.
    sound.PrepareSetUp();

    SetKestrovaIdentity();
    LoadToolkitJapanese();
    // The window ends the program itself when it unloads, with its own status.
    QApplication::setQuitOnLastWindowClosed(false);
    Form1 form(sound, messages);
    // The window's own icon, made once, for the boxes too: none comes up before the window is made.
    QApplication::setWindowIcon(form.windowIcon());
    if (!form.Load()) {
        return form.ExitStatus();
    }
    form.show();
    // Offered to the desktop once the window is up: the session bus is no reason
    // for the window to wait, nor is the synthesizer reading its SoundFont.
    std::unique_ptr<MediaControls> mediaControls;
    QTimer::singleShot(0, &form, [&] {
        sound.BeginSetUp();
        mediaControls = std::make_unique<MediaControls>(form);
        // Found on the bus from now on: the next start hands its file over.
        openingLock.Release();
    });
    if (!file.isEmpty()) {
        QTimer::singleShot(0, &form, [&form, file] { form.OpenFile(file); });
    }
    QApplication::exec();
    return form.ExitStatus();
}
