#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Patience {

// Threads for calls that may never answer, such as a read from a network mount
// whose server has gone. At most `threads` run at once, and the work of one key
// (a path) runs on one of them at a time, in the order it was asked for, so
// that a mount that stops answering holds one thread per path and no more.
// Work beyond that waits for a thread to come free. Nobody joins the threads: they
// end once no work is left, and a thread stuck in the file system ends with the
// process. The owner going lets no work run that has not started.
class Workers {
public:
    using Work = std::function<void()>;

    // How much work one key may have waiting behind the one that runs: more
    // than any person asks for while a path answers.
    static constexpr std::size_t MostWaitingPerKey = 4;

    explicit Workers(std::size_t threads);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // False, and `work` dropped, when its key has MostWaitingPerKey waiting
    // already, or no thread could be started and none runs.
    bool Start(const std::string& key, Work work);
    // Threads alive now; for tests.
    std::size_t Threads() const;

    // Runs `work` on a new thread that nobody joins; throws std::system_error
    // when none can start. Tests stand in for it.
    using StartThread = std::function<void(Work)>;
    void SetStartThread(StartThread start);

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
};

} // namespace Patience
