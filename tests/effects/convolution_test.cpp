// The convolution reverb: the partitioned convolution against direct convolution, its latency,
// mix and gain, and loading responses from files.
#include "effects/convolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "audio/audio_library.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"

namespace lumen::effects {
namespace {

// Partition length in frames. The partition counts checked below (1024 gives 1, 1025 gives 2) show
// it is 1024, and processed output lags the input by one partition.
constexpr int kB = Convolver::kPartition;

// The seeded generator makes each run reproducible. Samples lie in [-0.5, 0.5).
std::vector<float> Noise(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> out(count);
    for (float& v : out) v = dist(random);
    return out;
}

// Runs interleaved stereo through `convolver` in uneven buffers, as the audio thread would.
void Feed(Convolver& convolver, std::vector<float>& stereo) {
    const int64_t frames = static_cast<int64_t>(stereo.size() / 2);
    // Buffers of 1 up to 2048 frames, some longer than a partition, split and straddle partition
    // boundaries the way uneven audio callbacks do.
    const int64_t pieces[] = {441, 1000, 17, 2048, 1};
    int64_t at = 0;
    for (int i = 0; at < frames; ++i) {
        // The last piece is clamped to the frames left.
        const int64_t n = std::min<int64_t>(pieces[i % 5], frames - at);
        convolver.Process(stereo.data() + 2 * at, n);
        at += n;
    }
}

// y[n] = sum h[k] x[n - k], in double.
std::vector<double> Direct(const std::vector<float>& x, const std::vector<float>& h) {
    // Stopping at k <= n treats input before the start as silence, which matches a convolver that
    // starts from zeroed state.
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k) y[n] += double(h[k]) * x[n - k];
    return y;
}

struct Wet {
    // The defaults are fully wet at unity gain (0 dB), so output is the pure convolution.
    float mix = 100.0f, gain = 0.0f;
};

// An empty right response means one channel, and the left response is then applied to both
// channels. The response is set before Prepare.
std::unique_ptr<Convolver> Make(const std::vector<float>& left, const std::vector<float>& right,
                                Wet wet = {}) {
    auto convolver = std::make_unique<Convolver>();
    EXPECT_TRUE(convolver->SetResponse(left, right, 44100, right.empty() ? 1 : 2, "ir.wav"));
    convolver->Prepare(44100);
    convolver->SetMix(wet.mix);
    convolver->SetGain(wet.gain);
    return convolver;
}

// A response holding value v at delay d yields v * x[i - (kB + d)]. With d=300 and v=0.5, frame
// 1324 gets 0.5 * left[0]. Delays 1023 and 1024 sit on either side of a partition edge, and 2500
// reaches the third partition.
TEST(ConvolverTest, ImpulsesGiveTheInputOneBlockLateAtTheirDelay) {
    struct Case {
        int delay;  // of the impulse in the response, frames
        float value;
    };
    const Case cases[] = {{0, 1.0f},    {1, 1.0f},    {300, 0.5f},
                          {1023, 1.0f}, {1024, 1.0f}, {2500, -1.0f}};
    for (const Case& c : cases) {
        std::vector<float> h(static_cast<size_t>(c.delay + 1), 0.0f);
        h[static_cast<size_t>(c.delay)] = c.value;
        std::unique_ptr<Convolver> convolver = Make(h, {});
        const int64_t frames = 8 * kB;
        const std::vector<float> left = Noise(frames, 1), right = Noise(frames, 2);
        std::vector<float> x(2 * frames);
        for (int64_t i = 0; i < frames; ++i) x[2 * i] = left[i], x[2 * i + 1] = right[i];
        Feed(*convolver, x);
        const int64_t lag = kB + c.delay;
        for (int64_t i = 0; i < frames; ++i) {
            const float want_l = i >= lag ? c.value * left[i - lag] : 0.0f;
            const float want_r = i >= lag ? c.value * right[i - lag] : 0.0f;
            ASSERT_NEAR(x[2 * i], want_l, 1e-5) << "delay " << c.delay << " frame " << i;
            ASSERT_NEAR(x[2 * i + 1], want_r, 1e-5) << "delay " << c.delay << " frame " << i;
        }
    }
}

// Partitions are the response length divided by kB, rounded up: 5000 / 1024 is about 4.9, which
// gives 5.
TEST(ConvolverTest, LongResponsesMatchDirectConvolution) {
    struct Case {
        size_t frames;
        bool mono;
        int partitions;
    };
    const Case cases[] = {{1024, false, 1}, {1025, false, 2}, {5000, false, 5}, {5000, true, 5}};
    for (const Case& c : cases) {
        std::vector<float> hl = Noise(c.frames, 3),
                           hr = c.mono ? std::vector<float>{} : Noise(c.frames, 4);
        // A decaying tail, as real responses have.
        for (size_t k = 0; k < c.frames; ++k) {
            // The envelope e^(-3k/N) * 0.05 keeps long sums small, so float error stays under the
            // 1e-4 bound.
            const float decay = std::exp(-3.0f * k / c.frames) * 0.05f;
            hl[k] *= decay;
            if (!c.mono) hr[k] *= decay;
        }
        std::unique_ptr<Convolver> convolver = Make(hl, hr);
        EXPECT_EQ(convolver->Partitions(), c.partitions);
        const int64_t frames = 12 * kB;
        const std::vector<float> left = Noise(frames, 5), right = Noise(frames, 6);
        std::vector<float> x(2 * frames);
        for (int64_t i = 0; i < frames; ++i) x[2 * i] = left[i], x[2 * i + 1] = right[i];
        Feed(*convolver, x);
        const std::vector<double> yl = Direct(left, hl), yr = Direct(right, c.mono ? hl : hr);
        double worst = 0;
        // The first kB frames are only latency. After them, output frame i must equal the direct
        // result at i - kB.
        for (int64_t i = kB; i < frames; ++i) {
            worst = std::max(worst, std::fabs(x[2 * i] - yl[i - kB]));
            worst = std::max(worst, std::fabs(x[2 * i + 1] - yr[i - kB]));
        }
        EXPECT_LT(worst, 1e-4) << c.frames << (c.mono ? " mono" : " stereo");
    }
}

TEST(ConvolverTest, MixAndGain) {
    struct Case {
        Wet wet;
        float dry_factor, wet_factor;
    };
    // Dry is 1 - mix/100 and wet is mix/100 times 10^(gain/20). With mix 25 and gain -20, dry is
    // 0.75 and wet is 0.25 * 0.1 = 0.025.
    const Case cases[] = {{{0, 0}, 1.0f, 0.0f},
                          {{100, 0}, 0.0f, 1.0f},
                          {{50, 0}, 0.5f, 0.5f},
                          {{100, 20}, 0.0f, 10.0f},
                          {{25, -20}, 0.75f, 0.025f}};
    for (const Case& c : cases) {
        std::unique_ptr<Convolver> convolver = Make({1.0f}, {}, c.wet);
        const int64_t frames = 4 * kB;
        const std::vector<float> original = Noise(2 * frames, 7);
        std::vector<float> x = original;
        Feed(*convolver, x);
        for (int64_t i = 0; i < 2 * frames; ++i) {
            // The response {1.0} makes the wet path the input delayed by kB frames, which is 2 *
            // kB interleaved samples.
            const float delayed = i >= 2 * kB ? original[i - 2 * kB] : 0.0f;
            const float want = c.dry_factor * original[i] + c.wet_factor * delayed;
            // At mix 0 the samples must be bit-identical, not just close.
            if (c.wet.mix == 0)
                ASSERT_EQ(x[i], original[i]) << i;  // bit-identical
            else
                ASSERT_NEAR(x[i], want, 1e-5) << c.wet.mix << " " << c.wet.gain << " " << i;
        }
    }
}

// A convolver with no response, or one that was never prepared, must leave the sound untouched.
TEST(ConvolverTest, UnpreparedOrEmptyPassesTheSoundUnchanged) {
    Convolver unloaded;
    unloaded.Prepare(44100);
    Convolver unprepared;
    ASSERT_TRUE(unprepared.SetResponse({0.5f}, {}, 44100, 1, "ir.wav"));
    // A failed SetResponse with no samples keeps the earlier response and its path.
    EXPECT_FALSE(unprepared.SetResponse({}, {}, 44100, 1, "empty.wav"));
    EXPECT_TRUE(unprepared.Loaded());
    EXPECT_EQ(unprepared.ResponsePath(), "ir.wav");
    for (Convolver* convolver : {&unloaded, &unprepared}) {
        convolver->SetMix(100);
        const std::vector<float> original = Noise(4 * kB, 8);
        std::vector<float> x = original;
        Feed(*convolver, x);
        EXPECT_EQ(x, original);
    }
}

class ImpulseResponseFileTest : public ::testing::Test {
protected:
    // Output is initialised before any LoadImpulseResponse call and freed after each test.
    void SetUp() override { ASSERT_TRUE(audio::InitOutput(0, 44100)); }
    void TearDown() override { audio::FreeOutput(); }
    lumen::testing::TempFolder folder;
};

TEST_F(ImpulseResponseFileTest, LoadsFilesAndKeepsTheOldResponseOnFailure) {
    const auto stereo = folder / "stereo.wav";
    const auto mono = folder / "mono.wav";
    // 0.5 s at 48000 Hz gives 24000 frames, and 0.1 s at 44100 Hz gives 4410 frames.
    lumen::testing::WriteSineWav(stereo, 0.5, 48000, 2);
    lumen::testing::WriteSineWav(mono, 0.1, 44100, 1);
    lumen::testing::WriteFile(folder / "text.wav", "this is not a sound file");
    lumen::testing::WriteFile(folder / "empty.wav", "");

    ASSERT_TRUE(LoadImpulseResponse(stereo));
    Convolver* convolver = GetConvolver();
    EXPECT_EQ(convolver->ResponseRate(), 48000u);
    EXPECT_EQ(convolver->ResponseChannels(), 2u);
    EXPECT_EQ(convolver->ResponseFrames(), 24000);
    EXPECT_EQ(convolver->Partitions(), 24);  // ceil(24000 / 1024)
    // Loading a file sets the response but does not prepare the convolver.
    EXPECT_FALSE(convolver->Prepared());

    struct Case {
        const char* name;
        bool loads;
    };
    // A missing, non-audio or empty file fails and leaves the stereo response and its path in
    // place. The mono file then replaces it.
    const Case cases[] = {
        {"missing.wav", false}, {"text.wav", false}, {"empty.wav", false}, {"mono.wav", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(LoadImpulseResponse(folder / c.name), c.loads) << c.name;
        EXPECT_EQ(convolver->ResponsePath(), c.loads ? folder / c.name : stereo) << c.name;
    }
    EXPECT_EQ(convolver->ResponseChannels(), 1u);
    EXPECT_EQ(convolver->ResponseFrames(), 4410);
}

}  // namespace
}  // namespace lumen::effects
