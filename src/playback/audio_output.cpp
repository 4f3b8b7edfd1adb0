/*
 * Starts and stops audio output, picks and switches the output device, and builds the device menu
 * and the format-module report. StartOutput applies the saved settings to the audio library and
 * looks up the stored device by name, falling back to the default device (-1). It then sets MIDI
 * and network options and primes the volume stage. ReinitialiseOnDevice frees the output, starts
 * it again on another device and reopens the current playlist entry, restoring its position and
 * pause state once the open completes, which may happen later. The settings' device_index and
 * device_name follow whichever device was actually started.
 */
#include "playback/audio_output.h"

#include "audio/audio_library.h"
#include "audio/format_modules.h"
#include "base/command_ids.h"
#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "effects/effect_chain.h"
#include "effects/volume_stage.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"

namespace lumen::playback {

namespace {
// Every initialisation, whether at start or on a device switch, uses this one output rate.
constexpr int kOutputRate = 44100;

bool InitOn(int index) {
    return audio::InitOutput(index, kOutputRate);
}

// Without a UI port the failure passes silently, but the caller still gets false.
void ShowInitFailure() {
    if (Ports().ui != nullptr)
        Ports().ui->ShowMessage("Lumenplayer",
                                text::LookUpText("Failed to initialize BASS audio library."),
                                MessageIcon::kError);
}
}  // namespace

// Device numbering starts at 1, and the loop ends at the first index the library gives no info
// for. Only enabled devices match, and the first exact name wins; -1 stands for the default
// device.
int DeviceIndexOfName(const std::string& name) {
    if (name.empty()) return -1;
    audio::DeviceInfo info;
    for (int index = 1; audio::GetDeviceInfo(index, &info); ++index)
        if ((info.flags & audio::kDeviceEnabled) && info.name == name) return index;
    return -1;
}

std::string DeviceNameOfIndex(int index) {
    audio::DeviceInfo info;
    // Index 0 and the default -1 have no name of their own, so both give an empty string, which
    // DeviceIndexOfName maps back to -1.
    if (index <= 0 || !audio::GetDeviceInfo(index, &info)) return {};
    return info.name;
}

bool StartOutput() {
    store::Settings& settings = store::AppSettings();
    audio::SetConfig(audio::kConfigBuffer, static_cast<uint32_t>(settings.buffer_size_ms));
    audio::SetConfig(audio::kConfigUpdatePeriod, static_cast<uint32_t>(settings.update_period_ms));
    audio::SetConfig(audio::kConfigCurveVolume, 1);

    int index = DeviceIndexOfName(settings.device_name);
    // When the stored name is no longer listed, index is already -1, so the default is tried first
    // and not retried. A second try on the default is made only when a named device fails to
    // start.
    if (!InitOn(index)) {
        if (index == -1 || !InitOn(-1)) {
            ShowInitFailure();
            return false;
        }
        // The stored device has gone: the default is used and the name forgotten.
        settings.device_name.clear();
        index = -1;
    }
    // Records the device actually opened; DeviceMenuItems ticks the menu from it.
    settings.device_index = index;

    // MIDI: the polyphony, and the configured SoundFont as every MIDI stream's default (a font
    // that does not load is passed over without a message; the system GM font serves then).
    audio::SetConfig(audio::kConfigMidiVoices, static_cast<uint32_t>(settings.max_voices));
    // A font from an earlier start is freed before loading again, and the handle is reset to 0
    // even when no font is configured.
    if (DefaultSoundFont() != 0) audio::MidiFontFree(DefaultSoundFont());
    SetDefaultSoundFontHandle(0);
    if (!settings.sound_font.empty()) {
        const uint32_t font = audio::MidiFontInit(settings.sound_font);
        // The handle is recorded only when the font loads and is set as the default; otherwise
        // DefaultSoundFont stays 0.
        if (font != 0 && audio::MidiStreamSetFonts(0, {{font, -1, 0}}))
            SetDefaultSoundFontHandle(font);
    }

    // Network streams.
    audio::SetConfigString(audio::kConfigNetAgent,
                           "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36");
    audio::SetConfig(audio::kConfigNetTimeout, 30000);
    audio::SetConfig(audio::kConfigNetBuffer, 10000);
    audio::SetConfig(audio::kConfigNetPrebuf, 50);

    // The volume stage reads these atomics, so they are primed with the saved values before any
    // stream plays.
    effects::Volume().volume.store(settings.volume);
    effects::Volume().legacy.store(settings.legacy_volume);
    return true;
}

void StopOutput() {
    // Streams are closed first, then the open worker is shut down, and only then is the output
    // freed.
    CloseAudio();
    ShutdownOpening();  // no worker may still be making a stream once output is gone
    audio::FreeOutput();
}

std::vector<DeviceMenuItem> DeviceMenuItems() {
    const int current = store::AppSettings().device_index;
    std::vector<DeviceMenuItem> items;
    audio::DeviceInfo info;
    for (int index = 1; audio::GetDeviceInfo(index, &info); ++index) {
        if (!(info.flags & audio::kDeviceEnabled)) continue;
        // While the default device is in use (current -1), the device the library flags as default
        // shows the tick.
        bool checked = index == current || (current == -1 && (info.flags & audio::kDeviceDefault));
        // The command id is kDeviceFirst plus the device index, and SwitchDevice receives that
        // index back.
        items.push_back({info.name, cmd::kDeviceFirst + index, checked});
    }
    return items;
}

bool ReinitialiseOnDevice(int index) {
    store::Settings& settings = store::AppSettings();
    // Play state, position and entry are captured before CloseAudio, since no stream exists
    // afterwards to read them from.
    const bool was_playing = CurrentPlayState() == PlayState::kPlaying;
    double position = 0;
    std::string item;
    if (HasStream()) {
        position = CurrentPositionSeconds();
        item = playlist::CurrentEntry();
        CloseAudio();
    }
    // Output is freed even when nothing was open, because the library must be released before it
    // starts on another device.
    audio::FreeOutput();
    if (InitOn(index)) {
        settings.device_index = index;
        settings.device_name = DeviceNameOfIndex(index);
        // Where the new stream is, and whether it plays, as on the old device.
        const auto resume = [position, was_playing] {
            if (!HasStream()) return;
            SetEnginePosition(position);
            // A stream that was not playing is paused on the new device. The event lets listeners
            // refresh the play state.
            if (!was_playing) audio::ChannelPause(PlayedStream());
            events::Publish(events::PlayStateChanged{});
        };
        if (!item.empty() && OpenMedia(item)) {
            // The open may still be pending: resume then waits for completion and is skipped if
            // the open fails. Otherwise resume runs at once when a stream exists.
            if (OpenPending())
                WhenOpened([resume](bool opened) {
                    if (opened) resume();
                });
            else if (HasStream())
                resume();
        }
        // True means the device started, even if reopening the entry failed.
        return true;
    }
    // On failure the default device is tried so that output is not left freed, and the settings
    // then point at it. If index was already -1 or the default also fails, the settings are left
    // untouched.
    if (index != -1 && InitOn(-1)) {
        settings.device_index = -1;
        settings.device_name.clear();
    }
    return false;
}

void SwitchDevice(int index) {
    // Device indices in the menu start at 1, so 0 and negative values are ignored.
    if (index <= 0) return;
    if (ReinitialiseOnDevice(index)) {
        // The settings file is written at once so that the choice survives a restart.
        store::AppSettings().device_name = DeviceNameOfIndex(index);
        store::SaveSettings(store::CurrentSettingsLocation().settings_file, store::AppSettings());
        speech::speak(text::LookUpText("Switched to ") + store::AppSettings().device_name, true);
    } else {
        speech::speak(text::LookUpText("Failed to switch audio device"), true);
    }
}

std::string PluginReportText() {
    return audio::PluginReport(audio::FormatModules());
}

}  // namespace lumen::playback
