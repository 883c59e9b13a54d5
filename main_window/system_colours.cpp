#include "system_colours.h"

QColor InactiveTitleColour(const QPalette& palette) {
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
    if (inactive != palette.color(QPalette::Active, QPalette::Highlight)) {
        return inactive;
    }
    const QColor text = palette.color(QPalette::Inactive, QPalette::Text);
    const QColor base = palette.color(QPalette::Inactive, QPalette::Base);
    return QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                  (text.blue() + base.blue()) / 2);
}
