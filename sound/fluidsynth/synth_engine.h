#pragma once

#include "fluid_handles.h"
#include "fluid_sound_device.h"
#include "limiter.h"
#include "pin_book.h"
#include "sound/smf/part_setup.h"
#include "sound/smf/sequencer.h"
#include "soundfont_file.h"

#include <atomic>
#include <memory>
#include <string>

namespace FluidSynthService {

// The FluidSynth synthesizer and the sequencer that plays into it: what a
// sound device renders. Calls other than Render come from the event thread,
// or from a thread that reads instruments ahead while the engine is off air.
class SynthEngine : public AudioSource, public PresetPinner, private Smf::SynthPort {
public:
    // Loads the SoundFont's presets; samples are read when a preset is pinned
    // or chosen. Thinning bursts keeps the note-ons of one block to the
    // synthesizer's polyphony. Throws MusicService::Error.
    SynthEngine(std::shared_ptr<const SoundFontFile> soundFont, float gain, bool thinBursts = true);
    ~SynthEngine() override;

    Smf::Sequencer& Sequencer() { return sequencer_; }
    void SetGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }
    // Reads the samples of a preset now, so that choosing it while playing
    // reads nothing from disk. Returns false when the SoundFont lacks it;
    // throws MusicService::Error when it has it but cannot be read.
    bool PinPreset(int bank, int program) override;
    void UnpinPreset(int bank, int program) override;
    // Once no device renders this engine: every voice off and every part back
    // on its first instrument, so that what the last song chose can be freed.
    void SilenceOffAir() { Silence(); }

    void Render(float* left, float* right, int frames) override;

private:
    void Send(const Smf::Event& event, std::span<const std::uint8_t> sysex) override;
    void Silence() override;
    void ReleaseAll() override;
    void RenderBlock(float* left, float* right) override;
    void SendSysex(int port, std::span<const std::uint8_t> sysex);
    void ApplyPartType(int channel);
    void ResetChannels();

    std::shared_ptr<const SoundFontFile> soundFont_; // outlives the synthesizer, which reads it
    SettingsPtr settings_;
    SynthPtr synth_;
    int soundFontId_ = -1;
    Smf::Sequencer sequencer_{*this};
    Smf::PartSetup parts_; // audio thread
    Limiter limiter_;      // audio thread
    std::atomic<float> gain_;
    float appliedGain_; // audio thread
    // Since the last silence no voice has sounded: what the output still holds
    // is the effects' tail of what was silenced. Audio thread.
    bool tailOnly_ = false;
};

} // namespace FluidSynthService
