#include "synth_engine.h"

#include "fluid_log.h"
#include "sound/music_service.h"

#include <algorithm>

namespace FluidSynthService {

SynthEngine::SynthEngine(std::shared_ptr<const SoundFontFile> soundFont, float gain,
                         bool thinBursts)
    : soundFont_(std::move(soundFont)), gain_(gain), appliedGain_(gain) {
    CaptureFluidLog();
    TakeFluidError();
    settings_.reset(new_fluid_settings());
    if (!settings_)
        throw MusicService::Error("cannot create FluidSynth settings");
    auto* settings = settings_.get();
    fluid_settings_setnum(settings, "synth.sample-rate", Smf::SampleRate);
    fluid_settings_setint(settings, "synth.midi-channels", Smf::Channels);
    // GS and XG files address their system exclusive messages to device 0x10.
    fluid_settings_setint(settings, "synth.device-id", 0x10);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    // Locking the samples in memory adds a few milliseconds to every PLAY that reads a
    // song's instruments, and a desktop user's lock limit (commonly 8 MiB) refuses it
    // for all but the first few instruments anyway.
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setnum(settings, "synth.gain", gain);
    // The room every song has sounded in since the first release. FluidSynth
    // 2.4 changed its own defaults for these, so they are named, and a song
    // sounds the same whichever version the system has: as the float constants
    // FluidSynth 2.3 took them from, to the last bit.
    fluid_settings_setnum(settings, "synth.reverb.room-size", 0.2f);
    fluid_settings_setnum(settings, "synth.reverb.damp", 0.0f);
    fluid_settings_setnum(settings, "synth.reverb.width", 0.5f);
    fluid_settings_setnum(settings, "synth.reverb.level", 0.9f);
    fluid_settings_setint(settings, "synth.chorus.nr", 3);
    fluid_settings_setnum(settings, "synth.chorus.level", 2.0f);
    fluid_settings_setnum(settings, "synth.chorus.speed", 0.3f);
    fluid_settings_setnum(settings, "synth.chorus.depth", 8.0f);
    synth_.reset(new_fluid_synth(settings));
    if (!synth_)
        throw MusicService::Error("cannot create the synthesizer: " + TakeFluidError());
    SoundFontFile::ReadThroughDescriptors(settings, synth_.get());
    soundFontId_ = fluid_synth_sfload(synth_.get(), soundFont_->Name().c_str(), 1);
    if (soundFontId_ == FLUID_FAILED)
        throw MusicService::Error("cannot load the SoundFont " + soundFont_->Path() + ": " +
                                  TakeFluidError());
    if (thinBursts)
        sequencer_.LimitNoteOnsPerBlock(fluid_synth_get_polyphony(synth_.get()));
}

SynthEngine::~SynthEngine() = default;

bool SynthEngine::PinPreset(int bank, int program) {
    const bool pinned =
        fluid_synth_pin_preset(synth_.get(), soundFontId_, bank, program) == FLUID_OK;
    const std::string error = TakeFluidError();
    if (pinned)
        return true;
    // Played unread, its samples would be read on the audio thread, and a voice
    // started on samples that never came.
    fluid_sfont_t* soundFont = fluid_synth_get_sfont_by_id(synth_.get(), soundFontId_);
    if (soundFont && fluid_sfont_get_preset(soundFont, bank, program))
        throw MusicService::Error("cannot read the instruments of the SoundFont " +
                                  soundFont_->Path() + (error.empty() ? "" : ": " + error));
    return false;
}

void SynthEngine::UnpinPreset(int bank, int program) {
    fluid_synth_unpin_preset(synth_.get(), soundFontId_, bank, program);
    TakeFluidError();
}

void SynthEngine::Render(float* left, float* right, int frames) {
    sequencer_.Render(left, right, frames);
}

void SynthEngine::Send(const Smf::Event& event, std::span<const std::uint8_t> sysex) {
    auto* synth = synth_.get();
    int channel = Smf::ChannelOf(event.port, event.status & 0x0F);
    switch (event.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, event.data1);
        break;
    case 0x90:
        fluid_synth_noteon(synth, channel, event.data1, event.data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, event.data1, event.data2);
        break;
    case 0xB0:
        if (event.data1 == 0) {
            if (parts_.OnBankSelect(channel, event.data2))
                ApplyPartType(channel);
            // A drum part's kit is its program, from the SoundFont's drum bank:
            // FluidSynth 2.4 would take the bank number for a drum bank of its
            // own, which a General MIDI SoundFont lacks.
            if (parts_.IsDrum(channel))
                break;
        }
        fluid_synth_cc(synth, channel, event.data1, event.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, event.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, event.data1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth, channel, event.data1 | event.data2 << 7);
        break;
    case 0xF0:
        SendSysex(event.port, sysex);
        break;
    default:
        break;
    }
}

