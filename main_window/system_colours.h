#pragma once

#include <QColor>
#include <QPalette>

// The colour a window title takes when its window is inactive. Styles that
// keep no separate inactive highlight (Fusion among them) get a grey halfway
// between the text and its background, which stays readable on either theme.
QColor InactiveTitleColour(const QPalette& palette);
