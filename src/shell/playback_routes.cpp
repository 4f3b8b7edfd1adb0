#include "shell/playback_routes.h"

#include "audio/audio_library.h"
#include "base/ascii_text.h"
#include "base/command_ids.h"
#include "base/text_table.h"
#include "base/time_format.h"
#include "base/ui_port.h"
#include "playback/audio_output.h"
#include "playback/bookmarks.h"
#include "playback/chapters.h"
#include "playback/effect_parameters.h"
#include "playback/media_state.h"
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
    std::vector<std::string> filter_list(filters, filters + count);
    std::vector<std::string> chosen = ui.ChooseFilesToOpen("Lumenplayer", filter_list, true);
    if (chosen.empty()) return;
    playlist::ReplacePlaylist({});
    int start = 0;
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
    if (playlist::PlaylistSize() > 0) playlist::PlayItem(start, true);
}

void OpenUrlDialog(UiPort& ui) {
    std::string initial;
    const std::string clipboard = ui.ReadClipboard().text;
    if (StartsWithIgnoreCase(clipboard, "http://") || StartsWithIgnoreCase(clipboard, "https://"))
        initial = clipboard;
    auto url = ui.AskText("openUrlDialog", text::LookUpText("Open URL"),
                          text::LookUpText("Enter stream &URL (http/https):"), initial);
    if (!url || url->empty()) return;
    playlist::ReplacePlaylist({url->substr(0, 2047)});
    playlist::PlayItem(0, true);
}

void AddFolder(UiPort& ui) {
    std::string folder = ui.ChooseFolder(text::LookUpText("Select folder to add to playlist"));
    if (folder.empty()) return;
    std::vector<std::string> found;
    playlist::ScanFolder(folder, 0, found);
    playlist::SortByteOrder(found);
    if (found.empty()) {
        speech::speak(text::LookUpText("No audio files found"), true);
        return;
    }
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
    auto seconds = playback::ParseJumpTime(*typed);
    if (seconds && *seconds >= 0) playback::SeekTo(*seconds);
}

void DeviceMenu(UiPort& ui) {
    std::vector<PopupMenuItem> items;
    for (const auto& device : playback::DeviceMenuItems())
        items.push_back({device.name, device.command, device.checked});
    if (items.empty()) {
        speech::speak(text::LookUpText("No audio devices found"), true);
        return;
    }
    int chosen = ui.ShowPopupMenu(items);
    if (chosen >= cmd::kDeviceFirst && chosen <= cmd::kDeviceLast)
        playback::SwitchDevice(chosen - cmd::kDeviceFirst);
}

}  // namespace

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

