// Test signals and measurements shared by the effects tests, and a fixture that gives the
// effects a clean program state with recorded speech.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/command_table.h"
#include "base/text_table.h"
#include "effects/chain_handles.h"
#include "effects/effect_chain.h"
#include "effects/effect_index.h"
#include "effects/effect_values.h"
#include "effects/reverb_stage.h"
#include "effects/volume_stage.h"
#include "playback/effect_parameters.h"
#include "playback/media_state.h"
#include "shell/effect_commands.h"
#include "speech/speech_output.h"
#include "speech/speech_queue.h"
#include "store/settings.h"
#include "store/settings_file.h"

namespace lumen::effects::testing {

inline constexpr int kRate = 44100;

class RecordingSpeech : public speech::SpeechOutput {
public:
    void Stop() override {}
    void Say(const std::string& text, bool) override { said.push_back(text); }
    std::vector<std::string> said;
};

// Runs an effect command through the rows the program registers; false for a number that
// is not an effect command.
inline bool RunCommand(int command) {
    static CommandTable table = [] {
        CommandTable effect_commands;
        RegisterEffectCommands(effect_commands);
        return effect_commands;
    }();
    return table.Run(command);
}

// Clean settings, media state, value store and chain; speech goes to `speech`.
class EffectsStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        store::AppSettings() = store::Settings{};
        playback::ResetMediaState();
        RemoveAllEffects();
        ResetEffectValues();
        SetCurrentEffectParameter(0);
        Volume().volume.store(1.0f);
        Volume().muted.store(false);
        Volume().legacy.store(false);
        // Each announcement is delivered at once, so that every one can be checked on its own.
        speech::InitSpeechQueue([] { speech::DrainSpeechQueue(); }, &speech);
    }
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        RemoveAllEffects();
        playback::ResetMediaState();
        store::AppSettings() = store::Settings{};
    }
    // What was spoken since the last call, joined as the queue joins it; "" when nothing.
    std::string Said() {
        speech::DrainSpeechQueue();
        std::string all;
        for (const auto& s : speech.said) all += (all.empty() ? "" : " | ") + s;
        speech.said.clear();
        return all;
    }

    RecordingSpeech speech;
};

// Interleaved `channels` × `frames` of a sine (same on every channel).
inline std::vector<float> Sine(double hz, float amplitude, int64_t frames, int channels = 2) {
    std::vector<float> out(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] =
                amplitude * static_cast<float>(std::sin(2 * M_PI * hz * i / kRate));
    return out;
}

// RMS of channel `channel` over frames [from, to).
inline double Rms(const std::vector<float>& x, int channels, int channel, int64_t from,
                  int64_t to) {
    double sum = 0;
    for (int64_t i = from; i < to; ++i)
        sum += double(x[i * channels + channel]) * x[i * channels + channel];
    return std::sqrt(sum / std::max<int64_t>(1, to - from));
}

inline double Db(double ratio) {
    return 20.0 * std::log10(ratio);
}

// Decay time (to -60 dB) from an impulse response's energy (Schroeder backward integration),
// fitted between -5 and -25 dB of the energy decay curve. Samples before `skip` are ignored.
inline double DecayTime(const std::vector<float>& x, int channels, int64_t skip) {
    const int64_t frames = static_cast<int64_t>(x.size()) / channels;
    std::vector<double> edc(static_cast<size_t>(frames + 1), 0.0);
    for (int64_t i = frames - 1; i >= skip; --i) {
        double e = 0;
        for (int c = 0; c < channels; ++c) e += double(x[i * channels + c]) * x[i * channels + c];
        edc[i] = edc[i + 1] + e;
    }
    const double total = edc[skip];
    if (total <= 0) return 0;
    int64_t t5 = -1, t25 = -1;
    for (int64_t i = skip; i < frames; ++i) {
        const double level = 10 * std::log10(edc[i] / total + 1e-300);
        if (t5 < 0 && level <= -5) t5 = i;
        if (t25 < 0 && level <= -25) {
            t25 = i;
            break;
        }
    }
    if (t5 < 0 || t25 < 0) return -1;
    return 3.0 * double(t25 - t5) / kRate;
}

}  // namespace lumen::effects::testing
