#pragma once

#include "whole_file/read_whole_file.h"

#include <optional>
#include <string>

namespace Module1 {

using WholeFile::FileBytes;

// True for a regular file (or a link to one) whose own name does not begin with a
// dot: what the file list would show as a plain, visible file. Nothing is opened.
bool IsVisibleFile(const std::string& path);

// How much of a file the title is sought in: a file's header and first track, where
// the title is, come first, and a huge file, or one on a slow mount, is never read whole.
inline constexpr std::size_t TitleSearchBytes = 1024 * 1024;

// The first TitleSearchBytes of the visible file at path, the file closed again;
// nothing when it is not a visible file or cannot be opened or read.
std::optional<FileBytes> ReadVisibleFile(const std::string& path);

} // namespace Module1
