#include "output_check.h"

#include "output_keeper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace FluidSynthService {

namespace {

// Low enough that the window's build always comes first on a busy core, high
// enough that a machine loaded by other work still answers well within the
// output's patience.
constexpr int CopyNiceness = 10;

// The answer: one character, then why the output did not open.
constexpr char Opened = '+';
constexpr char NotOpened = '-';

class SilentClient : public DriverClient {
public:
    void RenderForDriver(float* left, float* right, int frames) noexcept override {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
    }
};

void WriteAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

// The copy's whole life. It answers with the output still open, and ends
// without closing it or running the program's destructors: the process's end
// closes it, and nothing of the program's state is the copy's to tidy.
[[noreturn]] void AnswerFromCopy(int answer, std::chrono::milliseconds patience) {
    ::setpriority(PRIO_PROCESS, 0, CopyNiceness);
    SilentClient client;
    std::optional<OutputKeeper> keeper;
    std::string said(1, Opened);
    try {
        keeper.emplace(client);
        keeper->Open();
        keeper->Await(patience);
    } catch (const std::exception& error) {
        said = NotOpened + std::string(error.what());
    }
    WriteAll(answer, said);
    ::_exit(0);
}

} // namespace

std::shared_ptr<OutputCheck> OutputCheck::Start(std::chrono::milliseconds patience) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    const pid_t copy = ::fork();
    if (copy == 0) {
        ::close(ends[0]);
        AnswerFromCopy(ends[1], patience);
    }
    ::close(ends[1]);
    if (copy < 0) {
        ::close(ends[0]);
        return nullptr;
    }
    return std::make_shared<OutputCheck>(copy, ends[0]);
}

OutputCheck::OutputCheck(pid_t copy, int answer) : copy_(copy), pipe_(answer) {}

OutputCheck::~OutputCheck() {
    if (ended_)
        return;
    // Stuck on a sound server that does not answer: it goes at once, and is
    // reaped, not left behind.
    ::kill(copy_, SIGKILL);
    while (::waitpid(copy_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void OutputCheck::Await(std::chrono::milliseconds patience) {
    if (!ended_ && !ReadAnswer(patience))
        throw OutputKeeper::TimedOut(patience);
    if (answer_.empty())
        throw MusicService::Error("the audio output could not be tried: its process ended early");
    if (answer_[0] != Opened)
        throw MusicService::Error(answer_.substr(1));
}

bool OutputCheck::ReadAnswer(std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + patience;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{pipe_.Get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char buffer[512];
        const ssize_t n = ::read(pipe_.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            answer_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // The copy has ended, or is ending: its end is waited for here, not left behind.
        ended_ = true;
        while (::waitpid(copy_, nullptr, 0) < 0 && errno == EINTR) {
        }
        return true;
    }
}

} // namespace FluidSynthService
