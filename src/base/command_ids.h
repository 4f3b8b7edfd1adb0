// Command numbers, window-message numbers and timer ids of the main window. Menus, keys, the
// tray, hotkeys, the scheduler and the end of a track all end up as one of these numbers.
#pragma once

namespace lumen::cmd {

// File and tools
inline constexpr int kOpen = 101;
inline constexpr int kExit = 102;
inline constexpr int kOptions = 103;
inline constexpr int kOpenUrl = 104;
inline constexpr int kYouTube = 105;
inline constexpr int kHideToTray = 106;
inline constexpr int kRadio = 107;
inline constexpr int kSchedule = 108;
inline constexpr int kLoadedPlugins = 109;
inline constexpr int kAddFolder = 110;
inline constexpr int kPlaylist = 111;
inline constexpr int kCheckUpdates = 112;
inline constexpr int kAddStreamToFavorites = 113;
inline constexpr int kReadme = 114;
inline constexpr int kTestYouTube = 118;
inline constexpr int kClearYouTubeCache = 119;
inline constexpr int kAuditLayout = 120;
inline constexpr int kManual = 121;

// Playback
inline constexpr int kPlayPause = 201;
inline constexpr int kStop = 202;
inline constexpr int kPrevious = 203;
inline constexpr int kNext = 204;  // lParam 0: play it, 1: open it paused
inline constexpr int kSeekBackward = 205;
inline constexpr int kSeekForward = 206;
inline constexpr int kVolumeUp = 207;
inline constexpr int kVolumeDown = 208;
inline constexpr int kSpeakElapsed = 209;
inline constexpr int kSpeakRemaining = 210;
inline constexpr int kSpeakTotal = 211;
inline constexpr int kPlay = 212;
inline constexpr int kPause = 213;
inline constexpr int kSpeakTitle = 214;
inline constexpr int kShuffle = 215;
inline constexpr int kBeginning = 216;
inline constexpr int kJumpToTime = 217;
inline constexpr int kMute = 218;
inline constexpr int kRepeat = 219;
inline constexpr int kPreviousSeekUnit = 220;
inline constexpr int kNextSeekUnit = 221;
inline constexpr int kCancelOpen = 222;  // Escape: drop a URL that is still being opened
inline constexpr int kPreviousEffect = 230;
inline constexpr int kNextEffect = 231;
inline constexpr int kEffectUp = 232;
inline constexpr int kEffectDown = 233;
inline constexpr int kEffectReset = 234;
inline constexpr int kEffectMinimum = 235;
inline constexpr int kEffectMaximum = 236;
inline constexpr int kDeviceMenu = 237;
inline constexpr int kPresetsMenu = 238;
inline constexpr int kToggleCycleVolume = 240;  // 240..243: Volume, Pitch, Tempo, Rate
inline constexpr int kToggleReverb = 244;       // 244..249: Reverb .. Center Cancel
inline constexpr int kSpeakSeekUnit = 250;
inline constexpr int kToggle3dAudio = 251;
inline constexpr int kToggleConvolution = 252;
inline constexpr int kSpeakFileName = 260;  // 260, 262..269: one piece of track information
inline constexpr int kSpeakTitleKey = 261;
inline constexpr int kShowTitle = 270;  // 270..279: track information windows

// Tray, bookmarks, recording, dialogs
inline constexpr int kTrayRestore = 700;
inline constexpr int kTrayExit = 701;
inline constexpr int kToggleTray = 702;
inline constexpr int kAddBookmark = 800;
inline constexpr int kBookmarks = 801;
inline constexpr int kRecord = 820;
inline constexpr int kPodcasts = 940;
inline constexpr int kDownloadProgress = 941;  // the episode downloads, spoken
inline constexpr int kSongHistory = 990;
// The Global Hotkeys page in a window of its own, until the options dialog hosts it.
inline constexpr int kGlobalHotkeys = 991;

// Video
inline constexpr int kFullscreen = 1200;
inline constexpr int kCycleSubtitles = 1201;
inline constexpr int kLoadSubtitles = 1202;
inline constexpr int kSubtitlesOff = 1203;
inline constexpr int kCycleAudioTrack = 1240;
inline constexpr int kCycleAspect = 1270;
inline constexpr int kScreenshot = 1280;

// Ranges carrying an index
inline constexpr int kDeviceFirst = 5000;  // .. 5099
inline constexpr int kDeviceLast = 5099;
inline constexpr int kRecentFirst = 6000;  // .. 6009
inline constexpr int kRecentLast = 6009;
inline constexpr int kLoadPresetFirst = 7000;  // .. 7099
inline constexpr int kLoadPresetLast = 7099;
inline constexpr int kDeletePresetFirst = 7100;  // .. 7199
inline constexpr int kDeletePresetLast = 7199;
inline constexpr int kSavePreset = 7200;

}  // namespace lumen::cmd

namespace lumen::msg {

inline constexpr int kCopyData = 0x004A;  // a hand-over record (WM_COPYDATA)
inline constexpr int kCommand = 0x0111;   // a posted command (WM_COMMAND)
inline constexpr int kUser = 0x0400;
inline constexpr int kSpeech = kUser + 1;             // 1025
inline constexpr int kStreamMetadata = kUser + 3;     // 1027
inline constexpr int kPlaylistFollow = kUser + 4;     // 1028, to the playlist dialog
inline constexpr int kYouTubeResult = kUser + 5;      // 1029
inline constexpr int kTrayIcon = kUser + 10;          // 1034
inline constexpr int kEpisodeDownload = kUser + 101;  // 1125
inline constexpr int kUpdateCheck = kUser + 200;      // 1224
inline constexpr int kUpdateInstall = kUser + 201;    // 1225

// Our own, above the design's numbers.
inline constexpr int kEndOfTrack = kUser + 50;           // the played stream ended
inline constexpr int kDownloadComplete = kUser + 51;     // a URL's whole file arrived
inline constexpr int kVideoFileLoaded = kUser + 52;      // the video player has opened its file
inline constexpr int kUpdateProgress = kUser + 53;       // new byte counts of the update download
inline constexpr int kUpdateDownloadEnded = kUser + 54;  // the update download ended (outcome)
inline constexpr int kUrlOpened = kUser + 55;            // a URL opened in the background is ready
inline constexpr int kYouTubeDownloaded = kUser + 56;    // a video's audio reached the cache
inline constexpr int kYtdlpUpdated = kUser + 57;         // the yt-dlp update ended (outcome)

// Mouse messages carried in lParam of kTrayIcon.
inline constexpr int kTrayDoubleClick = 0x0203;
inline constexpr int kTrayRightButtonUp = 0x0205;

}  // namespace lumen::msg

namespace lumen::timer {

inline constexpr int kStatusBar = 400;      // every 250 ms
inline constexpr int kHandOverBatch = 401;  // one-shot
inline constexpr int kScheduler = 402;      // every 60 000 ms
inline constexpr int kScheduledEnd = 403;   // one-shot
inline constexpr int kHidePointer = 410;    // one-shot, 3000 ms

}  // namespace lumen::timer
