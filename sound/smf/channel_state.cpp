/*
 * Tracks one channel as a song's events leave the synthesizer: controllers, program, bend,
 * parameters and the notes that still sound, so that a chase can set them again. Note events and
 * the two pedals work together through velocity, down and latched: a key stays sounding, with its
 * velocity, while it is down, sustained or latched by sostenuto. Data entry goes either to the
 * fixed registered array or to a short list of non-registered parameters kept in the order the
 * song set them.
 */
#include "channel_state.h"

#include <algorithm>

namespace Smf {

namespace {

constexpr std::uint8_t Null = 127; // no parameter selected
constexpr std::uint8_t GeneratorMsb = 120;

// One data MSB and LSB pair per registered parameter, in the order the header lists them;
// ResetControllers puts the second and third back from here.
constexpr std::array<std::array<std::uint8_t, 2>, ChannelState::Registered> RegisteredStart{
    {{2, 0}, {64, 0}, {64, 0}, {0, 0}, {0, 0}}};

} // namespace

std::uint8_t ControllerStart(int number) {
    switch (number) {
    case 7:
        return 100;
    case 8:
    case 10:
        return 64;
    case 11:
    case 43:
        return 127;
    default:
        break;
    }
    if (number >= 70 && number <= 79)
        return 64;
    if (number >= 98 && number <= 101)
        return Null;
    return 0;
}

bool KeptByControllerReset(int number) {
    // Bank, volume, balance, pan, the sound controllers and the effect sends:
    // what a song sets once and a controller reset must not undo.
    switch (number) {
    case 0:
    case 7:
    case 8:
    case 10:
    case 32:
    case 39:
    case 40:
    case 42:
        return true;
    default:
        break;
    }
    return (number >= 70 && number <= 79) || (number >= 91 && number <= 95) || number >= 120;
}

// Controllers 120 and up also take their start value, 0, and keep it, since OnController stores
// only numbers below 120.
ChannelState::ChannelState() : registered(RegisteredStart) {
    for (int number = 0; number < 128; ++number)
        controllers[number] = ControllerStart(number);
}

void ChannelState::OnNoteOn(std::uint8_t key, std::uint8_t newVelocity) {
    // A note-on with velocity 0 counts as a note-off.
    if (newVelocity == 0) {
        OnNoteOff(key);
        return;
    }
    velocity[key] = newVelocity;
    down.set(key);
}

void ChannelState::OnNoteOff(std::uint8_t key) {
    down.reset(key);
    // A key held by sustain or sostenuto keeps its velocity, so it is still struck again when
    // chased.
    if (!Sustained() && !latched.test(key))
        velocity[key] = 0;
}

void ChannelState::OnProgram(std::uint8_t number) {
    program = number;
    // The bank is copied at this point, so a later bank select on its own leaves the chosen
    // instrument's bank as it was.
    programBankMsb = controllers[0];
    programBankLsb = controllers[32];
}

void ChannelState::OnController(std::uint8_t number, std::uint8_t value) {
    // The pedals are read before the store, so that the cases below can tell a pedal going up or
    // down.
    const bool wasSustained = Sustained();
    const bool wasSostenuto = SostenutoDown();
    if (number < 120)
        controllers[number] = value;
    switch (number) {
    case 6:
        OnDataEntry(value);
        break;
    case 64:
        if (wasSustained && !Sustained())
            SilenceUnheld();
        break;
    case 66:
        // The pedal holds what is down when it goes down, and nothing pressed later.
        if (!wasSostenuto && SostenutoDown())
            latched = down;
        if (wasSostenuto && !SostenutoDown()) {
            latched.reset();
            SilenceUnheld();
        }
        break;
    case 98:
        // Under generator MSB 120, LSBs 100 to 102 add 100, 1000 or 10000 and an LSB below 100
        // adds itself: 101, 100 and then 5 give 1000 + 100 + 5 = 1105.
        if (controllers[99] == GeneratorMsb)
            nrpnSelect = static_cast<std::uint16_t>(nrpnSelect +
                                                    (value == 100   ? 100
                                                     : value == 101 ? 1000
                                                     : value == 102 ? 10000
                                                                    : 0) +
                                                    (value < 100 ? value : 0));
        nrpnSelected = true;
        break;
    case 99:
        // A new MSB starts the selection afresh: its LSB is cleared and any summed select is
        // dropped.
        controllers[98] = 0;
        nrpnSelect = 0;
        nrpnSelected = true;
        break;
    case 100:
    // Selecting a registered parameter sends the next data entries to the registered array.
    case 101:
        nrpnSelected = false;
        break;
    case 120:
        // Every note and latch is forgotten, while the controllers, pedals included, keep their
        // values.
        velocity.fill(0);
        down.reset();
        latched.reset();
        break;
    case 121:
        ResetControllers();
        break;
    case 123:
        // Keys are lifted, but notes a pedal holds keep sounding.
        down.reset();
        SilenceUnheld();
        break;
    default:
        break;
    }
}

void ChannelState::OnDataEntry(std::uint8_t value) {
    if (!nrpnSelected) {
        // Only registered parameters 0 to 4 under MSB 0 are kept; any other registered data entry
        // is dropped.
        if (controllers[101] == 0 && controllers[100] < Registered)
            registered[controllers[100]] = {value, controllers[38]};
        return;
    }
    Parameter parameter;
    parameter.msb = controllers[99];
    parameter.lsb = controllers[98];
    parameter.select = parameter.msb == GeneratorMsb ? nrpnSelect : 0;
    parameter.dataMsb = value;
    parameter.dataLsb = controllers[38];
    parameter.used = true;
    if (parameter.msb == GeneratorMsb)
        nrpnSelect = 0;
    const auto same = [&](const Parameter& p) {
        return p.used && p.msb == parameter.msb && p.lsb == parameter.lsb &&
               p.select == parameter.select;
    };
    // The newest last, so that the list replays in the order the song set them.
    auto found = std::find_if(nonregistered.begin(), nonregistered.end(), same);
    if (found == nonregistered.end())
        found = std::find_if(nonregistered.begin(), nonregistered.end(),
                             [](const Parameter& p) { return !p.used; });
    if (found == nonregistered.end())
        found = nonregistered.begin();
    // The matched, unused or else oldest slot moves to the back and takes the new value: with all
    // eight slots used and no match, the first is dropped and the other seven shift forward.
    std::rotate(found, found + 1, nonregistered.end());
    nonregistered.back() = parameter;
}

// FluidSynth keeps its bend range and tuning program through a controller
// reset, while the tuning offsets and generator parameters go with the
// controllers.
void ChannelState::ResetControllers() {
    for (int number = 0; number < 120; ++number)
        if (!KeptByControllerReset(number))
            controllers[number] = ControllerStart(number);
    bend = 8192;
    pressure = 0;
    keyPressure.fill(0);
    registered[1] = RegisteredStart[1];
    registered[2] = RegisteredStart[2];
    nonregistered.fill({});
    nrpnSelected = false;
    nrpnSelect = 0;
    latched.reset();
    SilenceUnheld();
}

void ChannelState::ReleaseAll() {
    // Both pedals go up and every note is cleared; all other controllers keep their values.
    controllers[64] = controllers[66] = 0;
    velocity.fill(0);
    down.reset();
    latched.reset();
}

void ChannelState::SilenceUnheld() {
    // Sustain holds every released key, sostenuto only the keys it latched.
    for (std::size_t key = 0; key < 128; ++key)
        if (!down.test(key) && !(Sustained() || latched.test(key)))
            velocity[key] = 0;
}

} // namespace Smf
