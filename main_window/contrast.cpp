/*
 * Measures contrast between colours from their sRGB relative luminance, then picks a text colour
 * that reaches ReadableContrast against every given background. ReadableOn tries two fixed
 * candidates and then black or white. ReadableTowards tries evenly spaced mixes from the wanted
 * colour towards another, and falls back to ReadableOn.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(int channel) {
    const double c = channel / 255.0;
    // Turns an 8-bit sRGB channel into linear light: 10 gives about 0.039, below the knee, so
    // about 0.003, and 255 gives 1.0.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor Mix(const QColor& from, const QColor& to, double share) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto blend = [share](int x, int y) {
        // share 0 keeps `from` and 1 gives `to`; 128 towards 255 at 0.5 gives 191.5, rounded to
        // 192.
        return static_cast<int>(std::lround(x + (y - x) * share));
    };
    return QColor(blend(a.red(), b.red()), blend(a.green(), b.green()), blend(a.blue(), b.blue()));
}

double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

} // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = Luminance(first);
    const double b = Luminance(second);
    // The 0.05 offset bounds the ratio: white on black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double LeastContrast(const QColor& text, std::span<const QColor> backgrounds) {
    // With no backgrounds the result stays 21, so any candidate reads.
    double least = 21.0;
    for (const QColor& background : backgrounds) {
        least = std::min(least, ContrastRatio(text, background));
    }
    return least;
}

QColor ReadableOn(std::span<const QColor> backgrounds, const QColor& wanted,
                  const QColor& fallback) {
    for (const QColor& text : {wanted, fallback}) {
        if (LeastContrast(text, backgrounds) >= ReadableContrast) {
            return text;
        }
    }
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // On a tie, black wins.
    return LeastContrast(black, backgrounds) >= LeastContrast(white, backgrounds) ? black : white;
}

QColor ReadableTowards(std::span<const QColor> backgrounds, const QColor& wanted,
                       const QColor& towards) {
    constexpr int Steps = 16;
    for (int step = 0; step < Steps; ++step) {
        // Shares run from 0 to 15/16, so `towards` itself is only tried by the fallback.
        const QColor text = Mix(wanted, towards, static_cast<double>(step) / Steps);
        if (LeastContrast(text, backgrounds) >= ReadableContrast) {
            return text;
        }
    }
    return ReadableOn(backgrounds, towards, towards);
}
