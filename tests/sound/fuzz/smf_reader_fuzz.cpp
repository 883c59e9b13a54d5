// Feeds arbitrary bytes to the MIDI file reader and plays whatever it accepts
// for a moment, repeating, so that neither can be made to crash or spin.

#include "sound/smf/sequencer.h"
#include "sound/smf/smf_reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class NullPort : public Smf::SynthPort {
public:
    void Send(const Smf::Event& event, std::span<const std::uint8_t> sysex) override {
        checksum_ += event.status + sysex.size();
    }
    void Silence() override {}
    void ReleaseAll() override {}
    void RenderBlock(float* left, float* right) override {
        left[0] = right[0] = static_cast<float>(checksum_ & 1);
    }

private:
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
