#include "event_log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

void LogUserAction(std::string_view action) noexcept {
    AppendUserAction(std::getenv("KESTROVA_EVENT_LOG"), action);
}

void AppendUserAction(const char* path, std::string_view action) noexcept {
    if (!path || !*path) {
        return;
    }
    // The moment is taken before the file is touched, so opening it costs the
    // handler's time, not the timestamp's.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nanoseconds = now.tv_sec * 1'000'000'000LL + now.tv_nsec;
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%lld %.*s\n", nanoseconds,
                                     static_cast<int>(action.size()), action.data());
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line) {
        return;
    }
    // One write of the whole line to a file opened for appending: a reader
    // never sees half a line, and lines from other writers do not interleave.
    // Never blocking: a FIFO with no reader fails to open rather than holding
    // up the handler until one comes.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        return;
    }
    static_cast<void>(::write(fd, line, static_cast<std::size_t>(length)));
    ::close(fd);
}
