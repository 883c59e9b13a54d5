#include "main_window/lists/file_names.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* name;
    QByteArray bytes;
    bool utf8;
};

class FileNameBytesTest : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameBytesTest, TextTurnsBackIntoTheSameBytes) {
    const auto& c = GetParam();
    const QString text = DecodeFileName(c.bytes);
    EXPECT_EQ(EncodeFileName(text), c.bytes);
    if (c.utf8) {
        EXPECT_EQ(text, QFile::decodeName(c.bytes));
    }
}

TEST_P(FileNameBytesTest, ShowsNoLoneSurrogates) {
    const QString shown = DisplayFileName(DecodeFileName(GetParam().bytes));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].isLowSurrogate()) {
            ASSERT_GT(i, 0);
            EXPECT_TRUE(shown[i - 1].isHighSurrogate());
        }
    }
    EXPECT_EQ(shown.contains(QChar::ReplacementCharacter), !GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameBytesTest,
    testing::Values(NameCase{"Ascii", "song.mid", true},
                    NameCase{"JapaneseWithSpaces", "\xe6\x9b\xb2 \xe3\x81\xae.mid", true},
                    NameCase{"OutsideTheBasicPlane", "\xf0\x9f\x8e\xb5.mid", true},
                    NameCase{"Latin1Byte", "caf\xe9.mid", false},
                    NameCase{"ShiftJis", "\x8b\xc8.mid", false},
                    NameCase{"LoneContinuation", "a\x80", false},
                    NameCase{"CutShort", "a\xe3\x81", false},
                    NameCase{"Overlong", "\xc0\xaf", false},
                    NameCase{"EncodedSurrogate", "\xed\xa0\x80", false},
                    NameCase{"PastUnicode", "\xf4\x90\x80\x80", false},
                    NameCase{"AllHighBytes", "\xff\xfe\xfd", false}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(FileNamesTest, EscapesLookingLikeAPairStayApart) {
    // A real pair of surrogates is one character, not an escaped byte.
    const QString text = DecodeFileName("\xf0\x9f\x8e\xb5");
    ASSERT_EQ(text.size(), 2);
    EXPECT_EQ(EncodeFileName(text), QByteArray("\xf0\x9f\x8e\xb5"));
}

struct FolderCase {
    const char* name;
    QString folder;
    QString expected;
};

class AbsoluteFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(AbsoluteFolderTest, CleansThePath) {
    const auto& c = GetParam();
    const QString expected = c.expected.startsWith(u'/') || c.expected.isEmpty()
                                 ? c.expected
                                 : QDir::cleanPath(QDir::currentPath() + u'/' + c.expected);
    EXPECT_EQ(AbsoluteFolder(c.folder), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, AbsoluteFolderTest,
    testing::Values(FolderCase{"Root", "/", "/"}, FolderCase{"TrailingSeparator", "/a/b/", "/a/b"},
                    FolderCase{"DotSteps", "/a/./b/../c", "/a/c"},
                    FolderCase{"DoubledSeparators", "//a//b", "/a/b"},
                    FolderCase{"AboveTheRoot", "/..", "/"},
                    FolderCase{"Relative", "songs/x", "songs/x"}, FolderCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

} // namespace
