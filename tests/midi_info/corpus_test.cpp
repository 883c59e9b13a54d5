#include "print_midi_info.h"
#include "midi_info/read_midi_info.h"
#include "midi_info/title_decoding.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace std::string_literals;
using Module1::MidiInfo;
using Module1::ReadMidiInfo;
namespace fs = std::filesystem;

// GCC 12 at -O3 takes the strings of these tables of cases for uninitialised as
// it destroys their temporaries: a known false warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// The files in the repository, and, when it was there at configure time, the
// shared folder beside the checkout with the files under other licences.
const fs::path Corpus = KESTROVA_CORPUS_DIR;
#ifdef KESTROVA_SHARED_CORPUS_DIR
const fs::path SharedCorpus = KESTROVA_SHARED_CORPUS_DIR;
#endif

void ExpectEveryFileReadWithoutFault(const fs::path& folder) {
    ASSERT_TRUE(fs::is_directory(folder)) << "no folder " << folder;
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        for (const char* locale : {"C", "de_DE.UTF-8", "ja_JP.eucJP"}) {
            const MidiInfo info = ReadMidiInfo(entry.path().string(), locale);
            EXPECT_TRUE(Module1::IsValidUtf8(info.Title)) << entry.path() << " in " << locale;
        }
        ++files;
    }
    EXPECT_GT(files, 0) << "no files in " << folder;
}

TEST(Corpus, EveryFileIsReadWithoutFault) {
    ExpectEveryFileReadWithoutFault(Corpus);
}

#ifdef KESTROVA_SHARED_CORPUS_DIR
TEST(SharedCorpus, EveryFileIsReadWithoutFault) {
    ExpectEveryFileReadWithoutFault(SharedCorpus);
}
#endif

struct KnownFile {
    std::string file;
    MidiInfo expected;
    std::string locale = "C";
};

void PrintTo(const KnownFile& k, std::ostream* out) {
    *out << k.file << " in " << k.locale;
}

void ExpectFirstTracksTitle(const fs::path& folder, const KnownFile& k) {
    const fs::path path = folder / k.file;
    ASSERT_TRUE(fs::is_regular_file(path)) << "missing " << path;
    EXPECT_EQ(ReadMidiInfo(path.string(), k.locale), k.expected);
}

class CorpusFile : public ::testing::TestWithParam<KnownFile> {};

TEST_P(CorpusFile, GivesTheFirstTracksTitle) {
    ExpectFirstTracksTitle(Corpus, GetParam());
}

// What each file's first track holds, as its source describes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorpusFile,
    ::testing::Values(
        // a name event, then other texts
        KnownFile{"fmt0_title_jazz_cmajor.mid", {0, 1, 96, "C Major Scale Test"}},
        KnownFile{"fmt1_title_jazz_chords.mid", {1, 3, 96, "Multi-channel chords Test 1"}},
        KnownFile{"fmt2_jazz_two_sequences.mid", {2, 2, 96, "Standard MIDI file type 2"}},
        KnownFile{"utf8_jp_name_track1.mid", {1, 2, 960, "start"}},
        // a copyright notice first, then a name padded with spaces, kept as it is
        KnownFile{
            "copyright_before_title_seasons.mid",
            {1, 3, 480, "Tschaikowsky  \"The Seasons\" No.6     Play by K.Oguri            "}},
        // text events only
        KnownFile{"text_only_humdrum_wtc.mid", {1, 2, 120, "!!format changes:"}},
        // an empty name comes before the Shift_JIS texts
        KnownFile{"sjis_text_domino_song.mid", {1, 18, 480, ""}},
        KnownFile{"empty_track_name_pitchbend.mid", {1, 2, 480, ""}},
        // no text at all
        KnownFile{"notext_joplin_entertainer.mid", {1, 2, 480, ""}},
        KnownFile{"minimal_no_events_jazz.mid", {0, 1, 96, ""}},
        // malformed files whose header and first text are still there
        KnownFile{"bad_fmt0_two_tracks_jazz.mid",
                  {0, 2, 96, "Standard MIDI file type 0 (invalid)"}},
        KnownFile{"bad_truncated_last_byte_jazz.mid", {0, 1, 96, "Corrupt File: Mising Byte"}},
        KnownFile{"unknown_chunk_before_mtrk_jazz.mid", {0, 1, 96, "Non-MIDI Track Test"}},
        // frame-based divisions stay negative
        KnownFile{"smpte_div_invalid_fps_nfroidure.mid", {0, 1, -4000, ""}},
        KnownFile{"bad_header_len_smpte_sakura.mid", {1, 1, -8000, ""}},
        // no header chunk at all
        KnownFile{"bad_empty_0bytes_jazz.mid", {}}, KnownFile{"bad_not_midi_jazz.mid", {}},
        KnownFile{"bad_header_id_nfroidure.mid", {}}));

#ifdef KESTROVA_SHARED_CORPUS_DIR
class SharedCorpusFile : public CorpusFile {};

TEST_P(SharedCorpusFile, GivesTheFirstTracksTitle) {
    ExpectFirstTracksTitle(SharedCorpus, GetParam());
}

// The same for the files only in the shared folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharedCorpusFile,
    ::testing::Values(
        // a name event, then other texts
        KnownFile{"title_markers_yubatake.mid", {1, 5, 960, "JRPG_mainTheme"}},
        KnownFile{"kar_twinkle_mma.kar", {1, 6, 192, "twinkle"}},
        // the first of two names
        KnownFile{"two_titles_t0_clair_de_lune.mid", {1, 7, 480, "Suite bergamasque"}},
        // a name ending in a zero byte, kept
        KnownFile{"fmt0_nul_in_name_bach.mid", {0, 1, 96, "Piano right\0"s}},
        // names only in later tracks, or no text at all
        KnownFile{"later_track_names_itis.mid", {1, 27, 96, ""}},
        KnownFile{"kar_negra_sombra.kar", {1, 8, 480, ""}},
        KnownFile{"unicode_filename_ⓉⒺⓈⓉ.mid", {0, 1, 120, ""}},
        // Latin-1 names: Shift_JIS in the program's own code page, Latin-1 in a German locale
        KnownFile{"latin1_title_bach_bwv850.mid",
                  {1, 11, 480, "Pr舁udium und Fuge in D-Dur, BWV 850"}},
        KnownFile{"latin1_title_bach_bwv850.mid",
                  {1, 11, 480, "Präludium und Fuge in D-Dur, BWV 850"},
                  "de_DE.UTF-8"},
        KnownFile{"dense_latin1_title_d944.mid", {1, 21, 120, "Symphony nｰ 9 in C Major D. 944"}},
        KnownFile{"dense_latin1_title_d944.mid",
                  {1, 21, 120, "Symphony n° 9 in C Major D. 944"},
                  "de_DE.UTF-8"},
        // malformed files whose header and first text are still there
        KnownFile{"macbinary_wrapped_gersh2.mid", {1, 3, 480, "Seq-1"}},
        // no header chunk at all
        KnownFile{"not_midi_html404.MID", {}}, KnownFile{"not_midi_frontpage_vti.mid", {}}));
#endif

} // namespace
