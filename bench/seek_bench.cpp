// seek_bench [Google Benchmark flags]
// What a seek costs, on the densest song of the corpus and on a generated song
// of an hour and a million events, at the same 1,000 random places of each:
// Kestrova's Seek as PLAY's sequencer takes it (the chase, worked out on the
// calling thread, then the first block after the fade, which sends it on the
// audio thread), beside FluidSynth's own player seeking, which it does in the
// next block it renders: fluid_player_seek and that block. Each iteration is
// one seek, timed on its own; the counters give the median and the 95th
// percentile over the thousand, in microseconds, and the chase index's memory.

#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_root.h"
#include "sound/fluidsynth/offline_sound_device.h"
#include "sound/fluidsynth/soundfont_paths.h"
#include "sound/smf/chase.h"
#include "sound/smf/chase_index.h"
#include "sound/smf/sequencer.h"
#include "sound/smf/smf_reader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fluidsynth.h>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Seeks = 1000;

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void AddVariableLength(std::string& out, std::uint32_t value) {
    std::string bytes(1, static_cast<char>(value & 0x7F));
    while (value >>= 7)
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    out += bytes;
}

// An hour at 960 ticks a second of a million events over fifteen channels:
// notes of up to two seconds, controllers (pedals among them), bends, programs
// and pressure, as a long performance has them.
std::string HourLongSong() {
    constexpr std::uint32_t Ticks = 3600 * 960;
    constexpr int Events = 1'000'000;
    struct Timed {
        std::uint32_t tick;
        std::string bytes;
    };
    std::mt19937 random(7);
    const auto upTo = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::vector<Timed> events;
    events.reserve(Events);
    while (events.size() < Events) {
        const std::uint32_t tick = upTo(Ticks);
        const char channel = static_cast<char>(upTo(16) == 9 ? 0 : upTo(16));
        const unsigned kind = upTo(100);
        if (kind < 70) {
            const char key = static_cast<char>(36 + upTo(60));
            events.push_back(
                {tick, {static_cast<char>(0x90 | channel), key, static_cast<char>(1 + upTo(127))}});
            events.push_back({std::min(tick + 50 + upTo(1900), Ticks),
                              {static_cast<char>(0x80 | channel), key, 64}});
        } else if (kind < 90) {
            static constexpr char Controllers[] = {1, 7, 10, 11, 64, 66, 91, 93};
            events.push_back({tick,
                              {static_cast<char>(0xB0 | channel), Controllers[upTo(8)],
                               static_cast<char>(upTo(128))}});
        } else if (kind < 95) {
            events.push_back({tick,
                              {static_cast<char>(0xE0 | channel), static_cast<char>(upTo(128)),
                               static_cast<char>(upTo(128))}});
        } else if (kind < 98) {
            events.push_back(
                {tick, {static_cast<char>(0xC0 | channel), static_cast<char>(upTo(128))}});
        } else {
            events.push_back(
                {tick, {static_cast<char>(0xD0 | channel), static_cast<char>(upTo(128))}});
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Timed& a, const Timed& b) { return a.tick < b.tick; });
    std::string track;
    std::uint32_t last = 0;
    for (const auto& event : events) {
        AddVariableLength(track, event.tick - last);
        track += event.bytes;
        last = event.tick;
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    const auto bigEndian = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i)
            out += static_cast<char>(value >> (8 * i));
        return out;
    };
    // 480 ticks a quarter at the default 120 a minute: 960 a second.
    return "MThd" + bigEndian(6, 4) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(480, 2) +
           "MTrk" + bigEndian(static_cast<std::uint32_t>(track.size()), 4) + track;
}

struct BenchSong {
    std::string path;
    Smf::Song song;
    std::vector<std::int64_t> targetTicks;
};

