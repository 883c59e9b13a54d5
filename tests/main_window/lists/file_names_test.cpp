/*
 * Checks the helpers that turn a file name's raw bytes into display text and a folder's byte path
 * into an absolute, cleaned one. Each NameCase pairs a name's bytes with the exact text it must
 * show and says whether the bytes are valid UTF-8. Both display tests run over that one table.
 * AbsoluteFolderTest builds its expectation for a relative input from the process's current
 * folder, so the cases hold wherever the test runs.
 */
#include "main_window/lists/file_names.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// name becomes the gtest case suffix. utf8 is true only when the bytes decode without error, which
// lets the tests cross-check those cases against QFile::decodeName and require no replacement
// character in them.
struct NameCase {
    const char* name;
    QByteArray bytes;
    QString shown;
    bool utf8;
};

class FileNameDisplayTest : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameDisplayTest, ShowsTextAsItIsAndEachOtherByteAsOneReplacement) {
    const auto& c = GetParam();
    const QString shown = DisplayFileName(c.bytes);
    EXPECT_EQ(shown, c.shown);
    // QFile::decodeName is a reference only for valid UTF-8; for other bytes its output is not
    // compared.
    if (c.utf8) {
        EXPECT_EQ(shown, QFile::decodeName(c.bytes));
    }
}

// A character outside the Basic Plane takes two QChars, as in OutsideTheBasicPlane. Each low
// surrogate must directly follow a high one, so replacing bad bytes must never split or orphan
// half of a pair.
TEST_P(FileNameDisplayTest, ShowsNoLoneSurrogates) {
    const QString shown = DisplayFileName(GetParam().bytes);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].isLowSurrogate()) {
            ASSERT_GT(i, 0);
            EXPECT_TRUE(shown[i - 1].isHighSurrogate());
        }
    }
    // This ties the table's utf8 flag to the output. Every invalid case must show at least one
    // replacement character and every valid case none, so a case with a wrong flag fails here.
    EXPECT_EQ(shown.contains(QChar::ReplacementCharacter), !GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameDisplayTest,
    testing::Values(
        NameCase{"Ascii", "song.mid", u"song.mid"_s, true},
        NameCase{"JapaneseWithSpaces", "\xe6\x9b\xb2 \xe3\x81\xae.mid", u"曲 の.mid"_s, true},
        NameCase{"OutsideTheBasicPlane", "\xf0\x9f\x8e\xb5.mid", u"\U0001F3B5.mid"_s, true},
        NameCase{"Latin1Byte", "caf\xe9.mid", u"caf\uFFFD.mid"_s, false},
        NameCase{"ShiftJis", "\x8b\xc8.mid", u"\uFFFD\uFFFD.mid"_s, false},
        NameCase{"LoneContinuation", "a\x80", u"a\uFFFD"_s, false},
        NameCase{"CutShort", "a\xe3\x81", u"a\uFFFD\uFFFD"_s, false},
        NameCase{"Overlong", "\xc0\xaf", u"\uFFFD\uFFFD"_s, false},
        NameCase{"EncodedSurrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"_s, false},
        NameCase{"PastUnicode", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"_s, false},
        NameCase{"AllHighBytes", "\xff\xfe\xfd", u"\uFFFD\uFFFD\uFFFD"_s, false},
        NameCase{"TextAroundABadByte", "\xe6\x9b\xb2\xff\xe6\x9b\xb2", u"曲\uFFFD曲"_s, false}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// Compared as bytes through QFile::encodeName, the same form the helpers return.
TEST(FileNamesTest, TheCurrentFolderIsTheProcesssOwn) {
    EXPECT_EQ(CurrentFolder(), QFile::encodeName(QDir::currentPath()));
}

struct FolderCase {
    const char* name;
    QByteArray folder;
    QByteArray expected;
};

class AbsoluteFolderTest : public testing::TestWithParam<FolderCase> {};

// An expected value that is absolute or empty is used as written. A relative one is resolved
// against the current folder and cleaned: run from /home/u, "songs/x" expects "/home/u/songs/x".
TEST_P(AbsoluteFolderTest, CleansThePath) {
    const auto& c = GetParam();
    const QByteArray expected =
        c.expected.startsWith('/') || c.expected.isEmpty()
            ? c.expected
            : QFile::encodeName(
                  QDir::cleanPath(QDir::currentPath() + u'/' + QString::fromUtf8(c.expected)));
    EXPECT_EQ(AbsoluteFolder(c.folder), expected);
}

// Steps above the root stay at the root ("/.." gives "/"). In NotText, ".." removes the non-UTF-8
// component "b\xff", the trailing separator is dropped, and the other odd byte survives unchanged.
INSTANTIATE_TEST_SUITE_P(
    Folders, AbsoluteFolderTest,
    testing::Values(FolderCase{"Root", "/", "/"}, FolderCase{"TrailingSeparator", "/a/b/", "/a/b"},
                    FolderCase{"DotSteps", "/a/./b/../c", "/a/c"},
                    FolderCase{"DoubledSeparators", "//a//b", "/a/b"},
                    FolderCase{"AboveTheRoot", "/..", "/"},
                    FolderCase{"AboveTheRootAndOn", "/../../a", "/a"},
                    FolderCase{"NotText", "/a/b\xff/../c\xfe/", "/a/c\xfe"},
                    FolderCase{"Relative", "songs/x", "songs/x"}, FolderCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

} // namespace