void SynthEngine::SendSysex(int port, std::span<const std::uint8_t> sysex) {
    switch (parts_.OnSysex(port, sysex)) {
    case Smf::PartSetup::SysexAction::Forward:
        fluid_synth_sysex(synth_.get(), reinterpret_cast<const char*>(sysex.data()),
                          static_cast<int>(sysex.size()), nullptr, nullptr, nullptr, 0);
        break;
    case Smf::PartSetup::SysexAction::Reset:
        // Carried out here rather than by the synthesizer, which keeps a GM
        // mode's bank select rules for good once it has seen GM switched on.
        ResetChannels();
        break;
    case Smf::PartSetup::SysexAction::PartChange:
        ApplyPartType(parts_.ChangedChannel());
        break;
    case Smf::PartSetup::SysexAction::Ignore:
        break;
    }
}

void SynthEngine::ApplyPartType(int channel) {
    fluid_synth_set_channel_type(synth_.get(), channel,
                                 parts_.IsDrum(channel) ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    // A part's instrument is chosen again from the bank its new type uses.
    fluid_synth_program_change(synth_.get(), channel, 0);
}

void SynthEngine::ResetChannels() {
    auto* synth = synth_.get();
    fluid_synth_system_reset(synth);
    for (int channel = 0; channel < Smf::Channels; ++channel) {
        fluid_synth_deactivate_tuning(synth, channel, 0);
        fluid_synth_set_channel_type(
            synth, channel, parts_.IsDrum(channel) ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
        fluid_synth_bank_select(synth, channel, 0);
        fluid_synth_program_change(synth, channel, 0);
    }
}

namespace {

// FluidSynth 2.3 has no public call that empties the reverb and chorus; setting
// the sample rate again does, and kills every voice with it. A stop would
// otherwise ring on in the reverb for more than a second.
void ClearEffectsAndVoices(fluid_synth_t* synth) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    fluid_synth_set_sample_rate(synth, static_cast<float>(Smf::SampleRate));
#pragma GCC diagnostic pop
}

} // namespace

// Every song starts from the same synthesizer, whatever the one before left
// behind: GM mode, the drum parts of each port, controllers, tuning.
void SynthEngine::Silence() {
    parts_.Reset(Smf::PartSetup::Mode::GM);
    ResetChannels();
    fluid_synth_all_sounds_off(synth_.get(), -1);
    ClearEffectsAndVoices(synth_.get());
    limiter_.Clear();
    tailOnly_ = true;
}

void SynthEngine::ReleaseAll() {
    // A held pedal would keep the released notes sounding.
    for (int channel = 0; channel < Smf::Channels; ++channel) {
        fluid_synth_cc(synth_.get(), channel, 64, 0);
        fluid_synth_cc(synth_.get(), channel, 66, 0);
    }
    fluid_synth_all_notes_off(synth_.get(), -1);
}

void SynthEngine::RenderBlock(float* left, float* right) {
    float gain = gain_.load(std::memory_order_relaxed);
    if (gain != appliedGain_) {
        fluid_synth_set_gain(synth_.get(), gain);
        appliedGain_ = gain;
    }
    fluid_synth_write_float(synth_.get(), Smf::BlockFrames, left, 0, 1, right, 0, 1);
    // FluidSynth 2.4 no longer clears its reverb when the sample rate is set
    // again, and the silenced song would ring on for some 20 ms: nothing is let
    // out until a voice of the next song sounds.
    if (tailOnly_) {
        if (fluid_synth_get_active_voice_count(synth_.get()) == 0) {
            std::fill_n(left, Smf::BlockFrames, 0.0f);
            std::fill_n(right, Smf::BlockFrames, 0.0f);
        } else {
            tailOnly_ = false;
        }
    }
    limiter_.Process(left, right);
}

} // namespace FluidSynthService
