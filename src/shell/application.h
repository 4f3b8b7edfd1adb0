// The Qt-free heart of the program: the switchboard with every route that exists, the
// hand-over receiver, the initialisation while the main window is created, and the exit
// sequence in its fixed order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "shell/hand_over.h"
#include "shell/status_text.h"
#include "shell/switchboard.h"

namespace lumen {

namespace speech {
class SpeechOutput;
}
namespace store {
struct Settings;
}
namespace updater {
class Updater;
class UpdaterDialogs;
}  // namespace updater
class ShellWindow;
class YouTubePlayback;
namespace youtube {
class YtdlpSelfUpdate;
}
class TimerPort;
class UiPort;

struct ApplicationPorts {
    TimerPort* timers = nullptr;
    ShellWindow* window = nullptr;
    UiPort* ui = nullptr;
    speech::SpeechOutput* speech_output = nullptr;
    std::function<void(int exit_code)> quit;                // ends the event loop
    std::function<uint32_t()> now_ms;                       // wrapping millisecond tick
    std::function<bool(const std::string&)> open_document;  // the desktop's "open"
    updater::UpdaterDialogs* update_dialogs = nullptr;      // none: plain boxes, no progress
};

class Application {
public:
    Application(ApplicationPorts ports, store::Settings& settings,
                std::filesystem::path settings_file, std::filesystem::path executable_folder);

    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Switchboard& switchboard() { return switchboard_; }
    HandOverReceiver& hand_over() { return hand_over_; }
    updater::Updater& updater() { return *updater_; }
    YouTubePlayback& youtube() { return *youtube_; }

    // While the main window is created: audio output, database, speech queue, timers, creation
    // time, first item, the update check at start-up, then the yt-dlp update. False when audio
    // output cannot be started.
    bool InitialiseWindow();

    StatusSnapshot CurrentStatus() const;
    TitleSnapshot CurrentTitle() const;

private:
    void RegisterRoutes();
    void CreateUpdater();
    void CreateYtdlpUpdate();
    void ConnectPlayback();
    void RegisterExitSequence();
    void OpenDocument(int command);

    ApplicationPorts ports_;
    store::Settings& settings_;
    std::filesystem::path settings_file_;
    std::filesystem::path database_file_;
    std::filesystem::path executable_folder_;
    Switchboard switchboard_;
    HandOverReceiver hand_over_;
    std::unique_ptr<YouTubePlayback> youtube_;
    std::unique_ptr<youtube::YtdlpSelfUpdate> ytdlp_update_;
    std::unique_ptr<updater::Updater> updater_;  // last: its workers stop before the rest goes
};

}  // namespace lumen
