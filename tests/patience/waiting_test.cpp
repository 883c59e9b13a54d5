/*
 * Tests that Await on a Flag blocks in the ordinary way unless the calling thread has installed a
 * Waiting through WaitHereWith. Then that object does the waiting, only on the installing thread
 * and only while installed, and it is not asked at all once the flag is raised. A Flag's waker
 * runs when the flag is raised, runs at once if set on an already raised flag, and does not run
 * after being cleared.
 */
#include "patience/waiting.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Counts its waits and answers them as the flag stands, without blocking.
class CountingWaiting : public Patience::Waiting {
public:
    // Returns at once, so Await's answer here depends only on whether the flag was already raised.
    bool Wait(Patience::Flag& flag, std::chrono::milliseconds) override {
        ++waits;
        return flag.IsRaised();
    }
    int waits = 0;
};

TEST(Await, BlocksWhereNoWaitingIsInstalled) {
    Patience::Flag flag;
    std::thread raiser([&flag] {
        std::this_thread::sleep_for(20ms);
        flag.Raise();
    });
    EXPECT_TRUE(Patience::Await(flag, 5s));
    raiser.join();

    Patience::Flag never;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Patience::Await(never, 50ms));
    // An elapsed time of at least the timeout shows that Await really blocked instead of returning
    // false early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(Await, WaitsAsTheThreadInstalledForAsLongAsItIsInstalled) {
    CountingWaiting counting;
    Patience::Flag flag;
    {
        const Patience::WaitHereWith installed(counting);
        EXPECT_FALSE(Patience::Await(flag, 5s));
        // A second thread must not use the installed Waiting, so this Await blocks its 10 ms and
        // the count stays at 1.
        std::thread([&flag] { EXPECT_FALSE(Patience::Await(flag, 10ms)); }).join();
        EXPECT_EQ(counting.waits, 1) << "another thread waited the installing thread's way";
        flag.Raise();
        EXPECT_TRUE(Patience::Await(flag, 5s));
        EXPECT_EQ(counting.waits, 1) << "a raised flag is not waited for";
    }
    Patience::Flag other;
    EXPECT_FALSE(Patience::Await(other, 10ms));
    EXPECT_EQ(counting.waits, 1);
}

TEST(Flag, WakesOnceRaisedAndNeverAfterTheWakerIsGone) {
    Patience::Flag flag;
    int wakes = 0;
    flag.SetWaker([&wakes] { ++wakes; });
    flag.Raise();
    EXPECT_EQ(wakes, 1);
    flag.SetWaker(nullptr);
    flag.Raise();
    EXPECT_EQ(wakes, 1);
    int late = 0;
    flag.SetWaker([&late] { ++late; });
    EXPECT_EQ(late, 1) << "a waker set on a raised flag is woken at once";
}

} // namespace
