#include "audio/file_source.h"

#include <fstream>
#include <system_error>

#include "audio/audio_error.h"
#include "audio/ffmpeg_decoder.h"
#include "audio/midi_source.h"

namespace lumen::audio {

std::unique_ptr<SampleSource> OpenFileSource(const std::filesystem::path& path, int& error) {
    // Tell "cannot open" apart from "not media" before FFmpeg probes anything.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status) || !std::ifstream(path, std::ios::binary)) {
        error = kErrorFileOpen;
        return nullptr;
    }
    if (std::filesystem::file_size(path, ec) == 0 || ec) {
        error = ec ? kErrorFileOpen : kErrorFileForm;
        return nullptr;
    }
    // MIDI is rendered with a SoundFont rather than decoded.
    if (IsMidiPath(path)) return OpenMidiSource(path, 0, error);
    return OpenFfmpegDecoder(path, error);
}

}  // namespace lumen::audio
