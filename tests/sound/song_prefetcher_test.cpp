#include "offline_service.h"
#include "sound/fluidsynth/fluid_segment.h"
#include "sound/fluidsynth/song_prefetcher.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <system_error>
#include <thread>

using namespace SmfBuilder;
using FluidSynthService::FluidLoader;
using FluidSynthService::SongPrefetcher;
using Clock = std::chrono::steady_clock;

namespace {

// Two seconds of an organ chord.
const Bytes Chord = Song({At(0, Program(0, 19)), At(0, NoteOn(0, 60, 80)), At(0, NoteOn(0, 64, 80)),
                          At(0, NoteOn(0, 67, 80)), At(384, NoteOff(0, 60)), At(0, NoteOff(0, 64)),
                          At(0, NoteOff(0, 67)), At(0, EndOfTrack())});

// Holds back whoever waits on it until opened, as a network mount that stopped
// answering holds back a read. Never for longer than a few seconds, so that a
// program that does wait for it fails the test rather than hanging it.
class Gate {
public:
    ~Gate() { Open(); }
    void Open() {
        {
            const std::lock_guard lock(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(lock_);
        opened_.wait_for(lock, std::chrono::seconds(3), [&] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Reads songs as the loader does, except the file `hung`, whose read waits for the gate.
SongPrefetcher::Read ReadHangingOn(const std::string& hung, const std::shared_ptr<Gate>& gate) {
    return [hung, gate](const std::string& path) {
        if (path == hung)
            gate->Wait();
        return FluidLoader::ReadSegment(path);
    };
}

// Until every thread that read through the gate has ended, so that none outlives the test.
void OpenAndWaitForReaders(std::shared_ptr<Gate>& gate) {
    gate->Open();
    std::weak_ptr<Gate> held = gate;
    gate.reset();
    while (!held.expired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

bool Sounds(FluidParts& parts, const std::shared_ptr<MusicService::Segment>& segment) {
    parts.performance->PlaySegment(segment, 0, 0);
    return Rms(parts.Render(0.5)) > 0.01;
}

class SongReadAheadOnAHungMount : public ::testing::Test {
protected:
    void TearDown() override { OpenAndWaitForReaders(gate); }

    SongFolder folder;
    FluidParts parts;
    std::string hung = folder.Write("hung.mid", Chord);
    std::string local = folder.Write("local.mid", Chord);
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

// A file on a mount that stopped answering is clicked, then a local one: PLAY
// of the local one finds it read, whatever the first read does.
TEST_F(SongReadAheadOnAHungMount, PlayOfAnotherFileDoesNotWaitForIt) {
    SongPrefetcher prefetcher(ReadHangingOn(hung, gate));
    prefetcher.Prefetch(hung, parts.performance);
    prefetcher.Prefetch(local, parts.performance);
    // PLAY comes once the local song's organ is read, as a person's would.
    const auto chosen = Clock::now();
    while (parts.performance->PinsOf({0, 19}) == 0 && Since(chosen).count() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const auto play = Clock::now();
    auto segment = prefetcher.Take(local);
    EXPECT_LT(Since(play).count(), 100);
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(Sounds(parts, segment));
}

// PLAY of the hung file itself gives up in time, with the file's name, and
// finds the song once the mount answers again.
TEST_F(SongReadAheadOnAHungMount, PlayOfItGivesUpAfterThePatience) {
    SongPrefetcher prefetcher(ReadHangingOn(hung, gate), std::chrono::milliseconds(200));
    prefetcher.Prefetch(hung, parts.performance);
    const auto play = Clock::now();
    try {
        prefetcher.Take(hung);
        ADD_FAILURE() << "a hung read gave a song";
    } catch (const MusicService::Error& error) {
        EXPECT_NE(std::string(error.what()).find(hung), std::string::npos) << error.what();
    }
    EXPECT_LT(Since(play).count(), 2000);

    gate->Open();
    std::shared_ptr<FluidSynthService::FluidSegment> segment;
    // A read that answers may still take longer than this patience on a busy machine.
    for (int attempt = 0; attempt < 50 && !segment; ++attempt) {
        try {
            segment = prefetcher.Take(hung);
            break;
        } catch (const MusicService::Error&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(Sounds(parts, segment));
}

// Closing the window drops the loader: it leaves the hung thread behind.
TEST_F(SongReadAheadOnAHungMount, QuittingDoesNotWaitForIt) {
    auto prefetcher = std::make_unique<SongPrefetcher>(ReadHangingOn(hung, gate));
    prefetcher->Prefetch(hung, parts.performance);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto quit = Clock::now();
    prefetcher.reset();
    EXPECT_LT(Since(quit).count(), 1000);
}

// With no thread to spare nothing is read, not even by PLAY on its own thread:
// PLAY says so at once.
TEST(SongReadAheadWithoutAThread, PlaySaysSoAtOnce) {
    SongFolder folder;
    FluidParts parts;
    FluidLoader loader;
    int startsTried = 0;
    loader.Prefetcher().Workers().SetStartThread([&](std::function<void()>) {
        ++startsTried;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    const auto path = folder.Write("song.mid", Chord);
    loader.Prefetch(path, parts.performance);
    EXPECT_EQ(startsTried, 1);

    const auto play = Clock::now();
    EXPECT_THROW(loader.LoadSegment(path), MusicService::Error);
    EXPECT_LT(Since(play).count(), 2000) << "PLAY waited for a read that never started";
}

// PLAY, STOP, PLAY: the second PLAY finds the song read for the first, and
// reads the file again only once it has changed.
TEST(SongKeptForTheNextPlay, IsReadAgainOnlyWhenTheFileChanged) {
    SongFolder folder;
    FluidParts parts;
    const auto path = folder.Write("song.mid", Chord);
    int reads = 0;
    SongPrefetcher prefetcher([&reads](const std::string& file) {
        ++reads;
        return FluidLoader::ReadSegment(file);
    });
    prefetcher.Prefetch(path, parts.performance);
    auto first = prefetcher.Take(path);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Sounds(parts, first));
    first.reset();

    auto second = prefetcher.Take(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(Sounds(parts, second));

    // Another size: the stamp differs whatever the clock's resolution.
    folder.Write("song.mid", Song({At(0, Program(0, 0)), At(0, NoteOn(0, 60, 80)),
                                   At(192, NoteOff(0, 60)), At(0, EndOfTrack())}));
    auto third = prefetcher.Take(path);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(reads, 2);
    EXPECT_NE(third->Song(), second->Song());
}

} // namespace
