#pragma once

#include <QColor>
#include <span>

// The least contrast at which small text still reads easily for most eyes.
constexpr double ReadableContrast = 4.5;

// How far apart two colours are in brightness, from 1 (the same) to 21 (black on white),
// by their relative luminance as the sRGB definition gives it.
double ContrastRatio(const QColor& first, const QColor& second);

// The least contrast of the text against any of the backgrounds it may be drawn on.
double LeastContrast(const QColor& text, std::span<const QColor> backgrounds);

// The wanted text colour when it reads on every background; else the fallback when that does;
// else whichever of black and white reads better (on a single background one always reads).
QColor ReadableOn(std::span<const QColor> backgrounds, const QColor& wanted,
                  const QColor& fallback);

// The wanted text colour when it reads on every background; else the first colour on the way
// from it to `towards` that does, so a grey meant to look dimmed stays as dim as it may; else
// as ReadableOn with `towards` as the fallback.
QColor ReadableTowards(std::span<const QColor> backgrounds, const QColor& wanted,
                       const QColor& towards);
