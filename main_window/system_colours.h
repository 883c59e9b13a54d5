#pragma once

#include <QColor>
#include <QPalette>
#include <vector>

// The colour a window title takes when its window is inactive. Styles that
// keep no separate inactive highlight (Fusion among them) get a grey between
// the text and its background, as near halfway as still reads on the lists.
QColor InactiveTitleColour(const QPalette& palette);

// The lists' text in the wanted colour when it reads on them, else in the palette's own text
// colour, so a colour chosen for a light theme does not vanish on a dark one.
QColor ListTextColour(const QPalette& palette, const QColor& wanted);

// The palette with each disabled text colour moved towards its enabled one until it reads on
// its disabled background: the lists and PLAY are disabled while a song plays, and what they
// show must still be legible.
QPalette WithReadableDisabledText(QPalette palette);
