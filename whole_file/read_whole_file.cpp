#include "whole_file/read_whole_file.h"

#include "whole_file/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {
namespace {

ReadResult Failed(Failure failure, int error = 0) {
    return {std::nullopt, failure, error};
}

// Reads up to size bytes; errno is kept for the caller when it fails.
std::optional<std::size_t> ReadFully(int fd, std::byte* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

enum class Larger { Refused, Cut };

ReadResult Read(const std::string& path, std::size_t maxBytes, Larger larger) {
    // A zero byte would cut the name short at the system call and name another file.
    if (path.find('\0') != std::string::npos)
        return Failed(Failure::CannotOpen, ENOENT);
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        return Failed(Failure::CannotOpen, errno);
    if (!S_ISREG(named.st_mode))
        return Failed(Failure::NotRegular);
    if (larger == Larger::Refused && static_cast<std::uint64_t>(named.st_size) > maxBytes)
        return Failed(Failure::TooLarge);

    // O_NONBLOCK: should the name have become a FIFO since the check, opening it
    // must not wait for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.IsOpen())
        return Failed(Failure::CannotOpen, errno);
    struct stat opened {};
    if (::fstat(file.Get(), &opened) != 0)
        return Failed(Failure::CannotRead, errno);
    if (!S_ISREG(opened.st_mode))
        return Failed(Failure::NotRegular);
    if (opened.st_size < 0 ||
        (larger == Larger::Refused && static_cast<std::uint64_t>(opened.st_size) > maxBytes))
        return Failed(Failure::TooLarge);

    const auto size = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(opened.st_size), maxBytes));
    std::unique_ptr<std::byte[]> buffer;
    try {
        buffer = std::make_unique_for_overwrite<std::byte[]>(size);
    } catch (const std::bad_alloc&) {
        return Failed(Failure::OutOfMemory);
    }
    const std::optional<std::size_t> read = ReadFully(file.Get(), buffer.get(), size);
    if (!read)
        return Failed(Failure::CannotRead, errno);
    return {FileBytes(std::move(buffer), *read), Failure::CannotOpen, 0};
}

} // namespace

ReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    return Read(path, maxBytes, Larger::Refused);
}

ReadResult ReadRegularFileStart(const std::string& path, std::size_t maxBytes) {
    return Read(path, maxBytes, Larger::Cut);
}

std::string Describe(Failure failure, int error) {
    switch (failure) {
    case Failure::NotRegular:
        return "is not a regular file";
    case Failure::TooLarge:
        return "is too large";
    case Failure::OutOfMemory:
        return "does not fit in memory";
    case Failure::CannotOpen:
    case Failure::CannotRead:
        break;
    }
    // Never "Success": a failure without its own errno is still a failure.
    return error != 0 ? std::strerror(error) : "cannot be read";
}

} // namespace WholeFile
