/*
 * Keeps two counts that Request and Release move together: per requested preset, how many requests
 * hold it and which preset really holds its samples; per pinned preset, how many requests lean on
 * it. Request pins a preset, or its fallback when the pinner refuses, on the first request only.
 * Release drops counts and unpins through Unpin, which calls the pinner only when the last holder
 * goes. A retained request sits at count zero still pinned, so the next RequestOne reuses it and
 * FreeRetained later frees it.
 */
#include "pin_book.h"

#include <algorithm>

namespace FluidSynthService {

// Each pinned preset is unpinned exactly once, whatever its count, since Pin tells the pinner of a
// preset only once.
PinBook::~PinBook() {
    for (const auto& [preset, pins] : pins_)
        pinner_.UnpinPreset(preset.first, preset.second);
}

PinBook::Preset PinBook::FallbackOf(const Preset& preset) {
    // Bank 128 falls back to its program 0, and any other bank to bank 0 with the same program:
    // {8, 25} becomes {0, 25}, and {128, 16} becomes {128, 0}.
    return preset.first == 128 ? Preset{128, 0} : Preset{0, preset.second};
}

void PinBook::Request(const std::vector<Preset>& presets) {
    std::size_t counted = 0;
    try {
        for (const auto& preset : presets) {
            // Counted before the call, so a preset whose RequestOne throws after raising its count
            // is released along with those before it.
            ++counted;
            RequestOne(preset);
        }
    } catch (...) {
        // A request that fails holds nothing, not even what it read before.
        Release({presets.begin(), presets.begin() + static_cast<std::ptrdiff_t>(counted)}, false);
        throw;
    }
}

void PinBook::RequestOne(const Preset& preset) {
    RequestCount& request = requests_[preset];
    // A retained request still holds its samples.
    if (request.count++ > 0 || request.pinned)
        return;
    if (Pin(preset)) {
        request.pinned = true;
        request.holder = preset;
    } else if (Pin(FallbackOf(preset))) {
        request.pinned = true;
        request.holder = FallbackOf(preset);
    }
}

bool PinBook::Release(const std::vector<Preset>& presets, bool retain) {
    bool freed = false;
    for (const auto& preset : presets) {
        auto found = requests_.find(preset);
        // A preset never requested, or already retained at zero, is passed over; one still
        // requested elsewhere only loses a count.
        if (found == requests_.end() || found->second.count == 0 || --found->second.count > 0)
            continue;
        if (retain && found->second.pinned)
            continue;
        if (found->second.pinned)
            freed |= Unpin(found->second.holder);
        requests_.erase(found);
    }
    return freed;
}

bool PinBook::FreeRetained() {
    bool freed = false;
    for (auto it = requests_.begin(); it != requests_.end();) {
        if (it->second.count > 0) {
            ++it;
            continue;
        }
        if (it->second.pinned)
            freed |= Unpin(it->second.holder);
        it = requests_.erase(it);
    }
    return freed;
}

int PinBook::CountHeld(const std::vector<Preset>& presets) const {
    return static_cast<int>(std::count_if(presets.begin(), presets.end(), [this](const Preset& p) {
        auto found = requests_.find(p);
        return found != requests_.end() && (found->second.count > 0 || found->second.pinned);
    }));
}

bool PinBook::Holds(const std::vector<Preset>& presets) const {
    return CountHeld(presets) == static_cast<int>(presets.size());
}

int PinBook::PinsOf(const Preset& preset) const {
    auto found = pins_.find(preset);
    return found == pins_.end() ? 0 : found->second;
}

// Counted per preset actually pinned, so that a fallback shared by several
// missing presets, or also asked for itself, stays pinned while any needs it.
bool PinBook::Pin(const Preset& preset) {
    auto found = pins_.find(preset);
    if (found != pins_.end()) {
        ++found->second;
        return true;
    }
    if (!pinner_.PinPreset(preset.first, preset.second))
        return false;
    pins_[preset] = 1;
    return true;
}

bool PinBook::Unpin(const Preset& preset) {
    auto found = pins_.find(preset);
    if (found == pins_.end() || --found->second > 0)
        return false;
    pinner_.UnpinPreset(preset.first, preset.second);
    pins_.erase(found);
    return true;
}

} // namespace FluidSynthService
