/*
 * Checks JoinPath, which appends a name to a folder's byte path with exactly one separator between
 * them. This holds whether or not the folder already ends in one, and bytes that are not UTF-8
 * pass through unchanged.
 */
#include "main_window/lists/path_join.h"

#include <gtest/gtest.h>

namespace {

struct JoinCase {
    const char* name;
    QByteArray folder;
    QByteArray path;
};

class PathJoinTest : public testing::TestWithParam<JoinCase> {};

// With "/" as the folder, the result is "/song.mid", not "//song.mid".
TEST_P(PathJoinTest, JoinsWithOneSeparator) {
    EXPECT_EQ(JoinPath(GetParam().folder, "song.mid"), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PathJoinTest,
    testing::Values(JoinCase{"Root", "/", "/song.mid"},
                    JoinCase{"Nested", "/home/user/music", "/home/user/music/song.mid"},
                    JoinCase{"EndsInASeparator", "/home/user/", "/home/user/song.mid"},
                    JoinCase{"NotText", "/home/caf\xe9", "/home/caf\xe9/song.mid"}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

} // namespace
