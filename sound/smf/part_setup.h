#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace Smf {

// A song may name up to this many MIDI ports (meta event FF 21), each with its
// own sixteen channels; a higher port number folds onto these.
inline constexpr int Ports = 4;
inline constexpr int ChannelsPerPort = 16;
inline constexpr int Channels = Ports * ChannelsPerPort;
inline constexpr int DrumBank = 128;

// The synthesizer channel of a MIDI channel on a port.
constexpr int ChannelOf(int port, int midiChannel) {
    return (port % Ports) * ChannelsPerPort + midiChannel;
}

// Which parts are drums and which bank each melodic part is on, as a sound
// module of the GS and XG era keeps them: the system exclusive messages that
// reset it into GM, GS or XG mode, GS's "use for rhythm part", and XG's drum
// banks. The synthesizer and the instrument scan follow the same one, so that
// what is read ahead is what plays.
class PartSetup {
public:
    enum class Mode { GM, GS, XG };

    // What a system exclusive message asks of the synthesizer.
    enum class SysexAction {
        Forward,    // not about modes or parts: the synthesizer takes it as it is
        Reset,      // every part back to its defaults, the mode set
        PartChange, // one part became drums or melodic again: see ChangedChannel
        Ignore,     // addressed to another device, or a mode message we carry out ourselves
    };

    PartSetup() { Reset(Mode::GM); }

    // The state at power-on, and after a reset into `mode`.
    void Reset(Mode mode);

    // `bytes` without the leading F0 and the trailing F7, from a track on `port`.
    SysexAction OnSysex(int port, std::span<const std::uint8_t> bytes);
    // Bank select (controller 0) on a synthesizer channel. Returns true when the
    // part changed between drums and melodic.
    bool OnBankSelect(int channel, int value);

    bool operator==(const PartSetup&) const = default;

    Mode CurrentMode() const { return mode_; }
    bool IsDrum(int channel) const { return drum_[channel]; }
    int Bank(int channel) const { return drum_[channel] ? DrumBank : bank_[channel]; }
    // The synthesizer channel the last PartChange was about.
    int ChangedChannel() const { return changed_; }

private:
    Mode mode_ = Mode::GM;
    std::array<bool, Channels> drum_{};
    std::array<std::uint8_t, Channels> bank_{};
    int changed_ = 0;
};

} // namespace Smf
