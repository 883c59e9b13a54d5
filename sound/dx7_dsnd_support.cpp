/*
 * Owns the music system's root, sound device, performance and loader, and takes them through
 * set-up, songs and release. Set-up runs in a fixed order: PrepareSetUp may make the root and
 * device on an async thread, InitDirectSound takes that result or makes it inline, and
 * InitDirectMusic then builds the performance and loader on that device. Set-up that the
 * performance finishes later reports through the shared SetUp record, tagged with a performance
 * number so that reports from a released performance are dropped. Songs are segments loaded,
 * played, stopped and unloaded through the performance, while the output rests between them and
 * WakeOutput reopens it before PLAY.
 */
#include "dx7_dsnd_support.h"

#include <exception>
#include <filesystem>
#include <string>
#include <utility>

namespace {

// Box texts for the three set-up failures; the technical cause from the exception goes into the
// box's details.
constexpr const char* DirectSoundUnavailable = "DirectSoundは利用できません。";
constexpr const char* DirectSoundNotInitialised = "DirectSoundが初期化されていません。";
constexpr const char* DirectMusicUnavailable = "DirectMusicは利用できません。";

} // namespace

Dx7DSndSupport::Dx7DSndSupport(RootFactory rootFactory, MessageBoxes& messages)
    : rootFactory_(std::move(rootFactory)), messages_(messages) {}

// Drop the objects in the order the music system expects even when the caller
// never released them (an exception during shut-down, a test that stops early).
Dx7DSndSupport::~Dx7DSndSupport() {
    // Loader first and root last: each object goes before the one it was made from or plays
    // through.
    Loader.reset();
    Performance.reset();
    SoundDevice.reset();
    DxRoot.reset();
}

// Turns a factory that returns null into an exception, so each caller handles it in the catch it
// already has.
std::shared_ptr<MusicService::Root> Dx7DSndSupport::CreateRoot(const RootFactory& factory) {
    auto root = factory();
    if (!root) {
        throw MusicService::Error("the music system could not be created");
    }
    return root;
}

void Dx7DSndSupport::CreateRootIfNone() {
    if (!DxRoot) {
        DxRoot = CreateRoot(rootFactory_);
    }
}

// Never throws, since it runs on PrepareSetUp's async thread as well as inline. A root made before
// CreateSoundDevice fails stays in `root` beside the failure.
Dx7DSndSupport::Prepared Dx7DSndSupport::MakeSoundDevice(std::shared_ptr<MusicService::Root> root,
                                                         const RootFactory& factory) {
    Prepared made{std::move(root), nullptr, nullptr};
    try {
        if (!made.root) {
            made.root = CreateRoot(factory);
        }
        made.soundDevice = made.root->CreateSoundDevice({});
    } catch (...) {
        made.failure = std::current_exception();
    }
    return made;
}

// A preparation pending or not yet taken, or a device already made, makes this a no-op, so two
// calls start one thread.
void Dx7DSndSupport::PrepareSetUp() {
    if (preparing_.valid() || SoundDevice) {
        return;
    }
    // Copies of the root and factory are captured, so the thread reads no member. The std::async
    // future waits for the thread when it is destroyed.
    preparing_ = std::async(std::launch::async, [root = DxRoot, factory = rootFactory_] {
        return MakeSoundDevice(root, factory);
    });
}

bool Dx7DSndSupport::InitDirectSound(MusicService::WindowHandle hWnd, const std::int32_t& level) {
    try {
        // Waiting for a prepared device is bounded by the output's own patience, as making
        // it here is, and comes before any window shows.
        Prepared made =
            preparing_.valid() ? preparing_.get() : MakeSoundDevice(DxRoot, rootFactory_);
        // Kept before the failure is checked, so a root whose device failed is reused by the next
        // attempt instead of being made again.
        DxRoot = std::move(made.root);
        if (made.failure) {
            std::rethrow_exception(made.failure);
        }
        SoundDevice = std::move(made.soundDevice);
        SoundDevice->SetCooperativeLevel(hWnd, level);
        // Opened to know that there is an output; closed again until a song is
        // chosen, so that a program with nothing to play keeps no stream running.
        SoundDevice->Rest();
        return true;
    } catch (const std::exception& error) {
        messages_.ShowMessage(MessageIcon::Warning, ProgramTitle, DirectSoundUnavailable,
                              error.what());
        // Leaves no device behind, so a later InitDirectMusic warns and returns false.
        ReleaseDirectSound();
        return false;
    }
}

