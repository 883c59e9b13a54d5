#include "mpris_volume.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double BarValuesPerDecade = 2000.0;
constexpr int BarLeftEnd = -2000;
constexpr int BarRightEnd = 2000;

} // namespace

double GainOfBarValue(int value) {
    return std::pow(10.0, value / BarValuesPerDecade);
}

int BarValueOfGain(double gain) {
    if (!(gain > 0.0)) {
        return BarLeftEnd;
    }
    // Held to the ends before rounding, so that no gain overflows an int.
    const double value =
        std::clamp(BarValuesPerDecade * std::log10(gain), double(BarLeftEnd), double(BarRightEnd));
    return static_cast<int>(std::lround(value));
}
