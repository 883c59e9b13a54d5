#include "offline_service.h"

#include <gtest/gtest.h>

namespace {

constexpr float Silent = 1.0f / 65536;

struct CorpusFile {
    const char* name;
    bool audible; // some files hold no note at all
};

void PrintTo(const CorpusFile& file, std::ostream* out) {
    *out << file.name;
}

std::string CorpusPath(const char* name) {
    return std::string(KESTROVA_CORPUS_DIR) + "/" + name;
}

class CorpusFilePlays : public ::testing::TestWithParam<CorpusFile> {};

// Loads and plays the file as PLAY does and listens for its first sound.
TEST_P(CorpusFilePlays, LoadsAndSounds) {
    OfflineService service;
    ASSERT_TRUE(service.SetUp());
    auto song = service.sound.LoadMusic(CorpusPath(GetParam().name));
    ASSERT_FALSE(song.IsEmpty());
    ASSERT_TRUE(service.sound.PlayMusic(song, -1));
    bool heard = false;
    for (int second = 0; second < 30 && !heard; ++second)
        heard = Peak(service.Render(1.0)) > Silent;
    EXPECT_EQ(heard, GetParam().audible);
    EXPECT_TRUE(service.sound.UnloadMusic(song));
}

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
        CorpusFile{"bad_truncated_bwv916.mid", true},
        CorpusFile{"copyright_before_title_seasons.mid", true},
        CorpusFile{"dense_all_gs_sounds_jazz.mid", true},
        CorpusFile{"dense_bartok_concerto_cc0.mid", true},
        CorpusFile{"dense_latin1_title_d944.mid", true},
        CorpusFile{"empty_track_name_pitchbend.mid", true},
        CorpusFile{"fmt0_nul_in_name_bach.mid", true},
        CorpusFile{"fmt0_title_jazz_cmajor.mid", true},
        CorpusFile{"fmt1_title_jazz_chords.mid", true},
        CorpusFile{"fmt2_jazz_two_sequences.mid", true},
        CorpusFile{"fmt2_scale_nfroidure.mid", true}, CorpusFile{"kar_negra_sombra.kar", true},
        CorpusFile{"kar_style_lyrics_jazz.mid", true}, CorpusFile{"kar_twinkle_mma.kar", true},
        CorpusFile{"later_track_names_itis.mid", true},
        CorpusFile{"latin1_text_beethoven_anh14.mid", true},
        CorpusFile{"latin1_title_bach_bwv850.mid", true},
        CorpusFile{"lost_sjis_qmarks_kanon.mid", true},
        CorpusFile{"lyrics_fmt1_nfroidure.mid", true},
        CorpusFile{"minimal_no_events_jazz.mid", false},
        CorpusFile{"notext_14000_events.mid", true}, CorpusFile{"notext_clementi.mid", true},
        CorpusFile{"notext_hellin_gmarset.mid", true},
        CorpusFile{"notext_joplin_entertainer.mid", true},
        CorpusFile{"notext_venture_tsf.mid", true}, CorpusFile{"sjis_text_domino_song.mid", true},
        CorpusFile{"sjis_text_domino_tracks.mid", true},
        CorpusFile{"smpte_offset_logic_pro.mid", true},
        CorpusFile{"smpte_offset_meta_jazz.mid", true}, CorpusFile{"sysex_only_midly.mid", false},
        CorpusFile{"text_only_humdrum_wtc.mid", true},
        CorpusFile{"title_markers_yubatake.mid", true},
        CorpusFile{"two_titles_t0_clair_de_lune.mid", true},
        CorpusFile{"unicode_filename_ⓉⒺⓈⓉ.mid", true},
        CorpusFile{"utf8_copyright_lyrics_standchen.mid", true},
        CorpusFile{"utf8_jp_name_track1.mid", true}, CorpusFile{"utf8_lyrics_konigin.mid", true},
        CorpusFile{"vlq_4byte_delta_jazz.mid", true}, CorpusFile{"xf_chunks_xfih_xfkm.mid", true}),
    NameOf);

// Sloppy files that player gives up on and that play here all the same.
INSTANTIATE_TEST_SUITE_P(Forgiven, CorpusFilePlays,
                         ::testing::Values(CorpusFile{"bad_header_length_nfroidure.mid", true},
                                           CorpusFile{"bad_ntrks_mismatch_nfroidure.mid", true},
                                           CorpusFile{"bad_running_status_beet5.mid", true},
                                           CorpusFile{"bad_truncated_last_byte_jazz.mid", true},
                                           CorpusFile{"illegal_status_bytes_jazz.mid", true},
                                           CorpusFile{"macbinary_wrapped_gersh2.mid", true},
                                           CorpusFile{"running_status_meta_jazz.mid", true},
                                           CorpusFile{"running_status_sysex_jazz.mid", true},
                                           CorpusFile{"unknown_chunk_before_mtrk_jazz.mid", true}),
                         NameOf);

class CorpusFileRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusFileRefused, LeavesAnEmptyHandle) {
    OfflineService service;
    ASSERT_TRUE(service.SetUp());
    EXPECT_TRUE(service.sound.LoadMusic(CorpusPath(GetParam())).IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Unplayable, CorpusFileRefused,
                         ::testing::Values("bad_empty_0bytes_jazz.mid", "bad_format3_nfroidure.mid",
                                           "bad_header_id_nfroidure.mid",
                                           "bad_header_len_smpte_sakura.mid",
                                           "bad_not_midi_jazz.mid", "bad_track_id_nfroidure.mid",
                                           "not_midi_frontpage_vti.mid", "not_midi_html404.MID",
                                           "smpte_div_invalid_fps_nfroidure.mid"),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param; *c && *c != '.'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
