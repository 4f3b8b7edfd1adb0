// The keyboard's transport commands on the current media: play, pause, stop, seeking by time
// and by the selectable seek unit, volume and mute, and the spoken times.
#pragma once

#include <optional>
#include <string>

namespace lumen::playback {

void Play();
void Pause();
void PlayPause();
void Stop();
void SeekBy(double delta_seconds);
void SeekTo(double seconds);
void SeekByUnit(int direction);
void CycleSeekUnit(int direction);
void SpeakSeekUnit();
void SetVolume(float volume);
void ToggleMute();
// The muted state that ToggleMute inverts, set without a word (the scheduler's silent source).
void SetMuted(bool muted);
bool Muted();
void SpeakElapsed();
void SpeakRemaining();
void SpeakTotal();

// The text typed into the Jump to Time dialog: "h:m:s", "m:s" or seconds; nullopt when invalid.
std::optional<double> ParseJumpTime(const std::string& text);

// The spoken name of seek unit 0..12.
const char* SeekUnitName(int unit);

// Hooks for the parts that own chapters: whether the current media has chapters, and moving
// to the previous or next one.
struct ChapterHooks {
    bool (*has_chapters)() = nullptr;
    void (*step)(int direction) = nullptr;
};
void SetChapterHooks(ChapterHooks hooks);

}  // namespace lumen::playback
