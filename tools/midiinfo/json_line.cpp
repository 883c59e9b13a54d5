/*
 * Writes a file's record as one JSON object on a line. Strings are copied through byte by byte:
 * quotes, backslashes and control bytes are escaped, each sequence IsValidUtf8 accepts is kept,
 * and each byte that starts no accepted sequence is replaced with U+FFFD.
 */
#include "tools/midiinfo/json_line.h"

#include "midi_info/title_decoding.h"

#include <array>
#include <cstdio>

namespace {

// Bytes in a UTF-8 sequence that starts with lead, assuming it is well formed.
std::size_t SequenceLength(unsigned char lead) {
    // A byte below C0, a stray continuation byte included, counts as one.
    if (lead < 0xC0) {
        return 1;
    }
    if (lead < 0xE0) {
        return 2;
    }
    return lead < 0xF0 ? 3 : 4;
}

void AppendEscaped(std::string& out, unsigned char c) {
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    std::array<char, 7> code{};
    std::snprintf(code.data(), code.size(), "\\u%04x", c);
    out += code.data();
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == '"' || c == '\\') {
            AppendEscaped(out, c);
            ++i;
            continue;
        }
        // substr stops at the end of text, so a lead byte near the end yields a shorter sequence.
        const std::string_view sequence = text.substr(i, SequenceLength(c));
        if (Module1::IsValidUtf8(sequence)) {
            out += sequence;
            i += sequence.size();
        } else {
            // Only the rejected lead byte is skipped, so the next byte is tried as a new start.
            out += "\uFFFD";
            ++i;
        }
    }
    return out + "\"";
}

std::string JsonLine(std::string_view path, const Module1::MidiInfo& info) {
    return "{\"path\": " + JsonString(path) + ", \"format\": " + std::to_string(info.Format) +
           ", \"tracks\": " + std::to_string(info.Tracks) +
           ", \"division\": " + std::to_string(info.Division) +
           ", \"title\": " + JsonString(info.Title) + "}";
}
