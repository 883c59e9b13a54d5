/*
 * Checks the folder reader against a real temporary tree built from temp_tree descriptions. The
 * tree holds regular files, folders, good, dangling and roundabout symlinks, a FIFO and a name
 * that is not UTF-8. ReadMidiFileNames and ReadSubfolderNames must give no result for anything
 * that is not a folder. HasMidiSuffix is checked on its own over a table of names.
 */
#include "main_window/lists/folder_reader.h"
#include "main_window/lists/temp_tree.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The reader's order is not part of its contract here; sorting the names makes the comparison
// independent of it.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class FolderReaderTest : public testing::Test {
protected:
    // The ASSERT stops the test if mkdtemp failed, before any entry is made under an empty path.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* entry :
             {"a.mid", "B.MID", "c.Mid", ".hidden.mid", ".mid", "notes.txt", "mid", "amid",
              "song.mid.txt", "folder.mid/", "link.mid->a.mid", "dangling.mid->gone.mid",
              "pipe.mid|", "albums/", ".git/", "albums link->albums", "bad\xff.mid",
              "far.mid->albums/../a.mid"}) {
            temp_tree::Make(Folder(), entry);
        }
    }

    std::string Folder() const { return dir_.path().toStdString(); }

    temp_tree::Folder dir_;
};

// Listed are regular files, and links that reach one, whose name ends in .mid in any case, hidden
// ones included. far.mid still counts although its target is reached through albums/... Left out
// are folder.mid (a folder), dangling.mid (no target), pipe.mid (a FIFO), and mid, amid and
// song.mid.txt by their suffix.
TEST_F(FolderReaderTest, MidiFilesAreRegularFilesAndLinksToThemInAnyCase) {
    const auto names = ReadMidiFileNames(Folder());
    ASSERT_TRUE(names);
    EXPECT_EQ(Sorted(*names),
              (std::vector<std::string>{".hidden.mid", ".mid", "B.MID", "a.mid", "bad\xff.mid",
                                        "c.Mid", "far.mid", "link.mid"}));
}

TEST_F(FolderReaderTest, SubfoldersAreFoldersAndLinksToThemNotHidden) {
    const auto names = ReadSubfolderNames(Folder());
    ASSERT_TRUE(names);
    EXPECT_EQ(Sorted(*names), (std::vector<std::string>{"albums", "albums link", "folder.mid"}));
}

// A missing path, a regular file, a FIFO and an empty path each give no result, not an empty list.
TEST_F(FolderReaderTest, WhatIsNotAFolderCannotBeRead) {
    EXPECT_FALSE(ReadMidiFileNames(Folder() + "/gone"));
    EXPECT_FALSE(ReadMidiFileNames(Folder() + "/a.mid"));
    EXPECT_FALSE(ReadMidiFileNames(Folder() + "/pipe.mid"));
    EXPECT_FALSE(ReadSubfolderNames(""));
}

// albums exists but holds nothing, so the result is present and empty, unlike the failures above.
TEST_F(FolderReaderTest, AnEmptyFolderIsReadAsEmpty) {
    const auto names = ReadMidiFileNames(Folder() + "/albums");
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->empty());
}

struct SuffixCase {
    const char* name;
    bool expected;
};

class MidiSuffixTest : public testing::TestWithParam<SuffixCase> {};

TEST_P(MidiSuffixTest, MatchesTheSuffixInAnyCase) {
    EXPECT_EQ(HasMidiSuffix(GetParam().name), GetParam().expected);
}

// Only ".mid" in ASCII case variants matches, even as the whole name. A name with no dot, a longer
// or shorter suffix, an empty name, or other bytes standing where a letter should be do not match.
INSTANTIATE_TEST_SUITE_P(Names, MidiSuffixTest,
                         testing::Values(SuffixCase{"a.mid", true}, SuffixCase{"A.MID", true},
                                         SuffixCase{".mid", true}, SuffixCase{"x.mId", true},
                                         SuffixCase{"mid", false}, SuffixCase{"amid", false},
                                         SuffixCase{"a.midi", false}, SuffixCase{"a.mi", false},
                                         SuffixCase{"", false},
                                         SuffixCase{"a.m\xc4\xb1"
                                                    "d",
                                                    false}));

} // namespace
