/*
 * Wires the player's shell together. The constructor fills the switchboard with command, timer and
 * message routes, plugs lambdas into the playlist and playback modules, creates the program
 * updater and the yt-dlp updater, and lists the exit steps. InitialiseWindow is where things start
 * running: audio output, the database, the speech queue, the timers, the launch files and the
 * update checks. Many hooks capture this or point into settings_. The destructor therefore ends
 * the threads that post to the switchboard first, and only then clears those hooks.
 */
#include "shell/application.h"

#include "audio/audio_library.h"
#include "base/build_info.h"
#include "base/command_ids.h"
#include "base/event_hub.h"
#include "base/log.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "base/timer_port.h"
#include "base/ui_port.h"
#include "effects/effect_errors.h"
#include "platform/paths.h"
#include "playback/audio_output.h"
#include "playback/chapters.h"
#include "playback/effect_parameters.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "playback/playback_state.h"
#include "playback/recording.h"
#include "playback/track_info.h"
#include "playback/transport.h"
#include "playback/video_port.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "playlist/recent_files.h"
#include "podcasts/download_queue.h"
#include "scheduler/scheduled_events.h"
#include "shell/effect_commands.h"
#include "shell/playback_routes.h"
#include "shell/podcast_routes.h"
#include "shell/preset_routes.h"
#include "shell/radio_routes.h"
#include "shell/updater_routes.h"
#include "shell/video_routes.h"
#include "shell/youtube_playback.h"
#include "shell/youtube_routes.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "store/settings_file.h"
#include "updater/updater.h"
#include "video/video_engine.h"
#include "video/video_open.h"
#include "video/video_surface.h"
#include "youtube/ytdlp_update_thread.h"

