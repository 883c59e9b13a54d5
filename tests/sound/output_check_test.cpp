#include "sound/fluidsynth/live_sound_device.h"
#include "sound/fluidsynth/output_check.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using FluidSynthService::LiveSoundDevice;
using FluidSynthService::OutputCheck;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// What the check's Await threw, or "" when the output opened.
std::string FailureOfCheck(OutputCheck& check, std::chrono::milliseconds patience) {
    try {
        check.Await(patience);
        return {};
    } catch (const MusicService::Error& error) {
        return error.what();
    }
}

class OutputCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder_);
        // No ALSA device and no SDL output: only the sound server named below could answer.
        std::ofstream(folder_ / "asound.conf").flush();
        ::setenv("ALSA_CONFIG_PATH", (folder_ / "asound.conf").c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "none", 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void NameServer(const std::filesystem::path& socket) {
        ::setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
    }

    const std::filesystem::path folder_ = std::filesystem::temp_directory_path() /
                                          ("kestrova-output-check-" + std::to_string(::getpid()));
};

} // namespace

// The copy opens the output as the program's device would: where none opens,
// its answer is the device's own failure, word for word.
TEST_F(OutputCheckTest, WhereNoOutputOpensItSaysWhatOpeningHereSays) {
    NameServer(folder_ / "no-such-socket");
    auto check = OutputCheck::Start();
    ASSERT_NE(check, nullptr);
    const std::string failure = FailureOfCheck(*check, 10s);

    std::string here;
    try {
        LiveSoundDevice device;
    } catch (const MusicService::Error& error) {
        here = error.what();
    }
    EXPECT_THAT(here, StartsWith("no audio output could be opened (pulseaudio: "));
    EXPECT_EQ(failure, here);
    // Asked again, the same answer.
    EXPECT_EQ(FailureOfCheck(*check, 0ms), here);
}

// A server that takes the connection and never answers (a frozen one) holds
// the copy, never its caller: the wait ends at its patience, and the copy with
// the check.
TEST_F(OutputCheckTest, AServerThatNeverAnswersEndsTheWaitAtItsPatience) {
    const std::filesystem::path socketPath = folder_ / "native";
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    NameServer(socketPath);

    auto check = OutputCheck::Start();
    ASSERT_NE(check, nullptr);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_THAT(
        FailureOfCheck(*check, 300ms),
        HasSubstr("no audio output opened within 300 ms: the sound server does not answer"));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    check.reset();
    ::close(server);
}
