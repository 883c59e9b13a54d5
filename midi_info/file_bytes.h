#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Module1 {

// A whole file's bytes, read in one piece into one buffer of the file's size.
class FileBytes {
public:
    FileBytes(std::unique_ptr<std::byte[]> buffer, std::size_t size)
        : buffer_(std::move(buffer)), size_(size) {}

    std::span<const std::byte> Bytes() const { return {buffer_.get(), size_}; }

private:
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t size_;
};

// True for a regular file (or a link to one) whose own name does not begin with a
// dot: what the file list would show as a plain, visible file. Nothing is opened.
bool IsVisibleFile(const std::string& path);

// The bytes of the visible file at path, the file closed again; nothing when it is not
// a visible file or cannot be opened or read.
std::optional<FileBytes> ReadVisibleFile(const std::string& path);

} // namespace Module1
