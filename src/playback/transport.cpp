/*
 * Carries out the transport commands: play, pause, stop, seeking, volume, mute and spoken times.
 * Each goes to the video player while a video is the current media, and otherwise to the audio
 * output stream and its tempo engine. Seeking steps by a selectable unit: entries 0 to 8 of
 * kSeekUnits are times, 9 to 11 are track jumps, and unit 12 is chapters, served through hooks
 * registered with SetChapterHooks. The selected unit, the enabled units and the volume options
 * live in the application settings, which this code reads and writes. Commands that change state
 * publish their event after acting, so listeners see the new state.
 */
#include "playback/transport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "audio/audio_library.h"
#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "base/time_format.h"
#include "base/ui_port.h"
#include "effects/effect_chain.h"
#include "effects/volume_stage.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/video_port.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "tempo/tempo_processor.h"

namespace lumen::playback {

namespace {

// When `tracks` is true, `amount` counts playlist entries rather than seconds.
struct SeekUnit {
    double amount;
    const char* name;
    bool tracks;
};
constexpr SeekUnit kSeekUnits[] = {
    {1, "1 second", false},     {5, "5 seconds", false},     {10, "10 seconds", false},
    {30, "30 seconds", false},  {60, "1 minute", false},     {300, "5 minutes", false},
    {600, "10 minutes", false}, {1800, "30 minutes", false}, {3600, "1 hour", false},
    {1, "1 track", true},       {5, "5 tracks", true},       {10, "10 tracks", true},
};
// The chapter unit sits one past the twelve table entries, so kUnitCount includes it; it must
// never index kSeekUnits.
constexpr int kChapterUnit = 12;
constexpr int kUnitCount = 13;

ChapterHooks g_chapters;

void Say(const std::string& text) {
    speech::speak(text, true);
}

// The video player while a video is the current media.
VideoPlayer* CurrentVideo() {
    return IsVideo() ? Video() : nullptr;
}

bool HasChapters() {
    return g_chapters.has_chapters != nullptr && g_chapters.has_chapters();
}

// A unit counts only when it is enabled; the chapter unit also needs hooks reporting chapters, and
// track units need at least two playlist entries. Indexes out of range are never available.
bool UnitAvailable(int unit) {
    const store::Settings& settings = store::AppSettings();
    if (unit == kChapterUnit) return settings.chapter_seek && HasChapters();
    if (unit < 0 || unit >= kChapterUnit) return false;
    if (!settings.seek_units[static_cast<size_t>(unit)]) return false;
    return !kSeekUnits[unit].tracks || playlist::PlaylistSize() >= 2;
}

}  // namespace

// An unknown index is named "5 seconds", which matches the 5-second step SeekByUnit takes for it.
const char* SeekUnitName(int unit) {
    if (unit == kChapterUnit) return "1 chapter";
    return unit >= 0 && unit < kChapterUnit ? kSeekUnits[unit].name : "5 seconds";
}

void SetChapterHooks(ChapterHooks hooks) {
    g_chapters = hooks;
}

// While an open is pending, this returns without an event, because playback starts once the open
// completes. Pressing play while already playing restarts from 0. With no current item, the first
// entry is started and no event is published here.
void Play() {
    if (VideoPlayer* video = CurrentVideo()) {
        video->Resume();
        events::Publish(events::PlayStateChanged{});
        return;
    }
    MediaState& media = Media();
    if (OpenPending()) return;  // it starts playing once it is open
    if (media.output_stream != 0) {
        if (CurrentPlayState() == PlayState::kPlaying) SetEnginePosition(0);
        audio::ChannelPlay(media.output_stream, false);
    } else if (!playlist::HasCurrentItem()) {
        if (playlist::PlaylistSize() > 0) playlist::PlayItem(0, true);
        return;
    } else {
        OpenMedia(playlist::CurrentEntry());
    }
    events::Publish(events::PlayStateChanged{});
}

// A live stream is stopped rather than paused.
void PlayPause() {
    if (CurrentPlayState() == PlayState::kPlaying) {
        if (IsLive())
            Stop();
        else
            Pause();
        return;
    }
    Play();
}

// The pause comes before the rewind, so with rewind_on_pause_ms 2500 the paused position moves
// back 2.5 s, clamped at 0 by SeekBy.
void Pause() {
    if (VideoPlayer* video = CurrentVideo()) {
        video->Pause();
        events::Publish(events::PlayStateChanged{});
        return;
    }
    // Command 213 refuses a live stream aloud (its row in the command table).
    if (!HasStream() || IsLive()) return;
    audio::ChannelPause(PlayedStream());
    const int rewind_ms = store::AppSettings().rewind_on_pause_ms;
    if (rewind_ms > 0) SeekBy(-rewind_ms / 1000.0);
    events::Publish(events::PlayStateChanged{});
}

// A pending open is only cancelled, with no event. A live stream has its audio closed, while a
// file is stopped and rewound to 0.
void Stop() {
    MediaState& media = Media();
    if (OpenPending()) {
        CancelOpen();
        return;
    }
    if (VideoPlayer* video = CurrentVideo()) {
        video->Close();
        media.kind = MediaKind::kNone;
        media.video_shown = false;
    } else if (media.live) {
        CloseAudio();
    } else if (media.output_stream != 0) {
        audio::ChannelStop(media.output_stream);
        SetEnginePosition(0);
    }
    events::Publish(events::PlayStateChanged{});
}

void SeekBy(double delta_seconds) {
    if (VideoPlayer* video = CurrentVideo()) {
        video->SeekRelative(delta_seconds);
        events::Publish(events::PositionChanged{});
        return;
    }
    MediaState& media = Media();
    // Seeks are ignored while the playlist is busy or media is opening.
    if (media.output_stream == 0 || playlist::Playlist().busy || media.opening) return;
    // A stopped channel reporting a handle error is gone, so both stream ids are cleared and later
    // commands see no stream.
    if (audio::ChannelIsActive(media.output_stream) == audio::kActiveStopped &&
        audio::LastError() == audio::kErrorHandle) {
        media.output_stream = 0;
        media.decoding_source = 0;
        return;
    }
    tempo::TempoProcessor* engine = ActiveEngine();
    if (engine == nullptr) return;
    const double length = engine->GetLength();
    if (length <= 0) return;
    // Positions stay within the length, so with length 200, position 198 and delta +5 the result
    // is 200, and position 3 with delta -5 gives 0.
    engine->SetPosition(std::clamp(engine->GetPosition() + delta_seconds, 0.0, length));
    events::Publish(events::PositionChanged{});
}

void SeekTo(double seconds) {
    // The position event is published even when there is neither a video nor an engine.
    if (VideoPlayer* video = CurrentVideo())
        video->SeekAbsolute(seconds);
    else if (auto* engine = ActiveEngine())
        engine->SetPosition(std::min(engine->GetLength(), std::max(0.0, seconds)));
    events::Publish(events::PositionChanged{});
}

void SeekByUnit(int direction) {
    const store::Settings& settings = store::AppSettings();
    const int unit = settings.current_seek;
    if (unit == kChapterUnit) {
        if (HasChapters() && g_chapters.step != nullptr) g_chapters.step(direction);
        return;
    }
    // With fewer than two entries, a track unit falls back to the first enabled time unit; if none
    // is enabled, nothing moves.
    if (unit >= 9 && unit <= 11) {
        if (playlist::PlaylistSize() >= 2) {
            playlist::MoveByTracks(direction * static_cast<int>(kSeekUnits[unit].amount));
            return;
        }
        for (int seconds_unit = 0; seconds_unit < 9; ++seconds_unit)
            if (settings.seek_units[static_cast<size_t>(seconds_unit)]) {
                SeekBy(direction * kSeekUnits[seconds_unit].amount);
                return;
            }
        return;
    }
    // An out-of-range unit steps 5 seconds.
    const double amount = unit >= 0 && unit < 9 ? kSeekUnits[unit].amount : 5.0;
    SeekBy(direction * amount);
}

// With no unit available, unit 1 (5 seconds) is chosen. An unavailable current unit jumps to the
// first available one. Otherwise the selection moves toward `direction` to the next available unit
// and stays put at either end. For example, unit 3 with +1 and units 4 to 11 disabled stays 3
// unless chapters are available. The result is spoken in every case.
void CycleSeekUnit(int direction) {
    int& current = store::AppSettings().current_seek;
    int available = 0;
    for (int unit = 0; unit < kUnitCount; ++unit)
        if (UnitAvailable(unit)) ++available;
    if (available == 0) {
        current = 1;
    } else if (!UnitAvailable(current)) {
        for (int unit = 0; unit < kUnitCount; ++unit)
            if (UnitAvailable(unit)) {
                current = unit;
                break;
            }
    } else if (available > 1) {
        int candidate = current;
        for (int step = 0; step < kUnitCount; ++step) {
            candidate += direction;
            if (candidate < 0 || candidate >= kUnitCount) break;  // no wrap-around
            if (UnitAvailable(candidate)) {
                current = candidate;
                break;
            }
        }
    }
    SpeakSeekUnit();
}

void SpeakSeekUnit() {
    Say(text::LookUpText(SeekUnitName(store::AppSettings().current_seek)));
}

void SetVolume(float volume) {
    store::Settings& settings = store::AppSettings();
    // Without amplification a request of 1.5 is clamped to 1.0 and spoken as "Volume 100%"; with
    // it the ceiling is 4.0, spoken as 400%.
    const float maximum = settings.allow_amplify ? 4.0f : 1.0f;
    volume = std::clamp(volume, 0.0f, maximum);
    settings.volume = volume;
    effects::Volume().volume.store(volume);
    effects::Volume().legacy.store(settings.legacy_volume);
    if (VideoPlayer* video = CurrentVideo()) video->SetVolume(volume);
    if (settings.legacy_volume && HasStream()) effects::ApplyLegacyVolume(PlayedStream());
    if (settings.speak_volume) {
        char text[64];
        std::snprintf(text, sizeof text, text::LookUpText("Volume %d%%").c_str(),
                      static_cast<int>(std::lround(volume * 100.0f)));
        Say(text);
    }
    events::Publish(events::VolumeChanged{});
}

bool Muted() {
    return effects::Volume().muted.load();
}

void SetMuted(bool muted) {
    effects::Volume().muted.store(muted);
    if (VideoPlayer* video = CurrentVideo()) video->SetMute(muted);
    if (store::AppSettings().legacy_volume && HasStream())
        effects::ApplyLegacyVolume(PlayedStream());
    events::Publish(events::VolumeChanged{});
}

void ToggleMute() {
    // The new state is the inverse of the stored flag, and the spoken word follows it.
    const bool muted = !effects::Volume().muted.load();
    SetMuted(muted);
    Say(text::LookUpText(muted ? "Muted" : "Unmuted"));
}

void SpeakElapsed() {
    if (auto* engine = ActiveEngine()) Say(FormatTime(engine->GetPosition()));
}

// Remaining time never goes below 0.
void SpeakRemaining() {
    if (auto* engine = ActiveEngine())
        Say(FormatTime(std::max(0.0, engine->GetLength() - engine->GetPosition())));
}

void SpeakTotal() {
    if (auto* engine = ActiveEngine()) Say(FormatTime(engine->GetLength()));
}

// Only the first 63 characters are read. "1:02:03" gives 3723, "2:30" gives 150, and "90.5" gives
// 90.5 whatever the locale. Leading blanks and one '+' are skipped before the decimal form, and
// text after a parsed number is ignored. Non-finite or unparsable input gives nullopt.
std::optional<double> ParseJumpTime(const std::string& text) {
    const std::string input = text.substr(0, 63);
    int h = 0, m = 0, s = 0, consumed = 0;
    if (std::sscanf(input.c_str(), "%d:%d:%d%n", &h, &m, &s, &consumed) == 3)
        return h * 3600.0 + m * 60.0 + s;
    if (std::sscanf(input.c_str(), "%d:%d%n", &m, &s, &consumed) == 2) return m * 60.0 + s;
    // Decimal seconds, read the same whatever the locale.
    const char* begin = input.c_str();
    const char* end = begin + input.size();
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    if (begin < end && *begin == '+') ++begin;
    double seconds = 0;
    auto result = std::from_chars(begin, end, seconds);
    if (result.ec != std::errc() || result.ptr == begin || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

}  // namespace lumen::playback
