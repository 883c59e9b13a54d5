#include "midi_info/file_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace Module1 {
namespace {

bool IsDotName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.starts_with('.');
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// Reads up to size bytes; a file that shrank meanwhile gives what it still holds.
std::optional<std::size_t> ReadFully(int fd, std::byte* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace

bool IsVisibleFile(const std::string& path) {
    // A zero byte would cut the name short at the system call and name another file.
    const bool wholeName = path.find('\0') == std::string::npos;
    struct stat info {};
    return wholeName && !IsDotName(path) && ::stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

std::optional<FileBytes> ReadVisibleFile(const std::string& path) {
    if (!IsVisibleFile(path)) {
        return std::nullopt;
    }
    // O_NONBLOCK: should the name have become a FIFO since the test, opening it must
    // not wait for a writer; the descriptor is checked again below.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<std::byte[]> buffer;
    try {
        buffer = std::make_unique_for_overwrite<std::byte[]>(size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const std::optional<std::size_t> read = ReadFully(file.Get(), buffer.get(), size);
    if (!read) {
        return std::nullopt;
    }
    return FileBytes(std::move(buffer), *read);
}

} // namespace Module1
