/*
 * Tests how raw title bytes become UTF-8. DecodeTitle keeps bytes that are already valid UTF-8.
 * Otherwise it decodes them in the code page that CodePageForLocale picks from the locale name:
 * CP932 for C, POSIX, empty and Japanese locales, a named codeset as it is spelled, and for other
 * UTF-8 locales the Windows code page of the language. Each undecodable byte becomes U+FFFD and
 * zero bytes are kept. LocaleFromEnvironment supplies the locale from LC_ALL, then LC_CTYPE, then
 * LANG.
 */
#include "midi_info/title_decoding.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace std::string_literals;
using Module1::CodePageForLocale;
using Module1::DecodeTitle;
using Module1::IsValidUtf8;
using Module1::LocaleFromEnvironment;

namespace {

struct DecodeCase {
    std::string name;
    std::string bytes;
    std::string locale;
    std::string expected;
};

// gtest prints a failing parameter through this overload. Printing only the name keeps raw,
// possibly non-UTF-8 title bytes out of the failure output.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class DecodeTitleCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTitleCases, GivesUtf8) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodeTitle(c.bytes, c.locale), c.expected);
}

const std::string KanaTestSjis = "\x83\x65\x83\x58\x83\x67"s; // テスト
// The byte after Pr is above 0x7F and not valid UTF-8 here. CP1252 reads it as ä. In the C locale,
// CP932 takes it together with the following l as one two-byte character, so that case expects no
// l.
const std::string Praeludium = "Pr\xE4ludium"s;

// Each case is raw bytes, a locale and the expected UTF-8. In the overlong case, C0 AF fails as
// UTF-8 and falls to CP932 in the C locale, where the expected text shows two single-byte
// characters. The last lambda names each test after its case, so names must be unique and made
// only of characters gtest allows in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTitleCases,
    ::testing::Values(
        DecodeCase{"AsciiInAnyLocale", "Title 1", "de_DE.ISO-8859-1", "Title 1"},
        DecodeCase{"EmptyTitle", "", "C", ""},
        DecodeCase{"Utf8KeptInALegacyLocale", "無題 Über", "de_DE.ISO-8859-1", "無題 Über"},
        DecodeCase{"Utf8KeptInTheCLocale", "Präludium", "C", "Präludium"},
        DecodeCase{"ShiftJisInTheCLocale", KanaTestSjis, "C", "テスト"},
        DecodeCase{"ShiftJisInThePosixLocale", KanaTestSjis, "POSIX", "テスト"},
        DecodeCase{"ShiftJisWithoutLocale", KanaTestSjis, "", "テスト"},
        DecodeCase{"ShiftJisInTheCUtf8Locale", KanaTestSjis, "C.UTF-8", "テスト"},
        DecodeCase{"ShiftJisInAJapaneseUtf8Locale", KanaTestSjis, "ja_JP.UTF-8", "テスト"},
        DecodeCase{"ShiftJisHalfWidthKana", "\xB1\xB2\xB3"s, "C", "ｱｲｳ"},
        DecodeCase{"Cp1252AccentsInAGermanLocale", Praeludium, "de_DE.UTF-8", "Präludium"},
        DecodeCase{"Cp1252EuroSignInAnEnglishLocale", "10 \x80"s, "en_US.utf8", "10 €"},
        DecodeCase{"Cp1252WithModifier", Praeludium, "de_DE@euro", "Präludium"},
        DecodeCase{"Latin1ReadAsShiftJisInTheCLocale", Praeludium, "C", "Pr舁udium"},
        DecodeCase{"NamedLegacyCodesetEucJp", "\xA5\xC6\xA5\xB9\xA5\xC8"s, "ja_JP.eucJP", "テスト"},
        DecodeCase{"NamedLegacyCodesetLatin1", "\xE4\xA4"s, "de_DE.ISO-8859-1", "ä¤"},
        DecodeCase{"NamedLegacyCodesetLatin9", "\xE4\xA4"s, "de_DE.ISO-8859-15@euro", "ä€"},
        DecodeCase{"NamedLegacyCodesetKoi8", "\xF0\xD2\xC9"s, "ru_RU.KOI8-R", "При"},
        DecodeCase{"UnknownCodesetFallsBackOnTheLanguage", Praeludium, "de_DE.NOSUCH", "Präludium"},
        DecodeCase{"RussianUtf8LocaleReadsCp1251", "\xCF\xF0\xE8"s, "ru_RU.UTF-8", "При"},
        DecodeCase{"GreekUtf8LocaleReadsCp1253", "\xE1\xE2"s, "el_GR.UTF-8", "αβ"},
        DecodeCase{"PolishUtf8LocaleReadsCp1250", "\xB9\x9C"s, "pl_PL.UTF-8", "ąś"},
        DecodeCase{"KoreanUtf8LocaleReadsCp949", "\xC7\xD1"s, "ko_KR.UTF-8", "한"},
        DecodeCase{"ChineseUtf8LocaleReadsCp936", "\xD6\xD0"s, "zh_CN.UTF-8", "中"},
        DecodeCase{"TaiwaneseUtf8LocaleReadsCp950", "\xA4\xA4"s, "zh_TW.UTF-8", "中"},
        DecodeCase{"UndefinedCp1252ByteIsReplaced", "A\x81Z"s, "en_US.UTF-8", "A\uFFFDZ"},
        DecodeCase{"UndefinedShiftJisByteIsReplaced", "A\xA0Z"s, "C", "A\uFFFDZ"},
        DecodeCase{"ShiftJisLeadByteWithBadTrailIsReplacedAlone", "\x83 x"s, "C", "\uFFFD x"},
        DecodeCase{"ShiftJisLeadByteAtTheEndIsReplaced", "AB\x83"s, "C", "AB\uFFFD"},
        DecodeCase{"EachUndecodableByteGivesOneReplacement", "\xFD\xFE\xFF"s, "C",
                   "\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"ZeroByteKeptInUtf8", "A\0B\0"s, "C", "A\0B\0"s},
        DecodeCase{"ZeroByteKeptInShiftJis", "\x83\x65\0\x83\x67"s, "C", "テ\0ト"s},
        DecodeCase{"ZeroByteKeptInCp1252", "\xE4\0"s, "de_DE.UTF-8", "ä\0"s},
        DecodeCase{"OverlongUtf8IsNotUtf8", "\xC0\xAF"s, "C", "ﾀｯ"},
        DecodeCase{"LongTitleCrossesTheConversionBuffer", std::string(3000, '\xE4'), "de_DE.UTF-8",
                   [] {
                       // Each 0xE4 input byte becomes the two-byte UTF-8 ä, so 3000 input bytes
                       // give 6000 output bytes, built here in a loop.
                       std::string a;
                       for (int i = 0; i < 3000; ++i) {
                           a += "ä";
                       }
                       return a;
                   }()}),
    [](const auto& info) { return info.param.name; });

