/*
 * Describes the program's menus as plain MenuItem trees that a UI layer turns into real menus.
 * Item makes a command entry, and Separator makes an empty one whose null text marks it as a
 * separator. A submenu is a MenuItem with command 0 whose children sit in `submenu`. MainMenu
 * returns the four menu-bar menus (File, Playback, Video, Help), while TrayMenu and VideoPopupMenu
 * return flat lists. Each call builds a fresh vector, so a caller may change what it receives.
 */
#include "shell/menu_model.h"

#include "base/command_ids.h"

namespace lumen {

namespace {
// The submenu and object name stay empty. `checkable` is false unless passed, and in these menus
// only Shuffle passes true.
MenuItem Item(const char* text, int command, bool checkable = false) {
    return MenuItem{text, command, checkable, {}, nullptr};
}
// A value-initialised MenuItem, with null text and command 0; the null text is what marks it as a
// separator.
MenuItem Separator() {
    return MenuItem{};
}
}  // namespace

std::vector<MenuItem> MainMenu() {
    // The Recent Files submenu starts with a single "(Empty)" entry of command 0. Its object name
    // lets it be found and refilled at run time. It is copied by value into the File menu below.
    MenuItem recent{"Recent &Files", 0, false, {Item("(Empty)", 0)}, "recentFilesMenu"};
    // The text after a tab is the shortcut shown beside the entry, and the character after an
    // ampersand is the entry's mnemonic letter.
    return {
        MenuItem{"&File",
                 0,
                 false,
                 {Item("&Open...\tCtrl+O", cmd::kOpen),
                  Item("Add &Folder...\tCtrl+Shift+O", cmd::kAddFolder),
                  Item("&Playlist...\tCtrl+P", cmd::kPlaylist),
                  Item("Open &URL...\tCtrl+U", cmd::kOpenUrl),
                  Separator(),
                  Item("&YouTube...\tCtrl+Y", cmd::kYouTube),
                  Item("&Radio...\tCtrl+R", cmd::kRadio),
                  Item("&Add Stream to Favorites...\tCtrl+D", cmd::kAddStreamToFavorites),
                  Item("&Podcasts...\tCtrl+Shift+P", cmd::kPodcasts),
                  Item("&Download Progress\tCtrl+Shift+D", cmd::kDownloadProgress),
                  Item("&Schedule...\tCtrl+S", cmd::kSchedule),
                  Item("Song &History...\tCtrl+Shift+H", cmd::kSongHistory),
                  Separator(),
                  recent,
                  Separator(),
                  Item("&Hide to Tray\tCtrl+H", cmd::kHideToTray),
                  Item("O&ptions...\tCtrl+,", cmd::kOptions),
                  Item("Global &Hotkeys...", cmd::kGlobalHotkeys),
                  Separator(),
                  Item("E&xit\tAlt+F4", cmd::kExit)},
                 nullptr},
        MenuItem{"&Playback",
                 0,
                 false,
                 {Item("&Play\tX", cmd::kPlay),
                  Item("Pa&use\tC", cmd::kPause),
                  Item("Play/Pause\tSpace", cmd::kPlayPause),
                  Item("&Stop\tV", cmd::kStop),
                  Separator(),
                  Item("P&revious\tZ", cmd::kPrevious),
                  Item("&Next\tB", cmd::kNext),
                  Item("S&huffle\tH", cmd::kShuffle, true),
                  Item("R&epeat\tE", cmd::kRepeat),
                  Separator(),
                  Item("Seek &Backward\tLeft", cmd::kSeekBackward),
                  Item("Seek &Forward\tRight", cmd::kSeekForward),
                  Item("&Beginning\tHome", cmd::kBeginning),
                  Item("&Jump to Time...\tJ", cmd::kJumpToTime),
                  Separator(),
                  Item("Volume &Up\tUp", cmd::kVolumeUp),
                  Item("Volume &Down\tDown", cmd::kVolumeDown),
                  Separator(),
                  Item("Speak &Elapsed\tCtrl+Shift+E", cmd::kSpeakElapsed),
                  Item("Speak &Remaining\tCtrl+Shift+R", cmd::kSpeakRemaining),
                  Item("Speak &Total\tCtrl+Shift+T", cmd::kSpeakTotal)},
                 nullptr},
        MenuItem{"&Video",
                 0,
                 false,
                 {Item("&Fullscreen\tF11", cmd::kFullscreen),
                  Item("Cycle &Subtitles", cmd::kCycleSubtitles),
                  Item("&Load Subtitle File...", cmd::kLoadSubtitles),
                  Item("Subtitles &Off", cmd::kSubtitlesOff),
                  Item("Cycle &Audio Track", cmd::kCycleAudioTrack),
                  Item("Cycle Aspect &Ratio", cmd::kCycleAspect),
                  Item("Take Scr&eenshot", cmd::kScreenshot)},
                 nullptr},
        MenuItem{"&Help",
                 0,
                 false,
                 {Item("&Manual\tF1", cmd::kManual), Item("&Readme", cmd::kReadme), Separator(),
                  Item("Check for &Updates...", cmd::kCheckUpdates),
                  Item("&Loaded Plugins...", cmd::kLoadedPlugins),
                  Item("Test YouTube playback", cmd::kTestYouTube),
                  Item("C&lear YouTube cache...", cmd::kClearYouTubeCache),
                  Item("Audit dialog &layout...", cmd::kAuditLayout)},
                 nullptr},
    };
}

std::vector<MenuItem> TrayMenu() {
    // Restore and Exit use their own commands, kTrayRestore and kTrayExit, instead of the main
    // menu's kExit. The transport entries share the Playback menu's commands.
    return {Item("&Restore", cmd::kTrayRestore),
            Separator(),
            Item("&Play/Pause", cmd::kPlayPause),
            Item("&Stop", cmd::kStop),
            Item("P&revious", cmd::kPrevious),
            Item("&Next", cmd::kNext),
            Separator(),
            Item("E&xit", cmd::kTrayExit)};
}

std::vector<MenuItem> VideoPopupMenu() {
    // Reuses the Video menu's commands with no mnemonics, and leaves out Subtitles Off.
    return {Item("Fullscreen\tF11", cmd::kFullscreen),
            Separator(),
            Item("Cycle Subtitles", cmd::kCycleSubtitles),
            Item("Load Subtitle File...", cmd::kLoadSubtitles),
            Item("Cycle Audio Track", cmd::kCycleAudioTrack),
            Item("Cycle Aspect Ratio", cmd::kCycleAspect),
            Separator(),
            Item("Take Screenshot", cmd::kScreenshot)};
}

}  // namespace lumen
