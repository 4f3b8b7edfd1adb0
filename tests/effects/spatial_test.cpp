// 3D audio: source directions, the 5.1 layout, the measured data set and its reader, and the
// renderer's latency, blend and ear cues.
#include "effects/spatial_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <vector>

#include "effects/binaural.h"
#include "effects/hrtf_data.h"
#include "support/temp_folder.h"

namespace lumen::effects {
namespace {

// The renderer holds back exactly one block, so output lags input by kBlock frames.
constexpr int kBlock = SpatialRenderer::kBlock;

// Azimuth 0 points straight ahead at (0, 0, -1), +90 points right at +x, and 180 points behind at
// +z. 270 gives the same result as -90. With h = sqrt(0.5), azimuth 45 gives (h, 0, -h). The table
// also pins the cases where the three vector arguments are set, including the all-zero vector,
// which falls back to ahead.
TEST(SourceDirectionTest, UnitVectorsFromTheListener) {
    struct Case {
        float azimuth, lx, ly, lz;
        Direction want;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {0, 0, 0, 0, {0, 0, -1}},  {90, 0, 0, 0, {1, 0, 0}},   {-90, 0, 0, 0, {-1, 0, 0}},
        {180, 0, 0, 0, {0, 0, 1}}, {0, 0, 0, -1, {0, 0, -1}},  // zero vector: ahead
        {90, 1, 0, 0, {0, 0, -1}}, {0, 0, 1, 0, {0, -h, -h}},  {45, 0, 0, 0, {h, 0, -h}},
        {0, 0, 0, 1, {0, 0, -1}},  {270, 0, 0, 0, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        const Direction d = SourceDirection(c.azimuth, c.lx, c.ly, c.lz);
        EXPECT_NEAR(d.x, c.want.x, 1e-5) << c.azimuth << " " << c.lx << c.ly << c.lz;
        EXPECT_NEAR(d.y, c.want.y, 1e-5) << c.azimuth << " " << c.lx << c.ly << c.lz;
        EXPECT_NEAR(d.z, c.want.z, 1e-5) << c.azimuth << " " << c.lx << c.ly << c.lz;
    }
}

TEST(SurroundLayoutTest, SpeakerAnglesWithAndWithoutTheRearSpeaker) {
    struct Case {
        float width, rotation;
        bool rear;
        std::array<float, 6> azimuths;
        int speakers;
        float scale;
    };
    const Case cases[] = {
        {45, 0, true, {-45, 45, 0, -157.5f, 157.5f, 180}, 6, 0.33f},
        {45, 0, false, {-45, 45, 0, -104.85f, 104.85f, 180}, 5, 0.38f},
        {90, 10, true, {-80, 100, 10, -125, 145, 190}, 6, 0.33f},
    };
    for (const Case& c : cases) {
        const SurroundLayout layout = SurroundLayoutOf(c.width, c.rotation, c.rear);
        for (int s = 0; s < 6; ++s) EXPECT_NEAR(layout.azimuths[s], c.azimuths[s], 1e-3) << s;
        EXPECT_EQ(layout.speakers, c.speakers);
        EXPECT_FLOAT_EQ(layout.scale, c.scale);
    }
}

// This depends on the installed data files for 44100 and 48000 Hz and fails with a hint when they
// are absent.
TEST(HrirSetTest, ReadsTheInstalledDataSets) {
    for (int rate : {44100, 48000}) {
        const auto path = FindHrtfDataFile(rate);
        ASSERT_FALSE(path.empty()) << "libopenal-data is not installed";
        EXPECT_EQ(path.filename(), HrtfDataFileName(rate));
        std::string error;
        const std::optional<HrirSet> set = ReadMinPhr(path, &error);
        ASSERT_TRUE(set) << error;
        EXPECT_EQ(set->rate, static_cast<uint32_t>(rate));
        EXPECT_EQ(set->length, 32);
        EXPECT_EQ(set->azimuths.size(), 19u);
        EXPECT_EQ(set->Measurements(), 828);
        // A source on the right: the left ear hears it weaker and later.
        EarResponse left, right;
        // The point (1, 0, 0) is to the right, so the right ear response should carry over four
        // times the left's energy, and the left ear's delay should exceed the right's by more than
        // 10.
        set->Nearest(1, 0, 0, left, right);
        double el = 0, er = 0;
        for (int k = 0; k < set->length; ++k) el += left.taps[k] * left.taps[k];
        for (int k = 0; k < set->length; ++k) er += right.taps[k] * right.taps[k];
        EXPECT_GT(er, 4 * el);
        EXPECT_GT(left.delay, right.delay + 10);
    }
    // Other rates are mapped onto one of the two installed files: 96000 uses the 48000 file and
    // 22050 uses the 44100 one.
    EXPECT_EQ(HrtfDataFileName(96000), "default-48000.mhr");
    EXPECT_EQ(HrtfDataFileName(22050), "default-44100.mhr");
}

// Each damaged copy of a real file is written out and must be refused with a non-empty error text.
// Damage covered: a wrong 8-byte magic, one byte short, one byte extra, only 12 bytes, a zero at
// either named header byte, and a final byte set to 200.
TEST(HrirSetTest, MalformedFilesAreRefused) {
    lumen::testing::TempFolder folder;
    const std::string good = lumen::testing::ReadFile(FindHrtfDataFile(44100));
    ASSERT_GT(good.size(), 100u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string zero_taps = good;
    zero_taps[14] = 0;  // filter length
    std::string no_rings = good;
    no_rings[18] = 0;  // elevation count
    std::string long_delay = good;
    long_delay.back() = static_cast<char>(200);
    const Case cases[] = {
        {"empty", ""},
        {"magic", "MinPHR09" + good.substr(8)},
        {"truncated", good.substr(0, good.size() - 1)},
        {"trailing", good + "x"},
        {"header", good.substr(0, 12)},
        {"taps", zero_taps},
        {"rings", no_rings},
        {"delay", long_delay},
    };
    for (const Case& c : cases) {
        const auto path = folder / (std::string(c.name) + ".mhr");
        lumen::testing::WriteFile(path, c.bytes);
        std::string error;
        EXPECT_FALSE(ReadMinPhr(path, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // A null error pointer is accepted, and a missing file is refused.
    EXPECT_FALSE(ReadMinPhr(folder / "missing.mhr", nullptr));
}

TEST(BinauralLayerTest, CreationChecksItsSizes) {
    std::unique_ptr<BinauralContext> context;
    // A version other than kBinauralApiVersion is rejected with kInitialization rather than
    // kFailure.
    EXPECT_EQ(BinauralContext::Create(0x00030000, &context), BinauralError::kInitialization);
    ASSERT_EQ(BinauralContext::Create(kBinauralApiVersion, &context), BinauralError::kSuccess);
    std::unique_ptr<Hrtf> hrtf;
    // Settings are given as {rate, size}. A zero size or a null context fails.
    EXPECT_EQ(Hrtf::Create(context.get(), {44100, 0}, &hrtf, nullptr), BinauralError::kFailure);
    EXPECT_EQ(Hrtf::Create(nullptr, {44100, 128}, &hrtf, nullptr), BinauralError::kFailure);
    ASSERT_EQ(Hrtf::Create(context.get(), {44100, 128}, &hrtf, nullptr), BinauralError::kSuccess);
    std::unique_ptr<BinauralEffect> effect;
    // The effect's rate must match the HRTF's rate, the HRTF must be non-null, and a size of 5000
    // is refused where 128 is accepted.
    EXPECT_EQ(BinauralEffect::Create({48000, 128}, hrtf.get(), &effect), BinauralError::kFailure);
    EXPECT_EQ(BinauralEffect::Create({44100, 128}, nullptr, &effect), BinauralError::kFailure);
    EXPECT_EQ(BinauralEffect::Create({44100, 5000}, hrtf.get(), &effect), BinauralError::kFailure);
    EXPECT_EQ(BinauralEffect::Create({44100, 128}, hrtf.get(), &effect), BinauralError::kSuccess);
    // Another rate than the measured ones is resampled.
    EXPECT_EQ(Hrtf::Create(context.get(), {32000, 128}, &hrtf, nullptr), BinauralError::kSuccess);
    EXPECT_EQ(hrtf->Set().rate, 32000u);
}

// Interleaves two channels as L, R, L, R. The right vector must be at least as long as the left.
std::vector<float> Stereo(const std::vector<float>& left, const std::vector<float>& right) {
    std::vector<float> out(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) out[2 * i] = left[i], out[2 * i + 1] = right[i];
    return out;
}

// Feeds in uneven buffers, as the audio thread does.
void Feed(SpatialRenderer& renderer, std::vector<float>& stereo, float blend) {
    const int64_t frames = static_cast<int64_t>(stereo.size() / 2);
    const int64_t pieces[] = {441, 100, 17, 1000, 1};
    int64_t at = 0;
    for (int i = 0; at < frames; ++i) {
        const int64_t n = std::min<int64_t>(pieces[i % 5], frames - at);
        renderer.Process(stereo.data() + 2 * at, n, blend);
        at += n;
    }
}

// Channel 0 is left and 1 is right. Samples are summed in double precision to limit rounding over
// long buffers.
double Energy(const std::vector<float>& stereo, int channel) {
    double sum = 0;
    for (size_t i = channel; i < stereo.size(); i += 2) sum += double(stereo[i]) * stereo[i];
    return sum;
}

// Returns the first frame whose sample on that channel exceeds the threshold in magnitude, or -1
// if none does.
int64_t Onset(const std::vector<float>& stereo, int channel, float threshold) {
    for (size_t i = channel; i < stereo.size(); i += 2)
        if (std::fabs(stereo[i]) > threshold) return static_cast<int64_t>(i / 2);
    return -1;
}

TEST(SpatialRendererTest, LatencyOfOneBlockAndBlendZeroUntouched) {
    SpatialRenderer renderer;
    ASSERT_TRUE(renderer.Init(44100)) << renderer.ErrorText();
    // Initialising already queues one block of silence, which is where the latency comes from.
    EXPECT_EQ(renderer.QueuedFrames(), kBlock);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> noise(2 * 4000);
    for (float& v : noise) v = dist(random);

    std::vector<float> x = noise;
    renderer.Process(x.data(), 4000, 0.0f);
    // With blend 0 the buffer comes back exactly as given, with no block delay either.
    EXPECT_EQ(x, noise);  // bit-identical

    SpatialRenderer fresh;
    ASSERT_TRUE(fresh.Init(44100));
    x = noise;
    Feed(fresh, x, 1.0f);
    // With full blend, the first kBlock frames (2 * kBlock interleaved samples) are the queued
    // silence.
    for (int i = 0; i < 2 * kBlock; ++i) ASSERT_EQ(x[i], 0.0f) << i;
    EXPECT_GT(Energy(x, 0), 1.0);
    // Same rate: kept; another: rebuilt.
    EXPECT_TRUE(fresh.Init(44100));
    EXPECT_TRUE(fresh.Init(48000));
    EXPECT_EQ(fresh.Rate(), 48000);
}

// In both modes, the ear nearer the source must get more than twice the other ear's energy and
// hear the impulse first. The impulse sits at frame 300, so its onset can be no earlier than 300 +
// kBlock.
TEST(SpatialRendererTest, SourceOnTheRightIsLouderAndEarlierInTheRightEar) {
    struct Case {
        int mode;
        float width, rotation;
        bool right_input;  // the impulse on the right channel, else on the left
        bool right_ear_first;
    };
    const Case cases[] = {
        {0, 90, 0, true, true},                              // right source at +90
        {0, 90, 0, false, false},                            // left source at -90
        {0, 45, 0, true, true},   {0, 45, 90, true, false},  // rotated to -45
        {1, 90, 0, true, true},   {1, 90, 0, false, false},
    };
    for (const Case& c : cases) {
        SpatialRenderer renderer;
        renderer.SetMode(c.mode);
        ASSERT_TRUE(renderer.Init(48000)) << renderer.ErrorText();
        renderer.SetValues({c.width, c.rotation, 0, 0, 0});
        std::vector<float> impulse(2048, 0.0f), silence(2048, 0.0f);
        impulse[300] = 1.0f;
        std::vector<float> x = c.right_input ? Stereo(silence, impulse) : Stereo(impulse, silence);
        Feed(renderer, x, 1.0f);
        const int near = c.right_ear_first ? 1 : 0;
        const int far = 1 - near;
        EXPECT_GT(Energy(x, near), 2 * Energy(x, far)) << c.mode << " " << c.width;
        const int64_t near_onset = Onset(x, near, 0.01f), far_onset = Onset(x, far, 0.01f);
        EXPECT_GE(near_onset, 300 + kBlock);
        EXPECT_LT(near_onset, far_onset) << c.mode << " " << c.width << " " << c.rotation;
    }
}

// Identical channels must come out identical within 1e-5 in both modes. The energy check rules out
// passing by silence.
TEST(SpatialRendererTest, CentredSignalIsSymmetric) {
    for (int mode : {0, 1}) {
        SpatialRenderer renderer;
        renderer.SetMode(mode);
        ASSERT_TRUE(renderer.Init(44100));
        std::vector<float> mono(3000);
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = std::sin(0.05f * i) * 0.5f;
        std::vector<float> x = Stereo(mono, mono);
        Feed(renderer, x, 1.0f);
        for (size_t i = 0; i < mono.size(); ++i) ASSERT_NEAR(x[2 * i], x[2 * i + 1], 1e-5) << i;
        EXPECT_GT(Energy(x, 0), 1.0);
    }
}

// Switching mode after Init keeps the renderer usable and resets the queue to one block of
// silence.
TEST(SpatialRendererTest, ModeChangeKeepsItReadyWithOneBlockOfSilence) {
    SpatialRenderer renderer;
    ASSERT_TRUE(renderer.Init(44100));
    std::vector<float> x(2 * 1000, 0.25f);
    renderer.Process(x.data(), 1000, 1.0f);
    renderer.SetMode(1);
    EXPECT_TRUE(renderer.Initialised());
    EXPECT_EQ(renderer.Mode(), 1);
    EXPECT_EQ(renderer.QueuedFrames(), kBlock);
    renderer.SetMode(0);
    EXPECT_TRUE(renderer.Initialised());
}

TEST(SpatialRendererTest, MissingDataFileNamesIt) {
    lumen::testing::TempFolder folder;
    // Pointing the data lookup at an empty folder makes Init fail. The error names the expected
    // file and package.
    lumen::testing::ScopedEnv env("LUMEN_HRTF_DIR", folder.path().c_str());
    SpatialRenderer renderer;
    EXPECT_FALSE(renderer.Init(44100));
    EXPECT_FALSE(renderer.Initialised());
    EXPECT_EQ(renderer.ErrorText(),
              "Failed to load the HRTF data file default-44100.mhr. Make sure the package "
              "libopenal-data is installed (it puts the file in /usr/share/openal/hrtf).");
    // A broken file: the HRTF cannot be made, and the reader says why.
    lumen::testing::WriteFile(folder / "default-48000.mhr", "MinPHR02");
    EXPECT_FALSE(renderer.Init(48000));
    // rfind with position 0 only matches at the start, so this checks a prefix, with the reader's
    // message following it.
    EXPECT_EQ(renderer.ErrorText().rfind("HRTF creation failed (error 3): ", 0), 0u)
        << renderer.ErrorText();
}

}  // namespace
}  // namespace lumen::effects
