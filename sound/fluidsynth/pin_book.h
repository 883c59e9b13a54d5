#pragma once

#include <map>
#include <utility>
#include <vector>

namespace FluidSynthService {

// What really reads a preset's samples into memory and frees them again.
class PresetPinner {
public:
    virtual ~PresetPinner() = default;
    // False when the SoundFont lacks the preset.
    virtual bool PinPreset(int bank, int program) = 0;
    virtual void UnpinPreset(int bank, int program) = 0;
};

// The presets one synthesizer holds in memory, and for whom. A preset the
// SoundFont lacks is stood in for by its fallback, as the synthesizer plays it.
// A release may keep what it frees (retains it), so that the same song played
// again reads nothing; FreeRetained lets it go. Not thread-safe.
class PinBook {
public:
    using Preset = std::pair<int, int>; // bank, program

    explicit PinBook(PresetPinner& pinner) : pinner_(pinner) {}
    PinBook(const PinBook&) = delete;
    PinBook& operator=(const PinBook&) = delete;
    ~PinBook(); // frees everything it holds

    // Throws what the pinner throws, holding none of `presets` then.
    void Request(const std::vector<Preset>& presets);
    // Both return whether they freed any samples.
    bool Release(const std::vector<Preset>& presets, bool retain);
    bool FreeRetained();
    // True when requesting these presets would read nothing.
    bool Holds(const std::vector<Preset>& presets) const;
    // How many of these presets requesting would find held.
    int CountHeld(const std::vector<Preset>& presets) const;
    // How many requests hold this preset's samples, retained ones included: its
    // own, and those it stands in for as a missing preset's fallback.
    int PinsOf(const Preset& preset) const;

    static Preset FallbackOf(const Preset& preset);

private:
    void RequestOne(const Preset& preset);
    bool Pin(const Preset& preset);
    // Returns whether the samples were freed.
    bool Unpin(const Preset& preset);

    // A requested preset: how often (0 once retained), and which preset really holds its samples.
    struct RequestCount {
        int count = 0;
        bool pinned = false;
        Preset holder;
    };

    PresetPinner& pinner_;
    std::map<Preset, RequestCount> requests_;
    std::map<Preset, int> pins_; // by the preset actually pinned
};

} // namespace FluidSynthService