void RegisterPlaybackRoutes(Switchboard& s, UiPort& ui, ShellWindow& window) {
    s.OnCommand(cmd::kOpen, [&ui](intptr_t) { OpenFilesDialog(ui); });
    s.OnCommand(cmd::kOpenUrl, [&ui](intptr_t) { OpenUrlDialog(ui); });
    s.OnCommand(cmd::kAddFolder, [&ui](intptr_t) { AddFolder(ui); });
    s.OnCommand(cmd::kLoadedPlugins, [&ui](intptr_t) {
        ui.ShowMessage(text::LookUpText("Loaded Plugins"), playback::PluginReportText(),
                       MessageIcon::kInformation);
    });

    s.OnCommand(cmd::kPlayPause, [](intptr_t) { playback::PlayPause(); });
    s.OnCommand(cmd::kStop, [](intptr_t) { playback::Stop(); });
    s.OnCommand(cmd::kPrevious, [](intptr_t) { playlist::PreviousItem(); });
    s.OnCommand(cmd::kNext, [](intptr_t lparam) { playlist::NextItem(lparam == 0); });
    s.OnMessage(kEndOfTrackMessage,
                [&s](PostedMessage&) { s.Command(cmd::kNext, playlist::EndOfTrackParameter()); });
    s.OnMessage(kDownloadCompleteMessage, [](PostedMessage&) {
        const auto& media = playback::Media();
        if (!playback::HasChapters() && media.information_stream != 0)
            playback::LoadChapters(media.information_stream);
    });
    s.OnCommand(cmd::kSeekBackward, [](intptr_t) { playback::SeekByUnit(-1); });
    s.OnCommand(cmd::kSeekForward, [](intptr_t) { playback::SeekByUnit(1); });
    s.OnCommand(cmd::kVolumeUp, [](intptr_t) {
        const auto& settings = store::AppSettings();
        playback::SetVolume(settings.volume + settings.volume_step);
    });
    s.OnCommand(cmd::kVolumeDown, [](intptr_t) {
        const auto& settings = store::AppSettings();
        playback::SetVolume(settings.volume - settings.volume_step);
    });
    s.OnCommand(cmd::kSpeakElapsed, [](intptr_t) { playback::SpeakElapsed(); });
    s.OnCommand(cmd::kSpeakRemaining, [](intptr_t) { playback::SpeakRemaining(); });
    s.OnCommand(cmd::kSpeakTotal, [](intptr_t) { playback::SpeakTotal(); });
    s.OnCommand(cmd::kPlay, [](intptr_t) { playback::Play(); });
    s.OnCommand(cmd::kPause, [](intptr_t) { playback::Pause(); });
    s.OnCommand(cmd::kSpeakTitle, [](intptr_t) { playback::SpeakTrackInfo(1); });
    s.OnCommand(cmd::kSpeakTitleKey, [](intptr_t) { playback::SpeakTrackInfo(1); });
    s.OnCommand(cmd::kShuffle, [](intptr_t) { playlist::ToggleShuffle(); });
    s.OnCommand(cmd::kBeginning, [](intptr_t) { playback::SeekTo(0); });
    s.OnCommand(cmd::kJumpToTime, [&ui](intptr_t) { JumpToTime(ui); });
    s.OnCommand(cmd::kMute, [](intptr_t) { playback::ToggleMute(); });
    s.OnCommand(cmd::kRepeat, [](intptr_t) { playlist::CycleRepeatMode(); });
    s.OnCommand(cmd::kPreviousSeekUnit, [](intptr_t) { playback::CycleSeekUnit(-1); });
    s.OnCommand(cmd::kNextSeekUnit, [](intptr_t) { playback::CycleSeekUnit(1); });
    s.OnCommand(cmd::kSpeakSeekUnit, [](intptr_t) { playback::SpeakSeekUnit(); });
    s.OnCommand(cmd::kSpeakFileName, [](intptr_t) { playback::SpeakTrackInfo(0); });
    s.OnCommandRange(cmd::kSpeakFileName + 2, cmd::kSpeakFileName + 9,
                     [](int index, intptr_t) { playback::SpeakTrackInfo(index + 2); });
    s.OnCommandRange(cmd::kShowTitle, cmd::kShowTitle + 9, [&ui](int index, intptr_t) {
        // 270..278 are Shift+1..Shift+9, 279 is Shift+0 (the file name).
        playback::InfoWindow info = playback::TrackInfoWindow((index + 1) % 10);
        ui.ShowTextWindow(info.caption, info.text);
    });
    s.OnCommand(cmd::kDeviceMenu, [&ui](intptr_t) { DeviceMenu(ui); });
    s.OnCommandRange(cmd::kDeviceFirst, cmd::kDeviceLast,
                     [](int index, intptr_t) { playback::SwitchDevice(index); });
    s.OnCommandRange(cmd::kRecentFirst, cmd::kRecentLast, [](int index, intptr_t) {
        const auto& recent = store::AppSettings().recent_files;
        if (index >= static_cast<int>(recent.size())) return;
        playlist::ReplacePlaylist({recent[static_cast<size_t>(index)]});
        playlist::PlayItem(0, true);
    });
    // The effect keys: parameter cycle and adjustment, stream parameters in the cycle, the DSP
    // effects on and off.
    for (int command : {cmd::kPreviousEffect, cmd::kNextEffect, cmd::kEffectUp, cmd::kEffectDown,
                        cmd::kEffectReset, cmd::kEffectMinimum, cmd::kEffectMaximum,
                        cmd::kToggle3dAudio, cmd::kToggleConvolution})
        s.OnCommand(command, [command](intptr_t) { effects::HandleEffectCommand(command); });
    s.OnCommandRange(cmd::kToggleCycleVolume, cmd::kToggleReverb + 5, [](int index, intptr_t) {
        effects::HandleEffectCommand(cmd::kToggleCycleVolume + index);
    });
    s.OnCommand(cmd::kSongHistory, [&ui](intptr_t) { ui.OpenDialog(DialogId::kSongHistory); });
    s.OnCommand(cmd::kRecord, [](intptr_t) { playback::ToggleRecording(); });
    s.OnCommand(cmd::kAddBookmark, [](intptr_t) { store::BookmarkCurrentPosition(); });
    s.OnCommand(cmd::kBookmarks, [&ui](intptr_t) { ui.OpenDialog(DialogId::kBookmarks); });
    s.OnCommand(cmd::kPlaylist, [&ui](intptr_t) { ui.OpenDialog(DialogId::kPlaylistManager); });
    s.OnMessage(msg::kStreamMetadata, [&window](PostedMessage&) {
        playback::OnStreamMetadata(store::AppSettings().speak_track_change);
        window.UpdateWindowTitle();
    });
}

}  // namespace lumen
