// ReadMidiInfo on a large file whose title lies as far in as the reader looks (the
// end of its first MiB), and on a typical file, each beside a baseline that reads
// the same bytes with one read() and searches them with one memmem() for the
// title's marker.

#include "midi_info/file_bytes.h"
#include "midi_info/read_midi_info.h"
#include "support/midi_builder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace midi_builder;

namespace {

// Notes, controllers and bends with random keys, values and delta times, and now and
// then a tempo change: bytes like those of a real performance.
std::string Performance(std::size_t size, unsigned seed) {
    std::minstd_rand random(seed);
    const auto upTo = [&](unsigned n) { return static_cast<char>(random() % n); };
    std::string events;
    events.reserve(size + 16);
    for (std::size_t n = 0; events.size() < size; ++n) {
        events += upTo(0x80); // delta time
        const char channel = upTo(16);
        switch (random() % 8) {
        case 0:
            events += {static_cast<char>(0xB0 | channel), upTo(0x78), upTo(0x80)};
            break;
        case 1:
            events += {static_cast<char>(0xE0 | channel), upTo(0x80), upTo(0x80)};
            break;
        default:
            events +=
                {static_cast<char>(0x90 | channel), static_cast<char>(24 + upTo(84)), upTo(0x80)};
        }
        if (n % 4096 == 4095) {
            events += Meta(0x51, "\x07\xA1\x20");
        }
    }
    return events;
}

struct Files {
    std::filesystem::path dir;
    std::string large;   // 64 MiB, one long first track, its name just within the search
    std::string typical; // 50 KB, four tracks, the name first in the first
    std::size_t largeSize = 0;
    std::size_t typicalSize = 0;

    Files() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrova-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        dir = pattern;
        constexpr std::size_t LargeSize = 64 << 20;
        const std::string name = Name("Near the end");
        const std::string events = Performance(Module1::TitleSearchBytes - 1024, 1);
        const std::string largeBytes =
            Header(1, 2, 480) +
            Track(events + name + Performance(LargeSize - events.size(), 3) + EndOfTrack()) +
            Track(EndOfTrack());
        std::string typicalBytes =
            Header(1, 4, 480) + Track(Name("Typical") + Meta(0x51, "\x07\xA1\x20") + EndOfTrack());
        for (unsigned t = 0; t < 3; ++t) {
            typicalBytes += Track(Performance(16 * 1024, 2 + t) + EndOfTrack());
        }
        large = Write("large.mid", largeBytes);
        typical = Write("typical.mid", typicalBytes);
        largeSize = largeBytes.size();
        typicalSize = typicalBytes.size();
        if (Module1::ReadMidiInfo(large, "C").Title != "Near the end" ||
            Module1::ReadMidiInfo(typical, "C").Title != "Typical") {
            std::fputs("the benchmark's files do not give their titles\n", stderr);
            std::abort();
        }
    }
    ~Files() { std::filesystem::remove_all(dir); }

    std::string Write(const char* name, const std::string& bytes) const {
        const std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
        return path.string();
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

// What the reader has to do at the least: one read of what it searches (the file,
// up to its first MiB) into one buffer, then one search for the marker.
const void* ReadAndMemmem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    const auto size = std::min(static_cast<std::size_t>(info.st_size), Module1::TitleSearchBytes);
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    if (::read(fd, buffer.get(), size) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    ::close(fd);
    const void* hit = memmem(buffer.get(), size, "\xFF\x03", 2);
    benchmark::DoNotOptimize(hit);
    return hit;
}

void ReadMidiInfoLarge(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Module1::ReadMidiInfo(TheFiles().large, "C"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(
        state.iterations() * std::min(TheFiles().largeSize, Module1::TitleSearchBytes)));
}

void BaselineLarge(benchmark::State& state) {
    for (auto _ : state) {
        ReadAndMemmem(TheFiles().large);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(
        state.iterations() * std::min(TheFiles().largeSize, Module1::TitleSearchBytes)));
}

void ReadMidiInfoTypical(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Module1::ReadMidiInfo(TheFiles().typical, "C"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheFiles().typicalSize));
}

void BaselineTypical(benchmark::State& state) {
    for (auto _ : state) {
        ReadAndMemmem(TheFiles().typical);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheFiles().typicalSize));
}

} // namespace

BENCHMARK(ReadMidiInfoLarge)
    ->Name("ReadMidiInfo/64MiB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.2);
BENCHMARK(BaselineLarge)
    ->Name("ReadAndMemmem/64MiB")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.2);
BENCHMARK(ReadMidiInfoTypical)
    ->Name("ReadMidiInfo/50KB")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.2);
BENCHMARK(BaselineTypical)
    ->Name("ReadAndMemmem/50KB")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.2);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TheFiles(); // written before the clocks start
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