// Pairs a locale name with the code page it must map to.
struct LocaleCase {
    std::string locale;
    std::string codePage;
};

// Quotes the locale so the empty-locale case shows as "" instead of nothing.
void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << '"' << c.locale << '"';
}

class CodePageForLocaleCases : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(CodePageForLocaleCases, PicksTheCodePage) {
    EXPECT_EQ(CodePageForLocale(GetParam().locale), GetParam().codePage);
}

// The cases show the order of the rules. An explicit codeset is returned as spelled: iso88591
// stays lower case. An @ modifier is cut off before the codeset is read (ISO-8859-15@euro gives
// ISO-8859-15), yet it still counts for the language: sr_RS gives CP1251, sr_RS@latin gives
// CP1250. With no name generator, these tests are numbered by position.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageForLocaleCases,
    ::testing::Values(
        LocaleCase{"", "CP932"}, LocaleCase{"C", "CP932"}, LocaleCase{"POSIX", "CP932"},
        LocaleCase{"C.UTF-8", "CP932"}, LocaleCase{"C.utf8", "CP932"},
        LocaleCase{"ja_JP.UTF-8", "CP932"}, LocaleCase{"ja_JP", "CP932"}, LocaleCase{"ja", "CP932"},
        LocaleCase{"ja_JP.eucJP", "eucJP"}, LocaleCase{"ja_JP.SJIS", "SJIS"},
        LocaleCase{"de_DE.ISO-8859-1", "ISO-8859-1"}, LocaleCase{"de_DE.iso88591", "iso88591"},
        LocaleCase{"de_DE.ISO-8859-15@euro", "ISO-8859-15"}, LocaleCase{"de_DE@euro", "CP1252"},
        LocaleCase{"de_DE.UTF-8", "CP1252"}, LocaleCase{"en_US.utf8", "CP1252"},
        LocaleCase{"fr_CA.UTF-8", "CP1252"}, LocaleCase{"ko_KR.UTF-8", "CP949"},
        LocaleCase{"zh_CN.UTF-8", "CP936"}, LocaleCase{"zh_SG.UTF-8", "CP936"},
        LocaleCase{"zh_TW.UTF-8", "CP950"}, LocaleCase{"zh_HK.UTF-8", "CP950"},
        LocaleCase{"ru_RU.UTF-8", "CP1251"}, LocaleCase{"uk_UA.UTF-8", "CP1251"},
        LocaleCase{"sr_RS", "CP1251"}, LocaleCase{"sr_RS@latin", "CP1250"},
        LocaleCase{"pl_PL.UTF-8", "CP1250"}, LocaleCase{"cs_CZ.UTF-8", "CP1250"},
        LocaleCase{"hu_HU.UTF-8", "CP1250"}, LocaleCase{"el_GR.UTF-8", "CP1253"},
        LocaleCase{"tr_TR.UTF-8", "CP1254"}, LocaleCase{"he_IL.UTF-8", "CP1255"},
        LocaleCase{"ar_EG.UTF-8", "CP1256"}, LocaleCase{"lt_LT.UTF-8", "CP1257"},
        LocaleCase{"vi_VN.UTF-8", "CP1258"}, LocaleCase{"th_TH.UTF-8", "CP874"}));

