/*
 * Renders stereo float audio from the attached source and, when a path was given, also writes it
 * to a 16-bit PCM WAV file. The header is first written with a data size of zero. Finish rewrites
 * it once the byte count is known. Writes stop at the largest size the WAV's 32-bit fields can
 * hold. Only the first write failure's reason is kept.
 */
#include "offline_sound_device.h"

#include "sound/smf/smf_song.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace FluidSynthService {

namespace {

constexpr int Channels = 2;
constexpr int BytesPerSample = 2;
// The RIFF size field holds 36 plus the data size, so the data may reach at most 0xFFFFFFFF minus
// 36 bytes.
constexpr std::uint32_t MaxDataBytes = 0xFFFFFFFFu - 36;

void PutLittleEndian(std::uint8_t* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, 44> WavHeader(std::uint32_t dataBytes) {
    std::array<std::uint8_t, 44> header{};
    std::memcpy(&header[0], "RIFF", 4);
    // The RIFF size counts everything after its own field: the header's remaining 36 bytes plus
    // the data.
    PutLittleEndian(&header[4], 36 + dataBytes, 4);
    std::memcpy(&header[8], "WAVEfmt ", 8);
    PutLittleEndian(&header[16], 16, 4);
    PutLittleEndian(&header[20], 1, 2); // PCM
    PutLittleEndian(&header[22], Channels, 2);
    PutLittleEndian(&header[24], Smf::SampleRate, 4);
    // Bytes a second: frames a second times four bytes a frame.
    PutLittleEndian(&header[28], Smf::SampleRate * Channels * BytesPerSample, 4);
    PutLittleEndian(&header[32], Channels * BytesPerSample, 2);
    PutLittleEndian(&header[34], 8 * BytesPerSample, 2);
    std::memcpy(&header[36], "data", 4);
    PutLittleEndian(&header[40], dataBytes, 4);
    return header;
}

} // namespace

OfflineSoundDevice::OfflineSoundDevice(const std::string& wavPath) {
    // With an empty path file_ stays null, and Write and Finish then do nothing.
    if (wavPath.empty())
        return;
    file_ = std::fopen(wavPath.c_str(), "wb");
    if (!file_)
        throw MusicService::Error("cannot create " + wavPath + ": " + std::strerror(errno));
    // A zero-size header holds the place that Finish overwrites with the real sizes.
    auto header = WavHeader(0);
    NoteFailure(std::fwrite(header.data(), 1, header.size(), file_) != header.size());
}

OfflineSoundDevice::~OfflineSoundDevice() {
    Finish();
}

std::vector<float> OfflineSoundDevice::Render(int frames) {
    std::vector<float> left(frames), right(frames);
    RenderAttached(left.data(), right.data(), frames);
    std::vector<float> interleaved(static_cast<std::size_t>(frames) * Channels);
    for (int i = 0; i < frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    Write(interleaved);
    return interleaved;
}

void OfflineSoundDevice::Write(const std::vector<float>& interleaved) {
    if (!file_)
        return;
    std::vector<std::uint8_t> bytes(interleaved.size() * BytesPerSample);
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
        // Values beyond ±1 are clipped first. For example, 0.5 gives lround(16383.5) = 16384.
        float clipped = std::clamp(interleaved[i], -1.0f, 1.0f);
        auto sample = static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
        PutLittleEndian(&bytes[2 * i], static_cast<std::uint16_t>(sample), 2);
    }
    // Room left under the 32-bit limit. Once it runs out, count is zero and the rest of each block
    // is silently dropped.
    std::size_t room = MaxDataBytes - std::min<std::uint64_t>(dataBytes_, MaxDataBytes);
    std::size_t count = std::min(bytes.size(), room);
    const std::size_t written = std::fwrite(bytes.data(), 1, count, file_);
    // Counts only what fwrite actually wrote, so the header's sizes match the file.
    dataBytes_ += written;
    NoteFailure(written != count);
}

void OfflineSoundDevice::Finish() {
    if (!file_)
        return;
    // The cast keeps every value, since Write never lets dataBytes_ pass MaxDataBytes.
    auto header = WavHeader(static_cast<std::uint32_t>(dataBytes_));
    NoteFailure(std::fseek(file_, 0, SEEK_SET) != 0);
    NoteFailure(std::fwrite(header.data(), 1, header.size(), file_) != header.size());
    // Buffered writes fail only now on a full disk.
    NoteFailure(std::fclose(file_) != 0);
    file_ = nullptr;
}

void OfflineSoundDevice::NoteFailure(bool failed) {
    // A failure that left errno zero gets a fixed reason instead.
    if (failed && writeFailure_.empty())
        writeFailure_ = errno != 0 ? std::strerror(errno) : "the file could not be written";
}

} // namespace FluidSynthService
