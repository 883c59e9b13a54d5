// Holds the reader's search to the step-by-step reference on any bytes, and checks
// that every title comes out as UTF-8.

#include "fuzz/reference_scan.h"
#include "midi_info/midi_scan.h"
#include "midi_info/read_midi_info.h"
#include "midi_info/title_decoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "mismatch: %s\n", what);
        std::abort();
    }
}

constexpr std::array<std::string_view, 6> Locales = {
    "C", "ja_JP.UTF-8", "de_DE.UTF-8", "ru_RU.KOI8-R", "ja_JP.eucJP", "zh_TW.UTF-8"};

void CheckScan(std::string_view text) {
    const auto data = std::as_bytes(std::span(text.data(), text.size()));
    const std::optional<Module1::MidiScan> scan = Module1::ScanMidiBytes(data);
    const std::optional<reference::Scan> expected = reference::ScanMidiBytes(text);
    Check(scan.has_value() == expected.has_value(), "header found");
    if (!scan) {
        return;
    }
    Check(scan->Format == expected->Format, "Format");
    Check(scan->Tracks == expected->Tracks, "Tracks");
    Check(scan->Division == expected->Division, "Division");
    const std::string_view title(reinterpret_cast<const char*>(scan->TitleBytes.data()),
                                 scan->TitleBytes.size());
    Check(title == expected->TitleBytes, "title bytes");
}

// The input with about 64 KiB of plain bytes put in at a place the input chooses, so that
// its markers and track ids meet the search's block boundaries.
std::string Stretched(std::string_view text) {
    constexpr std::size_t Block = 64 * 1024;
    const auto at = static_cast<unsigned char>(text[1]) % (text.size() + 1);
    const std::size_t filler = Block - 64 + static_cast<unsigned char>(text[0]) % 128;
    return std::string(text.substr(0, at)) + std::string(filler, '@') +
           std::string(text.substr(at));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto data = std::as_bytes(std::span(bytes, size));
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    CheckScan(text);
    if (size >= 2 && bytes[0] % 8 == 0) { // a much slower check: now and then
        CheckScan(Stretched(text));
    }

    const std::optional<Module1::MidiScan> scan = Module1::ScanMidiBytes(data);
    if (!scan) {
        return 0;
    }
    const std::string_view title(reinterpret_cast<const char*>(scan->TitleBytes.data()),
                                 scan->TitleBytes.size());
    const std::string_view locale = Locales[size % Locales.size()];
    const Module1::MidiInfo info = Module1::MidiInfoFromBytes(data, locale);
    Check(Module1::IsValidUtf8(info.Title), "title is UTF-8");
    Check(!Module1::IsValidUtf8(title) || info.Title == title, "UTF-8 title kept as it is");
    return 0;
}
