/*
 * Carries out the options dialog's OK. ApplyOptions copies the dialog's rows into the program's
 * settings, then compares against a snapshot taken before the copy and acts on each value that
 * changed, and finally saves. The language, file-type registration, reverb algorithm and DSP
 * switches are held back from the plain copy, so that the steps below can compare them and perform
 * their side effects. TakeImpulseResponse acts on its own, straight away.
 */
#include "shell/options_apply.h"

#include <algorithm>
#include <array>
#include <variant>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "effects/convolver.h"
#include "effects/effect_chain.h"
#include "effects/effect_index.h"
#include "effects/reverb_stage.h"
#include "effects/volume_stage.h"
#include "playback/audio_output.h"
#include "playback/effect_parameters.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "store/settings_schema.h"

namespace lumen {

namespace {

void CopySetting(const store::SettingRow& row, const store::Settings& from, store::Settings& to) {
    // Each row's field is a variant of accessors. The visitor reads the field through `from` and
    // writes it into `to`; the const_cast only lets the accessor be called on the source, which is
    // only read.
    std::visit([&](auto field) { field(to) = field(const_cast<store::Settings&>(from)); },
               row.field);
}

// The first enabled seek unit, when the current one was turned off (none enabled: unchanged).
void KeepSeekUnitEnabled(store::Settings& s) {
    // Example: units {off, on, on} with current 0 moves current to 1. A negative current skips
    // both early returns and also takes the first enabled unit.
    const int current = s.current_seek;
    if (current >= 0 && current < store::kSeekUnitCount &&
        s.seek_units[static_cast<size_t>(current)])
        return;
    if (current >= store::kSeekUnitCount) return;  // the chapter unit has its own switch
    auto first = std::find(s.seek_units.begin(), s.seek_units.end(), true);
    if (first != s.seek_units.end())
        s.current_seek = static_cast<int>(first - s.seek_units.begin());
}

// The first stream parameter in the cycle, when the current one left it.
void KeepStreamParameterInCycle(const store::Settings& s) {
    const std::array<bool, 4> in_cycle = {s.cycle_volume, s.cycle_pitch, s.cycle_tempo,
                                          s.cycle_rate};
    const int current = effects::CurrentEffectParameter();
    // Only indexes 0 to 3 are volume, pitch, tempo and rate, in that order. Any other current
    // parameter, or one still in the cycle, is kept.
    if (current < 0 || current > 3 || in_cycle[static_cast<size_t>(current)]) return;
    auto first = std::find(in_cycle.begin(), in_cycle.end(), true);
    if (first != in_cycle.end())
        effects::SetCurrentEffectParameter(static_cast<int>(first - in_cycle.begin()));
}

void ApplyLegacyVolumeChange(bool legacy) {
    // The flag is stored first so it holds even with no stream; when a stream is playing, the new
    // method is also applied to it at once.
    effects::Volume().legacy.store(legacy);
    if (!playback::HasStream()) return;
    const uint32_t stream = playback::PlayedStream();
    if (legacy) {
        effects::ApplyLegacyVolume(stream);
    } else {
        // Full volume on the stream; the chain's volume stage takes over.
        audio::ChannelSetAttribute(stream, audio::kAttribVolume, 1.0f);
        effects::ApplyEffectChain(stream);
    }
}

}  // namespace

bool ApplyOptions(const store::Settings& chosen, std::span<const store::SettingRow* const> rows,
                  std::optional<int> device, const OptionsPorts& ports) {
    store::Settings& s = store::AppSettings();
    const store::Settings before = s;
    // Every value of the pages, in page order: the Playback page first, the language last.
    const std::string language = s.language;
    for (const store::SettingRow* row : rows) CopySetting(*row, chosen, s);
    s.language = language;  // changed below, with what a change involves
    // These three are reset to their old values so that each one changes only through its own step
    // below, which compares the dialog's value with the old one.
    s.register_file_types = before.register_file_types;
    s.reverb_algorithm = before.reverb_algorithm;
    s.dsp_enabled = before.dsp_enabled;

    if (ports.refresh_title) ports.refresh_title();
    // The device is switched only when the chosen index differs from the index of the device name
    // stored before the copy.
    if (device && *device != playback::DeviceIndexOfName(before.device_name))
        playback::SwitchDevice(*device);
    // With amplification turned off, a volume above 1.0 is brought down to 1.0 through effect
    // parameter 0.
    if (!s.allow_amplify && s.volume > 1.0f) effects::SetEffectParameter(0, 1.0f);
    KeepSeekUnitEnabled(s);
    if (chosen.register_file_types != before.register_file_types) {
        s.register_file_types = chosen.register_file_types;
        if (ports.file_types) ports.file_types(chosen.register_file_types);
    }
    KeepStreamParameterInCycle(s);

    if (chosen.reverb_algorithm != before.reverb_algorithm)
        effects::SetReverbAlgorithm(chosen.reverb_algorithm);
    // The loop starts at kEcho, so indexes below it keep their previous state. Each effect at or
    // above kEcho is switched only if its value changed, but its setting is always written.
    for (int index = effects::kEcho; index < effects::kEffectIndexCount; ++index) {
        const bool on = chosen.dsp_enabled[static_cast<size_t>(index)];
        if (on != before.dsp_enabled[static_cast<size_t>(index)])
            effects::SetEffectEnabled(index, on);
        s.dsp_enabled[static_cast<size_t>(index)] = on;
    }
    playback::UpdateEffectTail();

    audio::SetConfig(audio::kConfigBuffer, static_cast<uint32_t>(s.buffer_size_ms));
    audio::SetConfig(audio::kConfigUpdatePeriod, static_cast<uint32_t>(s.update_period_ms));
    if (s.legacy_volume != before.legacy_volume) ApplyLegacyVolumeChange(s.legacy_volume);

    // No language stored means the locale's: choosing that one again changes nothing.
    const std::string active = language.empty() ? text::CurrentLanguage() : language;
    if (chosen.language != active) {
        s.language = chosen.language;
        text::SetLanguage(s.language);
        if (ports.translate_menus) ports.translate_menus();
        if (ports.ui != nullptr)
            ports.ui->ShowMessage(
                text::LookUpText("Options"),
                text::LookUpText("Language change will fully apply after restart."),
                MessageIcon::kInformation);
    }
    if (ports.settings_file.empty()) return false;
    return store::SaveSettings(ports.settings_file, s);
}

bool TakeImpulseResponse(const std::string& path) {
    // The setting is written before loading, so it names the new file even when the load fails.
    store::AppSettings().convolution_ir = path;
    return effects::LoadImpulseResponse(path);
}

}  // namespace lumen
