// File streams: the decoder's source made into a stream. Kept apart so that programs that
// never open files do not pull in the decoder.
#include "audio/audio_library.h"
#include "audio/file_source.h"
#include "audio/midi_source.h"

namespace lumen::audio {

Handle CreateFileStream(const std::filesystem::path& path, uint32_t flags) {
    // Through the MIDI call, so that the stream takes per-stream fonts.
    if (IsMidiPath(path)) return CreateMidiFileStream(path, flags);
    int error = kErrorFileOpen;
    std::unique_ptr<SampleSource> source = OpenFileSource(path, error);
    if (!source) {
        SetLastError(error != kOk ? error : kErrorFileOpen);
        return 0;
    }
    return CreateStreamFromSource(std::move(source), flags);
}

}  // namespace lumen::audio
