/*
 * Tests Workers, which runs work keyed by a path on at most the given number of threads. Work
 * behind a hung path waits without holding back other paths, queued work runs once a thread frees
 * up, a key takes only MostWaitingPerKey waiting items, and Start returns false when no thread can
 * be started. Gate stands in for a read that hangs until raised.
 */
#include "patience/flag.h"
#include "patience/workers.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;
using Patience::Flag;
using Patience::Workers;

namespace {

// Work that hangs until its gate opens, as a read from a mount whose server has gone.
struct Gate {
    Flag open;
    // The 5 s limit lets hung work end even if a test never raises the gate.
    void Hang() { open.Block(5s); }
};

// Until `count` is reached, or a few seconds have passed.
bool Reaches(const std::atomic<int>& count, int wanted) {
    // 500 tries of 10 ms cap the wait at about 5 s.
    for (int i = 0; i < 500 && count.load() < wanted; ++i)
        std::this_thread::sleep_for(10ms);
    return count.load() >= wanted;
}

// Until every thread has ended, so that none outlives the test.
void WaitForNoThreads(const Workers& workers) {
    for (int i = 0; i < 500 && workers.Threads() > 0; ++i)
        std::this_thread::sleep_for(10ms);
}

TEST(Workers, OneHungPathHoldsOneThreadAndOthersGoOn) {
    auto gate = std::make_shared<Gate>();
    Workers workers(2);
    std::atomic<int> done{0};
    for (int click = 0; click < 3; ++click)
        EXPECT_TRUE(workers.Start("/hung/song.mid", [gate, &done] {
            gate->Hang();
            ++done;
        }));
    EXPECT_TRUE(workers.Start("/local/song.mid", [&done] { done += 10; }));
    EXPECT_TRUE(Reaches(done, 10)) << "the local path waited for the hung one";
    // Three hung clicks plus one local path still use no more than the two threads allowed.
    EXPECT_LE(workers.Threads(), 2u);

    gate->open.Raise();
    EXPECT_TRUE(Reaches(done, 13)) << "the hung path's work ran once it answered";
    WaitForNoThreads(workers);
}

TEST(Workers, NeverMoreThreadsThanAllowed) {
    auto gate = std::make_shared<Gate>();
    Workers workers(2);
    std::atomic<int> done{0};
    for (int path = 0; path < 5; ++path)
        EXPECT_TRUE(workers.Start("/hung/" + std::to_string(path), [gate, &done] {
            gate->Hang();
            ++done;
        }));
    // Gives the pool time to start every thread it will start, so that the count is stable.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(workers.Threads(), 2u);
    gate->open.Raise();
    EXPECT_TRUE(Reaches(done, 5)) << "work waiting for a thread was dropped";
    WaitForNoThreads(workers);
}

TEST(Workers, RefusesWorkPilingUpBehindAHungPath) {
    auto gate = std::make_shared<Gate>();
    Workers workers(2);
    EXPECT_TRUE(workers.Start("/hung", [gate] { gate->Hang(); }));
    // Lets the first work be taken by a thread, so the next MostWaitingPerKey calls wait behind it
    // and the one after them is refused.
    std::this_thread::sleep_for(20ms);
    for (std::size_t queued = 0; queued < Workers::MostWaitingPerKey; ++queued)
        EXPECT_TRUE(workers.Start("/hung", [] {}));
    EXPECT_FALSE(workers.Start("/hung", [] {}));
    gate->open.Raise();
    WaitForNoThreads(workers);
}

TEST(Workers, WithoutAThreadRefusesTheWork) {
    Workers workers(2);
    // Throws as thread creation does when the system has no thread to give. Start must catch it,
    // return false and leave the work unrun.
    workers.SetStartThread([](Workers::Work) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    bool ran = false;
    EXPECT_FALSE(workers.Start("/song", [&ran] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(workers.Threads(), 0u);
}

} // namespace
