/*
 * Reads the start of a visible file, scans it for the header words and title bytes, and decodes
 * the title to UTF-8 in the locale's code page. A file that cannot be read, or that holds no
 * header, gives the empty record.
 */
#include "midi_info/read_midi_info.h"

#include "midi_info/file_bytes.h"
#include "midi_info/midi_scan.h"
#include "midi_info/title_decoding.h"

#include <optional>

namespace Module1 {

MidiInfo ReadMidiInfo(const std::string& path) {
    return ReadMidiInfo(path, LocaleFromEnvironment());
}

MidiInfo ReadMidiInfo(const std::string& path, std::string_view locale) {
    // The file is closed again before its bytes are searched.
    const std::optional<FileBytes> file = ReadVisibleFile(path);
    return file ? MidiInfoFromBytes(file->Bytes(), locale) : MidiInfo{};
}

MidiInfo MidiInfoFromBytes(std::span<const std::byte> data, std::string_view locale) {
    const std::optional<MidiScan> scan = ScanMidiBytes(data);
    if (!scan) {
        return {};
    }
    // TitleBytes points into data, so the title is decoded here while those bytes still exist.
    const std::string_view title(reinterpret_cast<const char*>(scan->TitleBytes.data()),
                                 scan->TitleBytes.size());
    return {scan->Format, scan->Tracks, scan->Division, DecodeTitle(title, locale)};
}

} // namespace Module1
