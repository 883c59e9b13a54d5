/*
 * Plays each MIDI file of a test corpus through an offline render of the music service and checks
 * it against the outcome listed for it. ExpectLoadsAndSounds gives every file its own
 * OfflineService, loads and loops the song, then listens for up to 30 one-second blocks for any
 * peak above Silent. ThinningBursts renders dense songs twice, once with burst thinning and once
 * without, and requires the two renders to match sample for sample. CorpusFileRefused lists files
 * that LoadMusic must turn into an empty handle. The suites over the shared folder exist only when
 * KESTROVA_SHARED_CORPUS_DIR is defined at build time.
 */
#include "offline_service.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A peak counts as heard only above one step of 16-bit output at a full scale of 1.0, that is
// 2^-16, about 0.0000153.
constexpr float Silent = 1.0f / 65536;

// The files in the repository, and, when it was there at configure time, the
// shared folder beside the checkout with the files under other licences.
const std::string Corpus = KESTROVA_CORPUS_DIR;
#ifdef KESTROVA_SHARED_CORPUS_DIR
// When the macro is undefined, this constant and every shared-folder fixture and suite below drop
// out of the build together.
const std::string SharedCorpus = KESTROVA_SHARED_CORPUS_DIR;
#endif

// One corpus entry: a file name relative to its folder, and whether rendering it must ever rise
// above Silent.
struct CorpusFile {
    const char* name;
    bool audible; // some files hold no note at all
};

// Lets gtest print the parameter as the bare file name in failure output, instead of a byte dump
// of the struct.
void PrintTo(const CorpusFile& file, std::ostream* out) {
    *out << file.name;
}

// Loads and plays the file as PLAY does and listens for its first sound.
void ExpectLoadsAndSounds(const std::string& folder, const CorpusFile& file) {
    const std::string path = folder + "/" + file.name;
    // An ASSERT inside this void helper returns from the helper only. Every caller ends right
    // after the call, so a failure here still ends the test.
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << "missing " << path;
    // A fresh service for each file, so nothing one song leaves behind can reach the next.
    OfflineService service;
    ASSERT_TRUE(service.SetUp());
    auto song = service.sound.LoadMusic(path);
    ASSERT_FALSE(song.IsEmpty());
    // Repeats of -1 loop the song without end, so even a short file keeps sounding through the
    // whole listening window.
    ASSERT_TRUE(service.sound.PlayMusic(song, -1));
    bool heard = false;
    // Stops at the first block whose peak crosses Silent. An audible file usually costs one block;
    // a file that stays silent costs all 30 seconds.
    for (int second = 0; second < 30 && !heard; ++second)
        heard = Peak(service.Render(1.0)) > Silent;
    // Compared both ways: a file marked inaudible that does sound fails just as an audible one
    // that stays silent does.
    EXPECT_EQ(heard, file.audible);
    // Unloading must still succeed after the song has looped for as long as the listening lasted.
    EXPECT_TRUE(service.sound.UnloadMusic(song));
}

// One fixture for every corpus file. Each instantiation below supplies a list of CorpusFile values
// and NameOf to name the cases.
class CorpusFilePlays : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(CorpusFilePlays, LoadsAndSounds) {
    ExpectLoadsAndSounds(Corpus, GetParam());
}

