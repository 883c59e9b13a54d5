#include "run_kestrova.h"

#include "app_identity.h"
#include "form1.h"
#include "media_controls/media_controls.h"
#include "window_icon.h"

#include <QApplication>

int RunKestrova(Dx7DSndSupport& sound, MessageBoxes& messages) {
    SetKestrovaIdentity();
    QApplication::setWindowIcon(KestrovaIcon());
    // The window ends the program itself when it unloads, with its own status.
    QApplication::setQuitOnLastWindowClosed(false);
    Form1 form(sound, messages);
    if (!form.Load()) {
        return form.ExitStatus();
    }
    const MediaControls mediaControls(form);
    form.show();
    QApplication::exec();
    return form.ExitStatus();
}
