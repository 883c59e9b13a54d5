// burst_callback_bench [--rounds R] SONG...
// The longest audio callback while each song plays: the songs are bursts of
// note-ons at one instant (tests/e2e/burst-song.py writes them). Each is played
// as PLAY plays it, rendered offline in periods of the live output's size, and
// every period's render is timed on the rendering thread's own CPU clock. Each
// round prints its longest period. A virtual machine lends out its cores
// now and then, and the rendering thread is charged for it: single periods
// where nothing happens took up to 76 ms. So the figure set against the
// period is the longest of the periods' own times, each period's time being
// the least it took in any round: the song asks the same work of a period
// every round, the machine's interruptions seldom fall on the same period
// twice. The same song rendered with every note-on handed to the synthesizer,
// as before bursts were thinned, runs in the same rounds as the baseline.

#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_root.h"
#include "sound/fluidsynth/offline_sound_device.h"
#include "sound/smf/smf_song.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <time.h>
#include <vector>

namespace {

// The live output's period: what each callback must render in less time than it lasts.
constexpr int PeriodFrames = 512;
constexpr double PeriodMs = 1000.0 * PeriodFrames / Smf::SampleRate;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}
// The burst starts at 1 s and ends 3 s later: the note-offs are timed too.
constexpr double RenderSeconds = 5.0;

// The render time of each period while the song plays, in milliseconds.
std::vector<double> CallbackTimes(const std::string& song, bool thinBursts) {
    FluidSynthService::Options options;
    options.spareEngine = false;
    options.thinBursts = thinBursts;
    auto root = FluidSynthService::CreateOfflineRoot("", options);
    StandardErrorMessages boxes("burst_callback_bench");
    Dx7DSndSupport sound([&] { return root; }, boxes);
    if (!sound.InitDirectSound(1, 2) || !sound.InitDirectMusic()) {
        std::cerr << "the music system could not be set up\n";
        std::exit(1);
    }
    SongHandle handle = sound.LoadMusic(song);
    if (handle.IsEmpty()) {
        std::cerr << "cannot load " << song << "\n";
        std::exit(1);
    }
    sound.PlayMusic(handle, 0);
    std::vector<double> times(
        static_cast<std::size_t>(RenderSeconds * Smf::SampleRate / PeriodFrames));
    for (double& time : times) {
        const double start = ThreadCpuMs();
        root->Device()->Render(PeriodFrames);
        time = ThreadCpuMs() - start;
    }
    sound.UnloadMusic(handle);
    sound.ReleaseDirectMusic();
    sound.ReleaseDirectSound();
    return times;
}

double Longest(const std::vector<double>& times) {
    return *std::max_element(times.begin(), times.end());
}

// Each period's least time so far, over the rounds.
void KeepLeast(std::vector<double>& least, const std::vector<double>& times) {
    if (least.empty()) {
        least = times;
        return;
    }
    for (std::size_t i = 0; i < least.size(); ++i)
        least[i] = std::min(least[i], times[i]);
}

} // namespace

int main(int argc, char* argv[]) {
    int rounds = 5;
    std::vector<std::string> songs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else
            songs.push_back(argument);
    }
    if (songs.empty() || rounds < 1) {
        std::cerr << "usage: burst_callback_bench [--rounds R] SONG...\n";
        return 2;
    }
    std::printf("period %d frames = %.2f ms\n", PeriodFrames, PeriodMs);
    // The first render of a process reads the instruments' samples from disk.
    CallbackTimes(songs.front(), true);
    // One line a round and song: "SONG thinned MS whole MS", the two in turn;
    // then one a song: "SONG least-thinned MS least-whole MS".
    std::vector<std::vector<double>> leastThinned(songs.size()), leastWhole(songs.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t s = 0; s < songs.size(); ++s) {
            const auto thinned = CallbackTimes(songs[s], true);
            const auto whole = CallbackTimes(songs[s], false);
            KeepLeast(leastThinned[s], thinned);
            KeepLeast(leastWhole[s], whole);
            std::printf("%s thinned %.3f whole %.3f\n", songs[s].c_str(), Longest(thinned),
                        Longest(whole));
            std::fflush(stdout);
        }
    }
    for (std::size_t s = 0; s < songs.size(); ++s)
        std::printf("%s least-thinned %.3f least-whole %.3f\n", songs[s].c_str(),
                    Longest(leastThinned[s]), Longest(leastWhole[s]));
    return 0;
}
