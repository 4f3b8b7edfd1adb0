// The source frame found for each frame SoundTouch gives out, against the one that two quiet
// channels carried through the same SoundTouch say (their ratio is the source frame, through
// every run and crossfade): the same wherever there is sound, and near the steady count in
// silence, where nothing tells one place from another.
#include <gtest/gtest.h>

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "audio/stretch_locator.h"

namespace lumen::audio::detail {
namespace {

constexpr int kRate = 44100;
constexpr int64_t kFrames = 12 * kRate;
constexpr int64_t kBlock = 4096;

// Stereo: two tones that never repeat, or noise with a second of digital silence in three.
std::vector<float> MakeSound(bool gaps) {
    std::vector<float> sound(static_cast<size_t>(kFrames) * 2);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (int64_t i = 0; i < kFrames; ++i) {
        float* frame = sound.data() + i * 2;
        if (!gaps) {
            frame[0] = static_cast<float>(0.3 * std::sin(i * 0.0627) + 0.15 * std::sin(i * 0.013));
            frame[1] = 0.5f * frame[0];
        } else if ((i / kRate) % 3 != 1) {
            frame[0] = noise(random);
            frame[1] = noise(random);
        }
    }
    return sound;
}

struct Result {
    double worst_in_sound = 0;  // frames
    double mean_in_sound = 0;
    double worst = 0;
};

Result Compare(const std::vector<float>& sound, double tempo, int sequence_ms) {
    soundtouch::SoundTouch touch;
    touch.setSampleRate(kRate);
    touch.setChannels(4);  // the sound, the source frame and the reference
    touch.setTempo(tempo);
    touch.setSetting(SETTING_USE_AA_FILTER, 0);
    touch.setSetting(SETTING_SEQUENCE_MS, sequence_ms);
    touch.setSetting(SETTING_SEEKWINDOW_MS, sequence_ms == 0 ? 0 : 28);
    const StretchLocator::Sequence sequence = StretchLocator::SequenceOf(
        tempo, touch.getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE),
        touch.getSetting(SETTING_OVERLAP_MS), touch.getSetting(SETTING_SEEKWINDOW_MS), kRate);

    StretchLocator locator(2);
    locator.Reset(0);
    std::vector<float> given;       // stereo frames not located yet
    std::vector<float> out;         // every stereo frame given out
    std::vector<double> truth;      // what the channels say, -1 past the end
    std::vector<double> positions;  // what the locator says
    std::vector<float> input(static_cast<size_t>(kBlock) * 4);
    auto take = [&](bool final) {
        const unsigned ready = touch.numSamples();
        std::vector<float> block(static_cast<size_t>(ready) * 4);
        touch.receiveSamples(block.data(), ready);
        for (unsigned k = 0; k < ready; ++k) {
            const float* f = block.data() + k * 4;
            given.insert(given.end(), f, f + 2);
            out.insert(out.end(), f, f + 2);
            truth.push_back(f[3] > 0.25f * 0x1p-40f ? f[2] / double{f[3]} * 0x1p20 : -1.0);
        }
        const int64_t located = locator.Locate(given.data(), static_cast<int64_t>(given.size() / 2),
                                               sequence, final, &positions);
        given.erase(given.begin(), given.begin() + located * 2);
    };
    for (int64_t at = 0; at < kFrames; at += kBlock) {
        const int64_t n = std::min(kBlock, kFrames - at);
        for (int64_t i = 0; i < n; ++i) {
            std::copy_n(sound.data() + (at + i) * 2, 2, input.data() + i * 4);
            input[i * 4 + 2] = static_cast<float>(static_cast<double>(at + i) * 0x1p-60);
            input[i * 4 + 3] = 0x1p-40f;
        }
        locator.Remember(sound.data() + at * 2, n);
        touch.putSamples(input.data(), static_cast<unsigned>(n));
        take(false);
    }
    touch.flush();
    take(true);
    EXPECT_EQ(positions.size(), truth.size());

    Result result;
    int64_t in_sound = 0;
    constexpr int64_t kNearSilence = 400;  // frames: a crossfade from silence, or into it
    const auto n = static_cast<int64_t>(std::min(positions.size(), truth.size()));
    // silent_before[i]: frames of digital silence among the first i given out.
    std::vector<int64_t> silent_before(static_cast<size_t>(n) + 1, 0);
    for (int64_t j = 0; j < n; ++j)
        silent_before[j + 1] = silent_before[j] + (out[j * 2] == 0.0f && out[j * 2 + 1] == 0.0f);
    for (int64_t i = 0; i + kRate / 10 < n; ++i) {  // not the fade into the end
        if (truth[i] < 0) continue;
        const double error = std::fabs(positions[i] - truth[i]);
        result.worst = std::max(result.worst, error);
        const int64_t from = std::max<int64_t>(0, i - kNearSilence);
        const int64_t to = std::min(n, i + kNearSilence);
        if (silent_before[to] > silent_before[from]) continue;  // near silence
        result.worst_in_sound = std::max(result.worst_in_sound, error);
        result.mean_in_sound += error;
        ++in_sound;
    }
    if (in_sound > 0) result.mean_in_sound /= static_cast<double>(in_sound);
    return result;
}

TEST(StretchLocatorTest, FindsWhereEveryFrameCameFrom) {
    const struct {
        bool gaps;
        double tempo;
        int sequence_ms;  // 0: SoundTouch chooses
    } cases[] = {{false, 1.5, 82}, {false, 2.0, 0}, {false, 0.5, 82}, {false, 1.0, 82},
                 {false, 3.0, 0},  {true, 1.5, 82}, {true, 2.0, 0},   {true, 0.75, 82}};
    const std::vector<float> tones = MakeSound(false);
    const std::vector<float> noise = MakeSound(true);
    for (const auto& c : cases) {
        const Result r = Compare(c.gaps ? noise : tones, c.tempo, c.sequence_ms);
        std::printf(
            "[ figures  ] %s tempo %.2f sequence %d ms: in sound mean %.3f, worst %.1f frames; "
            "anywhere worst %.1f ms\n",
            c.gaps ? "noise with silences" : "tones", c.tempo, c.sequence_ms, r.mean_in_sound,
            r.worst_in_sound, r.worst * 1000.0 / kRate);
        EXPECT_LT(r.mean_in_sound, 1.0) << c.tempo;
        // A crossfade from silence, whose start cannot be told, within 20 ms.
        EXPECT_LT(r.worst_in_sound, 0.02 * kRate) << c.tempo;
        // In silence, no further from what the channels say than a sequence's swing.
        EXPECT_LT(r.worst, 0.2 * kRate) << c.tempo;
    }
}

}  // namespace
}  // namespace lumen::audio::detail