namespace lumen {

namespace {
// Four status ticks a second.
constexpr int kStatusBarPeriodMs = 250;
// The scheduler looks for due events once a minute, so events start to the minute at best.
constexpr int kSchedulerPeriodMs = 60000;
}  // namespace

// database_file_ is read from the settings location in force at construction.
Application::Application(ApplicationPorts ports, store::Settings& settings,
                         std::filesystem::path settings_file,
                         std::filesystem::path executable_folder)
    : ports_(std::move(ports)),
      settings_(settings),
      settings_file_(std::move(settings_file)),
      database_file_(store::CurrentSettingsLocation().database_file),
      executable_folder_(std::move(executable_folder)),
      hand_over_(*ports_.timers, *ports_.window, ports_.now_ms) {
    RegisterRoutes();
    RegisterPlaybackRoutes(switchboard_, *ports_.ui);
    RegisterVideoRoutes(switchboard_, *ports_.ui);
    RegisterRadioRoutes(switchboard_, *ports_.ui);
    // YouTubePlayback is created before its routes are registered because those routes take it by
    // reference.
    youtube_ = std::make_unique<YouTubePlayback>(switchboard_);
    RegisterYouTubeRoutes(switchboard_, *ports_.ui, *youtube_);
    RegisterPodcastRoutes(switchboard_, *ports_.ui);
    RegisterEffectCommands(switchboard_.commands());
    RegisterPresetCommands(switchboard_.commands(), *ports_.ui);
    ConnectPlayback();
    CreateUpdater();
    CreateYtdlpUpdate();
    RegisterExitSequence();
}

void Application::CreateYtdlpUpdate() {
    youtube::YtdlpUpdatePorts ports;
    // The init-capture copies the settings path, so the lambda does not depend on this.
    ports.installed_version = [file = settings_file_] { return youtube::ReadYtdlpVersion(file); };
    // The worker's outcome travels as a message payload, so it is handled on the main thread.
    ports.finished = [this](youtube::YtdlpUpdateOutcome outcome) {
        switchboard_.PostMessage(msg::kYtdlpUpdated, 0, 0, std::move(outcome));
    };
    ytdlp_update_ = std::make_unique<youtube::YtdlpSelfUpdate>(std::move(ports));
    RegisterYtdlpUpdateRoutes(switchboard_, *ytdlp_update_, settings_file_);
}

void Application::CreateUpdater() {
    updater::UpdaterSetup setup;
    setup.own = {kProgramVersion, kBuildCommit};
    setup.program_folder = executable_folder_;
    setup.executable_name = platform::ExecutablePath().filename().native();
    setup.temp_folder = platform::TempFolder();
    updater::UpdaterPorts ports;
    ports.ui = ports_.ui;
    ports.dialogs = ports_.update_dialogs;
    // Workers reach the main thread only through posted messages. close_program closes the main
    // window, and the two settings lambdas read settings_ each time they are called, so later
    // changes are seen.
    ports.post = [this](int message, std::any payload) {
        switchboard_.PostMessage(message, 0, 0, std::move(payload));
    };
    ports.close_program = [this] { ports_.window->CloseWindow(); };
    ports.check_on_startup = [this] { return settings_.check_for_updates; };
    ports.release_address = [this] { return settings_.release_address; };
    updater_ = std::make_unique<updater::Updater>(std::move(setup), std::move(ports));
    RegisterUpdaterRoutes(switchboard_, *updater_);
}

Application::~Application() {
    ytdlp_update_.reset();                 // its thread posts to the switchboard: it ends first
    updater_.reset();                      // so do the updater's workers
    youtube_.reset();                      // so do these
    podcasts::ShutdownEpisodeDownloads();  // and the episode downloads
    // The hooks point into this object: nothing may call them once it is gone. The speech
    // queue lets go of its output too (the exit sequence normally did that already).
    speech::ShutdownSpeechQueue();
    video::ShutdownVideoEngine();  // its thread posts to this switchboard
    video::UnregisterVideoPlayer();
    video::SetVideoTimers(nullptr);
    // Empty hooks and options drop the lambdas that capture this and the pointers into settings_.
    playlist::SetPlaylistHooks({});
    playlist::SetPlaylistOptions({});
    playback::Ports() = {};
    playback::SetChapterHooks({});
}

void Application::ConnectPlayback() {
    // The playlist keeps pointers to these four settings fields, so they must stay valid until the
    // destructor clears the options.
    playlist::SetPlaylistOptions({&settings_.shuffle, &settings_.repeat_mode,
                                  &settings_.auto_advance, &settings_.speak_track_change});
    playlist::PlaylistHooks hooks;
    hooks.open_media = [](const std::string& entry) { return playback::OpenMedia(entry); };
    hooks.open_pending = [] { return playback::OpenPending(); };
    hooks.when_opened = [](std::function<void(bool)> next) {
        playback::WhenOpened(std::move(next));
    };
    hooks.stream_loaded = [] { return playback::HasStream(); };
    // Video is paused through the transport, while audio pauses the played stream's channel
    // directly.
    hooks.pause_now = [] {
        if (playback::IsVideo())
            playback::Pause();
        else
            audio::ChannelPause(playback::PlayedStream());
    };
    hooks.stop = [] { playback::Stop(); };
    hooks.save_remembered_position = [] {
        store::SaveRememberedPosition(playlist::CurrentEntry());
    };
    hooks.add_recent_file = [this](const std::string& entry) {
        playlist::AddRecentFile(settings_.recent_files, entry);
    };
    hooks.announce_track = [](const std::string& entry) { playback::AnnounceTrack(entry); };
    hooks.engine_position = [] { return playback::CurrentPositionSeconds(); };
    hooks.engine_set_position = [](double seconds) { playback::SetEnginePosition(seconds); };
    // Writes the whole settings file each time it is called.
    hooks.save_settings = [this] { store::SaveSettings(settings_file_, settings_); };
    playlist::SetPlaylistHooks(std::move(hooks));

    // What the command table's flags ask about.
    switchboard_.commands().SetConditions(
        {&playback::HasMedia, &playback::IsLive, &playback::IsVideo,
         [](const char* text_key) { speech::speak(text::LookUpText(text_key), true); }});

    // Ports() is a shared object filled in place, and the destructor resets it.
    playback::PlaybackPorts& ports = playback::Ports();
    ports.ui = ports_.ui;
    ports.post_command = [this](int command, intptr_t lparam) {
        switchboard_.PostCommand(command, lparam);
    };
    ports.post_message = [this](int message) { switchboard_.PostMessage(message); };
    ports.download_complete = [this] { switchboard_.PostMessage(msg::kDownloadComplete); };
    ports.load_chapters = [](uint32_t information_stream) {
        playback::LoadChapters(information_stream);
    };
    // Any direction that is not positive, 0 included, goes to the previous chapter.
    playback::SetChapterHooks({&playback::HasChapters, [](int direction) {
                                   if (direction > 0)
                                       playback::NextChapter();
                                   else
                                       playback::PreviousChapter();
                               }});
    ports.remembered_position = [](const std::string& path) {
        return store::RememberedPosition(path);
    };
    // The end of a track is decided on the main thread, where the settings live.
    ports.end_of_track = [this] { switchboard_.PostMessage(msg::kEndOfTrack); };
    ports.url_opened = [this] { switchboard_.PostMessage(msg::kUrlOpened); };

    video::RegisterVideoPlayer();
    video::SetVideoTimers(ports_.timers);
}

// The window is captured by reference and must outlive the switchboard's commands.
void Application::RegisterRoutes() {
    Switchboard& s = switchboard_;
    ShellWindow& window = *ports_.window;

    s.commands().Add({
        MakeCommand(cmd::kExit, "Exit", [&window] { window.CloseWindow(); }),
        MakeCommand(cmd::kTrayExit, "Exit from Tray", [&window] { window.CloseWindow(); }),
        MakeCommand(cmd::kHideToTray, "Hide to Tray", [&window] { window.HideToTray(); }),
        MakeCommand(cmd::kTrayRestore, "Restore", [&window] { window.RestoreFromTray(); }),
        MakeCommand(cmd::kToggleTray, "Toggle Window",
                    [&window] {
                        // Visible means hide to the tray, hidden means restore.
                        if (window.IsWindowVisible())
                            window.HideToTray();
                        else
                            window.RestoreFromTray();
                    }),
        MakeCommand(cmd::kReadme, "Readme", [this] { OpenDocument(cmd::kReadme); }),
        MakeCommand(cmd::kManual, "Manual", [this] { OpenDocument(cmd::kManual); }),
    });

    s.OnTimer(timer::kStatusBar, [] { events::Publish(events::ClockTick{}); });
    s.OnTimer(timer::kScheduler, [] { scheduler::CheckDueEvents(); });
    s.OnTimer(timer::kScheduledEnd, [] { scheduler::OnScheduleDurationEnd(); });
    // The batch options are re-read from settings on each tick, so a changed option applies to the
    // next batch. PlaylistChanged is published on every tick.
    s.OnTimer(timer::kHandOverBatch, [this] {
        hand_over_.SetOptions(
            {settings_.disable_batch_delay, settings_.load_folder, settings_.bring_to_front});
        hand_over_.BatchTimerTick();
        events::Publish(events::PlaylistChanged{});
    });

    // InitSpeechQueue posts kSpeech, and the queue is drained here on the main thread.
    s.OnMessage(msg::kSpeech, [](PostedMessage&) { speech::DrainSpeechQueue(); });
    // lparam carries the tray's mouse event; any other event is ignored.
    s.OnMessage(msg::kTrayIcon, [&window](PostedMessage& m) {
        if (m.lparam == msg::kTrayDoubleClick)
            window.RestoreFromTray();
        else if (m.lparam == msg::kTrayRightButtonUp)
            window.ShowTrayMenu();
    });
}

// Steps are added so that the recording, the position and the settings are saved before the
// database, the log, the audio and speech are shut, and quitting comes last.
void Application::RegisterExitSequence() {
    Switchboard& s = switchboard_;
    s.AddExitStep("timers", [this] {
        for (int id : {timer::kStatusBar, timer::kScheduler, timer::kScheduledEnd})
            ports_.timers->StopTimer(id);
    });
    s.AddExitStep("tray", [this] { ports_.window->RemoveTrayIcon(); });
    s.AddExitStep("recording", [] { playback::StopRecording(); });
    // A position is saved only when a stream is loaded and the playlist has a current item.
    s.AddExitStep("remembered position", [] {
        if (playback::HasStream() && playlist::HasCurrentItem())
            store::SaveRememberedPosition(playlist::CurrentEntry());
    });
    // The playback state, then the settings, into one write of the file.
    s.AddExitStep("playback state and settings", [this] {
        // Both writers change one loaded document, which is then saved once.
        store::IniDocument ini = store::IniDocument::Load(settings_file_);
        store::WritePlaybackState(ini, settings_);
        store::WriteSettings(settings_, ini);
        // A failed write is only logged; the remaining steps still run.
        if (!ini.Save(settings_file_)) Log("EXIT", "The settings file could not be written");
    });
    s.AddExitStep("database", [] { store::CloseDatabase(); });
    s.AddExitStep("video", [] { video::ShutdownVideoEngine(); });
    s.AddExitStep("log", [] { StopLog(); });
    s.AddExitStep("audio", [] { playback::StopOutput(); });
    s.AddExitStep("speech", [] { speech::ShutdownSpeechQueue(); });
    s.AddExitStep("quit", [this] {
        if (ports_.quit) ports_.quit(0);
    });
}

// Returns false only when the audio output fails to start, and then nothing else here has been set
// up. The database is opened without checking its result.
bool Application::InitialiseWindow() {
    if (!playback::StartOutput()) return false;
    store::OpenDatabase(database_file_);
    effects::SetEffectErrorHandler(
        [ui = ports_.ui](const std::string& caption, const std::string& text) {
            if (ui != nullptr) ui->ShowMessage(caption, text, MessageIcon::kError);
        });
    effects::LoadEffectValuesFromSettings();
    speech::InitSpeechQueue([this] { switchboard_.PostMessage(msg::kSpeech); },
                            ports_.speech_output);
    ports_.timers->StartTimer(timer::kStatusBar, kStatusBarPeriodMs, false);
    // The port is handed over before the scheduler timer starts, so the first check, a minute
    // later, can time durations.
    scheduler::SetSchedulerTimers(ports_.timers);
    ports_.timers->StartTimer(timer::kScheduler, kSchedulerPeriodMs, false);
    hand_over_.SetWindowCreationTime(ports_.now_ms());
    hand_over_.SetOptions(
        {settings_.disable_batch_delay, settings_.load_folder, settings_.bring_to_front});
    // The launch's own files: with LoadFolder and a single file, its whole folder.
    if (playlist::PlaylistSize() > 0) {
        int start = 0;
        // Example: one launch file with LoadFolder on is replaced by its folder's listing, and
        // play starts at that file's index in the listing.
        if (settings_.load_folder && playlist::PlaylistSize() == 1) {
            playlist::FolderListing listing =
                playlist::LoadFolderOfFile(playlist::Playlist().entries.front());
            playlist::ReplacePlaylist(std::move(listing.entries));
            start = listing.index;
        }
        playlist::PlayItem(start, true);
    }
    events::Publish(events::ShuffleChanged{settings_.shuffle});
    events::Publish(events::PlayStateChanged{});
    // The update checks start only after playback and the timers are running.
    updater_->StartStartupUpdateCheck();
    ytdlp_update_->StartYtdlpUpdate();
    return true;
}

// Opens docs/readme.txt or a manual page, manual_fr.html when the language is fr and
// manual_en.html otherwise. A missing or failing opener shows a warning instead.
void Application::OpenDocument(int command) {
    std::filesystem::path path = executable_folder_ / "docs";
    if (command == cmd::kReadme)
        path /= "readme.txt";
    else
        path /= text::CurrentLanguage() == "fr" ? "manual_fr.html" : "manual_en.html";
    if (ports_.open_document && ports_.open_document(path.string())) return;
    const bool readme = command == cmd::kReadme;
    ports_.ui->ShowMessage(
        text::LookUpText(readme ? "Readme" : "Manual"),
        text::LookUpText(readme ? "Could not open readme.txt. Make sure the docs folder is "
                                  "present alongside Lumenplayer.exe."
                                : "Could not open the manual. Make sure the docs folder is "
                                  "present alongside Lumenplayer.exe."),
        MessageIcon::kWarning);
}

// A video returns early without bitrate or recording fields. With no stream, only the volume is
// filled in.
StatusSnapshot Application::CurrentStatus() const {
    StatusSnapshot snapshot;
    snapshot.volume = settings_.volume;
    if (playback::IsVideo()) {
        snapshot.is_video = true;
        snapshot.video_shown = playback::Media().video_shown;
        snapshot.position = playback::CurrentPositionSeconds();
        snapshot.length = playback::CurrentLengthSeconds();
        snapshot.state = playback::CurrentPlayState();
        return snapshot;
    }
    if (!playback::HasStream()) return snapshot;
    snapshot.position = playback::CurrentPositionSeconds();
    snapshot.length = playback::CurrentLengthSeconds();
    snapshot.state = playback::CurrentPlayState();
    const playback::MediaState& media = playback::Media();
    snapshot.bitrate_kbps = playback::GetCurrentBitrate();
    snapshot.recording = playback::IsRecording();
    float vbr = 0;
    // VBR needs an information stream, a successful attribute read and a positive value.
    snapshot.variable_bitrate =
        media.information_stream != 0 &&
        audio::ChannelGetAttribute(media.information_stream, audio::kAttribVbr, &vbr) && vbr > 0;
    return snapshot;
}

TitleSnapshot Application::CurrentTitle() const {
    TitleSnapshot snapshot;
    snapshot.show_title_in_window = settings_.show_title_in_window;
    const auto& list = playlist::Playlist();
    // A current index of -1 or one out of range leaves the snapshot without a current item.
    if (list.current >= 0 && list.current < static_cast<int>(list.entries.size())) {
        snapshot.has_current_item = true;
        snapshot.current_entry = list.entries[static_cast<size_t>(list.current)];
        snapshot.track_title = playback::TitleText();
    }
    if (playback::IsVideo()) {
        snapshot.is_video = true;
        // The video title is filled in only when a video player object exists.
        if (playback::VideoPlayer* video = playback::Video())
            snapshot.video_title = video->MediaTitle();
    }
    return snapshot;
}

}  // namespace lumen
