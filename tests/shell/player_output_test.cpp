// What the real lumenplayer sends to its output, captured by SDL's disk driver: every tempo
// engine and the playback rate play a whole file for as long as they should, its end included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/player_fixture.h"
#include "support/process.h"

namespace lumen::testing {
namespace {

constexpr int kRate = 44100;  // the file's and the output's
constexpr double kSeconds = 3.0;
constexpr double kMarkedEnd = 0.1;  // the file's last 100 ms are an octave higher

// 440 Hz, then 880 Hz for the last 100 ms, at half scale.
std::vector<float> ToneWithMarkedEnd() {
    const auto frames = static_cast<int64_t>(kSeconds * kRate);
    const auto marked = static_cast<int64_t>((kSeconds - kMarkedEnd) * kRate);
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    double phase = 0;
    for (int64_t i = 0; i < frames; ++i) {
        out[2 * i] = out[2 * i + 1] = static_cast<float>(0.5 * std::sin(phase));
        phase += 2.0 * M_PI * (i < marked ? 440.0 : 880.0) / kRate;
    }
    return out;
}

std::vector<float> LeftChannel(const std::filesystem::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> stereo;
    float pair[2];
    while (in.read(reinterpret_cast<char*>(pair), sizeof(pair))) stereo.push_back(pair[0]);
    return stereo;
}

// First and last frame louder than a fifth of the tone (-1 when none is).
std::pair<int64_t, int64_t> SoundingSpan(const std::vector<float>& left) {
    int64_t first = -1;
    int64_t last = -1;
    for (int64_t i = 0; i < static_cast<int64_t>(left.size()); ++i) {
        if (std::fabs(left[i]) < 0.1f) continue;
        if (first < 0) first = i;
        last = i;
    }
    return {first, last};
}

// Frequency from the rising zero crossings in [from, to).
double FrequencyBetween(const std::vector<float>& left, int64_t from, int64_t to) {
    int64_t first = -1;
    int64_t last = -1;
    int crossings = 0;
    for (int64_t i = std::max<int64_t>(from, 1); i < to; ++i) {
        if (left[i - 1] < 0 && left[i] >= 0) {
            if (first < 0) first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(kRate) / (last - first);
}

struct Case {
    const char* name;
    int algorithm;  // TempoAlgorithm
    int tempo;      // percent
    double rate;
};

constexpr Case kCases[] = {
    {"SoundTouch faster", 0, 50, 1.0},
    {"Speedy faster", 1, 50, 1.0},
    {"Signalsmith faster", 2, 50, 1.0},
    {"Signalsmith slower", 2, -25, 1.0},
    {"rate 1.5", 0, 0, 1.5},
};

TEST_F(PlayerProcessTest, TheWholeFileIsHeardForAsLongAsTempoAndRateSay) {
    const std::filesystem::path file = media_ / "tone.wav";
    WriteFloatsAsPcm16Wav(file, kRate, 2, ToneWithMarkedEnd());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path capture = home_ / (std::string(c.name) + ".raw");
        char settings[160];
        std::snprintf(settings, sizeof(settings),
                      "[Playback]\nTempo=%d\nRate=%.2f\n[Advanced]\nTempoAlgorithm=%d\n", c.tempo,
                      c.rate, c.algorithm);
        WriteFile(program_dir_ / "Lumenplayer.ini", settings);
        std::vector<std::string> env = env_;
        for (std::string& entry : env)
            if (entry.starts_with("SDL_AUDIODRIVER=")) entry = "SDL_AUDIODRIVER=disk";
        env.push_back("SDL_DISKAUDIOFILE=" + capture.string());

        const double speed = (100.0 + c.tempo) / 100.0 * c.rate;
        const double expected = kSeconds / speed;
        Process player({program_.string(), file.string()}, env, home_ / "player.out");
        // The disk driver writes in real time: wait for the sound and a second after it.
        const auto wanted = static_cast<std::uintmax_t>((expected + 1.5) * kRate * 8);
        ASSERT_TRUE(WaitFor([&] {
            std::error_code error;
            const auto size = std::filesystem::file_size(capture, error);
            return !error && size >= wanted;
        })) << ReadFile(home_ / "player.out");
        player.Signal(SIGTERM);
        ASSERT_EQ(player.Wait(), 0) << ReadFile(home_ / "player.out");

        const std::vector<float> left = LeftChannel(capture);
        const auto [first, last] = SoundingSpan(left);
        ASSERT_GE(first, 0) << "nothing was heard";
        const double heard = static_cast<double>(last + 1 - first) / kRate;
        std::printf("[ figures  ] %s: heard %.3f s (%.3f)\n", c.name, heard, expected);
        EXPECT_NEAR(heard, expected, expected * 0.01);
        // The file's end: its last 100 ms, at the pitch the rate gives.
        const auto marked = static_cast<int64_t>(kMarkedEnd / speed * kRate);
        const double hz = FrequencyBetween(left, last + 1 - marked * 3 / 4, last + 1 - marked / 4);
        EXPECT_NEAR(hz, 880.0 * c.rate, 880.0 * c.rate * 0.02);
    }
}

}  // namespace
}  // namespace lumen::testing
