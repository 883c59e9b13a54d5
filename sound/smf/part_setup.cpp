#include "part_setup.h"

#include <algorithm>

namespace Smf {

namespace {

constexpr int DefaultDrumChannel = 9;

// Device numbers the messages are obeyed for: a module's first (0x10, as GS
// and XG files address it) and "every device" (0x7F).
bool IsOurDevice(std::uint8_t device) {
    return device == 0x10 || device == 0x7F;
}

bool Matches(std::span<const std::uint8_t> bytes, std::initializer_list<int> pattern) {
    // -1 stands for any byte.
    return bytes.size() >= pattern.size() &&
           std::equal(pattern.begin(), pattern.end(), bytes.begin(),
                      [](int want, std::uint8_t got) { return want < 0 || want == got; });
}

// GS numbers its parts 1 to 16 in block order 10, 1..9, 11..16.
int GsPartChannel(int block) {
    return block == 0 ? 9 : block <= 9 ? block - 1 : block;
}

} // namespace

void PartSetup::Reset(Mode mode) {
    mode_ = mode;
    for (int channel = 0; channel < Channels; ++channel) {
        drum_[channel] = channel % ChannelsPerPort == DefaultDrumChannel;
        bank_[channel] = 0;
    }
}

PartSetup::SysexAction PartSetup::OnSysex(int port, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2)
        return SysexAction::Ignore;
    const std::uint8_t maker = bytes[0];
    const bool universal = maker == 0x7E || maker == 0x7F;
    if (!IsOurDevice(bytes[1]) && !(universal && bytes[1] <= 0x7F))
        return SysexAction::Ignore;
    // GM system on (09 01) and GM2 system on (09 03); GM off (09 02) leaves GM too.
    if (maker == 0x7E && Matches(bytes, {0x7E, -1, 0x09, -1})) {
        Reset(bytes[3] == 0x02 ? Mode::GS : Mode::GM);
        return SysexAction::Reset;
    }
    if (maker == 0x41 && Matches(bytes, {0x41, -1, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00})) {
        Reset(Mode::GS);
        return SysexAction::Reset;
    }
    if (maker == 0x43 && Matches(bytes, {0x43, -1, 0x4C, 0x00, 0x00, 0x7E, 0x00})) {
        Reset(Mode::XG);
        return SysexAction::Reset;
    }
    // GS "use for rhythm part": 40 1x 15 mm, mm 0 for a normal part, 1 or 2 for drums.
    if (maker == 0x41 && Matches(bytes, {0x41, -1, 0x42, 0x12, 0x40, -1, 0x15, -1}) &&
        (bytes[5] & 0xF0) == 0x10) {
        changed_ = ChannelOf(port, GsPartChannel(bytes[5] & 0x0F));
        drum_[changed_] = bytes[7] != 0;
        return SysexAction::PartChange;
    }
    return SysexAction::Forward;
}

bool PartSetup::OnBankSelect(int channel, int value) {
    bank_[channel] = static_cast<std::uint8_t>(value);
    if (mode_ != Mode::XG)
        return false;
    // XG's bank 126 and 127 are drum kits; any other bank makes the part melodic.
    const bool drum = value == 126 || value == 127;
    if (drum == drum_[channel])
        return false;
    drum_[channel] = drum;
    changed_ = channel;
    return true;
}

} // namespace Smf
