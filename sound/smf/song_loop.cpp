#include "song_loop.h"

#include "part_setup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

namespace Smf {

namespace {

bool SameText(std::span<const std::uint8_t> text, std::string_view name) {
    // Some editors pad a marker's text with spaces or a closing NUL.
    while (!text.empty() && (text.back() == 0 || text.back() == ' '))
        text = text.first(text.size() - 1);
    return text.size() == name.size() &&
           std::equal(text.begin(), text.end(), name.begin(), [](std::uint8_t a, char b) {
               return std::tolower(a) == std::tolower(static_cast<unsigned char>(b));
           });
}

constexpr std::uint8_t LoopController = 111;

struct LoopTicks {
    std::int64_t start;
    std::int64_t end;
};

// Markers that make no loop (a loopEnd with no loopStart before it, or a
// loopStart whose loopEnds all come before it: markers that contradict each
// other are not trusted) leave the choice to controller 111. One at the very
// start, or none, leaves the whole song to repeat, as a song without marks
// does. A loopStart with no loopEnd anywhere loops to the song's end, as
// controller 111 does: it says where the loop starts and nothing else.
std::optional<LoopTicks> FindLoop(const Song& song, const LoopMarkers& markers) {
    if (!markers.starts.empty()) {
        const std::int64_t start = *std::min_element(markers.starts.begin(), markers.starts.end());
        std::optional<std::int64_t> end;
        for (std::int64_t tick : markers.ends)
            if (tick > start && (!end || tick < *end))
                end = tick;
        if (markers.ends.empty())
            end = song.lengthTicks;
        if (end && *end > start)
            return LoopTicks{start, *end};
    }
    for (const Event& event : song.events) {
        if ((event.status & 0xF0) != 0xB0 || event.data1 != LoopController)
            continue;
        if (event.tick > 0 && event.tick < song.lengthTicks)
            return LoopTicks{event.tick, song.lengthTicks};
        break;
    }
    return std::nullopt;
}

// What the synthesizer keeps for one channel, as far as a song's events set
// it: what a jump back must put right.
struct ChannelState {
    static constexpr int Registered = 3; // bend range, fine and coarse tuning
    static constexpr std::uint8_t Null = 127;

    std::array<std::uint8_t, 128> controllers{};
    std::uint8_t program = 0;
    std::uint16_t bend = 8192;
    std::uint8_t pressure = 0;
    std::array<std::array<std::uint8_t, 2>, Registered> registered{{{2, 0}, {64, 0}, {64, 0}}};
    bool nrpnSelected = false;

    // As FluidSynth sets a channel at the reset every song starts from.
    ChannelState() {
        controllers[7] = 100;
        controllers[10] = 64;
        controllers[11] = controllers[43] = 127;
        std::fill(controllers.begin() + 70, controllers.begin() + 80, 64);
        std::fill(controllers.begin() + 98, controllers.begin() + 102, Null);
    }
    bool operator==(const ChannelState&) const = default;

    void OnController(std::uint8_t number, std::uint8_t value) {
        controllers[number] = value;
        switch (number) {
        case 6:
            if (!nrpnSelected && controllers[101] == 0 && controllers[100] < Registered)
                registered[controllers[100]] = {value, controllers[38]};
            break;
        case 99:
            controllers[98] = 0;
            nrpnSelected = true;
            break;
        case 98:
            nrpnSelected = true;
            break;
        case 100:
        case 101:
            nrpnSelected = false;
            break;
        case 121:
            ResetControllers();
            break;
        default:
            break;
        }
    }

    // What the synthesizer's "reset all controllers" leaves: the effect sends,
    // sound controllers, bank, volume and pan stay.
    void ResetControllers() {
        const ChannelState defaults;
        for (int number = 0; number < 120; ++number) {
            const bool kept = (number >= 91 && number <= 95) || (number >= 70 && number <= 79) ||
                              number == 0 || number == 32 || number == 7 || number == 39 ||
                              number == 10 || number == 42;
            if (!kept)
                controllers[number] = 0;
        }
        for (int number : {11, 43, 98, 99, 100, 101})
            controllers[number] = defaults.controllers[number];
        bend = defaults.bend;
        pressure = 0;
    }
};

// The synthesizer as a song's events leave it, followed as SynthEngine
// carries them out: part set-up and channels.
struct SynthState {
    PartSetup parts;
    std::array<ChannelState, Channels> channels{};

