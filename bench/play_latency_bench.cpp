// From PLAY to the first sound, beside FluidSynth's own command-line player.
//
// Run on a PulseAudio server with a null sink (bench/play_latency.bench.sh sees
// to it). Each repetition sets the music system up as the program does when it
// starts, chooses the file as a click in the file list does (PrepareMusic), and
// half a second later, about as soon as a person reaches PLAY, clicks PLAY as the
// window does — UnloadMusic, LoadMusic, PlayMusic through the sound module on the
// live music system — then STOP and PLAY again with no new choice, and notes
// three moments from each click of PLAY:
//   - the handler returns;
//   - the first buffer holding an audible sample (audible.h) is handed to
//     PulseAudio (pulse_output_tap.h: the output's own pa_simple_write);
//   - that sound arrives on a recording of the sink's monitor (sink_monitor.h).
// Between repetitions the baseline, `fluidsynth -a pulseaudio -ni SOUNDFONT
// SONG`, is timed from its start until its first sound arrives on the same
// recording. The resident memory before and after the first PLAY shows how much
// of the SoundFont PLAY reads.

#include "pulse_output_tap.h"
#include "sink_monitor.h"
#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_root.h"
#include "sound/fluidsynth/fluid_segment.h"
#include "sound/fluidsynth/soundfont_paths.h"
#include "sound/smf/smf_reader.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The goal for the hand-over: about one buffer of the output beyond the click.
constexpr double GoalMilliseconds = 15;
// From choosing a file to PLAY: a person's quickest move from the list to the button.
constexpr auto ChoiceToPlay = 500ms;
// Longer than the two buffers the output keeps queued.
constexpr unsigned ClickSpreadMicroseconds = 30'000;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

