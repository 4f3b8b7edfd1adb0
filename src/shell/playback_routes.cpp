/*
 * Registers the playback commands and posted-message handlers on a Switchboard.
 * RegisterPlaybackRoutes adds one table of command rows. Most rows call straight into the playback
 * or playlist layer; the dialog rows go through helpers that ask the user via the UiPort, then
 * replace the playlist and play item 0 or the chosen index. It also handles four messages: a
 * finished URL open, end of track, a finished download and stream metadata. The UiPort and
 * Switchboard are captured by reference, so both must outlive the registered handlers.
 */
#include "shell/playback_routes.h"

#include "base/ascii_text.h"
#include "base/command_ids.h"
#include "base/command_table.h"
#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "base/time_format.h"
#include "base/ui_port.h"
#include "playback/audio_output.h"
#include "playback/bookmarks.h"
#include "playback/chapters.h"
#include "playback/effect_parameters.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/recording.h"
#include "playback/track_info.h"
#include "playback/transport.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "shell/switchboard.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"

namespace lumen {

namespace {

void OpenFilesDialog(UiPort& ui) {
    int count = 0;
    const char* const* filters = OpenDialogFilters(&count);
    // The static filter table is copied into the dialog's list of file types; the final true
    // passed with it asks for several files.
    std::vector<std::string> filter_list(filters, filters + count);
    std::vector<std::string> chosen =
        ui.ChooseFilesToOpen(text::LookUpText("Open"), filter_list, true);
    // A cancelled dialog yields no files, and the playlist is left as it was.
    if (chosen.empty()) return;
    // The playlist is cleared before the choice is examined, so every branch below starts from
    // empty and the append loop builds the whole new list.
    playlist::ReplacePlaylist({});
    int start = 0;
    // A single playlist file is read as a list. A single file with load_folder set loads its whole
    // folder and starts at that file's position. Otherwise each chosen path is expanded and
    // appended in order.
    if (chosen.size() == 1 && playlist::IsPlaylistFile(chosen.front())) {
        playlist::ReplacePlaylist(playlist::ReadPlaylistFile(chosen.front()));
    } else if (chosen.size() == 1 && store::AppSettings().load_folder) {
        playlist::FolderListing listing = playlist::LoadFolderOfFile(chosen.front());
        playlist::ReplacePlaylist(std::move(listing.entries));
        start = listing.index;
    } else {
        for (const std::string& file : chosen)
            playlist::AppendToPlaylist(playlist::ExpandPath(file));
    }
    // Nothing plays when the choice produced no entries, for example a playlist file that lists
    // nothing.
    if (playlist::PlaylistSize() > 0) playlist::PlayItem(start, true);
}

void OpenUrlDialog(UiPort& ui) {
    std::string initial;
    const std::string clipboard = ui.ReadClipboard().text;
    if (StartsWithIgnoreCase(clipboard, "http://") || StartsWithIgnoreCase(clipboard, "https://"))
        initial = clipboard;
    auto url = ui.AskText("openUrlDialog", text::LookUpText("Open URL"),
                          text::LookUpText("Enter stream &URL (http/https):"), initial);
    // Cancel or an empty entry does nothing; any longer input is cut to its first 2047 characters.
    if (!url || url->empty()) return;
    playlist::ReplacePlaylist({url->substr(0, 2047)});
    playlist::PlayItem(0, true);
}

void AddFolder(UiPort& ui) {
    std::string folder = ui.ChooseFolder(text::LookUpText("Select folder to add to playlist"));
    if (folder.empty()) return;
    std::vector<std::string> found;
    playlist::ScanFolder(folder, 0, found);
    // The scan's results are sorted by byte order, so the playlist order does not depend on the
    // locale.
    playlist::SortByteOrder(found);
    if (found.empty()) {
        speech::speak(text::LookUpText("No audio files found"), true);
        return;
    }
    // The count is taken before the vector is moved into the playlist, because `found` cannot be
    // counted after the move.
    const size_t count = found.size();
    playlist::ReplacePlaylist(std::move(found));
    playlist::PlayItem(0, true);
    speech::speak(std::to_string(count) + " " + text::LookUpText("files loaded"), true);
}

void JumpToTime(UiPort& ui) {
    auto typed = ui.AskText("jumpToTimeDialog", text::LookUpText("Jump to Time"),
                            text::LookUpText("Enter &time (mm:ss or hh:mm:ss):"),
                            playback::FormatTime(playback::CurrentPositionSeconds()));
    if (!typed) return;
    // The field starts with the current position. Text that does not parse, or a negative time,
    // does nothing.
    auto seconds = playback::ParseJumpTime(*typed);
    if (seconds && *seconds >= 0) playback::SeekTo(*seconds);
}

// Command 6000 + index: the playlist becomes that one recent file, and it plays.
void OpenRecentFile(int index) {
    const auto& recent = store::AppSettings().recent_files;
    // An index past the end does nothing, for example index 5 with three recent files.
    if (index >= static_cast<int>(recent.size())) return;
    playlist::ReplacePlaylist({recent[static_cast<size_t>(index)]});
    playlist::PlayItem(0, true);
}

void DeviceMenu(UiPort& ui) {
    std::vector<PopupMenuItem> items;
    for (const auto& device : playback::DeviceMenuItems())
        items.push_back({device.name, device.command, device.checked});
    if (items.empty()) {
        speech::speak(text::LookUpText("No audio devices found"), true);
        return;
    }
    int chosen = ui.ShowPopupMenu(text::LookUpText("Output device"), items);
    // Only a choice inside the device command range switches device. The device index is the
    // offset from kDeviceFirst, so kDeviceFirst + 2 selects device 2.
    if (chosen >= cmd::kDeviceFirst && chosen <= cmd::kDeviceLast)
        playback::SwitchDevice(chosen - cmd::kDeviceFirst);
}

}  // namespace

// Returns the static filter table and writes its length through `count`; the strings live for the
// whole program.
const char* const* OpenDialogFilters(int* count) {
    static const char* const kFilters[] = {
        "All Supported (*.mp3 *.mp2 *.mp1 *.wav *.ogg *.oga *.flac *.m4a *.m4b *.m4r *.mp4 "
        "*.wma *.wmv *.aac *.opus *.aiff *.aif *.ape *.wv *.alac *.mid *.midi *.rmi *.kar *.dff "
        "*.dsf *.cda *.mod *.s3m *.xm *.it *.mtm *.umx *.mkv *.avi *.mov *.webm *.flv *.ts "
        "*.m2ts *.vob *.ogv *.3gp *.mpg *.mpeg *.m4v *.divx *.rmvb *.m3u *.m3u8 *.pls)",
        "Audio Files (*.mp3 *.mp2 *.mp1 *.wav *.ogg *.oga *.flac *.m4a *.m4b *.m4r *.mp4 *.wma "
        "*.aac *.opus *.aiff *.aif *.ape *.wv *.alac *.mid *.midi *.rmi *.kar *.dff *.dsf *.cda "
        "*.mod *.s3m *.xm *.it *.mtm *.umx)",
        "Video Files (*.mp4 *.mkv *.avi *.mov *.webm *.wmv *.flv *.ts *.m2ts *.vob *.ogv *.3gp "
        "*.mpg *.mpeg *.m4v *.divx *.rmvb)",
        "Playlists (*.m3u *.m3u8 *.pls)",
        "All Files (*)",
    };
    *count = static_cast<int>(std::size(kFilters));
    return kFilters;
}

void RegisterPlaybackRoutes(Switchboard& s, UiPort& ui) {
    auto volume_by = [](int direction) {
        const auto& settings = store::AppSettings();
        // The stored volume moves by one volume_step in the given direction, and the sum is handed
        // to SetVolume as it is.
        playback::SetVolume(settings.volume + static_cast<float>(direction) * settings.volume_step);
    };
    s.commands().Add({
        MakeCommand(cmd::kOpen, "Open", [&ui] { OpenFilesDialog(ui); }),
        MakeCommand(cmd::kOpenUrl, "Open URL", [&ui] { OpenUrlDialog(ui); }),
        MakeCommand(cmd::kAddFolder, "Add Folder", [&ui] { AddFolder(ui); }),
        MakeCommand(cmd::kLoadedPlugins, "Loaded Plugins",
                    [&ui] {
                        ui.ShowMessage(text::LookUpText("Loaded Plugins"),
                                       playback::PluginReportText(), MessageIcon::kInformation);
                    }),
        MakeCommand(cmd::kPlaylist, "Playlist",
                    [&ui] { ui.OpenDialog(DialogId::kPlaylistManager); }),

        MakeCommand(cmd::kPlayPause, "Play/Pause", [] { playback::PlayPause(); }),
        MakeCommand(cmd::kStop, "Stop", [] { playback::Stop(); }),
        MakeCommand(cmd::kCancelOpen, "Cancel Opening", [] { playback::CancelOpen(); }),
        MakeCommand(cmd::kPrevious, "Previous Track", [] { playlist::PreviousItem(); }),
        // lParam 0 plays the next entry, 1 only opens it.
        MakeCommand(cmd::kNext, "Next Track",
                    [](const CommandCall& call) { playlist::NextItem(call.lparam == 0); }),
        MakeCommand(cmd::kSeekBackward, "Seek Backward", [] { playback::SeekByUnit(-1); }),
        MakeCommand(cmd::kSeekForward, "Seek Forward", [] { playback::SeekByUnit(1); }),
        MakeCommand(cmd::kVolumeUp, "Volume Up", [volume_by] { volume_by(+1); }),
        MakeCommand(cmd::kVolumeDown, "Volume Down", [volume_by] { volume_by(-1); }),
        MakeCommand(cmd::kSpeakElapsed, "Speak Elapsed", kNeedsStream,
                    [] { playback::SpeakElapsed(); }),
        MakeCommand(cmd::kSpeakRemaining, "Speak Remaining", kNeedsStream,
                    [] { playback::SpeakRemaining(); }),
        MakeCommand(cmd::kSpeakTotal, "Speak Total", kNeedsStream, [] { playback::SpeakTotal(); }),
        MakeCommand(cmd::kPlay, "Play", [] { playback::Play(); }),
        MakeCommand(cmd::kPause, "Pause", kNeedsStream | kRefusedOnLive, "Cannot pause live stream",
                    [] { playback::Pause(); }),
        MakeCommand(cmd::kSpeakTitle, "Speak Now Playing", [] { playback::SpeakTrackInfo(1); }),
        MakeCommand(cmd::kSpeakTitleKey, "Speak Title", [] { playback::SpeakTrackInfo(1); }),
        MakeCommand(cmd::kShuffle, "Toggle Shuffle", [] { playlist::ToggleShuffle(); }),
        MakeCommand(cmd::kBeginning, "Beginning", [] { playback::SeekTo(0); }),
        MakeCommand(cmd::kJumpToTime, "Jump to Time", [&ui] { JumpToTime(ui); }),
        MakeCommand(cmd::kMute, "Toggle Mute", [] { playback::ToggleMute(); }),
        MakeCommand(cmd::kRepeat, "Repeat", [] { playlist::CycleRepeatMode(); }),
        MakeCommand(cmd::kPreviousSeekUnit, "Previous Seek Unit",
                    [] { playback::CycleSeekUnit(-1); }),
        MakeCommand(cmd::kNextSeekUnit, "Next Seek Unit", [] { playback::CycleSeekUnit(1); }),
        MakeCommand(cmd::kSpeakSeekUnit, "Speak Seek Unit", [] { playback::SpeakSeekUnit(); }),
        MakeCommand(cmd::kSpeakFileName, "Speak File Name", [] { playback::SpeakTrackInfo(0); }),
        // 262..269: keys 2..9.
        MakeCommandRange(cmd::kSpeakFileName + 2, cmd::kSpeakFileName + 9,
                         "Speak Track Information",
                         [](const CommandCall& call) { playback::SpeakTrackInfo(call.index + 2); }),
        // 270..278 are Shift+1..Shift+9, 279 is Shift+0 (the file name).
        MakeCommandRange(cmd::kShowTitle, cmd::kShowTitle + 9, "Show Track Information",
                         [&ui](const CommandCall& call) {
                             // call.index counts from kShowTitle, so (index + 1) % 10 maps
                             // Shift+1..Shift+9 to 1..9, and Shift+0 (index 9) to 0, the file
                             // name.
                             playback::InfoWindow info =
                                 playback::TrackInfoWindow((call.index + 1) % 10);
                             ui.ShowTextWindow(info.caption, info.text);
                         }),
        MakeCommand(cmd::kDeviceMenu, "Audio Device Menu", [&ui] { DeviceMenu(ui); }),
        MakeCommandRange(cmd::kDeviceFirst, cmd::kDeviceLast, "Output Device",
                         [](const CommandCall& call) { playback::SwitchDevice(call.index); }),
        MakeCommandRange(cmd::kRecentFirst, cmd::kRecentLast, "Recent File",
                         [](const CommandCall& call) { OpenRecentFile(call.index); }),

        MakeCommand(cmd::kAddBookmark, "Add Bookmark", [] { store::BookmarkCurrentPosition(); }),
        MakeCommand(cmd::kBookmarks, "Bookmarks", [&ui] { ui.OpenDialog(DialogId::kBookmarks); }),
        MakeCommand(cmd::kRecord, "Toggle Recording", [] { playback::ToggleRecording(); }),
        MakeCommand(cmd::kSongHistory, "Song History",
                    [&ui] { ui.OpenDialog(DialogId::kSongHistory); }),
        MakeCommand(cmd::kSchedule, "Schedule", [&ui] { ui.OpenDialog(DialogId::kScheduler); }),
        MakeCommand(cmd::kGlobalHotkeys, "Global Hotkeys",
                    [&ui] { ui.OpenDialog(DialogId::kGlobalHotkeys); }),
        MakeCommand(cmd::kOptions, "Options", [&ui] { ui.OpenDialog(DialogId::kOptions); }),
        MakeCommand(cmd::kAuditLayout, "Audit Dialog Layout",
                    [&ui] { ui.OpenDialog(DialogId::kLayoutAudit); }),
    });

    s.OnMessage(msg::kUrlOpened, [](PostedMessage&) { playback::FinishPendingOpen(); });
    // End of track re-enters the command route: it issues Next with EndOfTrackParameter as lParam,
    // which by the Next row plays the next entry on 0 and only opens it on 1.
    s.OnMessage(msg::kEndOfTrack,
                [&s](PostedMessage&) { s.Command(cmd::kNext, playlist::EndOfTrackParameter()); });
    s.OnMessage(msg::kDownloadComplete, [](PostedMessage&) {
        const auto& media = playback::Media();
        // Chapters are loaded from the information stream only when none are loaded yet and that
        // stream handle is non-zero.
        if (!playback::HasChapters() && media.information_stream != 0)
            playback::LoadChapters(media.information_stream);
    });
    s.OnMessage(msg::kStreamMetadata, [](PostedMessage&) {
        // The metadata is handled first, using the speak_track_change setting, and
        // StreamTitleChanged is published only afterwards.
        playback::OnStreamMetadata(store::AppSettings().speak_track_change);
        events::Publish(events::StreamTitleChanged{});
    });
}

}  // namespace lumen
