/*
 * Records the program's output stream to a file through the audio library's encoders. A single
 * static state holds whether a recording runs and its encoder handle. ToggleRecording builds the
 * path from the settings' folder and name template, then starts the encoder for the chosen format.
 * When MP3, OGG or FLAC cannot start, it falls back to WAV. Start and stop are spoken and
 * published as RecordingChanged events, and StopRecording resets the state.
 */
#include "playback/recording.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "audio/audio_library.h"
#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "platform/paths.h"
#include "playback/media_state.h"
#include "playback/playback_ports.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"

namespace lumen::playback {

namespace {

// Zero-initialised; `encoder` is meaningful only while `recording` is true.
struct RecordingState {
    bool recording = false;
    uint32_t encoder = 0;
};

RecordingState& State() {
    static RecordingState state;
    return state;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // rescanned.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Any format other than 1 to 3 is treated as WAV, matching the default branch in ToggleRecording.
std::string Extension(int format) {
    switch (format) {
        case 1:
            return ".mp3";
        case 2:
            return ".ogg";
        case 3:
            return ".flac";
        default:
            return ".wav";
    }
}

void Warn(const std::string& key, MessageIcon icon, const std::string& suffix = {}) {
    if (Ports().ui != nullptr)
        Ports().ui->ShowMessage("Lumenplayer", text::LookUpText(key.c_str()) + suffix, icon);
}

}  // namespace

std::string RecordingFileName(const std::string& pattern, int format, const std::tm& when) {
    std::string name = pattern;
    // French and English placeholders map to strftime conversions; for example "{year}-{month}"
    // becomes "%Y-%m", then "2024-05" style text.
    static const std::pair<const char*, const char*> kPlaceholders[] = {
        {"{année}", "%Y"},  {"{annee}", "%Y"},  {"{mois}", "%m"},    {"{jour}", "%d"},
        {"{heure}", "%H"},  {"{minute}", "%M"}, {"{seconde}", "%S"}, {"{year}", "%Y"},
        {"{month}", "%m"},  {"{day}", "%d"},    {"{hour}", "%H"},    {"{min}", "%M"},
        {"{second}", "%S"}, {"{sec}", "%S"}};
    for (auto [from, to] : kPlaceholders) ReplaceAll(name, from, to);
    char buffer[256 * 4];
    // Every other character of the template goes through strftime too, so a '%' in it is read as a
    // conversion. When the expansion is empty or exceeds 1024 bytes, strftime returns 0 and only
    // the extension remains.
    const size_t length = std::strftime(buffer, sizeof buffer, name.c_str(), &when);
    return std::string(buffer, length) + Extension(format);
}

bool IsRecording() {
    return State().recording;
}

void StopRecording() {
    RecordingState& state = State();
    if (!state.recording) return;
    // An encoder already freed with its stream is simply not found.
    audio::EncodeStop(state.encoder);
    // Resetting the whole state clears both the flag and the encoder handle.
    state = {};
    speech::speak(text::LookUpText("Recording stopped"), true);
    events::Publish(events::RecordingChanged{false});
}

void ToggleRecording() {
    RecordingState& state = State();
    if (state.recording) {
        StopRecording();
        return;
    }
    // What is recorded is the played output stream, so tempo, pitch and effects are included.
    const uint32_t stream = Media().output_stream;
    if (stream == 0) {
        speech::speak(text::LookUpText("Nothing to record"), true);
        return;
    }
    const store::Settings& settings = store::AppSettings();
    std::filesystem::path folder = settings.recording_path;
    // The folder falls back from the setting to the music folder and then to the working
    // directory.
    if (folder.empty()) folder = platform::MusicFolder();
    if (folder.empty()) folder = std::filesystem::current_path();
    std::error_code ec;
    // The error_code overload does not throw; a failure shows up later as the encoder failing to
    // start. Only the last folder level is created.
    std::filesystem::create_directory(folder, ec);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int format = settings.recording_format;
    std::filesystem::path path =
        folder / RecordingFileName(settings.recording_template, format, local);

    audio::ChannelInfo info;
    if (!audio::ChannelGetInfo(stream, &info)) {
        speech::speak(text::LookUpText("Cannot get stream info"), true);
        return;
    }
    const std::string bitrate = std::to_string(settings.recording_bitrate);
    // With auto-free, the encoder is released along with its stream, which is why StopRecording
    // tolerates a stale handle.
    const uint32_t flags = audio::kUnicode | audio::kEncodeAutoFree;
    uint32_t encoder = 0;
    switch (format) {
        case 1:
            encoder = audio::EncodeStartMp3(stream, "--preset cbr " + bitrate, path, flags);
            break;
        case 2:
            encoder = audio::EncodeStartOgg(stream, "--bitrate " + bitrate, path, flags);
            break;
        case 3:
            encoder = audio::EncodeStartFlac(stream, "", path, flags | audio::kEncodeFp16);
            break;
        default:
            encoder = audio::EncodeStartWav(stream, path, flags | audio::kEncodeFp16);
            break;
    }
    // kFallback is indexed by format, so only formats 1 to 3 reach it; index 0 is never used.
    if (encoder == 0 && format >= 1 && format <= 3) {
        static const char* const kFallback[] = {
            "", "MP3 encoding failed.\nFalling back to WAV format.",
            "OGG encoding failed.\nFalling back to WAV format.",
            "FLAC encoding failed.\nFalling back to WAV format."};
        Warn(kFallback[format], MessageIcon::kWarning);
        // Format 0 gives the same timestamped name with ".wav".
        path = folder / RecordingFileName(settings.recording_template, 0, local);
        encoder = audio::EncodeStartWav(stream, path, flags | audio::kEncodeFp16);
    }
    if (encoder == 0) {
        char text[128];
        // The looked-up text is used as the format string, with the library's last error code
        // filling its %d.
        std::snprintf(text, sizeof text,
                      text::LookUpText("Failed to start recording (error %d)").c_str(),
                      audio::LastError());
        if (Ports().ui != nullptr)
            Ports().ui->ShowMessage("Lumenplayer", text, MessageIcon::kError);
        return;
    }
    // Set only after an encoder exists, so IsRecording never reports a recording without one.
    state.recording = true;
    state.encoder = encoder;
    speech::speak(text::LookUpText("Recording started"), true);
    events::Publish(events::RecordingChanged{true});
}

}  // namespace lumen::playback
