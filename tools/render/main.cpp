// kestrova-render FILE OUT.wav [--volume V] [--seconds S] [--repeats N] [--start T] [--rate R]
// kestrova-render --version | --help
// Plays FILE through the sound module into a WAV file, as PLAY would sound.

#include "kestrova_identity.h"
#include "sound/dx7_dsnd_support.h"
#include "sound/fluidsynth/fluid_root.h"
#include "sound/fluidsynth/offline_sound_device.h"
#include "sound/smf/sequencer.h"
#include "sound/smf/smf_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr int ChunkFrames = 4096;
// After the last note, render until this long a stretch is silent, or at most the tail's limit.
constexpr int QuietFrames = Smf::SampleRate / 10;
constexpr int MaxTailFrames = 10 * Smf::SampleRate;
constexpr float QuietLevel = 1.0f / 32768;
// About as long as a WAV file can be.
constexpr int MaxSeconds = 6 * 3600;

struct Arguments {
    std::string file;
    std::string wav;
    std::int32_t volume = 0;
    std::optional<double> seconds;
    std::int32_t repeats = 0;
    double start = 0;
    double rate = 1.0;
    bool version = false;
    bool help = false;
};

// Asked for, the usage goes to standard output; after a mistake, to standard error.
int Usage(const std::string& problem, std::ostream& printedTo = std::cerr) {
    if (!problem.empty())
        printedTo << "kestrova-render: " << problem << "\n";
    printedTo << "usage: kestrova-render FILE OUT.wav [--volume V] [--seconds S] [--repeats N]\n"
              << "                      [--start T] [--rate R]\n"
              << "       kestrova-render --help | --version\n"
              << "  V: master volume in hundredths of a decibel, -2000 to 2000 (default 0)\n"
              << "  S: seconds to render from the start (default: the song from there and its\n"
              << "     release tail)\n"
              << "  T: seconds into the song to start from, every part set and every note\n"
              << "     sounding there struck as playing from the beginning would have left\n"
              << "     them (default 0)\n"
              << "  R: how fast to play, 0.5 to 2 times the song's tempo, the pitch kept\n"
              << "     (default 1)\n"
              << "  N: times to play the song's loop again after the first pass, -1 for ever\n"
              << "     (default 0); the loop is the whole song unless the song marks one\n"
              << "     (controller 111, or loopStart and loopEnd markers)\n"
              << "  -h, --help  print this text\n"
              << "  --version   print the version\n";
    return 2;
}

template <typename Number> std::optional<Number> Parse(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<Arguments> ParseArguments(int argc, char** argv, std::string& problem) {
    Arguments arguments;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--version") {
            arguments.version = true;
        } else if (argument == "--help" || argument == "-h") {
            arguments.help = true;
        } else if (argument.starts_with("--")) {
            // Named as unknown wherever it stands, also last, where it has no value.
            if (argument != "--volume" && argument != "--seconds" && argument != "--repeats" &&
                argument != "--start" && argument != "--rate") {
                problem = "unknown option " + std::string(argument);
                return std::nullopt;
            }
            if (i + 1 >= argc) {
                problem = std::string(argument) + " needs a value";
                return std::nullopt;
            }
            std::string_view value = argv[++i];
            if (argument == "--volume") {
                auto volume = Parse<std::int32_t>(value);
                if (!volume || *volume < -2000 || *volume > 2000) {
                    problem = "the volume must be a whole number from -2000 to 2000";
                    return std::nullopt;
                }
                arguments.volume = *volume;
            } else if (argument == "--seconds") {
                auto seconds = Parse<double>(value);
                if (!seconds || !(*seconds >= 0) || *seconds > MaxSeconds) {
                    problem =
                        "the seconds must be a number from 0 to " + std::to_string(MaxSeconds);
                    return std::nullopt;
                }
                arguments.seconds = seconds;
            } else if (argument == "--start") {
                auto start = Parse<double>(value);
                if (!start || !(*start >= 0) || *start > MaxSeconds) {
                    problem = "the start must be a number of seconds from 0 to " +
                              std::to_string(MaxSeconds);
                    return std::nullopt;
                }
                arguments.start = *start;
            } else if (argument == "--rate") {
                auto rate = Parse<double>(value);
                if (!rate || !(*rate >= Smf::Sequencer::MinRate) ||
                    *rate > Smf::Sequencer::MaxRate) {
                    problem = "the rate must be a number from 0.5 to 2";
                    return std::nullopt;
                }
                arguments.rate = *rate;
            } else if (argument == "--repeats") {
                auto repeats = Parse<std::int32_t>(value);
                if (!repeats || *repeats < -1) {
                    problem = "the repeats must be -1 or a whole number from 0";
                    return std::nullopt;
                }
                arguments.repeats = *repeats;
            }
        } else if (positional == 0) {
            arguments.file = argument;
            ++positional;
        } else if (positional == 1) {
            arguments.wav = argument;
            ++positional;
        } else {
            problem = "too many arguments";
            return std::nullopt;
        }
    }
    if (arguments.version || arguments.help) {
        return arguments;
    }
    if (positional < 2) {
        problem = "a MIDI file and a WAV file are needed";
        return std::nullopt;
    }
    return arguments;
}

