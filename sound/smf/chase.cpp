#include "chase.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Smf {

namespace {

std::vector<std::uint8_t> ResetInto(PartSetup::Mode mode) {
    switch (mode) {
    case PartSetup::Mode::GS:
        return {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41};
    case PartSetup::Mode::XG:
        return {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00};
    case PartSetup::Mode::GM:
        break;
    }
    return {0x7E, 0x7F, 0x09, 0x01};
}

// GS "use for rhythm part", which SynthEngine obeys in any mode.
std::vector<std::uint8_t> RhythmPart(int midiChannel, bool drum) {
    const int block = midiChannel == 9 ? 0 : midiChannel < 9 ? midiChannel + 1 : midiChannel;
    std::vector<std::uint8_t> bytes{0x41, 0x10,
                                    0x42, 0x12,
                                    0x40, static_cast<std::uint8_t>(0x10 | block),
                                    0x15, static_cast<std::uint8_t>(drum ? 1 : 0)};
    int sum = 0;
    for (std::size_t i = 4; i < bytes.size(); ++i)
        sum += bytes[i];
    bytes.push_back(static_cast<std::uint8_t>((128 - sum % 128) % 128));
    return bytes;
}

// Controllers sent apart from the rest, in an order of their own.
bool SentApart(int number) {
    return number == 0 || number == 32 || number == 6 || number == 38 ||
           (number >= 96 && number <= 101) || number == 64 || number == 66 ||
           // Portamento control names the key the next note glides from: it
           // is no setting that lasts.
           number == 84;
}

class Writer {
public:
    Writer(const Song& song, const ChaseIndex& index, SynthState now)
        : song_(song), index_(index), now_(std::move(now)) {}

    EventList Write(const SynthState& wanted) {
        WriteSetUp(wanted);
        for (int channel = 0; channel < Channels; ++channel)
            WriteChannel(channel, wanted);
        return std::move(out_);
    }

private:
    // Only a reset changes the mode, and only one undoes a message passed on
    // unread: then the messages passed on since the wanted state's reset are
    // sent again, before the parts, which they may set up.
    void WriteSetUp(const SynthState& wanted) {
        const auto forwarded = index_.Forwarded();
        std::uint32_t from = now_.forwarded;
        if (now_.parts.CurrentMode() != wanted.parts.CurrentMode() ||
            now_.resets != wanted.resets) {
            SendSysex(0, ResetInto(wanted.parts.CurrentMode()));
            from = wanted.forwarded - wanted.forwardedSinceReset;
        }
        for (std::uint32_t i = from; i < wanted.forwarded && i < forwarded.size(); ++i) {
            const Event& event = song_.events[forwarded[i]];
            const auto bytes = song_.SysexOf(event);
            SendSysex(event.port, {bytes.begin(), bytes.end()});
        }
    }

    void WriteChannel(int channel, const SynthState& wanted) {
        const ChannelState& want = wanted.channels[channel];
        const bool drum = wanted.parts.IsDrum(channel);
        const auto port = static_cast<std::uint8_t>(channel / ChannelsPerPort);
        const auto status = [channel](int kind) {
            return static_cast<std::uint8_t>(kind | channel % ChannelsPerPort);
        };
        const auto now = [this, channel]() -> const ChannelState& {
            return now_.channels[channel];
        };
        const auto controller = [&](int number, std::uint8_t value) {
            Send(port, status(0xB0), static_cast<std::uint8_t>(number), value);
        };
        if (now() == want && now_.parts.IsDrum(channel) == drum)
            return;

        if (now_.parts.IsDrum(channel) != drum)
            SendSysex(port, RhythmPart(channel % ChannelsPerPort, drum));
        // The instrument from the bank it was chosen from; then the bank
        // selected since, for the song's next program change. A drum part
        // takes its kit from its program alone, and in XG mode a bank select
        // would make it melodic.
        const auto bankSelect = [&](std::uint8_t value) {
            if (!drum)
                controller(0, value);
        };
        if (now().programBankMsb != want.programBankMsb ||
            now().programBankLsb != want.programBankLsb || now().program != want.program) {
            bankSelect(want.programBankMsb);
            controller(32, want.programBankLsb);
            Send(port, status(0xC0), want.program, 0);
        }
        if (now().controllers[0] != want.controllers[0])
            bankSelect(want.controllers[0]);
        if (now().controllers[32] != want.controllers[32])
            controller(32, want.controllers[32]);
        for (int number = 1; number < 120; ++number)
            if (!SentApart(number) && now().controllers[number] != want.controllers[number])
                controller(number, want.controllers[number]);
        if (now().bend != want.bend)
            Send(port, status(0xE0), static_cast<std::uint8_t>(want.bend & 0x7F),
                 static_cast<std::uint8_t>(want.bend >> 7));
        if (now().pressure != want.pressure)
            Send(port, status(0xD0), want.pressure, 0);
        // The tuning bank before the tuning program that is chosen from it.
        for (int number : {0, 1, 2, 4, 3}) {
            const auto& value = want.registered[number];
            if (now().registered[number] == value)
                continue;
            controller(101, 0);
            controller(100, static_cast<std::uint8_t>(number));
            controller(38, value[1]);
            controller(6, value[0]);
        }
        if (now().nonregistered != want.nonregistered)
            for (const auto& parameter : want.nonregistered)
                if (parameter.used)
                    WriteNonregistered(controller, parameter);
        // The selection last, so that the song's next data entry means what it meant.
        const auto& c = want.controllers;
        if (now().nrpnSelected != want.nrpnSelected ||
            !std::equal(c.begin() + 98, c.begin() + 102, now().controllers.begin() + 98)) {
            for (int number :
                 want.nrpnSelected ? std::array{101, 100, 99, 98} : std::array{99, 98, 101, 100})
                controller(number, c[number]);
        }
        if (now().controllers[38] != c[38])
            controller(38, c[38]);
        WriteNotes(channel, want, drum);
    }

