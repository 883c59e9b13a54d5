#pragma once

#include <chrono>
#include <functional>
#include <string>

enum class PathKind { Missing, File, Folder, NoAnswer };

// What is at path, as stat() tells it; errno says why for Missing.
PathKind StatPathKind(const std::string& path);

// The same, asked on a thread of its own (errno too): a mount that stops answering gives
// NoAnswer once `patience` has passed, and the thread is left to end when the
// mount lets it. Any local path answers long before. `ask` stands in for
// StatPathKind in tests.
PathKind KindOfPath(const std::string& path, std::chrono::milliseconds patience,
                    std::function<PathKind(const std::string&)> ask = StatPathKind);