[[noreturn]] void Fail(const std::string& why) {
    std::cerr << "play latency: " << why << "\n";
    std::exit(1);
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// Resident memory of a process in MiB, from /proc.
double ResidentMiB(const std::string& pid = "self") {
    std::ifstream status("/proc/" + pid + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

struct SongFile {
    std::string path;
    std::size_t presets = 0; // instruments pinned at PLAY, the defaults included
    double firstNoteMs = 0;  // where the song's first note sounds
};

SongFile Describe(const std::string& path) {
    const Smf::Song song = Smf::ReadSongFile(path);
    SongFile described{path, FluidSynthService::FluidSegment::PresetsOf(song).size(), 0};
    for (const auto& event : song.events) {
        if ((event.status & 0xF0) == 0x90 && event.data2 > 0) {
            described.firstNoteMs = 1000.0 * static_cast<double>(event.frame) / Smf::SampleRate;
            break;
        }
    }
    return described;
}

struct OursOnce {
    double handler = 0; // the handler's own time
    double handed = 0;  // first audible buffer to PulseAudio
    double heard = 0;   // first sound on the monitor
};

// PLAY as the window does it, the previous song released first; STOP once heard.
OursOnce PlayOnce(Dx7DSndSupport& sound, SongHandle& song, const std::string& path,
                  SinkMonitor& monitor, std::minstd_rand& random, bool chosenFirst) {
    if (!monitor.WaitForSilence(200ms, 5s))
        Fail("the sink does not fall silent");
    if (chosenFirst) {
        sound.PrepareMusic(path);
        std::this_thread::sleep_for(ChoiceToPlay);
    }
    // Silence is noticed just as the sink takes a buffer, which is when the output
    // renders its next one: clicking right then would always wait a whole buffer.
    // A person's click falls anywhere within the output's buffers.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % ClickSpreadMicroseconds));
    PulseOutputTap::Arm();
    monitor.Arm();

    const auto click = Clock::now();
    sound.UnloadMusic(song);
    song = sound.LoadMusic(path);
    if (song.IsEmpty())
        Fail("cannot load " + path);
    sound.PlayMusic(song, -1);
    const auto returned = Clock::now();

    const auto heard = monitor.WaitForSound(5s);
    const auto handed = PulseOutputTap::FirstSound();
    sound.StopMusic(song);
    if (!handed)
        Fail(PulseOutputTap::PlaybackStreams() == 0
                 ? "the music system did not play through PulseAudio"
                 : "nothing audible was handed to PulseAudio within 5 s");
    if (!heard)
        Fail("nothing was heard on the sink's monitor within 5 s");
    return {Milliseconds(returned - click), Milliseconds(*handed - click),
            Milliseconds(*heard - click)};
}

struct BaselineOnce {
    double heard = 0;
    double residentMiB = 0; // when its first sound was heard
};

BaselineOnce BaselineOnceFor(const std::string& soundFont, const std::string& path,
                             SinkMonitor& monitor) {
    if (!monitor.WaitForSilence(200ms, 5s))
        Fail("the sink does not fall silent");
    monitor.Arm();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string arguments[] = {"fluidsynth", "-a", "pulseaudio", "-ni", soundFont, path};
    char* argv[std::size(arguments) + 1] = {};
    for (std::size_t i = 0; i < std::size(arguments); ++i)
        argv[i] = arguments[i].data();

    pid_t player = -1;
    const auto start = Clock::now();
    const int failed = posix_spawnp(&player, "fluidsynth", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        Fail("cannot start fluidsynth");
    const auto heard = monitor.WaitForSound(10s);
    const double resident = ResidentMiB(std::to_string(player));
    kill(player, SIGTERM);
    waitpid(player, nullptr, 0);
    if (!heard)
        Fail("fluidsynth was not heard on the sink's monitor within 10 s");
    return {Milliseconds(*heard - start), resident};
}

void Report(const char* what, const Spread& spread) {
    std::printf("  %-48s %8.1f ms  [%.1f .. %.1f]\n", what, spread.median, spread.min, spread.max);
}

struct Series {
    std::vector<double> handler, handed, heard;

    void Add(const OursOnce& once) {
        handler.push_back(once.handler);
        handed.push_back(once.handed);
        heard.push_back(once.heard);
    }
};

void Measure(const SongFile& song, const std::string& soundFont, int repetitions,
             SinkMonitor& monitor) {
    Series first, again;
    std::vector<double> baseline;
    std::minstd_rand random(7); // the same click times in every run
    double residentBefore = 0, residentAfter = 0, baselineResident = 0;
    for (int i = 0; i < repetitions; ++i) {
        {
            // The program starting, a person choosing the file, PLAY; then STOP and PLAY again.
            StandardErrorMessages boxes("play_latency_bench");
            Dx7DSndSupport sound([] { return FluidSynthService::CreateLiveRoot(); }, boxes);
            if (!sound.InitDirectSound(1, 2) || !sound.InitDirectMusic())
                Fail("the music system cannot be set up");
            std::this_thread::sleep_for(300ms);
            SongHandle playing;
            if (i == 0)
                residentBefore = ResidentMiB();
            first.Add(PlayOnce(sound, playing, song.path, monitor, random, true));
            if (i == 0)
                residentAfter = ResidentMiB();
            again.Add(PlayOnce(sound, playing, song.path, monitor, random, false));
            sound.UnloadMusic(playing);
            sound.ReleaseDirectMusic();
            sound.ReleaseDirectSound();
        }
        const BaselineOnce theirs = BaselineOnceFor(soundFont, song.path, monitor);
        baseline.push_back(theirs.heard);
        baselineResident = std::max(baselineResident, theirs.residentMiB);
    }

    const Spread handed = SpreadOf(first.handed);
    const Spread heard = SpreadOf(first.heard);
    const Spread handedAgain = SpreadOf(again.handed);
    const Spread theirs = SpreadOf(baseline);
    std::printf("%s: %zu instruments pinned at PLAY, first note %.1f ms into the song\n",
                std::filesystem::path(song.path).filename().c_str(), song.presets,
                song.firstNoteMs);
    Report("first PLAY: the handler returns", SpreadOf(first.handler));
    Report("first PLAY: first audible buffer to PulseAudio", handed);
    Report("first PLAY: first sound on the sink's monitor", heard);
    Report("PLAY after STOP: the handler returns", SpreadOf(again.handler));
    Report("PLAY after STOP: audible buffer to PulseAudio", handedAgain);
    Report("PLAY after STOP: sound on the sink's monitor", SpreadOf(again.heard));
    Report("fluidsynth CLI: start to sound on the monitor", theirs);
    std::printf("  ratios to the baseline (medians, first PLAY): heard %.2f, handed over %.2f\n",
                heard.median / theirs.median, handed.median / theirs.median);
    std::printf("  resident memory: %.1f MiB before the first PLAY, %.1f MiB after (+%.1f);"
                " fluidsynth CLI %.1f MiB\n",
                residentBefore, residentAfter, residentAfter - residentBefore, baselineResident);
    const bool met = handed.median <= GoalMilliseconds;
    std::printf("  goal, PLAY to the first audible buffer at most %.0f ms (median): %s\n",
                GoalMilliseconds, met ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    const char* sink = std::getenv("KESTROVA_SINK");
    if (!sink)
        Fail("run me through tests/e2e/with-pulse-null-sink.sh (KESTROVA_SINK is not set)");
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.empty())
        paths = {KESTROVA_EXAMPLES_DIR "/twinkle.mid",
                 KESTROVA_CORPUS_DIR "/dense_bartok_concerto_cc0.mid"};
    int repetitions = 15;
    if (const char* wanted = std::getenv("REPETITIONS"))
        repetitions = std::max(1, std::atoi(wanted));
    const auto soundFont = FluidSynthService::FindSoundFont(
        FluidSynthService::SoundFontCandidates(std::getenv("KESTROVA_SOUNDFONT")));
    if (!soundFont)
        Fail("no General MIDI SoundFont installed");

    std::printf("PLAY to the first sound, %d times each, medians [min .. max], from the click\n"
                "SoundFont %s (%.1f MiB)\n",
                repetitions, soundFont->c_str(),
                static_cast<double>(std::filesystem::file_size(*soundFont)) / (1 << 20));
    // Loading a song's instruments is CPU and memory work: the machine's load counts.
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("load average at the start: %s\n", load.c_str());
    SinkMonitor monitor(std::string(sink) + ".monitor");
    // A missed goal is reported, not failed: the other benchmarks still run.
    for (const auto& path : paths)
        Measure(Describe(path), *soundFont, repetitions, monitor);
    return 0;
}
