// live_play FILE: plays FILE through the sound module on the desktop's audio
// output, driven line by line from standard input so that a test script can
// listen at the right moments. Prints "playing" once the song has started,
// "stopped" after "stop", and ends after "quit" (or the end of input).

#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_root.h"

#include <iostream>
#include <string>

namespace {

void WaitFor(const std::string& command) {
    std::string line;
    while (std::getline(std::cin, line) && line != command) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: live_play FILE\n";
        return 2;
    }
    StandardErrorMessages boxes("live_play");
    Dx7DSndSupport sound([] { return FluidSynthService::CreateLiveRoot(); }, boxes);
    if (!sound.InitDirectSound(1, 2) || !sound.InitDirectMusic())
        return 1;
    SongHandle song = sound.LoadMusic(argv[1]);
    if (song.IsEmpty()) {
        std::cerr << "live_play: cannot load " << argv[1] << "\n";
        return 1;
    }
    sound.PlayMusic(song, -1);
    std::cout << "playing" << std::endl;
    WaitFor("stop");
    sound.StopMusic(song);
    std::cout << "stopped" << std::endl;
    WaitFor("quit");
    sound.UnloadMusic(song);
    sound.ReleaseDirectMusic();
    sound.ReleaseDirectSound();
    return 0;
}