void Dx7DSndSupport::ReleaseDirectSound() {
    SoundDevice.reset();
}

bool Dx7DSndSupport::InitDirectMusic() {
    if (!SoundDevice) {
        messages_.ShowMessage(MessageIcon::Warning, ProgramTitle, DirectSoundNotInitialised);
        return false;
    }
    try {
        // A second call first closes the earlier performance and loader; ReleaseDirectMusic also
        // voids what that performance still reports about its set-up.
        if (Performance || Loader) {
            ReleaseDirectMusic();
        }
        // Makes the root only when none exists yet.
        CreateRootIfNone();
        Performance = DxRoot->CreatePerformance();
        Performance->InitPerformance(SoundDevice, 0);
        Performance->SetPort(-1, 80);
        Loader = DxRoot->CreateLoader();
        // The working directory is read once, here.
        Loader->SetSearchDirectory(std::filesystem::current_path().string());
        // Listening starts only once the new performance exists, under a new number taken by
        // ForgetSetUp.
        ListenToSetUp();
        return true;
    } catch (const std::exception& error) {
        messages_.ShowMessage(MessageIcon::Warning, ProgramTitle, DirectMusicUnavailable,
                              error.what());
        // Not trapped again: a failure here reaches our caller.
        ReleaseDirectMusic();
        return false;
    }
}

void Dx7DSndSupport::BeginSetUp() {
    if (Performance) {
        Performance->BeginSetUp();
    }
}

void Dx7DSndSupport::ReleaseDirectMusic() {
    // Done first: the number moves on, so a report from the performance being closed no longer
    // matches and is dropped.
    ForgetSetUp();
    // The references go even when stopping or closing down throws, so that a
    // failed release never leaves a half-closed performance behind.
    struct DropReferences {
        Dx7DSndSupport& module;
        ~DropReferences() {
            module.Performance.reset();
            module.Loader.reset();
        }
    } drop{*this};
    if (Performance) {
        Performance->StopSegment(nullptr, nullptr, 0, 0);
        Performance->CloseDown();
    }
}

// The callback holds a weak pointer and the number it was given, so it does nothing once the
// module has gone or another performance has been listened to since. Example: it was given 1,
// ReleaseDirectMusic then raised the number to 2, so its report is ignored.
void Dx7DSndSupport::ListenToSetUp() {
    const std::uint64_t performance = ForgetSetUp();
    Performance->WhenSetUp(
        [setUp = std::weak_ptr(setUp_), performance](const std::string& failure) {
            auto shared = setUp.lock();
            if (!shared)
                return;
            const std::lock_guard lock(shared->lock);
            if (shared->performance != performance)
                return;
            // An empty string means success: only a failure is stored, and the listener hears
            // either outcome.
            if (!failure.empty())
                shared->failure = failure;
            // Called with the lock held, so SetSetUpListener(nullptr) waits for a call in
            // progress; that is what keeps the listener from running after it returns.
            if (shared->listener)
                shared->listener();
        });
}

// What a released performance says of its set-up is void. Returns the number
// of the performance to come.
std::uint64_t Dx7DSndSupport::ForgetSetUp() {
    const std::lock_guard lock(setUp_->lock);
    setUp_->failure.reset();
    // Pre-increment: from the initial 0 the first call returns 1, so a number never matches one
    // handed out earlier.
    return ++setUp_->performance;
}

void Dx7DSndSupport::SetSetUpListener(std::function<void()> ended) {
    const std::lock_guard lock(setUp_->lock);
    setUp_->listener = std::move(ended);
}

bool Dx7DSndSupport::CheckDirectMusic() {
    std::optional<std::string> failure;
    {
        const std::lock_guard lock(setUp_->lock);
        // Taken and cleared in one step, so each failure is reported once.
        failure = std::exchange(setUp_->failure, std::nullopt);
    }
    if (!failure)
        return true;
    messages_.ShowMessage(MessageIcon::Warning, ProgramTitle, DirectMusicUnavailable, *failure);
    // Runs outside the lock: ForgetSetUp inside it takes the same std::mutex, which is not
    // recursive.
    ReleaseDirectMusic();
    return false;
}

const std::shared_ptr<MusicService::Performance>& Dx7DSndSupport::RequirePerformance() const {
    if (!Performance) {
        throw MusicService::Error("the music system is not set up");
    }
    return Performance;
}

