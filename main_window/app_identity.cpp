#include "app_identity.h"

#include "kestrova_identity.h"

#include <QApplication>

void SetKestrovaIdentity() {
    QApplication::setApplicationName(QStringLiteral("kestrova"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(QString::fromUtf8(KestrovaVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(KestrovaAppId));
}