    void Apply(const Song& song, const Event& event) {
        const int channel = ChannelOf(event.port, event.status & 0x0F);
        ChannelState& state = channels[channel];
        switch (event.status & 0xF0) {
        case 0xB0:
            // A part that turns drums or melodic chooses its instrument anew.
            if (event.data1 == 0 && parts.OnBankSelect(channel, event.data2))
                state.program = 0;
            state.OnController(event.data1, event.data2);
            break;
        case 0xC0:
            state.program = event.data1;
            break;
        case 0xD0:
            state.pressure = event.data1;
            break;
        case 0xE0:
            state.bend = static_cast<std::uint16_t>(event.data1 | event.data2 << 7);
            break;
        case 0xF0:
            switch (parts.OnSysex(event.port, song.SysexOf(event))) {
            case PartSetup::SysexAction::Reset:
                channels.fill(ChannelState{});
                break;
            case PartSetup::SysexAction::PartChange:
                channels[parts.ChangedChannel()].program = 0;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
};

// Writes the list of events that takes the synthesizer from `now` back to
// `wanted`, with the system exclusive bytes it needs added to the song's.
class RestoreWriter {
public:
    RestoreWriter(Song& song, SynthState now, std::vector<Event>& out)
        : song_(song), now_(std::move(now)), out_(out) {}

    void WriteTowards(const SynthState& wanted) {
        // The jump releases every note with the pedals up.
        for (auto& channel : now_.channels)
            channel.controllers[64] = channel.controllers[66] = 0;
        // Only a reset changes the mode, and it sets every part back: the loop
        // reset the synthesizer itself, so this costs no sound it kept.
        if (now_.parts.CurrentMode() != wanted.parts.CurrentMode())
            SendSysex(0, ResetInto(wanted.parts.CurrentMode()));
        for (int channel = 0; channel < Channels; ++channel)
            WriteChannel(channel, wanted);
    }

private:
    static std::vector<std::uint8_t> ResetInto(PartSetup::Mode mode) {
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
    static std::vector<std::uint8_t> RhythmPart(int midiChannel, bool drum) {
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

        if (now().controllers[0] != want.controllers[0] ||
            now().controllers[32] != want.controllers[32] || now().program != want.program ||
            now_.parts.IsDrum(channel) != drum) {
            controller(0, want.controllers[0]);
            if (now_.parts.IsDrum(channel) != drum)
                SendSysex(port, RhythmPart(channel % ChannelsPerPort, drum));
            controller(32, want.controllers[32]);
            Send(port, status(0xC0), want.program, 0);
        }
        for (int number = 1; number < 120; ++number) {
            const bool apart =
                number == 32 || number == 6 || number == 38 || (number >= 96 && number <= 101);
            if (!apart && now().controllers[number] != want.controllers[number])
                controller(number, want.controllers[number]);
        }
        if (now().bend != want.bend)
            Send(port, status(0xE0), static_cast<std::uint8_t>(want.bend & 0x7F),
                 static_cast<std::uint8_t>(want.bend >> 7));
        if (now().pressure != want.pressure)
            Send(port, status(0xD0), want.pressure, 0);
        for (int number = 0; number < ChannelState::Registered; ++number) {
            const auto& value = want.registered[number];
            if (now().registered[number] == value)
                continue;
            controller(101, 0);
            controller(100, static_cast<std::uint8_t>(number));
            controller(38, value[1]);
            controller(6, value[0]);
        }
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
        event.sysexOffset = static_cast<std::uint32_t>(song_.sysexBytes.size());
        event.sysexLength = static_cast<std::uint32_t>(bytes.size());
        song_.sysexBytes.insert(song_.sysexBytes.end(), bytes.begin(), bytes.end());
        Add(event);
    }

    void Add(Event event) {
        event.tick = song_.loop.startTick;
        event.frame = song_.loop.startFrame;
        now_.Apply(song_, event);
        out_.push_back(event);
    }

    Song& song_;
    SynthState now_;
    std::vector<Event>& out_;
};

std::size_t FirstEventAt(const Song& song, std::int64_t tick) {
    return static_cast<std::size_t>(
        std::lower_bound(song.events.begin(), song.events.end(), tick,
                         [](const Event& e, std::int64_t t) { return e.tick < t; }) -
        song.events.begin());
}

} // namespace

void LoopMarkers::OnMarker(std::int64_t tick, std::span<const std::uint8_t> text) {
    if (SameText(text, "loopStart"))
        starts.push_back(tick);
    else if (SameText(text, "loopEnd"))
        ends.push_back(tick);
}

void MarkLoop(Song& song, const LoopMarkers& markers) {
    song.loop = {};
    const auto ticks = FindLoop(song, markers);
    // A loop that starts where the song's events have been dropped as too late
    // could never be heard; one that ends there ends where they do.
    if (!ticks || song.ExactFrameAtTick(ticks->start) >= MaxFrame)
        return;
    SongLoop& loop = song.loop;
    loop.marked = true;
    loop.startTick = ticks->start;
    loop.endTick = ticks->end;
    loop.startEvent = FirstEventAt(song, loop.startTick);
    loop.endEvent = FirstEventAt(song, loop.endTick);
    loop.exactStartFrame = song.ExactFrameAtTick(loop.startTick);
    loop.exactEndFrame = std::min(song.ExactFrameAtTick(loop.endTick), MaxFrame);
    loop.startFrame = song.FrameAtTick(loop.startTick);
    loop.endFrame = song.FrameAtTick(loop.endTick);

    // The state at the loop's start depends on the events before it alone:
    // every pass reaches it the same way, from a synthesizer set back as each
    // song starts.
    SynthState state;
    std::size_t i = 0;
    for (; i < loop.startEvent; ++i)
        state.Apply(song, song.events[i]);
    const SynthState atStart = state;
    for (; i < loop.endEvent; ++i)
        state.Apply(song, song.events[i]);
    std::vector<Event> fromLoopEnd, fromSongEnd;
    RestoreWriter(song, state, fromLoopEnd).WriteTowards(atStart);
    for (; i < song.events.size(); ++i)
        state.Apply(song, song.events[i]);
    RestoreWriter(song, state, fromSongEnd).WriteTowards(atStart);
    loop.restoreFromLoopEnd = std::move(fromLoopEnd);
    loop.restoreFromSongEnd = std::move(fromSongEnd);
}

} // namespace Smf
