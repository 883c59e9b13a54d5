#include "read_midi_info.h"

namespace Module1 {

MidiInfo ReadMidiInfo(const std::string&) { return {}; }

} // namespace Module1
