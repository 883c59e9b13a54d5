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

// The search in blocks of the given size gives what the steps give.
void CheckScan(std::string_view text, std::size_t searchBlock) {
    const auto data = std::as_bytes(std::span(text.data(), text.size()));
    const std::optional<Module1::MidiScan> scan = Module1::ScanMidiBytes(data, searchBlock);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto data = std::as_bytes(std::span(bytes, size));
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    constexpr std::size_t UsualBlock = 64 * 1024;
    CheckScan(text, UsualBlock);
    // Small blocks put block edges everywhere an input of a few kilobytes reaches.
    CheckScan(text, size == 0 ? 1 : 1 + bytes[0] % 64);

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