SongHandle Dx7DSndSupport::LoadMusic(const std::string& path) {
    std::shared_ptr<MusicService::Segment> segment;
    // Cleared first, so LoadFailure only ever speaks of this call.
    loadFailure_.clear();
    try {
        if (!Loader) {
            throw MusicService::Error("the music system is not set up");
        }
        segment = Loader->LoadSegment(path);
    } catch (const std::exception& error) {
        loadFailure_ = error.what();
        return {};
    }
    if (!segment) {
        loadFailure_ = "the loader gave no segment for " + path;
        return {};
    }
    // Outside the try: from here on failures, including a missing performance, reach the caller as
    // exceptions and leave loadFailure_ empty.
    segment->SetStandardMidiFile();
    segment->Download(RequirePerformance());
    return {segment, nullptr};
}

void Dx7DSndSupport::PrepareMusic(const std::string& path) {
    // Only a hint, so with any object missing it quietly does nothing.
    if (!Loader || !Performance || !SoundDevice) {
        return;
    }
    try {
        Loader->Prefetch(path, Performance);
        // The output too is made ready for PLAY.
        SoundDevice->Wake();
    } catch (const std::exception&) {
        // LoadMusic and PlayMusic try again, and report what is wrong.
    }
}

bool Dx7DSndSupport::UnloadMusic(SongHandle& song) {
    if (!song.Segment) {
        return false;
    }
    // Throws when there is no performance, even though the handle holds a segment.
    const auto& performance = RequirePerformance();
    performance->StopSegment(song.Segment, song.SegmentState, 0, 0);
    song.Segment->Unload(performance);
    // Both are cleared, so a second UnloadMusic of the same handle returns false.
    song.Segment.reset();
    song.SegmentState.reset();
    return true;
}

bool Dx7DSndSupport::PlayMusic(SongHandle& song, const std::int32_t& repeats) {
    if (!song.Segment) {
        return false;
    }
    const auto& performance = RequirePerformance();
    // Done before the segment is touched: when the output cannot be opened, SoundFailure leaves
    // the song's state as it was.
    WakeOutput();
    song.Segment->SetRepeats(repeats);
    // Set on every play, so a song played again starts from the beginning with the repeats given
    // now.
    song.Segment->SetStartPoint(0);
    song.SegmentState = performance->PlaySegment(song.Segment, 0, 0);
    return true;
}

// False when there is no device at all.
bool Dx7DSndSupport::OutputLost() const {
    return SoundDevice && SoundDevice->OutputLost();
}

void Dx7DSndSupport::WakeOutput() {
    // With no device, PlayMusic goes on to play without waiting for any output.
    if (!SoundDevice) {
        return;
    }
    try {
        SoundDevice->Wake();
        // Reopened only when lost; the wait that follows is bounded by OutputPatience, and any
        // std::exception becomes SoundFailure with the user's message.
        if (OutputLost()) {
            SoundDevice->ReopenOutput();
        }
        SoundDevice->AwaitOutput(MusicService::OutputPatience);
    } catch (const std::exception& error) {
        throw SoundFailure(SoundOutputCannotBeOpened, error.what());
    }
}

bool Dx7DSndSupport::StopMusic(SongHandle& song) {
    if (!song.Segment) {
        return false;
    }
    // The segment stays loaded, so PlayMusic can start it again without LoadMusic.
    RequirePerformance()->StopSegment(song.Segment, song.SegmentState, 0, 0);
    if (SoundDevice) {
        SoundDevice->Rest();
    }
    return true;
}

std::optional<MusicService::PlayPosition>
Dx7DSndSupport::MusicPosition(const SongHandle& song) const {
    // No state means PLAY never started this song.
    if (!Performance || !song.SegmentState) {
        return std::nullopt;
    }
    return Performance->PositionOf(song.SegmentState);
}

std::chrono::microseconds Dx7DSndSupport::MusicLength(const SongHandle& song) const {
    return song.Segment ? song.Segment->Length() : std::chrono::microseconds{};
}

bool Dx7DSndSupport::SeekMusic(const SongHandle& song, std::chrono::microseconds fromStart) {
    if (!Performance || !song.SegmentState) {
        return false;
    }
    return Performance->Seek(song.SegmentState, fromStart);
}

bool Dx7DSndSupport::SetMusicRate(double rate) {
    if (!Performance) {
        return false;
    }
    return Performance->SetRate(rate);
}

bool Dx7DSndSupport::SetMusicVolume(std::int32_t volume) {
    if (!Performance) {
        return false;
    }
    // True whenever a performance exists; the volume is passed on unchecked.
    Performance->SetMasterVolume(volume);
    return true;
}