    template <typename Controller>
    void WriteNonregistered(const Controller& controller, const ChannelState::Parameter& p) {
        controller(99, p.msb);
        // FluidSynth adds up LSBs 100, 101 and 102 under MSB 120 to reach
        // generators past 99.
        for (int select = p.select - p.lsb; select >= 100;) {
            const int step = select >= 10000 ? 10000 : select >= 1000 ? 1000 : 100;
            controller(98, static_cast<std::uint8_t>(step == 10000  ? 102
                                                     : step == 1000 ? 101
                                                                    : 100));
            select -= step;
        }
        controller(98, p.lsb);
        controller(38, p.dataLsb);
        controller(6, p.dataMsb);
    }

    // What the sostenuto pedal holds is struck before it goes down, everything
    // else after; keys the song has let go of are let go again under the pedals.
    void WriteNotes(int channel, const ChannelState& want, bool drum) {
        const auto port = static_cast<std::uint8_t>(channel / ChannelsPerPort);
        const auto status = [channel](int kind) {
            return static_cast<std::uint8_t>(kind | channel % ChannelsPerPort);
        };
        const auto strike = [&](bool latched) {
            if (drum)
                return;
            for (int key = 0; key < 128; ++key)
                if (want.velocity[key] != 0 && want.latched.test(key) == latched)
                    Send(port, status(0x90), static_cast<std::uint8_t>(key), want.velocity[key]);
        };
        strike(true);
        if (now_.channels[channel].controllers[66] != want.controllers[66])
            Send(port, status(0xB0), 66, want.controllers[66]);
        strike(false);
        if (now_.channels[channel].controllers[64] != want.controllers[64])
            Send(port, status(0xB0), 64, want.controllers[64]);
        for (int key = 0; key < 128; ++key) {
            if (!drum && want.velocity[key] != 0 && !want.down.test(key))
                Send(port, status(0x80), static_cast<std::uint8_t>(key), 0);
            if (now_.channels[channel].keyPressure[key] != want.keyPressure[key])
                Send(port, status(0xA0), static_cast<std::uint8_t>(key), want.keyPressure[key]);
        }
    }

    void Send(std::uint8_t port, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        Event event;
        event.status = status;
        event.data1 = data1;
        event.data2 = data2;
        event.port = port;
        Add(event);
    }

    void SendSysex(std::uint8_t port, const std::vector<std::uint8_t>& bytes) {
        Event event;
        event.status = 0xF0;
        event.port = port;
        event.sysexOffset = static_cast<std::uint32_t>(out_.sysexBytes.size());
        event.sysexLength = static_cast<std::uint32_t>(bytes.size());
        out_.sysexBytes.insert(out_.sysexBytes.end(), bytes.begin(), bytes.end());
        Add(event);
    }

    void Add(const Event& event) {
        now_.Apply(event,
                   event.status == 0xF0 ? out_.SysexOf(event) : std::span<const std::uint8_t>{});
        out_.events.push_back(event);
    }

    const Song& song_;
    const ChaseIndex& index_;
    SynthState now_;
    EventList out_;
};

} // namespace

EventList ChaseEvents(const Song& song, const ChaseIndex& index, SynthState now,
                      const SynthState& wanted) {
    return Writer(song, index, std::move(now)).Write(wanted);
}

EventList ChaseFromReset(const Song& song, std::size_t event) {
    if (song.chase)
        return ChaseEvents(song, *song.chase, {}, song.chase->StateBefore(song, event));
    const ChaseIndex index(song, song.events.size() + 1);
    return ChaseEvents(song, index, {}, index.StateBefore(song, event));
}

} // namespace Smf
