#include "workers.h"

#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace Patience {

struct Workers::Shared {
    std::mutex lock;
    std::size_t most = 0;
    std::size_t threads = 0;                      // under lock: alive
    std::map<std::string, std::deque<Work>> keys; // under lock: work waiting, by key
    std::map<std::string, bool> running;          // under lock: a thread works on the key
    bool closed = false;                          // under lock: the owner has gone
    StartThread start = [](Work work) { std::thread(std::move(work)).detach(); };
};

Workers::Workers(std::size_t threads) : shared_(std::make_shared<Shared>()) {
    shared_->most = threads == 0 ? 1 : threads;
}

Workers::~Workers() {
    const std::lock_guard lock(shared_->lock);
    shared_->closed = true;
    shared_->keys.clear();
}

void Workers::SetStartThread(StartThread start) {
    const std::lock_guard lock(shared_->lock);
    shared_->start = std::move(start);
}

std::size_t Workers::Threads() const {
    const std::lock_guard lock(shared_->lock);
    return shared_->threads;
}

bool Workers::Start(const std::string& key, Work work) {
    StartThread start;
    {
        const std::lock_guard lock(shared_->lock);
        auto& waiting = shared_->keys[key];
        if (waiting.size() >= MostWaitingPerKey)
            return false;
        waiting.push_back(std::move(work));
        // A thread that runs this key's work, or one that will come free, takes it.
        if (shared_->running[key] || shared_->threads >= shared_->most)
            return true;
        ++shared_->threads;
        start = shared_->start;
    }
    try {
        start([shared = shared_] { Run(shared); });
        return true;
    } catch (const std::system_error&) {
        const std::lock_guard lock(shared_->lock);
        --shared_->threads;
        // Run by a thread alive now, when there is one; else by none.
        if (shared_->threads > 0)
            return true;
        auto found = shared_->keys.find(key);
        if (found != shared_->keys.end() && !found->second.empty())
            found->second.pop_back();
        return false;
    }
}

// Takes the work of one key after another, until none is left that no other
// thread runs.
void Workers::Run(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->lock);
    for (;;) {
        auto next = shared->keys.end();
        for (auto it = shared->keys.begin(); it != shared->keys.end(); ++it) {
            if (!it->second.empty() && !shared->running[it->first]) {
                next = it;
                break;
            }
        }
        if (next == shared->keys.end()) {
            --shared->threads;
            return;
        }
        const std::string key = next->first;
        shared->running[key] = true;
        for (;;) {
            auto found = shared->keys.find(key);
            if (found == shared->keys.end() || found->second.empty())
                break;
            Work work = std::move(found->second.front());
            found->second.pop_front();
            lock.unlock();
            try {
                work();
            } catch (...) {
                // The work reports its own failures; a stray one must not end the program.
            }
            // Released before the lock is taken: what it holds may itself take locks.
            work = nullptr;
            lock.lock();
        }
        shared->running.erase(key);
        shared->keys.erase(key);
    }
}

} // namespace Patience
