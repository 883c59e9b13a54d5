/*
 * Checks SortedListing, which orders a folder's raw names for display. Each entry keeps the
 * original bytes in Name and the display text in Shown. A listing that could not be read stays
 * absent rather than becoming empty.
 */
#include "main_window/lists/folder_listing.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Collects just the display texts, in listing order.
QStringList ShownNames(const FolderEntries& entries) {
    QStringList shown;
    for (const auto& entry : entries) {
        shown.append(entry.Shown);
    }
    return shown;
}

// A dot file comes first, and letter case does not decide the order. Numbers compare by value, so
// track1 < Track2 < track10; "track02" holds the same value 2 and lands beside Track2.
TEST(FolderListingTest, SortsAFolderAsAPersonWould) {
    const auto listing =
        SortedListing(std::vector<std::string>{"track10.mid", "Track2.mid", "b.mid", "track1.mid",
                                               "A.mid", "a.mid", ".x.mid", "track02.mid"});
    ASSERT_TRUE(listing);
    EXPECT_EQ(ShownNames(*listing), (QStringList{".x.mid", "A.mid", "a.mid", "b.mid", "track1.mid",
                                                 "Track2.mid", "track02.mid", "track10.mid"}));
}

TEST(FolderListingTest, KeepsEachNamesBytes) {
    const auto listing = SortedListing(std::vector<std::string>{"b\xff.mid", "a.mid"});
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 2U);
    EXPECT_EQ((*listing)[0].Name, QByteArray("a.mid"));
    EXPECT_EQ((*listing)[1].Name, QByteArray("b\xff.mid"));
    EXPECT_EQ((*listing)[1].Shown, QStringLiteral(u"b\uFFFD.mid"));
}

TEST(FolderListingTest, NamesShownAlikeStillGetAFixedOrder) {
    const std::vector<std::string> names{"caf\xe9.mid", "caf\xe8.mid"};
    for (const auto& order : {names, std::vector<std::string>(names.rbegin(), names.rend())}) {
        const auto listing = SortedListing(order);
        ASSERT_TRUE(listing);
        ASSERT_EQ(listing->size(), 2U);
        EXPECT_EQ((*listing)[0].Name, QByteArray("caf\xe8.mid"));
        EXPECT_EQ((*listing)[1].Name, QByteArray("caf\xe9.mid"));
    }
}

// std::nullopt stands for a folder whose read failed.
TEST(FolderListingTest, AFolderThatCannotBeReadHasNoListing) {
    EXPECT_FALSE(SortedListing(std::nullopt));
}

} // namespace
