#include "run_kestrova.h"

#include "app_identity.h"
#include "form1.h"
#include "media_controls/media_controls.h"
#include "window_icon.h"

#include <QApplication>
#include <QTimer>
#include <memory>

int RunKestrova(Dx7DSndSupport& sound, MessageBoxes& messages) {
    SetKestrovaIdentity();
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
    QApplication::exec();
    return form.ExitStatus();
}
