#pragma once

#include "message_boxes.h"
#include "music_service.h"
#include "song_handle.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// A failure of the music system that the user is told of in their own words:
// Message() is the text of the box, what() the technical cause for its details.
class SoundFailure : public MusicService::Error {
public:
    SoundFailure(std::string message, const std::string& cause)
        : MusicService::Error(cause), message_(std::move(message)) {}
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

// Owns the music system's objects for the whole run and turns one MIDI file at
// a time into a song. Set-up failures are caught here and reported to the user;
// every other failure of the music system passes to the caller as
// MusicService::Error.
//
// The output can go while the program runs (a sound server restarts, a device
// is unplugged). The window asks OutputLost while a song plays, and PlayMusic
// opens a lost output afresh before it plays. While nothing plays the output
// rests, closed: from set-up and STOP until a file is chosen or PLAY. Opening
// and closing it never hold up the caller, but for PlayMusic, which waits for
// the output at most MusicService::OutputPatience.
//
// The music system may go on setting itself up after InitDirectMusic has
// returned (reading the SoundFont's instruments): the window hears when that
// has ended, and CheckDirectMusic then tells it how it went.
class Dx7DSndSupport {
public:
    using RootFactory = std::function<std::shared_ptr<MusicService::Root>()>;

    static constexpr const char* ProgramTitle = "Kestrova";

    Dx7DSndSupport(RootFactory rootFactory, MessageBoxes& messages);
    ~Dx7DSndSupport();
    Dx7DSndSupport(const Dx7DSndSupport&) = delete;
    Dx7DSndSupport& operator=(const Dx7DSndSupport&) = delete;

    // Begins what InitDirectSound spends its time on, on a thread of its own: making the music
    // system and opening the output to learn that there is one. A program calls it before it
    // builds its window, so that the two run at once. InitDirectSound then takes what was made,
    // waiting for it if need be, and reports a failure with the same box as when it does the
    // work itself. (The SoundFont is not read ahead with it: on two cores that reading slowed
    // the window's build more than it saved.)
    void PrepareSetUp();
    bool InitDirectSound(MusicService::WindowHandle hWnd, const std::int32_t& level);
    void ReleaseDirectSound();
    bool InitDirectMusic();
    // The window is up: a music system that held back the rest of its set-up
    // (reading the SoundFont) begins it now. Never waits.
    void BeginSetUp();
    void ReleaseDirectMusic();
    // Called once, from any thread, when a set-up that went on after
    // InitDirectMusic returned has ended; nullptr stops the calls. Never called
    // after this returns with nullptr.
    void SetSetUpListener(std::function<void()> ended);
    // False, after the warning a failed InitDirectMusic gives, when the set-up
    // that went on has failed: the music system is released. True while it goes
    // on or once it has succeeded.
    bool CheckDirectMusic();

    SongHandle LoadMusic(const std::string& path);
    // Why the last LoadMusic gave an empty handle, in English.
    const std::string& LoadFailure() const { return loadFailure_; }
    // Reads the song at path and its instruments ahead of PLAY, off the caller's
    // thread, for the LoadMusic of the same file that follows. Only a hint:
    // whatever fails here fails again, and is reported, there.
    void PrepareMusic(const std::string& path);
    bool UnloadMusic(SongHandle& song);
    // Throws SoundFailure with SoundOutputCannotBeOpened when no output could be
    // opened, or none was open within MusicService::OutputPatience.
    bool PlayMusic(SongHandle& song, const std::int32_t& repeats);
    bool StopMusic(SongHandle& song);
    bool SetMusicVolume(std::int32_t volume);
    // Moves the song PLAY started to `fromStart` in its own time; false when
    // nothing plays or the music system cannot seek.
    bool SeekMusic(const SongHandle& song, std::chrono::microseconds fromStart);
    // How fast songs play, 0.5 to 2, their pitch kept; false when the music
    // system cannot change it.
    bool SetMusicRate(double rate);
    // Where the song PLAY started stands; nothing when it does not play.
    std::optional<MusicService::PlayPosition> MusicPosition(const SongHandle& song) const;
    // Zero when there is no song, or its length cannot be told.
    std::chrono::microseconds MusicLength(const SongHandle& song) const;
    bool OutputLost() const;

    static constexpr const char* SoundOutputCannotBeOpened = "サウンド出力を開けません。";

    // Read-only views of the module state, for the window and tests.
    bool HasSoundDevice() const { return SoundDevice != nullptr; }
    bool HasPerformance() const { return Performance != nullptr; }
    bool HasLoader() const { return Loader != nullptr; }

private:
    // The music system's root (root, or one made now) and a sound device from it, or why
    // making them failed.
    struct Prepared {
        std::shared_ptr<MusicService::Root> root;
        std::shared_ptr<MusicService::SoundDevice> soundDevice;
        std::exception_ptr failure;
    };
    static std::shared_ptr<MusicService::Root> CreateRoot(const RootFactory& factory);
    static Prepared MakeSoundDevice(std::shared_ptr<MusicService::Root> root,
                                    const RootFactory& factory);
    void CreateRootIfNone();
    void ListenToSetUp();
    std::uint64_t ForgetSetUp();
    const std::shared_ptr<MusicService::Performance>& RequirePerformance() const;
    // Opens a resting or lost output for PLAY.
    void WakeOutput();

    RootFactory rootFactory_;
    MessageBoxes& messages_;
    std::string loadFailure_;

    // What the performance's set-up thread tells; Shared so that a performance
    // released while it is busy reaches nothing.
    struct SetUp {
        std::mutex lock;
        std::function<void()> listener;     // under lock
        std::optional<std::string> failure; // under lock: why the set-up failed
        std::uint64_t performance = 0;      // under lock: the number of the one listened to
    };
    std::shared_ptr<SetUp> setUp_ = std::make_shared<SetUp>();
    // Waited for when the module goes, if never taken: the set-up thread holds the music system.
    std::future<Prepared> preparing_;

    std::shared_ptr<MusicService::Root> DxRoot;
    std::shared_ptr<MusicService::SoundDevice> SoundDevice;
    std::shared_ptr<MusicService::Performance> Performance;
    std::shared_ptr<MusicService::Loader> Loader;
};
