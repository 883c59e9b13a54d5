/*
 * Checks CompareNaturally, the comparison behind ordering names as a person would. Case is
 * ignored, runs of digits (full-width ones too) compare by value, and ties are broken so that only
 * identical strings compare equal. Each pair is checked in both directions, so the result must
 * flip sign when the arguments swap.
 */
#include "main_window/lists/natural_order.h"

#include <QString>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct OrderCase {
    const char* name;
    QString before;
    QString after;
};

class NaturalOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(NaturalOrderTest, PutsTheFirstBeforeTheSecond) {
    const auto& c = GetParam();
    EXPECT_LT(CompareNaturally(c.before, c.after), 0);
    EXPECT_GT(CompareNaturally(c.after, c.before), 0);
}

// Digit runs compare by value even past 64 bits: "n99999999999999999999" sorts before
// "n100000000000000000000". On ties, "A" comes before "a" and "x1" before "x01".
INSTANTIATE_TEST_SUITE_P(
    Pairs, NaturalOrderTest,
    testing::Values(OrderCase{"CaseDoesNotCount", "apple.mid", "Banana.mid"},
                    OrderCase{"CaseDoesNotCountTheOtherWay", "Apple.mid", "banana.mid"},
                    OrderCase{"NumbersByValue", "track2.mid", "track10.mid"},
                    OrderCase{"NumbersByValueWithSpace", "Song 9.mid", "song 10.mid"},
                    OrderCase{"LeadingZerosDoNotCount", "track007.mid", "track10.mid"},
                    OrderCase{"FullWidthDigits", u"曲２.mid"_s, u"曲１０.mid"_s},
                    OrderCase{"ShorterFirst", "ab", "abc"},
                    OrderCase{"DigitsBeforeLetters", "1.mid", "a.mid"},
                    OrderCase{"DotFileFirst", ".hidden.mid", "a.mid"},
                    OrderCase{"SameButCaseIsFixed", "A.mid", "a.mid"},
                    OrderCase{"SameButZerosIsFixed", "x1.mid", "x01.mid"},
                    OrderCase{"NumbersPastSixtyFourBits", "n99999999999999999999",
                              "n100000000000000000000"}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Equal only for identical text, two empty strings included; a difference in case alone is not
// equal.
TEST(NaturalOrderTest, OnlyIdenticalNamesCompareEqual) {
    EXPECT_EQ(CompareNaturally(u"Track 1.mid", u"Track 1.mid"), 0);
    EXPECT_EQ(CompareNaturally(u"", u""), 0);
    EXPECT_NE(CompareNaturally(u"Track 1.mid", u"track 1.mid"), 0);
}

} // namespace
