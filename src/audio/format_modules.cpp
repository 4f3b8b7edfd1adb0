/*
 * Checks at run time whether each reported codec module is backed: by an FFmpeg decoder or demuxer
 * looked up by name, or by the FluidSynth shared library. FormatModules builds the list in a fixed
 * order, each entry with a loaded flag. PluginReport splits that list into loaded and failed names
 * to build the report text.
 */
#include "audio/format_modules.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lumen::audio {
namespace {

bool HasDecoder(const char* name) {
    return avcodec_find_decoder_by_name(name) != nullptr;
}
bool HasDemuxer(const char* name) {
    return av_find_input_format(name) != nullptr;
}

// MIDI goes through FluidSynth, which the MIDI player loads at run time.
bool HasFluidSynth() {
    // RTLD_NOLOAD first checks for a copy already in the process; only if there is none is the
    // library loaded. dlclose then balances the reference that either successful dlopen took.
    void* lib = dlopen("libfluidsynth.so.3", RTLD_LAZY | RTLD_NOLOAD);
    if (lib == nullptr) lib = dlopen("libfluidsynth.so.3", RTLD_LAZY);
    if (lib == nullptr) return false;
    dlclose(lib);
    return true;
}

std::string Join(const std::vector<std::string>& names) {
    // An empty group reads "(none)" rather than nothing.
    if (names.empty()) return "(none)";
    std::string text;
    for (const auto& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

}  // namespace

std::vector<FormatModule> FormatModules() {
    return {
        {"flac", HasDecoder("flac")},
        {"opus", HasDecoder("opus") || HasDecoder("libopus")},
        {"wma", HasDecoder("wmav2")},
        {"wavpack", HasDecoder("wavpack")},
        {"ape", HasDecoder("ape")},
        {"alac", HasDecoder("alac")},
        {"midi", HasFluidSynth()},
        // CD audio needs FFmpeg's libcdio input device, which only libavdevice registers.
        {"cd", HasDemuxer("libcdio")},
        {"dsd", HasDecoder("dsd_lsbf") && HasDecoder("dsd_msbf") && HasDemuxer("dsf")},
        {"hls", HasDemuxer("hls")},
        {"mix", true},  // our own mixer
        {"aac", HasDecoder("aac")},
    };
}

std::string PluginReport(const std::vector<FormatModule>& modules) {
    std::vector<std::string> loaded;
    std::vector<std::string> failed;
    // Within each list, names keep the order of `modules`.
    for (const auto& module : modules) (module.loaded ? loaded : failed).push_back(module.name);
    return "Loaded: " + Join(loaded) + "\nFailed: " + Join(failed);
}

}  // namespace lumen::audio
