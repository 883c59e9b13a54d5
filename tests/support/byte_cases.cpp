/*
 * Builds the table of byte cases that the reader's tests and fuzz seeds share. Each case pairs a
 * file assembled with the midi_builder helpers with the record the reader must return, and, for
 * the one locale-dependent case, the locale to read it in. Most cases start from the same format-1
 * header, so Words supplies the matching record and only the title varies. The helpers in the
 * unnamed namespace make filler and repeated text sized to put a byte at a chosen length or
 * offset.
 */
#include "support/byte_cases.h"

#include "support/midi_builder.h"

using namespace midi_builder;
using Module1::MidiInfo;
using namespace std::string_literals;

namespace {

// The track search goes through the data in blocks of this size, counted from the
// byte after the first "MTrk".
constexpr std::size_t SearchBlock = 64 * 1024;

// Fourteen bytes: "MThd", the length 6, then the words 1, 2 and 480. Format1.substr(0, 13) drops
// only the last division byte, which the header-end cases rely on.
const std::string Format1 = Header(1, 2, 480);

// Gives the record for a file whose header is Format1, so it must stay in step with that header.
// The default empty title is what cases expect when no name or text is taken.
MidiInfo Words(std::string title = "") {
    return {1, 2, 480, std::move(title)};
}

// A first track whose events run up to exactly `before` bytes past the byte after
// "MTrk", so that what follows starts at a chosen offset in the search.
std::string TrackStartWithFiller(std::size_t before) {
    const std::size_t idAndLength = 8;
    // The result is before + 1 bytes long: eight bytes of id and a zero length, then before - 7
    // filler bytes that the zero length does not cover. With before = SearchBlock - 1 that is
    // 65536 bytes, 65528 of them filler. The filler byte 0x40 is neither 0xFF nor the letter M.
    return "MTrk" + Word32(0) + std::string(before + 1 - idAndLength, '\x40');
}

// Concatenates text `times` times; a count of zero or less gives an empty string.
std::string Repeated(std::string_view text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// Gives 200 bytes cycling from a to z. Its first 127 bytes fit a one-byte length, 7F, while all
// 200 need two: VariableLength(200) gives 81 48.
std::string TwoHundredBytes() {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

} // namespace

// GCC 12 at -O2 and above takes the strings of this long braced list for
// uninitialised as it destroys its temporaries: a known false warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Each case reads as name, bytes, expected record and, when given, locale. The bytes are plain
// concatenations, so "MTrk" + Word32(n) spells a track chunk whose declared length n need not
// match what follows. Words(...) expects the format-1 record, while {} expects the empty default
// record. The four search-block cases put a marker or a second "MTrk" at or past a SearchBlock
// boundary, counted with TrackStartWithFiller.
std::vector<ByteCase> ByteCases() {
    const std::string long_text = TwoHundredBytes();
    const std::string kana_test = "\x83\x65\x83\x58\x83\x67"s; // テスト in CP932
    // Thirty-two copies of these four bytes make 128, one past the longest one-byte length, so the
    // name in ShiftJisTitleOf128BytesIsDecodedWhole gets the two-byte length 81 00.
    const std::string kanji_pair = "\x8A\xBF\x8E\x9A"s;        // 漢字 in CP932
    // In HighHeaderWordsKeepTheirSixteenBits each word is expected back as a signed 16-bit value:
    // 0xFFFF gives -1, 0x8000 gives -32768, and 0xE728, which is 59176, gives 59176 - 65536 =
    // -6360. In FourByteLengthOfASmallNumberIsRead the padded length 80 80 80 05 still means 5.
    return {
        {"NameBeforeTextGivesTheName",
         Format1 + Track(Name("The Name") + Text("A text") + EndOfTrack()) + Track(EndOfTrack()),
         Words("The Name")},
        {"TextBeforeNameGivesTheText",
         Format1 + Track(Text("A text") + Name("The Name") + EndOfTrack()) + Track(EndOfTrack()),
         Words("A text")},
        {"TextOnlyInSecondTrackGivesNoTitle",
         Format1 + Track(Notes(3) + EndOfTrack()) + Track(Text("Later") + EndOfTrack()), Words()},
        {"SingleTrackTakesAMarkerAnywhere",
         Header(0, 1, 96) + Track(Notes(500) + Name("Late name") + EndOfTrack()),
         {0, 1, 96, "Late name"}},
        {"MarkerInTheTrackLengthBytesCounts", Format1 + "MTrk" + "\x00\xFF\x03\x05"s + "Hello",
         Words("Hello")},
        {"LengthPastTheEndGivesTheRemainingBytes",
         Format1 + "MTrk" + Word32(40) + "\x00\xFF\x01\x32"s + "Short", Words("Short")},
        {"LengthZeroGivesAnEmptyTitle", Format1 + Track(Text("") + Name("Not this") + EndOfTrack()),
         Words()},
        // A length is a variable-length number: seven bits a byte, a set high bit meaning
        // that another byte follows, at most four bytes.
        {"LongestOneByteLengthGivesTheWholeTitle",
         Format1 + Track(Text(long_text.substr(0, 127)) + EndOfTrack()),
         Words(long_text.substr(0, 127))},
        {"TwoByteLengthGivesTheWholeLongTitle", Format1 + Track(Text(long_text) + EndOfTrack()),
         Words(long_text)},
        {"ShiftJisTitleOf128BytesIsDecodedWhole",
         Format1 + Track(Name(Repeated(kanji_pair, 32)) + EndOfTrack()),
         Words(Repeated("漢字", 32))},
        {"FourByteLengthOfASmallNumberIsRead",
         Format1 + Track("\x00\xFF\x03\x80\x80\x80\x05"s + "Hello" + EndOfTrack()), Words("Hello")},
        {"TwoByteLengthPastTheEndGivesTheRemainingBytes",
         Format1 + "MTrk" + Word32(140) + "\x00\xFF\x01\x81\x08"s + "Short", Words("Short")},
        {"LengthCutByTheEndGivesNoTitle", Format1 + "MTrk" + Word32(5) + "\x00\xFF\x03\x81\x80"s,
         Words()},
        {"LengthRunningPastFourBytesGivesNoTitle",
         Format1 + Track("\x00\xFF\x03\x80\x80\x80\x80\x05"s + "Hello" + Name("Not this")),
         Words()},
        {"HeaderNotAtTheStartIsFound",
         std::string(128, '\x00') + Format1 + Track(Name("Wrapped") + EndOfTrack()),
         Words("Wrapped")},
        {"EmptyFileGivesTheEmptyRecord", "", {}},
        {"DataWithoutHeaderGivesTheEmptyRecord", Track(Name("No header")), {}},
        {"HeaderIdInOtherCaseIsNoHeader",
         "mthd" + Word32(6) + Word16(1) + Word16(2) + Word16(480),
         {}},
        {"DataEndingBeforeTheLastDivisionByteGivesTheEmptyRecord", Format1.substr(0, 13), {}},
        {"DataEndingAtTheLastDivisionByteGivesTheWords", Format1, Words()},
        {"HeaderWithoutTrackGivesTheWordsOnly", Format1 + Name("Nowhere"), Words()},
        {"MarkerPairAsTheLastDataGivesAnEmptyTitle", Format1 + "MTrk" + Word32(3) + "\x00\xFF\x03"s,
         Words()},
        {"LengthByteAsTheLastDataGivesAnEmptyTitle",
         Format1 + "MTrk" + Word32(4) + "\x00\xFF\x03\x07"s, Words()},
        {"HighHeaderWordsKeepTheirSixteenBits",
         Header(0xFFFF, 0x8000, 0xE728) + Track(Name("Frames")),
         {-1, -32768, -6360, "Frames"}},
        {"MarkerBeforeTheFirstTrackIsNotUsed",
         Format1 + Chunk("Junk", Name("Early")) + Track(Name("Real") + EndOfTrack()),
         Words("Real")},
        {"TrackIdBeforeTheHeaderStartsTheSearch",
         "MTrk" + Name("Odd") + Format1 + Track(Name("Real")), Words("Odd")},
        {"OtherMetaEventsAreSkipped",
         Format1 + Track(Meta(0x51, "\x07\xA1\x20"s) + Meta(0x02, "(c)") + Name("After tempo")),
         Words("After tempo")},
        {"MetaPrefixRepeatedBeforeTheMarker",
         Format1 + "MTrk" + Word32(9) + "\xFF\xFF\x03\x04Name"s, Words("Name")},
        {"DeltaTimeLookingLikeAMarkerCounts",
         Format1 + "MTrk" + Word32(9) + "\xFF\x01\x03<@0\x3C\x00"s, Words("<@0")},
        {"TrackIdInsideAnEarlierEventEndsTheFirstTrack",
         Format1 + Track(Meta(0x05, "MTrk") + Name("Too late")), Words()},
        {"TitleIsTakenAsItIsWithSpacesAndZeroBytes",
         Format1 + Track(Name(std::string("  Title\0 \0", 10))),
         Words(std::string("  Title\0 \0", 10))},
        {"ShiftJisTitleIsDecodedInTheCLocale", Format1 + Track(Name(kana_test)), Words("テスト")},
        {"Latin1TitleIsDecodedInAGermanLocale", Format1 + Track(Name("Pr\xE4ludium"s)),
         Words("Präludium"), "de_DE.UTF-8"},
        {"ManyMetaPrefixesBeforeTheMarker",
         Format1 + "MTrk" + Word32(0) + std::string(300, '\xFF') + "\xFF\x01\x02OK"s +
             "\xFF\x03\x02NO"s,
         Words("OK")},
        {"ManyMetaPrefixesThenANameBeforeAText",
         Format1 + "MTrk" + Word32(0) + std::string(300, '\xFF') + "\x02\xFF\x03\x02OK"s +
             "\xFF\x01\x02NO"s,
         Words("OK")},
        {"ManyMetaPrefixesThenTheSecondTrack",
         Format1 + "MTrk" + Word32(0) + std::string(300, '\xFF') + "MTrk" + "\xFF\x03\x02NO"s,
         Words()},
        {"MarkerAcrossSearchBlocksIsFound",
         Format1 + TrackStartWithFiller(SearchBlock - 1) + "\xFF\x03\x05Split"s, Words("Split")},
        {"SecondTrackIdAcrossSearchBlocksEndsTheFirstTrack",
         Format1 + TrackStartWithFiller(SearchBlock - 2) + "MTrk" + Name("Second"), Words()},
        {"MarkerInALaterSearchBlockIsFound",
         Format1 + TrackStartWithFiller(3 * SearchBlock + 17) + Name("Far"), Words("Far")},
        {"SecondTrackInALaterSearchBlockEndsTheFirstTrack",
         Format1 + TrackStartWithFiller(2 * SearchBlock + 5) + Track(Name("Second")), Words()},
    };
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
