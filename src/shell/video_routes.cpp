/*
 * Registers the video commands, the pointer-hiding timer and the file-loaded message on the
 * switchboard. Each command carries kVideoOnly and calls straight into the video layer. Loading
 * subtitles first asks the UI for a file. When the player reports its file loaded, the video layer
 * handles it first, and a StreamTitleChanged event is published afterwards.
 */
#include "shell/video_routes.h"

#include "base/command_ids.h"
#include "base/command_table.h"
#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "shell/switchboard.h"
#include "video/video_engine.h"
#include "video/video_surface.h"
#include "video/video_tracks.h"

namespace lumen {

namespace {

void ChooseSubtitleFile(UiPort& ui) {
    const std::vector<std::string> chosen = ui.ChooseFilesToOpen(
        text::LookUpText("Load Subtitle File..."),
        {"Subtitle Files (*.srt *.ass *.ssa *.sub *.vtt)", "All Files (*)"}, false);
    // Only the first returned path is loaded. An empty list, as after cancelling, loads nothing.
    if (!chosen.empty()) video::LoadSubtitleFile(chosen.front());
}

}  // namespace

void RegisterVideoRoutes(Switchboard& s, UiPort& ui) {
    s.commands().Add({
        MakeCommand(cmd::kFullscreen, "Fullscreen", kVideoOnly, [] { video::ToggleFullScreen(); }),
        MakeCommand(cmd::kCycleSubtitles, "Cycle Subtitles", kVideoOnly,
                    [] { video::CycleSubtitles(); }),
        MakeCommand(cmd::kLoadSubtitles, "Load Subtitle File", kVideoOnly,
                    [&ui] { ChooseSubtitleFile(ui); }),
        MakeCommand(cmd::kSubtitlesOff, "Subtitles Off", kVideoOnly, [] { video::SubtitlesOff(); }),
        MakeCommand(cmd::kCycleAudioTrack, "Cycle Audio Track", kVideoOnly,
                    [] { video::CycleAudioTrack(); }),
        MakeCommand(cmd::kCycleAspect, "Cycle Aspect Ratio", kVideoOnly,
                    [] { video::CycleAspectRatio(); }),
        MakeCommand(cmd::kScreenshot, "Take Screenshot", kVideoOnly,
                    [] { video::TakeScreenshot(); }),
    });
    s.OnTimer(timer::kHidePointer, [] { video::OnHidePointerTimer(); });
    // The player opened its file: a seek asked for meanwhile runs now, and the title the file
    // carries can be shown.
    s.OnMessage(msg::kVideoFileLoaded, [](PostedMessage&) {
        video::OnVideoFileLoaded();
        events::Publish(events::StreamTitleChanged{});
    });
}

}  // namespace lumen
