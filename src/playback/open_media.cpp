/*
 * Opens local audio, MIDI, video files and URLs into the shared MediaState, and frees what was
 * open. For audio, a decode-only source is made, AdoptSource records its rate and bitrate,
 * BuildOutputStream wraps it in a tempo engine, and FinishOutput applies the rate. The effect
 * chain, the effect tail and the end sync follow, and then playback starts. URLs are opened on a
 * UrlOpener worker; FinishPendingOpen takes the result and runs PlayUrlSource, then the callback
 * given to WhenOpened. Library callbacks only forward to the Ports hooks.
 */
#include "playback/open_media.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "audio/audio_library.h"
#include "base/ascii_text.h"
#include "base/command_ids.h"
#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "effects/effect_chain.h"
#include "effects/effect_index.h"
#include "net/video_site.h"
#include "playback/effect_parameters.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/playback_ports.h"
#include "playback/url_opener.h"
#include "playback/video_port.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "tempo/tempo_processor.h"

namespace lumen::playback {

namespace {

// Returns the lowercased extension with its dot, for example "Song.MP3" gives ".mp3". A dot before
// the last separator, as in "C:\a.b\file", gives "".
std::string Extension(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return AsciiLower(path.substr(dot));
}

// Text shorter than the prefix compares fewer characters and so never matches.
bool StartsWithIgnoreCase(const std::string& text, std::string_view prefix) {
    return AsciiLower(text.substr(0, prefix.size())) == prefix;
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Without a UI port the error is dropped.
void ShowError(const std::string& text) {
    if (Ports().ui != nullptr) Ports().ui->ShowMessage("Lumenplayer", text, MessageIcon::kError);
}

// Audio-library callbacks: they run on the library's sync thread and only post.
void OnEndOfStream(uint32_t, uint32_t, uint32_t, void*) {
    if (Ports().end_of_track) Ports().end_of_track();
}

void OnMetadata(uint32_t, uint32_t, uint32_t, void*) {
    if (Ports().post_message) Ports().post_message(msg::kStreamMetadata);
}

// The whole file has arrived: chapters stored at its end can be read now (on the main thread).
void OnDownloadComplete(uint32_t, uint32_t, uint32_t, void*) {
    if (Ports().download_complete) Ports().download_complete();
}

// The new decoding source: its rate, and the bitrate it reports at open.
void AdoptSource(MediaState& media, uint32_t source) {
    // When ChannelGetInfo fails, source_rate keeps the value it had, which CloseAudio does not
    // reset. Both the decoding and the information stream become the new source.
    audio::ChannelInfo info;
    if (audio::ChannelGetInfo(source, &info)) media.source_rate = static_cast<float>(info.freq);
    media.information_stream = source;
    media.decoding_source = source;
    float bitrate = 0;
    audio::ChannelGetAttribute(source, audio::kAttribBitrate, &bitrate);
    media.bitrate = static_cast<int>(bitrate);
}

// The played stream over `source`, through the selected engine, falling back to SoundTouch.
uint32_t BuildOutputStream(uint32_t source, int engine, bool apply_tempo) {
    // Tries the selected engine and then SoundTouch; when the selection is SoundTouch, it is tried
    // only once, because the loop returns after it. Suppose engine 2 returns 0 from Create: the
    // loop goes on to SoundTouch. A missing processor ends the attempt at once with 0. The source
    // rate must already be adopted, since Create reads Media().source_rate.
    effects::PassSoundOptions();  // the engine and chain options of this file
    const store::Settings& settings = store::AppSettings();
    for (int kind : {engine, static_cast<int>(tempo::kSoundTouch)}) {
        tempo::SelectTempoEngine(kind);
        tempo::ReleaseTempoProcessor();
        tempo::TempoProcessor* processor = tempo::CurrentTempoProcessor();
        if (processor == nullptr) return 0;
        // apply_tempo is false for live URLs, so their engine gets the pitch but not the tempo.
        if (apply_tempo) processor->SetTempo(settings.tempo);
        processor->SetPitch(settings.pitch);
        uint32_t stream = processor->Create(source, Media().source_rate);
        if (stream != 0 || kind == tempo::kSoundTouch) return stream;
    }
    return 0;
}

// Clearing decoding_source makes CloseAudio skip StreamFree for a source that the SoundTouch
// stream frees.
void FinishOutput(MediaState& media, bool apply_rate) {
    tempo::TempoProcessor* processor = tempo::CurrentTempoProcessor();
    // SoundTouch's stream owns the decode channel from now on.
    if (processor != nullptr && processor->Kind() == tempo::kSoundTouch) media.decoding_source = 0;
    const float rate = store::AppSettings().rate;
    // The played frequency is rate times the source rate: 1.25 at 44100 Hz gives 55125 Hz. At rate
    // 1 the attribute is not set.
    if (apply_rate && rate != 1.0f)
        audio::ChannelSetAttribute(media.output_stream, audio::kAttribFreq,
                                   rate * media.source_rate);
}

}  // namespace

namespace {
// 0 means no default font, so MIDI streams get none.
uint32_t g_default_sound_font = 0;
// Longest ring-out; it ends sooner once the effects are quiet.
constexpr float kEffectTailSeconds = 20.0f;

// The URL being opened in the background, and what comes after it.
struct PendingUrl {
    std::string url;
    // Suppresses the error dialog of this URL.
    bool quiet = false;
    // Called once with whether the URL opened; empty until WhenOpened sets it.
    std::function<void(bool)> next;
};
PendingUrl g_pending;

UrlOpener& Opener() {
    static UrlOpener opener;
    return opener;
}

void ShowUrlError(const std::string& url, int code) {
    // URLs longer than 100 characters are shown as their first 100 plus "...".
    std::string shown = url.size() > 100 ? url.substr(0, 100) + "..." : url;
    ShowError(text::LookUpText("Cannot play URL:") + "\n" + shown + "\n\n" +
              text::LookUpText("Error: ") + text::LookUpText(UrlErrorText(code)) + " (" +
              text::LookUpText("code ") + std::to_string(code) + ")");
}
}  // namespace

// A 20-second tail only when reverb, echo or convolution is on and a non-live track stops at its
// end; otherwise the tail is 0.
void UpdateEffectTail() {
    const MediaState& media = Media();
    if (media.output_stream == 0) return;
    const bool rings = effects::IsEffectEnabled(effects::kReverb) ||
                       effects::IsEffectEnabled(effects::kEcho) ||
                       effects::IsEffectEnabled(effects::kConvolution);
    const bool stops = !media.live && playlist::EndOfTrackStops();
    audio::ChannelSetAttribute(media.output_stream, audio::kAttribTail,
                               rings && stops ? kEffectTailSeconds : 0.0f);
}

uint32_t DefaultSoundFont() {
    return g_default_sound_font;
}
void SetDefaultSoundFontHandle(uint32_t font) {
    g_default_sound_font = font;
}

// Every hook may be empty, and each caller checks it before calling.
PlaybackPorts& Ports() {
    static PlaybackPorts ports;
    return ports;
}

bool IsVideoFile(const std::string& path) {
    // Matched against the lowercased extension, so ".MKV" counts as a video file.
    static constexpr std::array<std::string_view, 15> kVideo = {
        ".mkv", ".avi", ".mov", ".webm", ".flv", ".ts",   ".m2ts", ".vob",
        ".ogv", ".3gp", ".mpg", ".mpeg", ".m4v", ".divx", ".rmvb"};
    std::string extension = Extension(path);
    return std::find(kVideo.begin(), kVideo.end(), extension) != kVideo.end();
}

// Returns English text that callers pass through LookUpText.
const char* FileErrorText(int code) {
    switch (code) {
        case audio::kErrorMemory:
            return "Out of memory.";
        case audio::kErrorFileOpen:
            return "Could not open the file.";
        case audio::kErrorFormat:
            return "Unsupported sample format.";
        case audio::kErrorNo3d:
            return "3D sound is not available.";
        case audio::kErrorFileForm:
            return "Unsupported file format.";
        case audio::kErrorCodec:
            return "Required codec is not available.";
        default:
            return "Unknown error.";
    }
}

const char* UrlErrorText(int code) {
    switch (code) {
        case audio::kErrorFileOpen:
            return "Could not connect to URL.";
        case audio::kErrorFormat:
            return "Unsupported sample format.";
        case audio::kErrorSsl:
            return "SSL/HTTPS not supported.";
        case audio::kErrorNoNetwork:
            return "No internet connection.";
        case audio::kErrorTimeout:
            return "Connection timed out.";
        case audio::kErrorFileForm:
            return "Unsupported stream format. Check bass_aac.dll is in lib folder.";
        case audio::kErrorCodec:
            return "Required codec is not available.";
        default:
            return "Could not open stream.";
    }
}

// Cancels a pending URL open first. The end sync is removed and the effects are taken off before
// the stream stops. Releasing the engine frees the played stream, and the decoding source is freed
// only when still set. kind, source_rate, opening and video_shown are left as they are.
void CloseAudio() {
    if (Opener().Pending()) CancelOpen();
    MediaState& media = Media();
    if (media.output_stream != 0) {
        if (media.end_sync != 0) audio::ChannelRemoveSync(media.output_stream, media.end_sync);
        effects::RemoveAllEffects();
        audio::ChannelStop(media.output_stream);
        // The engine made the played stream and frees it (SoundTouch's with the source).
        tempo::ReleaseTempoProcessor();
    }
    if (media.decoding_source != 0) {
        if (media.metadata_sync != 0)
            audio::ChannelRemoveSync(media.decoding_source, media.metadata_sync);
        if (media.download_sync != 0)
            audio::ChannelRemoveSync(media.decoding_source, media.download_sync);
        audio::StreamFree(media.decoding_source);
    }
    media.output_stream = 0;
    media.decoding_source = 0;
    media.information_stream = 0;
    media.end_sync = media.metadata_sync = media.download_sync = 0;
    media.bitrate = 0;
    media.live = false;
}

void StopVideo() {
    if (Media().kind == MediaKind::kVideo && Video() != nullptr) Video()->StopPlayer();
}

bool OpenMedia(const std::string& path) {
    if (StartsWithIgnoreCase(path, "http://") || StartsWithIgnoreCase(path, "https://") ||
        StartsWithIgnoreCase(path, "ftp://"))
        return OpenUrl(path, false);

    // Video files go to the video player without closing the current audio; without an available
    // player a warning names the file and false is returned.
    if (IsVideoFile(path)) {
        VideoPlayer* video = Video();
        if (video != nullptr && video->Available()) return video->OpenFile(path);
        const std::string reason = video != nullptr ? video->LastError() : std::string();
        if (Ports().ui != nullptr)
            Ports().ui->ShowMessage(
                "Lumenplayer",
                text::LookUpText("Cannot play video file:") + "\n" + FileName(path) + "\n\n" +
                    text::LookUpText("The video playback engine could not be loaded. Please "
                                     "reinstall Lumenplayer.") +
                    (reason.empty() ? "" : "\n\n(Technical detail: " + reason + ")"),
                MessageIcon::kWarning);
        return false;
    }

    // The previous media is stopped and freed before the new source is made.
    StopVideo();
    CloseAudio();
    MediaState& media = Media();
    media.opening = true;
    media.live = false;

    const store::Settings& settings = store::AppSettings();
    uint32_t source = 0;
    const std::string extension = Extension(path);
    // The direct MIDI stream is used only with sinc interpolation on and a .mid, .midi, .kar or
    // .rmi extension; any other MIDI file goes through the plain file stream.
    if (settings.sinc_interp && (extension == ".mid" || extension == ".midi" ||
                                 extension == ".kar" || extension == ".rmi")) {
        // The direct MIDI stream, for its sinc interpolation, with the default font.
        source = audio::CreateMidiFileStream(path, audio::kUnicode | audio::kMidiSincInterp |
                                                       audio::kStreamDecode | audio::kSampleFloat);
        if (source != 0 && DefaultSoundFont() != 0)
            audio::MidiStreamSetFonts(source, {{DefaultSoundFont(), -1, 0}});
    } else {
        source = audio::CreateFileStream(
            path, audio::kUnicode | audio::kStreamDecode | audio::kSampleFloat);
    }
    if (source == 0) {
        const int code = audio::LastError();
        media.opening = false;
        // Errors are shown only when the playlist holds fewer than two entries.
        if (playlist::PlaylistSize() < 2)
            ShowError(text::LookUpText("Cannot play file:") + "\n" + FileName(path) + "\n\n" +
                      text::LookUpText(FileErrorText(code)));
        return false;
    }

    // Must precede BuildOutputStream, which reads the adopted source rate.
    AdoptSource(media, source);

    media.output_stream = BuildOutputStream(source, settings.tempo_algorithm, true);
    // With no played stream, the source is freed here and the fields naming it are cleared.
    if (media.output_stream == 0) {
        audio::StreamFree(source);
        media.decoding_source = media.information_stream = 0;
        media.opening = false;
        if (playlist::PlaylistSize() < 2)
            ShowError(text::LookUpText("Failed to create tempo stream."));
        return false;
    }
    // The rate is set first, then the effect chain, the tail and the end sync are put on the
    // played stream.
    FinishOutput(media, true);
    effects::ApplyEffectChain(media.output_stream);
    UpdateEffectTail();
    media.end_sync =
        audio::ChannelSetSync(media.output_stream, audio::kSyncEnd, 0, OnEndOfStream, nullptr);

    // Without the hook the position is 0, and only a remembered position above 0 moves the engine
    // before play starts.
    const double remembered = Ports().remembered_position ? Ports().remembered_position(path) : 0;
    if (remembered > 0) SetEnginePosition(remembered);
    audio::ChannelPlay(media.output_stream, false);
    if (Ports().load_chapters) Ports().load_chapters(media.information_stream);

    media.kind = MediaKind::kAudio;
    // A shown video surface is hidden, since audio is now the current media.
    if (media.video_shown && Video() != nullptr) Video()->HideSurface();
    media.video_shown = false;
    media.opening = false;
    events::Publish(events::TrackChanged{});
    return true;
}

// Returns true once loading has started, not once it has succeeded; the outcome comes through
// FinishPendingOpen. Addresses of video sites go to the video player when it is available.
bool OpenUrl(const std::string& url, bool quiet) {
    if (!StartsWithIgnoreCase(url, "http://") && !StartsWithIgnoreCase(url, "https://")) {
        if (Ports().ui != nullptr)
            Ports().ui->ShowMessage(
                "Lumenplayer", text::LookUpText("Only http:// and https:// URLs are supported."),
                MessageIcon::kWarning);
        return false;
    }
    if (net::IsVideoSiteAddress(url) && Video() != nullptr && Video()->Available())
        return Video()->OpenUrl(url);
    StopVideo();
    CloseAudio();
    MediaState& media = Media();
    media.opening = true;

    // Our URL stream serves every format the AAC add-on and the plain library took, blocking
    // or not, so one attempt stands for the four. It is made on a worker: a stalled server
    // must never freeze the window.
    g_pending = PendingUrl{url, quiet, {}};
    speech::speak(text::LookUpText("Loading"), true);
    // The completion callback only forwards to the url_opened hook; the stream itself is taken by
    // FinishPendingOpen.
    Opener().Start(url, audio::kStreamDecode | audio::kStreamStatus | audio::kSampleFloat, [] {
        if (Ports().url_opened) Ports().url_opened();
    });
    events::Publish(events::PlayStateChanged{});
    return true;
}

namespace {

// The rest of OpenUrl once the source exists: false after a failure (reported unless quiet).
bool PlayUrlSource(uint32_t source, bool quiet) {
    MediaState& media = Media();
    AdoptSource(media, source);
    media.metadata_sync = audio::ChannelSetSync(source, audio::kSyncMeta, 0, OnMetadata, nullptr);
    const int64_t length = audio::ChannelGetLength(source);
    media.live = length == 0 || length == -1;

    media.output_stream = BuildOutputStream(source, tempo::kSoundTouch, !media.live);
    if (media.output_stream == 0) {
        audio::StreamFree(source);
        media.decoding_source = media.information_stream = 0;
        // The metadata sync belonged to the freed source, so only its handle is cleared.
        media.metadata_sync = 0;
        if (!quiet) ShowError(text::LookUpText("Failed to create tempo stream for URL."));
        return false;
    }
    FinishOutput(media, !media.live);
    // Sets the buffer attribute of the played stream to 1.
    audio::ChannelSetAttribute(media.output_stream, audio::kAttribBuffer, 1.0f);
    effects::ApplyEffectChain(media.output_stream);
    UpdateEffectTail();
    media.end_sync =
        audio::ChannelSetSync(media.output_stream, audio::kSyncEnd, 0, OnEndOfStream, nullptr);
    if (!media.live && media.information_stream != 0) {
        if (Ports().load_chapters) Ports().load_chapters(media.information_stream);
        // Chapters are read now and again, once, when the download completes, so that chapters at
        // the end of the file are found.
        media.download_sync = audio::ChannelSetSync(media.information_stream,
                                                    audio::kSyncDownload | audio::kSyncOneTime, 0,
                                                    OnDownloadComplete, nullptr);
    }
    audio::ChannelPlay(media.output_stream, false);
    media.kind = MediaKind::kAudio;
    if (media.video_shown && Video() != nullptr) Video()->HideSurface();
    media.video_shown = false;
    return true;
}

}  // namespace

bool OpenPending() {
    return Opener().Pending();
}

void WhenOpened(std::function<void(bool opened)> next) {
    g_pending.next = std::move(next);
}

// Does nothing when the open was cancelled or is not ready. The pending record is moved out and
// cleared before playing, so a next callback that calls OpenUrl again keeps its own pending
// record.
void FinishPendingOpen() {
    std::optional<UrlOpener::Result> result = Opener().Take();
    if (!result) return;  // dropped meanwhile, or not ready
    PendingUrl pending = std::move(g_pending);
    g_pending = {};
    MediaState& media = Media();
    bool opened = false;
    if (result->stream == 0) {
        if (!pending.quiet) ShowUrlError(pending.url, result->error);
    } else {
        opened = PlayUrlSource(result->stream, pending.quiet);
    }
    // On success TrackChanged is published, on failure PlayStateChanged; the callback runs after
    // either.
    media.opening = false;
    if (opened)
        events::Publish(events::TrackChanged{});
    else
        events::Publish(events::PlayStateChanged{});
    if (pending.next) pending.next(opened);
}

// Does nothing when no open is pending; the next callback is dropped without being called.
void CancelOpen() {
    if (!Opener().Pending()) return;
    Opener().Cancel();
    g_pending = {};
    Media().opening = false;
    events::Publish(events::PlayStateChanged{});
}

// Unlike CancelOpen, it acts whether or not an open is pending and publishes no event.
void ShutdownOpening() {
    Opener().Shutdown();
    g_pending = {};
    Media().opening = false;
}

}  // namespace lumen::playback