struct Utf8Case {
    std::string name;
    std::string bytes;
    bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << c.name;
}

class IsValidUtf8Cases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(IsValidUtf8Cases, TellsUtf8FromOtherBytes) {
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

// Boundary cases: F4 8F BF BF is the highest accepted sequence and F4 90 80 80 is refused.
// Overlong forms, a surrogate, a stray continuation, a cut-off sequence and lead byte F5 are
// refused. A zero byte is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsValidUtf8Cases,
    ::testing::Values(Utf8Case{"Ascii", "abc", true}, Utf8Case{"ZeroByte", "a\0b"s, true},
                      Utf8Case{"TwoBytes", "\xC3\xA4"s, true},
                      Utf8Case{"ThreeBytes", "\xE3\x83\x86"s, true},
                      Utf8Case{"FourBytes", "\xF0\x9F\x8E\xB5"s, true},
                      Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF"s, true},
                      Utf8Case{"PastHighestCodePoint", "\xF4\x90\x80\x80"s, false},
                      Utf8Case{"OverlongTwoBytes", "\xC1\xBF"s, false},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x9F\xBF"s, false},
                      Utf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF"s, false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80"s, false},
                      Utf8Case{"LoneContinuation", "\x80"s, false},
                      Utf8Case{"CutShort", "\xE3\x83"s, false},
                      Utf8Case{"BadContinuation", "\xE3\x83\x41"s, false},
                      Utf8Case{"LeadByteF5", "\xF5\x80\x80\x80"s, false}),
    [](const auto& info) { return info.param.name; });

// Sets or clears environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    // Saves each variable and then unsets it, so every test starts with none of the three set.
    // saved_ grows in the same order as Names, so the destructor pairs them by index.
    ScopedEnvironment() {
        for (const char* name : Names) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    // Puts back each saved value, overwriting any value the test set, and unsets each variable
    // that was absent before.
    ~ScopedEnvironment() {
        for (std::size_t i = 0; i < std::size(Names); ++i) {
            if (saved_[i]) {
                setenv(Names[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(Names[i]);
            }
        }
    }
    static constexpr const char* Names[] = {"LC_ALL", "LC_CTYPE", "LANG"};

private:
    std::vector<std::optional<std::string>> saved_;
};

// The first code page iconv knows decodes; with none known, nothing crashes and
// each byte gives U+FFFD.
TEST(DecodeInFirstKnownCodePage, SkipsUnknownCodePagesAndWithNoneReplacesEachByte) {
    // The input is 1 + 6 + 2 = 9 bytes: A, three two-byte CP932 characters, a zero byte and Z.
    // That is why the fallback cases expect nine replacement characters.
    const std::string bytes = "A" + KanaTestSjis + "\0Z"s;
    // The unknown name is skipped and CP932 decodes everything, zero byte included.
    EXPECT_EQ(Module1::DecodeInFirstKnownCodePage(bytes, {"NO-SUCH-CODEPAGE", "CP932"}),
              "Aテスト\0Z"s);
    EXPECT_EQ(Module1::DecodeInFirstKnownCodePage(bytes, {"NO-SUCH-CODEPAGE"}),
              "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"s);
    // An empty list acts like a list of only unknown code pages: one U+FFFD per byte.
    EXPECT_EQ(Module1::DecodeInFirstKnownCodePage(bytes, {}),
              "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"s);
}

TEST(LocaleFromEnvironment, TakesLcAllThenLcCtypeThenLang) {
    // The constructor has already cleared all three variables, which is why the first call gives
    // an empty locale.
    const ScopedEnvironment environment;
    EXPECT_EQ(LocaleFromEnvironment(), "");
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(LocaleFromEnvironment(), "de_DE.UTF-8");
    setenv("LC_CTYPE", "ja_JP.eucJP", 1);
    EXPECT_EQ(LocaleFromEnvironment(), "ja_JP.eucJP");
    setenv("LC_ALL", "", 1); // empty counts as unset
    EXPECT_EQ(LocaleFromEnvironment(), "ja_JP.eucJP");
    // A non-empty LC_ALL overrides both LC_CTYPE and LANG.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(LocaleFromEnvironment(), "C");
}

} // namespace
