#pragma once

// Layout is given in twips, 1/1440 inch; the screen's logical DPI turns them
// into the pixels Qt lays out in (15 twips a pixel at 96 DPI).
constexpr int TwipsToPixels(int twips, int dotsPerInch) {
    return (twips * dotsPerInch + 720) / 1440;
}
