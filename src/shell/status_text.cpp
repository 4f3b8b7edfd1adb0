/*
 * Turns snapshots of player state into the status bar's time, volume and state strings and into
 * the window title. The three status parts are filled independently, and extra state parts are
 * joined with " | ". The title falls back to the entry's file name when no usable title is
 * present.
 */
#include "shell/status_text.h"

#include <cmath>
#include <cstdio>

#include "base/entry_name.h"
#include "base/text_table.h"
#include "base/time_format.h"

namespace lumen {

namespace {
void AppendPart(std::string& text, const std::string& part) {
    if (!text.empty()) text += " | ";
    text += part;
}

// The format must hold exactly one %d for the int. snprintf cuts the result at 127 characters.
std::string Printf(const std::string& format, int value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    return buffer;
}
}  // namespace

StatusTexts ComposeStatusTexts(const StatusSnapshot& s) {
    StatusTexts texts;
    texts.time = s.length > 0
                     ? playback::FormatTime(s.position) + " / " + playback::FormatTime(s.length)
                     : "--:-- / --:--";

    char volume[64];
    // Volume is a fraction rounded to whole percent: 0.756 gives "…: 76%".
    std::snprintf(volume, sizeof volume, "%s: %d%%", text::LookUpText("Vol").c_str(),
                  static_cast<int>(std::lround(s.volume * 100.0f)));
    texts.volume = volume;

    std::string state;
    switch (s.state) {
        case PlayState::kPlaying:
            state = text::LookUpText("Playing");
            break;
        case PlayState::kPaused:
            state = text::LookUpText("Paused");
            break;
        case PlayState::kStopped:
            state = text::LookUpText("Stopped");
            break;
        // A stalled player gets no state word, so the part holds only what is appended below, or
        // stays empty.
        case PlayState::kStalled:
            break;
    }
    if (s.is_video) {
        if (s.video_shown) AppendPart(state, text::LookUpText("Video"));
    } else {
        // Bitrate shows only for audio and only when positive. 128 with VBR while recording reads
        // "Playing | ~128 kbps VBR | REC".
        if (s.bitrate_kbps > 0)
            AppendPart(state, s.variable_bitrate ? Printf("~%d kbps VBR", s.bitrate_kbps)
                                                 : Printf("%d kbps", s.bitrate_kbps));
        if (s.recording) AppendPart(state, text::LookUpText("REC"));
    }
    texts.state = state;
    return texts;
}

std::string ComposeWindowTitle(const TitleSnapshot& s) {
    std::string title = "Lumenplayer";
    // With the option off, the title is the program name alone.
    if (!s.show_title_in_window) return title;
    std::string shown;
    if (s.is_video) {
        shown = s.video_title;
        if (shown.empty() && s.has_current_item) shown = EntryFileName(s.current_entry);
    } else if (s.has_current_item) {
        shown = s.track_title;
        // The placeholder titles are compared in the interface language and replaced by the file
        // name, just like an empty title.
        if (shown.empty() || shown == text::LookUpText("No title") ||
            shown == text::LookUpText("Nothing playing"))
            shown = EntryFileName(s.current_entry);
    }
    if (!shown.empty()) title += " - " + shown;
    return title;
}

}  // namespace lumen
