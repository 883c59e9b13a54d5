#include "main_window/opening/path_kind.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(KindOfPath, TellsAFileAFolderAndNothing) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kestrova-path-kind-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "song.mid") << "MThd";
    struct Case {
        std::filesystem::path path;
        PathKind kind;
    };
    for (const Case& c : {Case{folder / "song.mid", PathKind::File}, Case{folder, PathKind::Folder},
                          Case{folder / "gone.mid", PathKind::Missing}}) {
        EXPECT_EQ(KindOfPath(c.path.string(), 10s), c.kind) << c.path;
    }
    std::filesystem::remove_all(folder);
}

// A stat() that never comes back, as on a mount whose server stopped: the
// answer is NoAnswer once the patience has passed, and the asking thread is
// let go only after the call returned.
TEST(KindOfPath, GivesUpOnAPathThatDoesNotAnswer) {
    auto release = std::make_shared<std::latch>(1);
    const auto asked = std::chrono::steady_clock::now();
    const PathKind kind = KindOfPath("/hung/song.mid", 100ms, [release](const std::string&) {
        release->wait();
        return PathKind::File;
    });
    const auto waited = std::chrono::steady_clock::now() - asked;
    release->count_down();
    EXPECT_EQ(kind, PathKind::NoAnswer);
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 5s);
}

} // namespace
