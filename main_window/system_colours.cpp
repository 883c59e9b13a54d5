/*
 * Chooses list text colours that stay readable on every background the lists draw on.
 * ListBackgrounds gathers those backgrounds from the palette; InactiveTitleColour, ListTextColour
 * and WithReadableDisabledText hand them, with a wanted colour and a second one, to the helpers of
 * contrast.h.
 */
#include "system_colours.h"

#include "contrast.h"

#include <utility>

namespace {

// Every background the lists draw text on: the list's base, and the face of the drive list's
// button, in each state a list can be in.
std::vector<QColor> ListBackgrounds(const QPalette& palette) {
    // Six colours: Base and Button for each of the three groups.
    std::vector<QColor> backgrounds;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        backgrounds.push_back(palette.color(group, QPalette::Base));
        backgrounds.push_back(palette.color(group, QPalette::Button));
    }
    return backgrounds;
}

} // namespace

QColor InactiveTitleColour(const QPalette& palette) {
    const std::vector<QColor> backgrounds = ListBackgrounds(palette);
    const QColor text = palette.color(QPalette::Inactive, QPalette::Text);
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
    // The inactive highlight is used only when it differs from the active one and reaches
    // ReadableContrast on all six backgrounds.
    if (inactive != palette.color(QPalette::Active, QPalette::Highlight) &&
        LeastContrast(inactive, backgrounds) >= ReadableContrast) {
        return inactive;
    }
    const QColor base = palette.color(QPalette::Inactive, QPalette::Base);
    // Each channel averaged with integer division: black text on white base gives (127, 127, 127).
    const QColor halfway((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                         (text.blue() + base.blue()) / 2);
    return ReadableTowards(backgrounds, halfway, text);
}

QColor ListTextColour(const QPalette& palette, const QColor& wanted) {
    return ReadableOn(ListBackgrounds(palette), wanted, palette.color(QPalette::Text));
}

// The palette is taken by value and the changed copy returned.
QPalette WithReadableDisabledText(QPalette palette) {
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::WindowText, QPalette::Window},
    };
    for (const auto& [text, background] : pairs) {
        const QColor behind = palette.color(QPalette::Disabled, background);
        // Each disabled text colour is judged against its own disabled background only, with the
        // active text colour as the other colour given.
        palette.setColor(QPalette::Disabled, text,
                         ReadableTowards(std::span(&behind, 1),
                                         palette.color(QPalette::Disabled, text),
                                         palette.color(QPalette::Active, text)));
    }
    return palette;
}
