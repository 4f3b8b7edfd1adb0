// The codec modules the player reports on (the "Loaded Plugins" box): each one is backed by a
// decoder or demuxer of FFmpeg, or by FluidSynth for MIDI, and is loaded when that is present
// at run time.
#pragma once

#include <string>
#include <vector>

namespace lumen::audio {

struct FormatModule {
    std::string name;
    bool loaded = false;
};

// The twelve modules in report order: flac, opus, wma, wavpack, ape, alac, midi, cd, dsd, hls,
// mix, aac.
std::vector<FormatModule> FormatModules();

// "Loaded: a, b\nFailed: c" with "(none)" for an empty list.
std::string PluginReport(const std::vector<FormatModule>& modules);

}  // namespace lumen::audio