BenchSong& SongNamed(const std::string& name) {
    static std::vector<std::unique_ptr<BenchSong>> songs;
    for (auto& song : songs)
        if (std::filesystem::path(song->path).filename() == name)
            return *song;
    auto made = std::make_unique<BenchSong>();
    if (name == "hour.mid") {
        made->path = (std::filesystem::temp_directory_path() / "kestrova-seek-hour.mid").string();
        std::ofstream(made->path, std::ios::binary) << HourLongSong();
    } else {
        made->path = std::string(KESTROVA_CORPUS_DIR) + "/" + name;
    }
    made->song = Smf::ReadSongFile(made->path);
    std::mt19937 random(11);
    for (int i = 0; i < Seeks; ++i)
        made->targetTicks.push_back(static_cast<std::int64_t>(
            random() %
            static_cast<std::uint64_t>(std::max<std::int64_t>(made->song.lengthTicks, 1))));
    songs.push_back(std::move(made));
    return *songs.back();
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

void Report(benchmark::State& state, const std::vector<double>& times, const char* prefix) {
    state.counters[std::string(prefix) + "median_us"] = Percentile(times, 0.5);
    state.counters[std::string(prefix) + "p95_us"] = Percentile(times, 0.95);
}

// Kestrova: Seek, then the fade's blocks (untimed, what sounded goes on
// fading), then the block that sends the chase and renders the target's first
// sound. The longest of it and the sixteen blocks that follow, which strike the
// rest of a chase's notes, is counted apart; then each seek finds notes sounding.
void KestrovaSeek(benchmark::State& state, const std::string& name) {
    BenchSong& bench = SongNamed(name);
    FluidSynthService::Options options;
    options.spareEngine = false;
    auto root = FluidSynthService::CreateOfflineRoot("", options);
    StandardErrorMessages boxes("seek_bench");
    Dx7DSndSupport sound([&] { return root; }, boxes);
    if (!sound.InitDirectSound(1, 2) || !sound.InitDirectMusic()) {
        state.SkipWithError("the music system could not be set up");
        return;
    }
    SongHandle handle = sound.LoadMusic(bench.path);
    sound.PlayMusic(handle, -1);
    auto device = root->Device();
    device->Render(Smf::SampleRate);
    std::vector<double> chase, block, both, struck, longestBlock;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto frame = bench.song.FrameAtTick(bench.targetTicks[next++ % Seeks]);
        const auto seekStart = Clock::now();
        sound.SeekMusic(handle, Smf::DurationOfFrames(frame));
        const double chased = MicrosecondsSince(seekStart);
        device->Render(Smf::Sequencer::FadeBlocks * Smf::BlockFrames);
        const auto blockStart = Clock::now();
        device->Render(Smf::BlockFrames);
        const double first = MicrosecondsSince(blockStart);
        state.SetIterationTime((chased + first) / 1e6);
        chase.push_back(chased);
        block.push_back(first);
        both.push_back(chased + first);
        state.PauseTiming();
        double longest = first;
        for (int block = 0; block < 16; ++block) {
            const auto start = Clock::now();
            device->Render(Smf::BlockFrames);
            longest = std::max(longest, MicrosecondsSince(start));
        }
        longestBlock.push_back(longest);
        const auto& events = bench.song.events;
        const auto at =
            std::lower_bound(events.begin(), events.end(), frame,
                             [](const Smf::Event& e, std::int64_t f) { return e.frame < f; });
        const auto list =
            Smf::ChaseFromReset(bench.song, static_cast<std::size_t>(at - events.begin()));
        struck.push_back(static_cast<double>(
            std::count_if(list.events.begin(), list.events.end(),
                          [](const Smf::Event& e) { return (e.status & 0xF0) == 0x90; })));
        state.ResumeTiming();
    }
    state.counters["struck_median"] = Percentile(struck, 0.5);
    Report(state, longestBlock, "longest_block_");
    Report(state, both, "");
    Report(state, chase, "chase_");
    Report(state, block, "block_");
    state.counters["events"] = static_cast<double>(bench.song.events.size());
    state.counters["index_KiB"] =
        static_cast<double>(bench.song.chase ? bench.song.chase->MemoryBytes() : 0) / 1024;
    state.counters["song_KiB"] =
        static_cast<double>(bench.song.events.capacity() * sizeof(Smf::Event) +
                            bench.song.sysexBytes.capacity()) /
        1024;
    sound.UnloadMusic(handle);
    sound.ReleaseDirectMusic();
    sound.ReleaseDirectSound();
}

// FluidSynth's player on a synthesizer set as Kestrova's, its timing taken
// from the samples rendered, so that the seek is carried out in the next block.
void FluidPlayerSeek(benchmark::State& state, const std::string& name) {
    BenchSong& bench = SongNamed(name);
    const auto soundFont = FluidSynthService::FindSoundFont(
        FluidSynthService::SoundFontCandidates(std::getenv("KESTROVA_SOUNDFONT")));
    if (!soundFont) {
        state.SkipWithError("no SoundFont");
        return;
    }
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", Smf::SampleRate);
    // Its sixteen channels: FluidSynth 2.3's player writes past its own
    // per-channel table on a synthesizer of more, in a song that names ports.
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, soundFont->c_str(), 1);
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add(player, bench.path.c_str());
    fluid_player_set_loop(player, -1);
    fluid_player_play(player);
    std::vector<float> left(Smf::SampleRate), right(Smf::SampleRate);
    const auto render = [&](int frames) {
        fluid_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1);
    };
    render(Smf::SampleRate);
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        const auto tick = bench.targetTicks[next++ % Seeks];
        const auto start = Clock::now();
        fluid_player_seek(player, static_cast<int>(tick));
        render(Smf::BlockFrames);
        const double took = MicrosecondsSince(start);
        state.SetIterationTime(took / 1e6);
        times.push_back(took);
        render(12 * Smf::BlockFrames);
    }
    Report(state, times, "");
    fluid_player_stop(player);
    fluid_player_join(player);
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}

void Register() {
    for (const char* name : {"dense_bartok_concerto_cc0.mid", "hour.mid"}) {
        benchmark::RegisterBenchmark((std::string("KestrovaSeek/") + name).c_str(), KestrovaSeek,
                                     std::string(name))
            ->Iterations(Seeks)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("FluidPlayerSeek/") + name).c_str(),
                                     FluidPlayerSeek, std::string(name))
            ->Iterations(Seeks)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(std::filesystem::temp_directory_path() / "kestrova-seek-hour.mid");
    return 0;
}
