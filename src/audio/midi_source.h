// MIDI files rendered with FluidSynth into a SampleSource, and the SoundFonts they use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "audio/sample_source.h"

namespace lumen::audio {

// ".mid", ".midi", ".kar" and ".rmi", in any case.
bool IsMidiPath(const std::filesystem::path& path);

// A MIDI file with the default SoundFonts. nullptr and `error` set on failure.
std::unique_ptr<SampleSource> OpenMidiSource(const std::filesystem::path& path, uint32_t flags,
                                             int& error);

}  // namespace lumen::audio
