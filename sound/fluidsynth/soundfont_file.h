#pragma once

#include "fluid_library.h"
#include "whole_file/file_descriptor.h"

#include <string>

namespace FluidSynthService {

// The SoundFont, opened once for good. FluidSynth reads an instrument's samples
// from the file whenever the instrument is first needed, long after start; by
// then the file may have been deleted, replaced by an update, or made
// unreadable. Read through this descriptor, it stays the file that was opened.
class SoundFontFile {
public:
    // Throws MusicService::Error when the file cannot be opened.
    explicit SoundFontFile(const std::string& path);

    // Makes `synth` read files named by Name through their open descriptor.
    static void ReadThroughDescriptors(fluid_settings_t* settings, fluid_synth_t* synth);
    // What to give fluid_synth_sfload instead of the path.
    std::string Name() const;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    WholeFile::FileDescriptor file_;
};

} // namespace FluidSynthService
