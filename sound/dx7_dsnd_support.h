#pragma once

#include "message_boxes.h"
#include "music_service.h"
#include "song_handle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Owns the music system's objects for the whole run and turns one MIDI file at
// a time into a song. Set-up failures are caught here and reported to the user;
// every other failure of the music system passes to the caller as
// MusicService::Error.
//
// The output can go while the program runs (a sound server restarts, a device
// is unplugged). The window asks OutputLost while a song plays, and PlayMusic
// opens a lost output afresh before it plays. While nothing plays the output
// rests, closed: from set-up and STOP until a file is chosen or PLAY.
class Dx7DSndSupport {
public:
    using RootFactory = std::function<std::shared_ptr<MusicService::Root>()>;

    static constexpr const char* ProgramTitle = "Kestrova";

    Dx7DSndSupport(RootFactory rootFactory, MessageBoxes& messages);
    ~Dx7DSndSupport();
    Dx7DSndSupport(const Dx7DSndSupport&) = delete;
    Dx7DSndSupport& operator=(const Dx7DSndSupport&) = delete;

    bool InitDirectSound(MusicService::WindowHandle hWnd, const std::int32_t& level);
    void ReleaseDirectSound();
    bool InitDirectMusic();
    void ReleaseDirectMusic();

    SongHandle LoadMusic(const std::string& path);
    // Reads the song at path and its instruments ahead of PLAY, off the caller's
    // thread, for the LoadMusic of the same file that follows. Only a hint:
    // whatever fails here fails again, and is reported, there.
    void PrepareMusic(const std::string& path);
    bool UnloadMusic(SongHandle& song);
    // Throws MusicService::Error with SoundOutputCannotBeOpened when the output
    // was lost and none can be opened now.
    bool PlayMusic(SongHandle& song, const std::int32_t& repeats);
    bool StopMusic(SongHandle& song);
    bool SetMusicVolume(std::int32_t volume);
    bool OutputLost() const;

    static constexpr const char* SoundOutputCannotBeOpened = "サウンド出力を開けません。";

    // Read-only views of the module state, for the window and tests.
    bool HasSoundDevice() const { return SoundDevice != nullptr; }
    bool HasPerformance() const { return Performance != nullptr; }
    bool HasLoader() const { return Loader != nullptr; }

private:
    void CreateRootIfNone();
    const std::shared_ptr<MusicService::Performance>& RequirePerformance() const;
    // Opens a resting or lost output for PLAY.
    void WakeOutput();

    RootFactory rootFactory_;
    MessageBoxes& messages_;

    std::shared_ptr<MusicService::Root> DxRoot;
    std::shared_ptr<MusicService::SoundDevice> SoundDevice;
    std::shared_ptr<MusicService::Performance> Performance;
    std::shared_ptr<MusicService::Loader> Loader;
};
