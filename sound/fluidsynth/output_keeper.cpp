#include "output_keeper.h"

#include "fluid_handles.h"
#include "fluid_log.h"
#include "patience/waiting.h"
#include "sound/music_service.h"
#include "sound/smf/smf_song.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace FluidSynthService {

namespace {

using Clock = std::chrono::steady_clock;

// 512 frames at 44.1 kHz is 11.6 ms a buffer: PLAY is heard at once and the
// PulseAudio driver keeps up on a busy machine.
constexpr int PeriodFrames = 512;
constexpr int PeriodCount = 2;

// How long a driver's deletion is waited for before the next output opens: a
// driver that answers goes in a few milliseconds, and an ALSA device is then
// free for the next; one stuck on a frozen server is left to its own thread.
constexpr std::chrono::milliseconds RetirePatience{250};
// How long the keeper's end waits for its thread, which may be stuck connecting:
// time enough to connect to a sound server that answers.
constexpr std::chrono::milliseconds EndPatience{200};

SettingsPtr OutputSettings(const char* driver) {
    SettingsPtr settings(new_fluid_settings());
    if (!settings)
        throw MusicService::Error("cannot create FluidSynth settings");
    fluid_settings_setstr(settings.get(), "audio.driver", driver);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", Smf::SampleRate);
    fluid_settings_setint(settings.get(), "audio.period-size", PeriodFrames);
    fluid_settings_setint(settings.get(), "audio.periods", PeriodCount);
    fluid_settings_setstr(settings.get(), "audio.sample-format", "float");
    fluid_settings_setstr(settings.get(), "audio.pulseaudio.media-role", "music");
    return settings;
}

bool IsSocket(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The PulseAudio client library starts a server of its own when it finds none
// running; a music player has no business doing that. So the PulseAudio
// output is only tried when a server was named or its socket is there.
bool PulseServerRunning() {
    if (std::getenv("PULSE_SERVER"))
        return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && IsSocket(std::string(runtime) + "/pulse/native"))
        return true;
    return IsSocket("/run/user/" + std::to_string(::getuid()) + "/pulse/native") ||
           IsSocket("/run/pulse/native") || IsSocket("/var/run/pulse/native");
}

// SDL2 output needs SDL's audio set up by its user, for as long as it plays.
// An output's SDL is set up on the keeper's thread and may be let go on a
// retiring one: SDL's own count of its users is not safe across threads.
class SdlAudio {
public:
    SdlAudio() = default;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    ~SdlAudio() { Quit(); }

    // Returns the reason when SDL's audio cannot be set up, else "".
    std::string Init(bool avoidPulseAudio) {
        const std::lock_guard lock(Lock());
        // SDL's own PulseAudio output would start a server where none runs.
        if (avoidPulseAudio)
            SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire,alsa,jack,sndio,oss");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return SDL_GetError();
        initialised_ = true;
        return {};
    }

    void Quit() {
        const std::lock_guard lock(Lock());
        if (std::exchange(initialised_, false))
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    bool initialised_ = false;
};

} // namespace

// What one driver calls back into. A driver that has been retired finds no
// client here any more, and renders silence if it ever wakes up again.
struct OutputKeeper::Link {
    explicit Link(DriverClient* client) : client(client) {}

    // No render reaches the client once this returns.
    void Cut() {
        // The driver announces a render before it looks at the client, and
        // this withdraws the client before it looks at the driver (both
        // sequentially consistent): a render that still saw the client is seen
        // here, and waited for.
        client.store(nullptr);
        while (rendering.load())
            std::this_thread::yield();
    }

