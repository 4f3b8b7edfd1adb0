/*
 * Holds the effect parameters. Volume, pitch, tempo and rate live in the settings and drive the
 * engine or the stream directly; the other parameters go to the value store, dsp_params and the
 * effect chain. Every value passes through SetEffectParameter, which clamps it to its table range.
 * A cycle of parameters is built from the stream flags, the reverb algorithm and the enabled
 * effects, and g_current marks the selected one. The keyboard commands select, step, reset,
 * minimise or maximise that parameter and speak the result.
 */
#include "playback/effect_parameters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "effects/convolver.h"
#include "effects/effect_chain.h"
#include "effects/effect_index.h"
#include "effects/effect_values.h"
#include "effects/reverb_stage.h"
#include "effects/volume_stage.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "speech/speech_queue.h"
#include "store/effect_parameter_table.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "tempo/tempo_processor.h"

namespace lumen::effects {

namespace {

// The ids index EffectParameterTable; ids 0–3 are also the indices StreamFlag and
// ToggleStreamParameter use.
constexpr int kVolumeId = 0;
constexpr int kPitchId = 1;
constexpr int kTempoId = 2;
constexpr int kRateId = 3;
constexpr int kEqBassId = 18;
constexpr int kEqTrebleId = 20;
constexpr int kRotationId = 32;
constexpr int kSpatialModeId = 33;
constexpr int kRearSpeakerId = 34;
// One equal-tempered semitone as a rate factor: twelve steps double the rate.
constexpr float kSemitone = 1.0594631f;  // 2^(1/12)

// The selected parameter may lie outside the current cycle; FindCurrent moves it back in.
int g_current = kVolumeId;

const EffectParameterRow& Row(int id) {
    return EffectParameterTable()[static_cast<size_t>(id)];
}

float Maximum(int id) {
    // With amplify allowed volume goes up to 4.0 (400 percent), otherwise up to 100 percent.
    if (id == kVolumeId) return store::AppSettings().allow_amplify ? 4.0f : 1.0f;
    return Row(id).maximum;
}

float Step(int id) {
    // The user's volume step is bounded to 1–25 percent.
    if (id == kVolumeId) return std::clamp(store::AppSettings().volume_step, 0.01f, 0.25f);
    return Row(id).step;
}

bool& StreamFlag(int index) {
    store::Settings& s = store::AppSettings();
    switch (index) {
        case 0:
            return s.cycle_volume;
        case 1:
            return s.cycle_pitch;
        case 2:
            return s.cycle_tempo;
        default:
            // Any index other than 0, 1 or 2 maps to rate.
            return s.cycle_rate;
    }
}

// The current parameter, moved to the first of the cycle when it is not in it; -1 when the
// cycle is empty.
int FindCurrent() {
    const std::vector<int> cycle = BuildEffectCycle();
    if (cycle.empty()) return -1;
    // Writing g_current here keeps the correction, so later commands start from the same
    // parameter.
    if (std::find(cycle.begin(), cycle.end(), g_current) == cycle.end()) g_current = cycle.front();
    return g_current;
}

// Tempo and rate cannot change on a live stream: says so.
bool RefusedForLive(int id) {
    if (!playback::IsLive() || (id != kTempoId && id != kRateId)) return false;
    speech::speak(text::LookUpText("Not available for live streams"), true);
    return true;
}

// Takes a plain function pointer; the captureless lambdas below convert to it.
void SetAndAnnounce(float (*pick)(int)) {
    const int id = FindCurrent();
    if (id < 0 || RefusedForLive(id)) return;
    SetEffectParameter(id, pick(id));
    AnnounceEffectParameter();
}

}  // namespace

tempo::EngineOptions TempoEngineOptionsOf(const store::Settings& s) {
    tempo::EngineOptions options;
    options.soundtouch = {s.st_anti_alias_filter, s.st_aa_filter_length, s.st_quick_algorithm,
                          s.st_sequence_ms,       s.st_seek_window_ms,   s.st_overlap_ms,
                          s.st_prevent_click};
    options.speedy.nonlinear = s.speedy_nonlinear;
    options.signalsmith = {s.signalsmith_preset, s.signalsmith_tonality_limit};
    return options;
}

ChainOptions ChainOptionsOf(const store::Settings& s) {
    return {s.eq_bass_freq, s.eq_mid_freq, s.eq_treble_freq};
}

void PassSoundOptions() {
    const store::Settings& settings = store::AppSettings();
    tempo::SetTempoEngineOptions(TempoEngineOptionsOf(settings));
    SetChainOptions(ChainOptionsOf(settings));
    Volume().legacy.store(settings.legacy_volume);
}

void SetEffectParameter(int id, float value) {
    // Unknown ids are ignored. NaN is replaced by the minimum first, because std::clamp would pass
    // NaN through unchanged.
    if (id < 0 || id >= kEffectParameterCount) return;
    const EffectParameterRow& row = Row(id);
    if (std::isnan(value)) value = row.minimum;
    value = std::clamp(value, row.minimum, Maximum(id));
    // Every id, stream parameters included, goes into the value store.
    StoreEffectValue(id, value);

    store::Settings& settings = store::AppSettings();
    const uint32_t stream = playback::PlayedStream();
    switch (id) {
        case kVolumeId:
            settings.volume = value;
            Volume().volume.store(value);
            Volume().legacy.store(settings.legacy_volume);
            // With legacy volume the level is also applied to the stream itself; otherwise the
            // volume stage reads the atomic.
            if (settings.legacy_volume && stream != 0) ApplyLegacyVolume(stream);
            break;
        case kPitchId:
            settings.pitch = value;
            if (tempo::TempoProcessor* engine = playback::ActiveEngine()) engine->SetPitch(value);
            break;
        case kTempoId:
            settings.tempo = value;
            // On a live stream the setting is saved, but the engine keeps its tempo.
            if (playback::IsLive()) break;
            if (tempo::TempoProcessor* engine = playback::ActiveEngine()) engine->SetTempo(value);
            break;
        case kRateId:
            settings.rate = value;
            // Rate scales the source frequency: rate 1.5 on a 44100 Hz source sets 66150 Hz.
            if (stream != 0 && !playback::IsLive())
                audio::ChannelSetAttribute(stream, audio::kAttribFreq,
                                           value * playback::Media().source_rate);
            break;
        default:
            // Other parameters are saved in dsp_params under their id and passed to the running
            // chain.
            settings.dsp_params[static_cast<size_t>(id)] = value;
            UpdateEffectParameter(id, value);
            break;
    }
}

float GetEffectParameter(int id) {
    const store::Settings& s = store::AppSettings();
    switch (id) {
        case kVolumeId:
            return s.volume;
        case kPitchId:
            return s.pitch;
        case kTempoId:
            return s.tempo;
        case kRateId:
            return s.rate;
        default:
            // Stream parameters come from the settings and the rest from the value store; unknown
            // ids give 0.
            if (id < 0 || id >= kEffectParameterCount) return 0.0f;
            return EffectValue(id);
    }
}

// Only the value store and the DSP slots are reset. The volume, pitch, tempo and rate settings
// stay as they are, and nothing is sent to the chain.
void ResetEffectValues() {
    store::Settings& settings = store::AppSettings();
    for (const auto& row : EffectParameterTable()) {
        StoreEffectValue(row.id, row.default_value);
        if (row.id >= kFirstDspParameter)
            settings.dsp_params[static_cast<size_t>(row.id)] = row.default_value;
    }
}

void LoadEffectValuesFromSettings() {
    // Engine and chain options are passed first, so the values below reach components configured
    // as saved.
    PassSoundOptions();
    const store::Settings& s = store::AppSettings();
    // The saved DSP values are copied because each call below writes its clamped value back into
    // settings.dsp_params.
    const std::array<float, kEffectParameterCount> values = s.dsp_params;
    SetEffectParameter(kVolumeId, s.volume);
    SetEffectParameter(kPitchId, s.pitch);
    SetEffectParameter(kTempoId, s.tempo);
    SetEffectParameter(kRateId, s.rate);
    for (int id = kFirstDspParameter; id < kEffectParameterCount; ++id)
        SetEffectParameter(id, values[static_cast<size_t>(id)]);
    if (!s.convolution_ir.empty()) LoadImpulseResponse(s.convolution_ir);
}

std::vector<int> BuildEffectCycle() {
    const int algorithm = ReverbAlgorithm();
    std::vector<int> cycle;
    for (const auto& row : EffectParameterTable()) {
        bool take = false;
        // A negative group marks a stream parameter, which is taken when its flag is set. Reverb
        // rows follow the algorithm: 1 takes ids up to 6, 2 takes 7–9, 3 takes 10 and up, and any
        // other value takes none.
        if (row.group < 0) {
            take = StreamFlag(row.id);
        } else if (row.group == kReverb) {
            take = (algorithm == 1 && row.id <= 6) ||
                   (algorithm == 2 && row.id >= 7 && row.id <= 9) ||
                   (algorithm == 3 && row.id >= 10);
        } else {
            take = IsEffectEnabled(row.group);
        }
        if (take) cycle.push_back(row.id);
    }
    return cycle;
}

void SelectEffectParameter(int direction) {
    const std::vector<int> cycle = BuildEffectCycle();
    if (cycle.empty()) {
        speech::speak(text::LookUpText("No parameters available"), true);
        return;
    }
    const auto found = std::find(cycle.begin(), cycle.end(), g_current);
    const int position = found == cycle.end() ? 0 : static_cast<int>(found - cycle.begin());
    // Moving past either end stops there instead of wrapping; a selection outside the cycle counts
    // as position 0.
    const int next = std::clamp(position + direction, 0, static_cast<int>(cycle.size()) - 1);
    g_current = cycle[static_cast<size_t>(next)];
    AnnounceEffectParameter();
}

void AdjustEffectParameter(int direction) {
    const int id = FindCurrent();
    if (id < 0 || RefusedForLive(id)) return;
    const EffectParameterRow& row = Row(id);
    const float minimum = row.minimum;
    const float maximum = Maximum(id);
    const float step = Step(id);
    float value = GetEffectParameter(id);
    // In semitone mode rate is multiplied or divided by 2^(1/12): 1.0 becomes about 1.0595 going
    // up or 0.9439 going down.
    if (id == kRateId && store::AppSettings().rate_step_mode == 1) {
        value = direction > 0 ? value * kSemitone : value / kSemitone;
        value = std::clamp(value, minimum, maximum);
    } else {
        value += static_cast<float>(direction) * step;
        // Rotation wraps by the range width: with minimum 0, maximum 360 and step 10, 370 becomes
        // 10.
        if (id == kRotationId) {
            while (value > maximum) value -= maximum - minimum;
            while (value < minimum) value += maximum - minimum;
        } else if (id == kSpatialModeId || id == kRearSpeakerId) {
            while (value > maximum) value -= maximum - minimum + step;
            while (value < minimum) value += maximum - minimum + step;
        } else {
            value = std::clamp(value, minimum, maximum);
        }
    }
    SetEffectParameter(id, value);
    AnnounceEffectParameter();
}

void ResetEffectParameter() {
    SetAndAnnounce([](int id) { return Row(id).default_value; });
}

void MinimizeEffectParameter() {
    SetAndAnnounce([](int id) { return Row(id).minimum; });
}

void MaximizeEffectParameter() {
    SetAndAnnounce([](int id) { return Maximum(id); });
}

void ToggleStreamParameter(int index) {
    // Only 0–3 are stream parameters; Row(index) works because their ids equal their indices.
    if (index < 0 || index > 3) return;
    bool& flag = StreamFlag(index);
    flag = !flag;
    speech::speak(std::string(Row(index).name) + text::LookUpText(flag ? " enabled" : " disabled"),
                  true);
}

void AnnounceEffectParameter() {
    // With speak_effect off, nothing here is announced, including after select and adjust.
    if (!store::AppSettings().speak_effect) return;
    const int id = FindCurrent();
    if (id < 0) return;
    speech::speak(FormatEffectParameter(id, GetEffectParameter(id)), true);
}

int CurrentEffectParameter() {
    return g_current;
}

void SetCurrentEffectParameter(int id) {
    if (id >= 0 && id < kEffectParameterCount) g_current = id;
}

std::string FormatEffectParameter(int id, float value) {
    if (id < 0 || id >= kEffectParameterCount) return {};
    const EffectParameterRow& row = Row(id);
    char line[64];
    if (id == kVolumeId) {
        // Volume is spoken as a rounded percentage: 0.755 gives 76.
        std::snprintf(line, sizeof line, "%s %d%s", row.name, static_cast<int>(value * 100 + 0.5f),
                      row.unit);
    } else if (id == kPitchId || (id >= kEqBassId && id <= kEqTrebleId)) {
        // Pitch and the EQ ids from bass to treble show a sign, as in +3 or -2.
        std::snprintf(line, sizeof line, "%s %+.0f%s", row.name, value, row.unit);
    } else if (id == kRateId) {
        std::snprintf(line, sizeof line, "%s %.2f%s", row.name, value, row.unit);
    } else if (id == kSpatialModeId) {
        // These two speak their state instead of a number, with 0.5 as the threshold.
        std::snprintf(line, sizeof line, "3D Mode: %s",
                      value >= 0.5f ? "5.1 Surround" : "Binaural");
    } else if (id == kRearSpeakerId) {
        std::snprintf(line, sizeof line, "3D Rear Speaker: %s", value >= 0.5f ? "On" : "Off");
    } else {
        std::snprintf(line, sizeof line, "%s %.0f%s", row.name, value, row.unit);
    }
    return line;
}

}  // namespace lumen::effects
