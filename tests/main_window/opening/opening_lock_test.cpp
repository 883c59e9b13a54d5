/*
 * Checks OpeningLock, which lets one start at a time hold a lock in a folder. A later start waits
 * up to its patience for the holder, and WaitedForAnotherStart reports whether it had to wait.
 * Each test gets a fresh temporary folder for the lock, and Free probes it with zero patience.
 */
#include "main_window/opening/opening_lock.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

class OpeningLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kestrova-lock.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Whether a start coming now would find the lock free.
    bool Free() const { return !OpeningLock(folder, 0ms).WaitedForAnotherStart(); }

    std::string folder;
};

TEST_F(OpeningLockTest, AStartAloneNeitherWaitsNorLetsAnotherInUntilItReleases) {
    OpeningLock first(folder, 1s);
    EXPECT_FALSE(first.WaitedForAnotherStart());
    EXPECT_FALSE(Free());
    first.Release();
    EXPECT_TRUE(Free());
}

TEST_F(OpeningLockTest, AStartAtTheSameMomentWaitsForTheFirstThenHoldsIt) {
    // Kept in an optional so the other thread can destroy it, which must free the lock as Release
    // does; the second start, patient for 5s, takes it after about 100ms.
    std::optional<OpeningLock> first(std::in_place, folder, 1s);
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        first.reset();
    });
    OpeningLock second(folder, 5s);
    releaser.join();
    EXPECT_TRUE(second.WaitedForAnotherStart());
    EXPECT_FALSE(Free());
}

TEST_F(OpeningLockTest, AStartHeldUpPastItsPatienceGoesOnAlone) {
    OpeningLock stuck(folder, 1s);
    const auto started = std::chrono::steady_clock::now();
    // This start gives up after 100ms without taking the lock, so once stuck releases, the lock is
    // free.
    OpeningLock second(folder, 100ms);
    EXPECT_TRUE(second.WaitedForAnotherStart());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
    stuck.Release();
    EXPECT_TRUE(Free()) << "the one that gave up holds nothing";
}

// An empty folder, or one that does not exist, leaves no place for the lock, so no start waits.
TEST_F(OpeningLockTest, WithoutARuntimeFolderEveryStartGoesOnAlone) {
    OpeningLock first("", 1s);
    OpeningLock second("", 1s);
    EXPECT_FALSE(second.WaitedForAnotherStart());
    OpeningLock nowhere(folder + "/missing", 1s);
    EXPECT_FALSE(nowhere.WaitedForAnotherStart());
}

} // namespace
