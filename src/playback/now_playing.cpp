/*
 * Answers "what is playing" by reading the shared MediaState, the current tempo processor and the
 * registered video player. When the media kind is video and a player is set, the player is asked;
 * otherwise the active engine or the played stream is asked. SetVideoPlayer only stores the
 * pointer handed in.
 */
#include "playback/now_playing.h"

#include "audio/audio_library.h"
#include "playback/video_port.h"
#include "tempo/tempo_processor.h"

namespace lumen::playback {

uint32_t PlayedStream() {
    return Media().output_stream;
}

bool HasStream() {
    return Media().output_stream != 0;
}

bool IsLive() {
    return Media().live;
}

MediaKind CurrentMediaKind() {
    return Media().kind;
}

bool IsVideo() {
    return Media().kind == MediaKind::kVideo;
}

// A video counts only when the kind is video and a player is registered.
bool HasMedia() {
    return HasStream() || (IsVideo() && Video() != nullptr);
}

namespace {
// The video player while a video is the current media.
VideoPlayer* CurrentVideo() {
    return IsVideo() ? Video() : nullptr;
}
}  // namespace

// Needs both an open stream and an engine that reports itself active; an inactive engine gives
// nullptr.
tempo::TempoProcessor* ActiveEngine() {
    if (!HasStream()) return nullptr;
    tempo::TempoProcessor* engine = tempo::CurrentTempoProcessor();
    return engine != nullptr && engine->IsActive() ? engine : nullptr;
}

// A video kind with no registered player falls through to the engine, and gives 0 without one.
double CurrentPositionSeconds() {
    if (VideoPlayer* video = CurrentVideo()) return video->Position();
    tempo::TempoProcessor* engine = ActiveEngine();
    return engine != nullptr ? engine->GetPosition() : 0.0;
}

double CurrentLengthSeconds() {
    if (VideoPlayer* video = CurrentVideo()) return video->Duration();
    tempo::TempoProcessor* engine = ActiveEngine();
    return engine != nullptr ? engine->GetLength() : 0.0;
}

void SetEnginePosition(double seconds) {
    if (tempo::TempoProcessor* engine = ActiveEngine()) engine->SetPosition(seconds);
}

PlayState CurrentPlayState() {
    if (VideoPlayer* video = CurrentVideo()) {
        if (video->IsPlaying()) return PlayState::kPlaying;
        return video->IsPaused() ? PlayState::kPaused : PlayState::kStopped;
    }
    if (!HasStream()) return PlayState::kStopped;
    // Any other result of ChannelIsActive is reported as stopped.
    switch (audio::ChannelIsActive(Media().output_stream)) {
        case audio::kActivePlaying:
            return PlayState::kPlaying;
        case audio::kActivePaused:
            return PlayState::kPaused;
        case audio::kActiveStalled:
            return PlayState::kStalled;
        default:
            return PlayState::kStopped;
    }
}

namespace {
VideoPlayer* g_video = nullptr;
}  // namespace

VideoPlayer* Video() {
    return g_video;
}

void SetVideoPlayer(VideoPlayer* player) {
    g_video = player;
}

}  // namespace lumen::playback
