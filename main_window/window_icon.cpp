#include "window_icon.h"

// Outside any namespace, as the resource initialiser requires; the icons live
// in a static library, which the linker would otherwise leave out.
static void InitialiseIconResources() {
    Q_INIT_RESOURCE(icons);
}

QIcon KestrovaIcon() {
    InitialiseIconResources();
    QIcon icon;
    icon.addFile(":/icons/kestrova-16.xpm", QSize(16, 16));
    for (const int size : {32, 48, 64}) {
        icon.addFile(QStringLiteral(":/icons/kestrova-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
