/*
 * Makes SynthEngine objects from one shared SoundFontFile on detached threads, with at most one in
 * flight, held as the future next_. MakeAnotherLocked starts a thread whose promise feeds next_,
 * and Take swaps that future out, first starting one when none is in flight, then waits outside
 * the lock. The following engine is begun only by MakeAnother or the next Take.
 */
#include "engine_maker.h"

#include "soundfont_file.h"
#include "synth_engine.h"

#include <thread>
#include <utility>

namespace FluidSynthService {

EngineMaker::EngineMaker(const std::string& soundFontPath, float gain, bool thinBursts,
                         Ended firstEnded, bool makeFirstNow)
    : soundFont_(std::make_shared<const SoundFontFile>(soundFontPath)), gain_(gain),
      thinBursts_(thinBursts), firstEnded_(std::move(firstEnded)) {
    if (makeFirstNow)
        MakeAnother();
}

// Never waits for a synthesizer being made: its SoundFont may be on a file
// system that stopped answering. The making thread ends on its own, or with the process.
EngineMaker::~EngineMaker() = default;

void EngineMaker::MakeAnother() {
    const std::lock_guard lock(lock_);
    MakeAnotherLocked();
}

void EngineMaker::MakeAnotherLocked() {
    if (next_.valid())
        return;
    // Exchanged out, so only the first thread started carries firstEnded_ and later ones get an
    // empty callback.
    Ended ended = std::exchange(firstEnded_, {});
    auto made = std::make_shared<std::promise<std::shared_ptr<SynthEngine>>>();
    std::future<std::shared_ptr<SynthEngine>> next = made->get_future();
    // The promise is shared and members are copied in, so the detached thread never touches the
    // maker and can outlive it.
    std::thread([made, soundFont = soundFont_, gain = gain_, thinBursts = thinBursts_,
                 ended = std::move(ended)] {
        try {
            auto engine = std::make_shared<SynthEngine>(soundFont, gain, thinBursts);
            // Reported before set_value, so the callback has run by the time Take can return this
            // engine.
            if (ended)
                ended({});
            made->set_value(std::move(engine));
        } catch (const std::exception& error) {
            if (ended)
                ended(error.what());
            made->set_exception(std::current_exception());
        }
    }).detach();
    next_ = std::move(next);
}

std::shared_ptr<SynthEngine> EngineMaker::Take() {
    std::future<std::shared_ptr<SynthEngine>> next;
    {
        const std::lock_guard lock(lock_);
        MakeAnotherLocked();
        next = std::exchange(next_, {});
    }
    try {
        return next.get();
    } catch (const std::exception& error) {
        // Rethrown as SetUpError, whatever std::exception the making thread stored.
        throw MusicService::SetUpError(error.what());
    }
}

} // namespace FluidSynthService
