// Feeds arbitrary bytes to the MIDI file reader and plays whatever it accepts
// for a moment, repeating, through the part set-up, so that none of them can be
// made to crash or spin.

#include "sound/smf/part_setup.h"
#include "sound/smf/sequencer.h"
#include "sound/smf/smf_reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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
    std::shared_ptr<const Smf::Song> song;
    try {
        song = std::make_shared<const Smf::Song>(Smf::ReadSong({data, size}));
    } catch (const Smf::ReadError&) {
        return 0;
    }
    NullPort port;
    Smf::Sequencer sequencer(port);
    sequencer.Play(song, size > 0 ? data[0] * 7 : 0, -1);
    float left[1024], right[1024];
    for (int i = 0; i < 16; ++i)
        sequencer.Render(left, right, 1024);
    return 0;
}
