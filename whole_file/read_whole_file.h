#pragma once

// Reading a whole regular file into memory in one piece: the one place that
// opens, checks and reads the files the title reader and the song reader take.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace WholeFile {

// A file's bytes in one buffer of the file's size.
class FileBytes {
public:
    FileBytes(std::unique_ptr<std::byte[]> buffer, std::size_t size)
        : buffer_(std::move(buffer)), size_(size) {}

    std::span<const std::byte> Bytes() const { return {buffer_.get(), size_}; }
    std::span<const std::uint8_t> Octets() const {
        return {reinterpret_cast<const std::uint8_t*>(buffer_.get()), size_};
    }

private:
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t size_;
};

enum class Failure {
    CannotOpen,  // no such file, no permission, ...: see error
    NotRegular,  // a directory, FIFO, socket or device
    TooLarge,    // larger than the caller's limit
    OutOfMemory, // the buffer could not be had
    CannotRead,  // the read itself failed: see error
};

struct ReadResult {
    std::optional<FileBytes> bytes;
    Failure failure = Failure::CannotOpen;
    int error = 0; // errno of the failing call, for CannotOpen and CannotRead
};

// Reads the regular file at path, of at most maxBytes. A name that is not a
// regular file is refused before it is opened, and again on the open
// descriptor, so that a FIFO swapped in between can neither block nor be read.
// A file that shrinks while it is read gives what it still holds; one that
// grows gives the size it had when opened.
ReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes);

// The same, but a larger file gives its first maxBytes instead of TooLarge.
ReadResult ReadRegularFileStart(const std::string& path, std::size_t maxBytes);

// What went wrong, in words for a person: "is not a regular file", "Permission denied".
std::string Describe(Failure failure, int error);

} // namespace WholeFile
