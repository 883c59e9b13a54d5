/*
 * Folds one event at a time into the followed synthesizer state: channel messages change the
 * channel that ChannelOf picks from the event's port and the status byte's low four bits, and a
 * system exclusive message goes to the part set-up, whose answer clears every channel, chooses one
 * channel's program again, counts the message as passed on, or does nothing.
 */
#include "synth_state.h"

namespace Smf {

bool SynthState::Apply(const Event& event, std::span<const std::uint8_t> sysex) {
    const int channel = ChannelOf(event.port, event.status & 0x0F);
    ChannelState& state = channels[channel];
    switch (event.status & 0xF0) {
    case 0x80:
        state.OnNoteOff(event.data1);
        break;
    case 0x90:
        state.OnNoteOn(event.data1, event.data2);
        break;
    case 0xA0:
        state.keyPressure[event.data1] = event.data2;
        break;
    case 0xB0:
        // A part that turns drums or melodic chooses its instrument anew.
        if (event.data1 == 0 && parts.OnBankSelect(channel, event.data2)) {
            state.controllers[0] = event.data2;
            state.OnProgram(0);
        }
        state.OnController(event.data1, event.data2);
        break;
    case 0xC0:
        state.OnProgram(event.data1);
        break;
    case 0xD0:
        state.pressure = event.data1;
        break;
    case 0xE0:
        // Pitch bend joins two seven-bit bytes, data2 the high one: data1 0x00 with data2 0x40
        // gives 0x40 << 7 = 8192, the centre.
        state.bend = static_cast<std::uint16_t>(event.data1 | event.data2 << 7);
        break;
    case 0xF0:
        switch (parts.OnSysex(event.port, sysex)) {
        case PartSetup::SysexAction::Reset:
            // A reset clears every channel and restarts the count since the last reset, while
            // forwarded goes on counting across resets.
            channels.fill(ChannelState{});
            ++resets;
            forwardedSinceReset = 0;
            break;
        case PartSetup::SysexAction::PartChange:
            channels[parts.ChangedChannel()].OnProgram(0);
            break;
        case PartSetup::SysexAction::Forward:
            ++forwarded;
            ++forwardedSinceReset;
            // The only case that returns true; every other event falls through to false.
            return true;
        case PartSetup::SysexAction::Ignore:
            break;
        }
        break;
    default:
        break;
    }
    return false;
}

void SynthState::ReleaseAll() {
    for (auto& channel : channels)
        channel.ReleaseAll();
}

} // namespace Smf
