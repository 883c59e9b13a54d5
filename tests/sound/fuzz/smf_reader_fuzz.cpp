// Feeds arbitrary bytes to the MIDI file reader and plays whatever it accepts
// for a moment through the part set-up, so that none of them can be made to
// crash or spin. The input's last bytes choose how it is played: where it
// starts, how often it repeats, the sequencer's limit of notes a block, how
// long it renders, where it seeks to halfway and at what rate; the bytes
// before them are the file.

#include "sound/smf/part_setup.h"
#include "sound/smf/sequencer.h"
#include "sound/smf/smf_reader.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <vector>

namespace {

class NullPort : public Smf::SynthPort {
public:
    // The part set-up reads the file's own system exclusive bytes, as the
    // synthesizer does.
    void Send(const Smf::Event& event, std::span<const std::uint8_t> sysex) override {
        const int channel = Smf::ChannelOf(event.port, event.status & 0x0F);
        if (event.status == 0xF0)
            checksum_ += static_cast<std::size_t>(parts_.OnSysex(event.port, sysex));
        else if ((event.status & 0xF0) == 0xB0 && event.data1 == 0)
            checksum_ += parts_.OnBankSelect(channel, event.data2);
        checksum_ += event.status + sysex.size() + parts_.Bank(channel);
    }
    void Silence() override {}
    void ReleaseAll() override {}
    void RenderBlock(float* left, float* right) override {
        left[0] = right[0] = static_cast<float>(checksum_ & 1);
    }

private:
    Smf::PartSetup parts_;
    std::size_t checksum_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto startTick = input.ConsumeIntegral<std::uint32_t>();
    // For ever, a few passes, or as many as the render tool takes.
    const std::int32_t repeats = input.PickValueInArray<std::int32_t>({-1, 0, 1, 3, 2147483647});
    const int noteLimit = input.ConsumeIntegralInRange(0, 300);
    const int blocks = input.ConsumeIntegralInRange(1, 64);
    const auto seekFrame = input.ConsumeIntegral<std::uint32_t>();
    const double rate = input.ConsumeIntegralInRange(1, 8) / 4.0;
    const std::vector<std::uint8_t> file = input.ConsumeRemainingBytes<std::uint8_t>();
    std::shared_ptr<const Smf::Song> song;
    try {
        song = std::make_shared<const Smf::Song>(Smf::ReadSong(file));
    } catch (const Smf::ReadError&) {
        return 0;
    }
    Smf::JumpFrame(*song, repeats);
    Smf::PlayedFrames(*song, repeats);
    NullPort port;
    Smf::Sequencer sequencer(port);
    sequencer.LimitNoteOnsPerBlock(noteLimit);
    sequencer.SetRate(rate);
    const auto id = sequencer.Play(song, startTick, repeats);
    float left[1024], right[1024];
    for (int i = 0; i < blocks; ++i) {
        if (i == blocks / 2)
            sequencer.Seek(id, seekFrame);
        sequencer.Render(left, right, 1024);
    }
    return 0;
}
