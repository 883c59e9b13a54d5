#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads one folder's names straight from the kernel's directory entries: a folder of tens of
// thousands of files costs a few system calls, and an entry is examined with stat only when its
// kind is not known from the listing (links, file systems that do not say). Names are bytes as
// stored. std::nullopt means the folder cannot be read.

// Regular files, or links to them, whose name ends in ".mid" in any case; dot files too.
std::optional<std::vector<std::string>> ReadMidiFileNames(const std::string& folder);

// Sub-folders, or links to them, that are not hidden (dot) folders.
std::optional<std::vector<std::string>> ReadSubfolderNames(const std::string& folder);

// Whether the name ends in ".mid" in any case.
bool HasMidiSuffix(std::string_view name);
