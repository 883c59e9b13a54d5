// burst_callback_bench [--rounds R] SONG...
// The longest audio callback while each song plays: the songs are bursts of
// note-ons at one instant (tests/e2e/burst-song.py writes them). Each is played
// as PLAY plays it, rendered offline in periods of the live output's size, and
// every period's render is timed; the longest of a round is the figure. The
// same song rendered with every note-on handed to the synthesizer, as before
// bursts were thinned, runs in the same rounds as the baseline.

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
#include <vector>

namespace {

// The live output's period: what each callback must render in less time than it lasts.
constexpr int PeriodFrames = 512;
constexpr double PeriodMs = 1000.0 * PeriodFrames / Smf::SampleRate;
// The burst starts at 1 s and ends 3 s later: the note-offs are timed too.
constexpr double RenderSeconds = 5.0;

// The longest render of a period while the song plays, in milliseconds.
double LongestCallback(const std::string& song, bool thinBursts) {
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
    double longest = 0;
    const int periods = static_cast<int>(RenderSeconds * Smf::SampleRate / PeriodFrames);
    for (int i = 0; i < periods; ++i) {
        const auto start = std::chrono::steady_clock::now();
        root->Device()->Render(PeriodFrames);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        longest = std::max(longest, took.count());
    }
    sound.UnloadMusic(handle);
    sound.ReleaseDirectMusic();
    sound.ReleaseDirectSound();
    return longest;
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
    LongestCallback(songs.front(), true);
    // One line a round and song: "SONG thinned MS whole MS", the two in turn.
    for (int round = 0; round < rounds; ++round) {
        for (const auto& song : songs) {
            const double thinned = LongestCallback(song, true);
            const double whole = LongestCallback(song, false);
            std::printf("%s thinned %.3f whole %.3f\n", song.c_str(), thinned, whole);
            std::fflush(stdout);
        }
    }
    return 0;
}
