// Every test of real playback starts from the same player: English texts, default settings, an
// empty playlist and nothing open.
#pragma once

#include "base/text_table.h"
#include "playback/media_state.h"
#include "playlist/playlist.h"
#include "store/settings_file.h"

namespace lumen::testing {

inline void ResetPlayer() {
    text::BuildTextTables();
    text::SetLanguage("en");
    store::AppSettings() = store::Settings{};
    playlist::ResetPlaylist();
    playback::ResetMediaState();
}

}  // namespace lumen::testing