    std::atomic<DriverClient*> client;
    std::atomic<bool> rendering{false};
    // When the driver last asked for sound, in Clock ticks.
    std::atomic<Clock::rep> lastRender{Clock::now().time_since_epoch().count()};
    static_assert(std::atomic<Clock::rep>::is_always_lock_free);
};

struct OutputKeeper::Output {
    std::shared_ptr<Link> link;
    SdlAudio sdl;
    SettingsPtr settings;
    AudioDriverPtr driver; // last: stopped before anything it uses goes
};

struct OutputKeeper::Shared {
    std::mutex lock;
    std::condition_variable changed;
    // All under lock.
    DriverClient* client = nullptr; // none once the keeper is gone
    bool stopping = false;
    bool wantOpen = false;
    bool freshAsked = false;
    std::uint64_t asked = 0;    // requests made
    std::uint64_t answered = 0; // the last request carried out
    bool open = false;
    std::string failure;        // why the last output asked for did not open
    std::shared_ptr<Link> link; // the link of the output being opened, or open
    bool ended = false;         // the keeper's thread has ended
    // Raised once the request they name has been carried out.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Patience::Flag>>> awaited;
};

OutputKeeper::OutputKeeper(DriverClient& client) : shared_(std::make_shared<Shared>()) {
    shared_->client = &client;
    worker_ = std::thread([shared = shared_] { Run(shared); });
}

OutputKeeper::~OutputKeeper() {
    std::shared_ptr<Link> link;
    {
        const std::lock_guard lock(shared_->lock);
        shared_->stopping = true;
        shared_->client = nullptr;
        link = shared_->link;
    }
    shared_->changed.notify_all();
    if (link)
        link->Cut();
    std::unique_lock lock(shared_->lock);
    if (shared_->changed.wait_for(lock, EndPatience, [&] { return shared_->ended; })) {
        lock.unlock();
        worker_.join();
    } else {
        // Stuck connecting to a frozen server: it ends with the process.
        worker_.detach();
    }
}

void OutputKeeper::Open() {
    Ask(true, false);
}

void OutputKeeper::Close() {
    Ask(false, false);
}

void OutputKeeper::Reopen() {
    Ask(true, true);
}

void OutputKeeper::Ask(bool open, bool fresh) {
    {
        const std::lock_guard lock(shared_->lock);
        if (shared_->wantOpen == open && !fresh)
            return;
        shared_->wantOpen = open;
        shared_->freshAsked = shared_->freshAsked || fresh;
        ++shared_->asked;
    }
    shared_->changed.notify_all();
}

void OutputKeeper::Await(std::chrono::milliseconds patience) {
    auto answered = std::make_shared<Patience::Flag>();
    {
        const std::lock_guard lock(shared_->lock);
        if (shared_->answered >= shared_->asked)
            answered->Raise();
        else
            shared_->awaited.emplace_back(shared_->asked, answered);
    }
    if (!Patience::Await(*answered, patience))
        throw TimedOut(patience);
    const std::lock_guard lock(shared_->lock);
    if (shared_->wantOpen && !shared_->open)
        throw MusicService::Error(shared_->failure);
}

MusicService::Error OutputKeeper::TimedOut(std::chrono::milliseconds patience) {
    return MusicService::Error("no audio output opened within " + std::to_string(patience.count()) +
                               " ms: the sound server does not answer");
}

bool OutputKeeper::Lost() {
    std::shared_ptr<Link> link;
    {
        const std::lock_guard lock(shared_->lock);
        if (!shared_->wantOpen || shared_->answered != shared_->asked)
            return false;
        if (!shared_->open)
            return true;
        link = shared_->link;
    }
    if (!link || link->rendering.load())
        return false;
    const Clock::duration quiet =
        Clock::now().time_since_epoch() - Clock::duration(link->lastRender.load());
    return quiet > SilenceMeansLost;
}

// The keeper's thread: carries out the last request, again and again.
void OutputKeeper::Run(const std::shared_ptr<Shared>& shared) {
    std::unique_ptr<Output> output;
    std::unique_lock lock(shared->lock);
    for (;;) {
        shared->changed.wait(lock,
                             [&] { return shared->stopping || shared->asked != shared->answered; });
        if (shared->stopping)
            break;
        const std::uint64_t request = shared->asked;
        const bool wantOpen = shared->wantOpen;
        const bool fresh = std::exchange(shared->freshAsked, false);
        const bool retire = output && (!wantOpen || fresh);
        std::shared_ptr<Link> link;
        // Known to the keeper's end before the driver can call it.
        if (wantOpen && (!output || fresh))
            link = std::make_shared<Link>(shared->client);
        if (retire || link)
            shared->link = link;
        lock.unlock();

        if (retire)
            Retire(std::move(output), RetirePatience);
        std::string failure;
        if (link) {
            try {
                output = OpenOutput(link);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }

        lock.lock();
        if (link && !output && shared->link == link)
            shared->link.reset();
        shared->open = output != nullptr;
        shared->failure = failure;
        shared->answered = request;
        shared->changed.notify_all();
        std::erase_if(shared->awaited, [&](const auto& awaited) {
            if (awaited.first > request)
                return false;
            awaited.second->Raise();
            return true;
        });
    }
    lock.unlock();
    // Nothing opens after it: the driver's deletion is not waited for.
    if (output)
        Retire(std::move(output), {});
    lock.lock();
    shared->ended = true;
    shared->changed.notify_all();
}

std::unique_ptr<OutputKeeper::Output> OutputKeeper::OpenOutput(const std::shared_ptr<Link>& link) {
    CaptureFluidLog();
    auto output = std::make_unique<Output>();
    output->link = link;
    std::vector<std::string> failures;
    const bool pulseRunning = PulseServerRunning();
    for (std::string driver : {"pulseaudio", "alsa", "sdl2"}) {
        if (driver == "pulseaudio" && !pulseRunning) {
            failures.push_back("pulseaudio: no server running");
            continue;
        }
        if (driver == "sdl2") {
            if (auto reason = output->sdl.Init(!pulseRunning); !reason.empty()) {
                failures.push_back("sdl2: " + reason);
                continue;
            }
        }
        TakeFluidError();
        auto settings = OutputSettings(driver.c_str());
        // A new driver's first render comes a period after it opens, not at once.
        link->lastRender.store(Clock::now().time_since_epoch().count());
        AudioDriverPtr opened(new_fluid_audio_driver2(settings.get(), Callback, link.get()));
        if (opened) {
            output->settings = std::move(settings);
            output->driver = std::move(opened);
            return output;
        }
        std::string reason = TakeFluidError();
        if (reason.empty() && driver == "sdl2")
            reason = SDL_GetError();
        failures.push_back(driver + ": " + (reason.empty() ? "cannot be opened" : reason));
    }
    std::string message = "no audio output could be opened";
    for (std::size_t i = 0; i < failures.size(); ++i)
        message += (i == 0 ? " (" : "; ") + failures[i];
    throw MusicService::Error(message + ")");
}

// Deleting a driver joins its thread, which a frozen server keeps stuck in a
// write: that wait is left to a thread of its own.
void OutputKeeper::Retire(std::unique_ptr<Output> output, std::chrono::milliseconds patience) {
    output->link->Cut();
    auto deleted = std::make_shared<std::promise<void>>();
    auto done = deleted->get_future();
    try {
        std::thread([output = std::move(output), deleted]() mutable {
            output.reset();
            deleted->set_value();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the driver was deleted here, with the task that
        // could not be handed over.
        return;
    }
    done.wait_for(patience);
}

int OutputKeeper::Callback(void* data, int frames, int effectCount, float* effects[], int outCount,
                           float* out[]) noexcept {
    for (int i = 0; i < effectCount; ++i)
        std::fill_n(effects[i], frames, 0.0f);
    for (int i = 2; i < outCount; ++i)
        std::fill_n(out[i], frames, 0.0f);
    auto* link = static_cast<Link*>(data);
    link->rendering.store(true);
    link->lastRender.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    DriverClient* client = link->client.load();
    if (client && outCount >= 2) {
        client->RenderForDriver(out[0], out[1], frames);
    } else {
        for (int i = 0; i < std::min(outCount, 2); ++i)
            std::fill_n(out[i], frames, 0.0f);
    }
    link->lastRender.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    link->rendering.store(false);
    return FLUID_OK;
}

} // namespace FluidSynthService