// Test names may hold only letters, digits and underscores. The name therefore stops at the first
// dot and turns every other byte into '_', so "bad_fmt0_two_tracks_jazz.mid" gives
// "bad_fmt0_two_tracks_jazz". A multi-byte UTF-8 character yields one '_' for each of its bytes.
std::string NameOf(const ::testing::TestParamInfo<CorpusFile>& info) {
    std::string name;
    for (const char* c = info.param.name; *c && *c != '.'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// The files FluidSynth 2.3.1's own command-line player plays (checked with
// `fluidsynth -ni -F out.wav FluidR3_GM.sf2 FILE`): every one must play here too.
INSTANTIATE_TEST_SUITE_P(
    PlayedByFluidSynthsPlayer, CorpusFilePlays,
    ::testing::Values(
        CorpusFile{"bad_extra_trailing_byte_jazz.mid", true},
        CorpusFile{"bad_fmt0_two_tracks_jazz.mid", true},
        CorpusFile{"bad_track_length_nfroidure.mid", true},
        CorpusFile{"copyright_before_title_seasons.mid", true},
        CorpusFile{"dense_all_gs_sounds_jazz.mid", true},
        CorpusFile{"dense_bartok_concerto_cc0.mid", true},
        CorpusFile{"empty_track_name_pitchbend.mid", true},
        CorpusFile{"fmt0_title_jazz_cmajor.mid", true},
        CorpusFile{"fmt1_title_jazz_chords.mid", true},
        CorpusFile{"fmt2_jazz_two_sequences.mid", true},
        CorpusFile{"fmt2_scale_nfroidure.mid", true}, CorpusFile{"kar_style_lyrics_jazz.mid", true},
        CorpusFile{"lost_sjis_qmarks_kanon.mid", true},
        CorpusFile{"lyrics_fmt1_nfroidure.mid", true},
        CorpusFile{"minimal_no_events_jazz.mid", false}, CorpusFile{"notext_clementi.mid", true},
        CorpusFile{"notext_joplin_entertainer.mid", true},
        CorpusFile{"notext_venture_tsf.mid", true}, CorpusFile{"sjis_text_domino_song.mid", true},
        CorpusFile{"sjis_text_domino_tracks.mid", true},
        CorpusFile{"smpte_offset_logic_pro.mid", true},
        CorpusFile{"smpte_offset_meta_jazz.mid", true}, CorpusFile{"sysex_only_midly.mid", false},
        CorpusFile{"text_only_humdrum_wtc.mid", true}, CorpusFile{"utf8_jp_name_track1.mid", true},
        CorpusFile{"vlq_4byte_delta_jazz.mid", true}, CorpusFile{"xf_chunks_xfih_xfkm.mid", true}),
    NameOf);

// Sloppy files that player gives up on and that play here all the same.
INSTANTIATE_TEST_SUITE_P(Forgiven, CorpusFilePlays,
                         ::testing::Values(CorpusFile{"bad_header_length_nfroidure.mid", true},
                                           CorpusFile{"bad_ntrks_mismatch_nfroidure.mid", true},
                                           CorpusFile{"bad_truncated_last_byte_jazz.mid", true},
                                           CorpusFile{"illegal_status_bytes_jazz.mid", true},
                                           CorpusFile{"running_status_meta_jazz.mid", true},
                                           CorpusFile{"running_status_sysex_jazz.mid", true},
                                           CorpusFile{"unknown_chunk_before_mtrk_jazz.mid", true}),
                         NameOf);

#ifdef KESTROVA_SHARED_CORPUS_DIR
// A fixture of its own gives these cases names distinct from the repository ones, although the
// instantiation names PlayedByFluidSynthsPlayer and Forgiven are reused.
class SharedCorpusFilePlays : public CorpusFilePlays {};

TEST_P(SharedCorpusFilePlays, LoadsAndSounds) {
    ExpectLoadsAndSounds(SharedCorpus, GetParam());
}

// The same for the files only in the shared folder.
INSTANTIATE_TEST_SUITE_P(PlayedByFluidSynthsPlayer, SharedCorpusFilePlays,
                         ::testing::Values(CorpusFile{"bad_truncated_bwv916.mid", true},
                                           CorpusFile{"dense_latin1_title_d944.mid", true},
                                           CorpusFile{"fmt0_nul_in_name_bach.mid", true},
                                           CorpusFile{"kar_negra_sombra.kar", true},
                                           CorpusFile{"kar_twinkle_mma.kar", true},
                                           CorpusFile{"later_track_names_itis.mid", true},
                                           CorpusFile{"latin1_text_beethoven_anh14.mid", true},
                                           CorpusFile{"latin1_title_bach_bwv850.mid", true},
                                           CorpusFile{"notext_14000_events.mid", true},
                                           CorpusFile{"notext_hellin_gmarset.mid", true},
                                           CorpusFile{"title_markers_yubatake.mid", true},
                                           CorpusFile{"two_titles_t0_clair_de_lune.mid", true},
                                           CorpusFile{"unicode_filename_ⓉⒺⓈⓉ.mid", true},
                                           CorpusFile{"utf8_copyright_lyrics_standchen.mid", true},
                                           CorpusFile{"utf8_lyrics_konigin.mid", true}),
                         NameOf);

// Files that are malformed yet must still load and sound; they sit only in the shared folder.
INSTANTIATE_TEST_SUITE_P(Forgiven, SharedCorpusFilePlays,
                         ::testing::Values(CorpusFile{"bad_running_status_beet5.mid", true},
                                           CorpusFile{"macbinary_wrapped_gersh2.mid", true}),
                         NameOf);
#endif

// The same naming rule as NameOf, for suites whose parameter is a bare file name.
std::string NameOfFile(const ::testing::TestParamInfo<const char*>& info) {
    std::string name;
    for (const char* c = info.param; *c && *c != '.'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// The first seconds of a song, played as PLAY plays it, with bursts thinned or not.
std::vector<float> Rendered(const std::string& path, bool thinBursts) {
    // Only thinBursts differs between the two renders; every other option keeps its default.
    FluidSynthService::Options options;
    options.thinBursts = thinBursts;
    OfflineService service(options);
    // EXPECT, not ASSERT: gtest's ASSERT macros return void, which this value-returning function
    // cannot do.
    EXPECT_TRUE(service.SetUp());
    auto song = service.sound.LoadMusic(path);
    EXPECT_FALSE(song.IsEmpty());
    // The result is not checked; both renders go through the same call, so they stay comparable
    // either way.
    service.sound.PlayMusic(song, -1);
    // A fixed length of 15 seconds gives both renders the same sample count, so the comparison
    // below can go index by index.
    return service.Render(15.0);
}

// A song that never starts as many notes at one instant as the synthesizer has
// voices sounds, sample for sample, as if nothing were ever thinned: the
// note-offs left out are those that would have ended nothing.
class ThinningBursts : public ::testing::TestWithParam<const char*> {};

TEST_P(ThinningBursts, LeavesASongWithinThePolyphonyAsItWas) {
    const std::string path = Corpus + "/" + GetParam();
    const auto thinned = Rendered(path, true);
    const auto whole = Rendered(path, false);
    // Sizes are asserted first, so the loop below stays inside both vectors.
    ASSERT_EQ(thinned.size(), whole.size());
    // Keeps two equally silent renders from passing as identical.
    EXPECT_GT(Peak(whole), Silent);
    std::size_t differing = 0;
    // Exact float comparison on purpose: the claim is sample-for-sample identity, not closeness.
    for (std::size_t i = 0; i < whole.size(); ++i)
        differing += thinned[i] != whole[i] ? 1 : 0;
    // Counting every difference, rather than stopping at the first, shows on failure how much of
    // the render changed.
    EXPECT_EQ(differing, 0u);
}

// Songs dense enough for thinning to matter, each expected to stay within the polyphony.
INSTANTIATE_TEST_SUITE_P(DenseSongs, ThinningBursts,
                         ::testing::Values("dense_bartok_concerto_cc0.mid",
                                           "dense_all_gs_sounds_jazz.mid",
                                           "notext_joplin_entertainer.mid"),
                         NameOfFile);

// Only the load is checked; a refusal shows as an empty handle, and this helper checks no message
// box.
void ExpectRefused(const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << "missing " << path;
    OfflineService service;
    ASSERT_TRUE(service.SetUp());
    // EXPECT rather than ASSERT, since nothing follows in the helper.
    EXPECT_TRUE(service.sound.LoadMusic(path).IsEmpty());
}

class CorpusFileRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusFileRefused, LeavesAnEmptyHandle) {
    ExpectRefused(Corpus, GetParam());
}

// Each of these files must be refused at load.
INSTANTIATE_TEST_SUITE_P(Unplayable, CorpusFileRefused,
                         ::testing::Values("bad_empty_0bytes_jazz.mid", "bad_format3_nfroidure.mid",
                                           "bad_header_id_nfroidure.mid",
                                           "bad_header_len_smpte_sakura.mid",
                                           "bad_not_midi_jazz.mid", "bad_track_id_nfroidure.mid",
                                           "smpte_div_invalid_fps_nfroidure.mid"),
                         NameOfFile);

#ifdef KESTROVA_SHARED_CORPUS_DIR
// A fixture of its own, as with SharedCorpusFilePlays, so these case names stay apart from the
// repository ones.
class SharedCorpusFileRefused : public CorpusFileRefused {};

TEST_P(SharedCorpusFileRefused, LeavesAnEmptyHandle) {
    ExpectRefused(SharedCorpus, GetParam());
}

// Files that are not MIDI at all, one of them with an upper-case extension.
INSTANTIATE_TEST_SUITE_P(Unplayable, SharedCorpusFileRefused,
                         ::testing::Values("not_midi_frontpage_vti.mid", "not_midi_html404.MID"),
                         NameOfFile);
#endif

} // namespace
