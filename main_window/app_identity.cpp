#include "app_identity.h"

#include "kestrova_identity.h"

#include <QApplication>

void SetKestrovaIdentity() {
    QApplication::setApplicationName(QStringLiteral("kestrova"));
    // No display name: Qt would append it to every window title, and the
    // message boxes' captions must read exactly as they are. The desktop entry
    // gives the desktop the name it shows.
    QApplication::setApplicationVersion(QString::fromUtf8(KestrovaVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(KestrovaAppId));
}