bool IsQuiet(const std::vector<float>& samples) {
    return std::all_of(samples.begin(), samples.end(),
                       [](float s) { return std::fabs(s) < QuietLevel; });
}

// The WAV file this run created, removed again unless the render succeeds, so
// that no half-written file is left behind. Only a regular file is removed:
// the name may stand for a device such as /dev/null.
class CreatedWav {
public:
    explicit CreatedWav(std::string path) : path_(std::move(path)) {}
    CreatedWav(const CreatedWav&) = delete;
    CreatedWav& operator=(const CreatedWav&) = delete;
    ~CreatedWav() {
        struct stat info {};
        if (!kept_ && ::lstat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            std::remove(path_.c_str());
    }
    void Keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

int Fail(const std::string& reason) {
    std::cerr << "kestrova-render: " << reason << "\n";
    return 1;
}

int Render(const Arguments& arguments) {
    // The song reader says why a file is refused, and how long a song lasts,
    // before the sound module plays it.
    std::int64_t frames = 0;
    const auto startFrame = std::llround(arguments.start * Smf::SampleRate);
    try {
        const Smf::Song read = Smf::ReadSongFile(arguments.file);
        // Repeated for ever: to the loop's end, and the loop once more.
        const std::int64_t songFrames = arguments.repeats < 0
                                            ? Smf::JumpFrame(read, 1)
                                            : Smf::PlayedFrames(read, arguments.repeats);
        // Played faster, the same music lasts fewer frames.
        frames =
            std::llround(static_cast<double>(std::max<std::int64_t>(songFrames - startFrame, 0)) /
                         arguments.rate);
    } catch (const Smf::ReadError& error) {
        return Fail(arguments.file + ": " + error.what());
    }

    // One song, one synthesizer: nothing is read while another plays.
    FluidSynthService::Options options;
    options.spareEngine = false;
    auto offline = FluidSynthService::CreateOfflineRoot(arguments.wav, options);
    StandardErrorMessages boxes("kestrova-render");
    Dx7DSndSupport sound([&] { return offline; }, boxes);
    const bool soundReady = sound.InitDirectSound(0, 2);
    std::optional<CreatedWav> wav;
    if (offline->Device())
        wav.emplace(arguments.wav);
    if (!soundReady || !sound.InitDirectMusic())
        return 1;

    SongHandle song = sound.LoadMusic(arguments.file);
    if (song.IsEmpty())
        return Fail(arguments.file + ": the file changed while it was read");
    sound.SetMusicVolume(arguments.volume);
    sound.SetMusicRate(arguments.rate);
    sound.PlayMusic(song, arguments.repeats);
    // Asked for before the first block, the song simply begins there.
    if (startFrame > 0)
        sound.SeekMusic(song, Smf::DurationOfFrames(startFrame));

    auto device = offline->Device();
    bool untilQuiet = !arguments.seconds;
    if (arguments.seconds)
        frames = std::llround(*arguments.seconds * Smf::SampleRate);
    // Past what a WAV file holds, the rest would be lost anyway.
    frames = std::min(frames, FluidSynthService::OfflineSoundDevice::MaxWavFrames);
    for (std::int64_t done = 0; done < frames && device->WriteFailure().empty();
         done += ChunkFrames)
        device->Render(static_cast<int>(std::min<std::int64_t>(ChunkFrames, frames - done)));
    if (untilQuiet && device->WriteFailure().empty()) {
        if (arguments.repeats < 0)
            sound.StopMusic(song);
        else
            for (int tail = 0; tail < MaxTailFrames && !IsQuiet(device->Render(QuietFrames));
                 tail += QuietFrames) {
            }
    }

    sound.UnloadMusic(song);
    sound.ReleaseDirectMusic();
    sound.ReleaseDirectSound();
    device->Finish();
    if (!device->WriteFailure().empty())
        return Fail("cannot write " + arguments.wav + ": " + device->WriteFailure());
    if (wav)
        wav->Keep();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string problem;
    auto arguments = ParseArguments(argc, argv, problem);
    if (!arguments)
        return Usage(problem);
    if (arguments->help) {
        Usage({}, std::cout);
        return 0;
    }
    if (arguments->version) {
        std::cout << "kestrova-render " << KestrovaVersion << "\n";
        return 0;
    }
    try {
        return Render(*arguments);
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
}
