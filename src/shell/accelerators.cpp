/*
 * Builds the main window's key table once, then answers lookups by linear scans in table order.
 * Each entry pairs an exact modifier set and a key id with a command id. The same key can give
 * different commands under different modifiers, for example plain R records, Ctrl+R opens radio
 * and Ctrl+Shift+R speaks the remaining time.
 */
#include "shell/accelerators.h"

#include "base/command_ids.h"

namespace lumen {

const std::vector<Accelerator>& AcceleratorTable() {
    // The lambda runs once, on the first call. The loops below append entries whose command ids
    // are offsets from a first id, so they rely on those ids being consecutive.
    static const std::vector<Accelerator> kTable = [] {
        std::vector<Accelerator> t = {
            {kModCtrl, 'O', cmd::kOpen},
            {kModCtrl, kKeyComma, cmd::kOptions},
            {kModCtrl, 'U', cmd::kOpenUrl},
            {kModCtrl, 'Y', cmd::kYouTube},
            {kModCtrl, 'H', cmd::kHideToTray},
            {kModCtrl, 'R', cmd::kRadio},
            {kModCtrl, 'S', cmd::kSchedule},
            {kModCtrl | kModShift, 'O', cmd::kAddFolder},
            {kModCtrl, 'P', cmd::kPlaylist},
            {kModCtrl, 'D', cmd::kAddStreamToFavorites},
            {kModNone, kKeyF1, cmd::kManual},
            {kModNone, kKeySpace, cmd::kPlayPause},
            {kModNone, 'V', cmd::kStop},
            {kModNone, kKeyEscape, cmd::kCancelOpen},
            {kModNone, 'Z', cmd::kPrevious},
            {kModNone, 'B', cmd::kNext},
            {kModNone, kKeyLeft, cmd::kSeekBackward},
            {kModNone, kKeyRight, cmd::kSeekForward},
            {kModCtrl, kKeyUp, cmd::kVolumeUp},
            {kModCtrl, kKeyDown, cmd::kVolumeDown},
            {kModCtrl | kModShift, 'E', cmd::kSpeakElapsed},
            {kModCtrl | kModShift, 'R', cmd::kSpeakRemaining},
            {kModCtrl | kModShift, 'T', cmd::kSpeakTotal},
            {kModNone, 'X', cmd::kPlay},
            {kModNone, 'C', cmd::kPause},
            {kModNone, '1', cmd::kSpeakTitleKey},
            {kModNone, 'H', cmd::kShuffle},
            {kModNone, kKeyHome, cmd::kBeginning},
            {kModNone, 'J', cmd::kJumpToTime},
            {kModNone, 'U', cmd::kMute},
            {kModNone, 'E', cmd::kRepeat},
            {kModNone, kKeyComma, cmd::kPreviousSeekUnit},
            {kModNone, kKeyPeriod, cmd::kNextSeekUnit},
            {kModNone, kKeyBracketLeft, cmd::kPreviousEffect},
            {kModNone, kKeyBracketRight, cmd::kNextEffect},
            {kModNone, kKeyUp, cmd::kEffectUp},
            {kModNone, kKeyDown, cmd::kEffectDown},
            {kModNone, kKeyBackspace, cmd::kEffectReset},
            {kModCtrl, kKeyHome, cmd::kEffectMinimum},
            {kModCtrl, kKeyEnd, cmd::kEffectMaximum},
            {kModNone, 'A', cmd::kDeviceMenu},
            {kModNone, 'P', cmd::kPresetsMenu},
            {kModCtrl, kKeyEqual, cmd::kToggle3dAudio},
            {kModCtrl, kKeyMinus, cmd::kToggleConvolution},
            {kModNone, 'M', cmd::kAddBookmark},
            {kModCtrl, 'M', cmd::kBookmarks},
            {kModNone, 'R', cmd::kRecord},
            {kModCtrl | kModShift, 'P', cmd::kPodcasts},
            {kModCtrl | kModShift, 'D', cmd::kDownloadProgress},
            {kModCtrl | kModShift, 'H', cmd::kSongHistory},
            {kModNone, kKeyF11, cmd::kFullscreen},
            {kModCtrl | kModShift, 'A', cmd::kCycleAudioTrack},
            {kModCtrl | kModShift, 'S', cmd::kScreenshot},
        };
        // Ctrl+1..Ctrl+4: stream parameters in the cycle; Ctrl+5..Ctrl+9, Ctrl+0: DSP effects.
        for (int i = 0; i < 4; ++i) t.push_back({kModCtrl, '1' + i, cmd::kToggleCycleVolume + i});
        // Ctrl+5 gives kToggleReverb, Ctrl+9 gives kToggleReverb + 4, and Ctrl+0 below gives
        // kToggleReverb + 5.
        for (int i = 0; i < 5; ++i) t.push_back({kModCtrl, '5' + i, cmd::kToggleReverb + i});
        t.push_back({kModCtrl, '0', cmd::kToggleReverb + 5});
        // 0 and 2..9: one piece of track information (1 is the title, above).
        t.push_back({kModNone, '0', cmd::kSpeakFileName});
        // Digit d gives kSpeakFileName + d, for example '3' gives kSpeakFileName + 3. '0' gives
        // the base id, and offset 1 is never produced here.
        for (int d = 2; d <= 9; ++d) t.push_back({kModNone, '0' + d, cmd::kSpeakFileName + d});
        // Shift+1..Shift+9, Shift+0: the information windows 270..279.
        for (int d = 1; d <= 9; ++d) t.push_back({kModShift, '0' + d, cmd::kShowTitle + d - 1});
        // Shift+1 gives kShowTitle and Shift+9 gives kShowTitle + 8, so Shift+0 takes the tenth
        // id.
        t.push_back({kModShift, '0', cmd::kShowTitle + 9});
        return t;
    }();
    return kTable;
}

// Modifiers must match exactly, so Ctrl+Shift+O finds kAddFolder and never Ctrl+O's kOpen. The
// first match in table order wins, and 0 means no command.
int FindAccelerator(int modifiers, int key) {
    for (const Accelerator& a : AcceleratorTable())
        if (a.modifiers == modifiers && a.key == key) return a.command;
    return 0;
}

// The returned pointer stays valid for the program's life because the table is static and never
// changes after it is built.
const Accelerator* FindCommandAccelerator(int command) {
    for (const Accelerator& a : AcceleratorTable())
        if (a.command == command) return &a;
    return nullptr;
}

}  // namespace lumen
