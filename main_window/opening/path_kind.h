#pragma once

#include "patience/workers.h"

#include <chrono>
#include <functional>
#include <string>

enum class PathKind { Missing, File, Folder, NoAnswer };

// What is at path, as stat() tells it; errno says why for Missing.
PathKind StatPathKind(const std::string& path);

// The same, asked on threads of their own (errno too), at most one per path: a
// mount that stops answering gives NoAnswer once the patience has passed, and
// its thread is left to end when the mount lets it. Any local path answers long
// before. Waited for with Patience::Await, so the window's event loop runs meanwhile.
class PathKinds {
public:
    using Ask = std::function<PathKind(const std::string&)>;
    // Paths looked up at once.
    static constexpr std::size_t Threads = 2;

    // `ask` stands in for StatPathKind in tests.
    explicit PathKinds(Ask ask = StatPathKind) : ask_(std::move(ask)) {}
    PathKind Of(const std::string& path, std::chrono::milliseconds patience);

private:
    Ask ask_;
    Patience::Workers workers_{Threads};
};

// One look with threads of its own, for a start that has no window yet.
PathKind KindOfPath(const std::string& path, std::chrono::milliseconds patience,
                    PathKinds::Ask ask = StatPathKind);
