// The chain on streams of the audio library (decode channels on device 0, manual clock): what
// is attached, in which order, how switching and parameter changes reach it.
#include "effects/effect_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "effects/convolver.h"
#include "effects/effect_errors.h"
#include "effects/fx_params.h"
#include "effects_test_util.h"
#include "support/temp_folder.h"

namespace lumen::effects {
namespace {

using testing::kRate;
using testing::RunCommand;

// Holds the state for one user stream. `position` counts frames across callbacks, so the signal
// stays continuous from one pull to the next.
struct Generator {
    int channels = 2;
    std::function<float(int64_t, int)> signal;
    int64_t position = 0;
};

uint32_t Generate(uint32_t, float* buffer, uint32_t bytes, void* user) {
    auto* g = static_cast<Generator*>(user);
    // Frames are derived from the byte count. For example, 2048 bytes of stereo float is 2048 / 8
    // = 256 frames.
    const int64_t frames = bytes / (sizeof(float) * g->channels);
    for (int64_t i = 0; i < frames; ++i, ++g->position)
        for (int c = 0; c < g->channels; ++c)
            buffer[i * g->channels + c] = g->signal(g->position, c);
    // The full byte count is reported back, so each pull is filled completely.
    return bytes;
}

class ChainTest : public testing::EffectsStateTest {
protected:
    void SetUp() override {
        EffectsStateTest::SetUp();
        // The manual clock is switched on before InitOutput opens device 0 at kRate.
        audio::SetNoSoundManualClock(true);
        ASSERT_TRUE(audio::InitOutput(0, kRate));
    }
    void TearDown() override {
        // Effects are removed while the streams they are attached to still exist. Only then are
        // the streams and the output freed and the clock switched back.
        RemoveAllEffects();
        for (uint32_t s : streams_) audio::StreamFree(s);
        audio::FreeOutput();
        audio::SetNoSoundManualClock(false);
        EffectsStateTest::TearDown();
    }
    // A decode stream of `signal` that becomes the current played stream.
    uint32_t Open(std::function<float(int64_t, int)> signal, int channels = 2, int rate = kRate) {
        // The Generator is owned by unique_ptr, so the raw pointer handed to the stream as user
        // data stays valid when the vector grows.
        generators_.push_back(std::make_unique<Generator>());
        generators_.back()->channels = channels;
        generators_.back()->signal = std::move(signal);
        const uint32_t stream =
            audio::CreateUserStream(rate, channels, audio::kStreamDecode | audio::kSampleFloat,
                                    Generate, generators_.back().get());
        EXPECT_NE(stream, 0u);
        streams_.push_back(stream);
        // This makes the new stream the played one. `source_rate` is kRate even when `rate`
        // differs, as in the 22050 stream of the spatial test.
        playback::Media().output_stream = stream;
        playback::Media().source_rate = kRate;
        ApplyEffectChain(stream);  // as opening does for every stream it plays
        return stream;
    }
    static std::vector<float> Pull(uint32_t stream, int64_t frames, int channels = 2) {
        std::vector<float> out(static_cast<size_t>(frames * channels));
        const int32_t got = audio::ChannelGetData(
            stream, out.data(), static_cast<uint32_t>(out.size() * sizeof(float)));
        // A short read fails the test but still returns the zero-padded buffer.
        EXPECT_EQ(got, static_cast<int32_t>(out.size() * sizeof(float)));
        return out;
    }
    static store::Settings& S() { return store::AppSettings(); }

    std::vector<std::unique_ptr<Generator>> generators_;
    std::vector<uint32_t> streams_;
};

// The channels have different levels (0.5 left, 0.3 right), so a mix-up or mono collapse of
// channels would show.
float Sine440(int64_t frame, int channel) {
    return (channel == 0 ? 0.5f : 0.3f) *
           static_cast<float>(std::sin(2 * M_PI * 440 * frame / kRate));
}

TEST_F(ChainTest, ReverbCycleAttachesEachAlgorithmAndOffRemovesIt) {
    Open(Sine440);
    // With default settings the chain attaches no reverb.
    ApplyEffectChain(playback::Media().output_stream);
    EXPECT_EQ(ChainHandles().reverb, 0u);
    const char* spoken[] = {"Reverb: Freeverb", "Reverb: DX8 Reverb", "Reverb: I3DL2 Reverb",
                            "Reverb: Off"};
    for (int step = 1; step <= 4; ++step) {
        const uint32_t before = ChainHandles().reverb;
        // Command 244 steps the algorithm 1, 2, 3 and then back to 0 (off), which is why step % 4
        // is expected.
        RunCommand(244);
        EXPECT_EQ(Said(), spoken[step - 1]);
        EXPECT_EQ(ReverbAlgorithm(), step % 4);
        EXPECT_EQ(IsEffectEnabled(kReverb), step % 4 != 0);
        EXPECT_EQ(S().dsp_enabled[kReverb], step % 4 != 0);
        if (before != 0) {
            // The previous reverb handle can no longer be removed, which shows that switching
            // detached the old effect rather than stacking a new one.
            EXPECT_FALSE(audio::ChannelRemoveFx(playback::Media().output_stream, before));
        }
        if (step < 4) {
            EXPECT_NE(ChainHandles().reverb, 0u);
            EXPECT_EQ(ChainHandles().reverb_algorithm, step);
        } else {
            EXPECT_EQ(ChainHandles().reverb, 0u);
        }
    }
    SetReverbAlgorithm(4);  // out of range: nothing
    EXPECT_EQ(ReverbAlgorithm(), 0);
}

TEST_F(ChainTest, EqualizerOffRemovesItsFourEffectsAndOnBringsBackCurrentValues) {
    const uint32_t stream = Open(Sine440);
    // The mid frequency is stored before the EQ exists, so enabling must pick up 800 from
    // settings.
    S().eq_mid_freq = 800;
    ApplyEffectChain(stream);
    RunCommand(246);
    EXPECT_EQ(Said(), "EQ enabled");
    const EffectChainHandles on = ChainHandles();
    for (uint32_t h : {on.preamp, on.bass, on.mid, on.treble}) EXPECT_NE(h, 0u);
    // Parameter 18 is the bass gain. The read-back also shows the bass band's centre of 50 Hz and
    // bandwidth of 2.5.
    SetEffectParameter(18, 6);
    PeakEqParams bass{};
    ASSERT_TRUE(audio::FxGetParameters(on.bass, &bass));
    EXPECT_EQ(bass.gain, 6);
    EXPECT_EQ(bass.center, 50);
    EXPECT_EQ(bass.bandwidth, 2.5f);

    RunCommand(246);
    EXPECT_EQ(Said(), "EQ disabled");
    for (uint32_t h : {on.preamp, on.bass, on.mid, on.treble}) {
        EXPECT_FALSE(audio::ChannelRemoveFx(stream, h));  // already gone
    }
    // The handles are unsigned and each is non-zero when attached, so a zero sum means all four
    // are detached.
    EXPECT_EQ(
        ChainHandles().preamp + ChainHandles().bass + ChainHandles().mid + ChainHandles().treble,
        0u);
    SetEffectParameter(19, -4);  // while off: stored only
    SetEffectParameter(17, -6);
    RunCommand(246);
    PeakEqParams mid{};
    ASSERT_TRUE(audio::FxGetParameters(ChainHandles().mid, &mid));
    EXPECT_EQ(mid.gain, -4);
    EXPECT_EQ(mid.center, 800);
    ChannelVolumeParams preamp;
    ASSERT_TRUE(audio::FxGetParameters(ChainHandles().preamp, &preamp));
    // The −6 dB preamp becomes a linear volume of 10^(−6/20) ≈ 0.501187.
    EXPECT_NEAR(preamp.volume, 0.501187f, 1e-5);
    bass = {};
    ASSERT_TRUE(audio::FxGetParameters(ChainHandles().bass, &bass));
    // The bass gain set before disabling survives the off/on cycle.
    EXPECT_EQ(bass.gain, 6);
}

TEST_F(ChainTest, ParameterChangesReachTheAttachedEffects) {
    const uint32_t stream = Open(Sine440);
    S().dsp_enabled[kEcho] = S().dsp_enabled[kCompressor] = true;
    S().reverb_algorithm = 1;
    ApplyEffectChain(stream);
    const EffectChainHandles h = ChainHandles();

    FreeverbParams fv;
    ASSERT_TRUE(audio::FxGetParameters(h.reverb, &fv));
    // With mix 30 the dry level is 1 − 30/100 = 0.7 and the wet level is 3 × 30/100 = 0.9. With
    // mix 60 below, these become 0.4 and 1.8.
    EXPECT_FLOAT_EQ(fv.dry_mix, 0.7f);  // defaults: mix 30, room 50, damp 50
    EXPECT_FLOAT_EQ(fv.wet_mix, 0.9f);
    EXPECT_FLOAT_EQ(fv.room_size, 0.5f);
    SetEffectParameter(4, 60);
    SetEffectParameter(5, 80);
    SetEffectParameter(6, 10);
    SetEffectParameter(11, 5);  // another algorithm's parameter: stored only
    ASSERT_TRUE(audio::FxGetParameters(h.reverb, &fv));
    EXPECT_FLOAT_EQ(fv.dry_mix, 0.4f);
    EXPECT_FLOAT_EQ(fv.wet_mix, 1.8f);
    EXPECT_FLOAT_EQ(fv.room_size, 0.8f);
    EXPECT_FLOAT_EQ(fv.damp, 0.1f);
    EXPECT_FLOAT_EQ(fv.width, 1.0f);

    EchoParams echo;
    SetEffectParameter(14, 500);
    SetEffectParameter(15, 60);
    SetEffectParameter(16, 25);
    ASSERT_TRUE(audio::FxGetParameters(h.echo, &echo));
    // The 500 ms delay arrives in seconds, feedback 60 arrives as 0.6, and a wet level of 0.25
    // leaves a dry level of 1 − 0.25.
    EXPECT_FLOAT_EQ(echo.delay, 0.5f);
    EXPECT_FLOAT_EQ(echo.feedback, 0.6f);
    EXPECT_FLOAT_EQ(echo.wet_mix, 0.25f);
    EXPECT_FLOAT_EQ(echo.dry_mix, 0.75f);
    EXPECT_NE(echo.stereo, 0);

    CompressorParams comp;
    SetEffectParameter(21, -30);
    SetEffectParameter(22, 8);
    SetEffectParameter(23, 5);
    SetEffectParameter(24, 400);
    SetEffectParameter(25, 3);
    ASSERT_TRUE(audio::FxGetParameters(h.compressor, &comp));
    // Compressor values 21 to 25 pass through unscaled.
    EXPECT_EQ(comp.threshold, -30);
    EXPECT_EQ(comp.ratio, 8);
    EXPECT_EQ(comp.attack, 5);
    EXPECT_EQ(comp.release, 400);
    EXPECT_EQ(comp.gain, 3);

    SetReverbAlgorithm(3);
    I3dl2ReverbParams i3;
    ASSERT_TRUE(audio::FxGetParameters(ChainHandles().reverb, &i3));
    // Parameter 11, stored while Freeverb was attached, reaches the I3DL2 effect once that
    // algorithm is chosen.
    EXPECT_EQ(i3.decay_time, 5);  // the value stored while Freeverb was on
    EXPECT_EQ(i3.reflections, -2602);
    EXPECT_FLOAT_EQ(i3.decay_hf_ratio, 0.83f);
    SetEffectParameter(10, -2500.7f);
    SetEffectParameter(12, 40);
    ASSERT_TRUE(audio::FxGetParameters(ChainHandles().reverb, &i3));
    // −2500.7 becomes −2500, so the fraction is dropped toward zero rather than rounded.
    EXPECT_EQ(i3.room, -2500);
    EXPECT_EQ(i3.diffusion, 40);

    SetReverbAlgorithm(2);
    SetEffectParameter(7, 2000);
    SetEffectParameter(9, -6);
    Dx8ReverbParams dx;
    ASSERT_TRUE(audio::FxGetParameters(ChainHandles().reverb, &dx));
    EXPECT_EQ(dx.reverb_time, 2000);
    EXPECT_EQ(dx.reverb_mix, -6);
    EXPECT_FLOAT_EQ(dx.high_freq_rt_ratio, 0.5f);
}

// A probe between the chain (priority 0) and the volume stage.
std::vector<float> g_probe;
void Probe(uint32_t, uint32_t, float* buffer, uint32_t bytes, void*) {
    // Only the first buffer is kept, because later pulls would overwrite what the first one shows.
    if (g_probe.empty()) g_probe.assign(buffer, buffer + bytes / sizeof(float));
}

TEST_F(ChainTest, EffectsRunBeforeTheVolumeStageWhichComesLast) {
    // With width 0 both channels become the mid, (0.5 − 0.1) / 2 = 0.2. A volume of 0.5 then
    // scales this by 0.25, giving 0.05.
    const uint32_t stream = Open([](int64_t, int c) { return c == 0 ? 0.5f : -0.1f; });
    S().dsp_enabled[kStereoWidth] = true;
    SetEffectParameter(26, 0);  // mono
    SetEffectParameter(0, 0.5f);
    ApplyEffectChain(stream);
    g_probe.clear();
    // The probe is attached at priority −1, below the chain's 0, and it sees the width already
    // applied but not the volume.
    ASSERT_NE(audio::ChannelSetDsp(stream, Probe, nullptr, -1), 0u);
    const std::vector<float> out = Pull(stream, 256);
    ASSERT_GE(g_probe.size(), 2u);
    EXPECT_FLOAT_EQ(g_probe[0], 0.2f);  // width already applied, volume not yet
    EXPECT_FLOAT_EQ(g_probe[1], 0.2f);
    EXPECT_FLOAT_EQ(out[0], 0.05f);  // then volume 0.5 squared
    EXPECT_FLOAT_EQ(out[1], 0.05f);
}

TEST_F(ChainTest, StereoWidthFollowsTheStoredValueWhilePlaying) {
    const uint32_t stream = Open([](int64_t, int c) { return c == 0 ? 0.6f : -0.2f; });
    RunCommand(248);
    EXPECT_EQ(Said(), "Stereo Width enabled");
    // At the default width the left level of 0.6 is unchanged.
    EXPECT_FLOAT_EQ(Pull(stream, 64)[0], 0.6f);
    SetEffectParameter(26, 200);
    // The next pull reflects width 200 without another ApplyEffectChain, giving the 1.0 and −0.6
    // computed in the stereo-width test.
    std::vector<float> out = Pull(stream, 64);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -0.6f);
}

TEST_F(ChainTest, RemoveAllEffectsLeavesACleanStream) {
    const uint32_t stream = Open(Sine440);
    S().reverb_algorithm = 3;
    for (int i = 1; i <= 5; ++i) S().dsp_enabled[i] = true;
    SetEffectParameter(18, 9);
    SetEffectParameter(27, 100);
    SetEffectParameter(0, 0.5f);
    ApplyEffectChain(stream);
    const EffectChainHandles h = ChainHandles();
    for (uint32_t handle : {h.reverb, h.echo, h.preamp, h.bass, h.mid, h.treble, h.compressor,
                            h.stereo_width, h.center_cancel, h.volume})
        EXPECT_NE(handle, 0u);
    // Pulling 8192 frames first gives every effect history and tails before removal.
    Pull(stream, 8192);
    RemoveAllEffects();
    const EffectChainHandles none = ChainHandles();
    for (uint32_t handle :
         {none.stream, none.reverb, none.echo, none.preamp, none.bass, none.mid, none.treble,
          none.compressor, none.stereo_width, none.center_cancel, none.volume})
        EXPECT_EQ(handle, 0u);
    // Output after removal must equal the raw signal exactly, starting from where the generator
    // stands, so no effect, tail or volume scaling is left.
    const int64_t at = generators_.back()->position;
    const std::vector<float> out = Pull(stream, 4096);
    for (int64_t i = 0; i < 4096; ++i)
        for (int c = 0; c < 2; ++c) ASSERT_EQ(out[i * 2 + c], Sine440(at + i, c)) << i;
}

TEST_F(ChainTest, MonoStreamsPassTheStereoStagesUntouched) {
    const uint32_t stream = Open(Sine440, 1);
    // All four stereo-only stages are on with settings that would change stereo audio, yet the
    // mono output must equal the source bit for bit.
    S().dsp_enabled[kStereoWidth] = S().dsp_enabled[kCenterCancel] = true;
    S().dsp_enabled[kConvolution] = S().dsp_enabled[kSpatialAudio] = true;
    SetEffectParameter(26, 0);
    SetEffectParameter(27, 100);
    ApplyEffectChain(stream);
    const std::vector<float> out = Pull(stream, 8192, 1);
    for (int64_t i = 0; i < 8192; ++i) ASSERT_EQ(out[i], Sine440(i, 0)) << i;
}

TEST_F(ChainTest, LegacyVolumeUsesTheAttributeInsteadOfTheStage) {
    S().legacy_volume = true;
    SetEffectParameter(0, 0.5f);
    const uint32_t stream = Open(Sine440);
    ApplyEffectChain(stream);
    EXPECT_EQ(ChainHandles().volume, 0u);
    float attribute = 0;
    ASSERT_TRUE(audio::ChannelGetAttribute(stream, audio::kAttribVolume, &attribute));
    // In legacy mode the volume attribute is the volume squared: 0.5² = 0.25 here and 0.8² = 0.64
    // after the change.
    EXPECT_FLOAT_EQ(attribute, 0.25f);
    SetEffectParameter(0, 0.8f);
    ASSERT_TRUE(audio::ChannelGetAttribute(stream, audio::kAttribVolume, &attribute));
    EXPECT_FLOAT_EQ(attribute, 0.64f);
}

TEST_F(ChainTest, RateReachesThePlayedStreamExceptWhenLive) {
    const uint32_t stream = Open(Sine440);
    SetEffectParameter(3, 1.5f);
    float freq = 0;
    ASSERT_TRUE(audio::ChannelGetAttribute(stream, audio::kAttribFreq, &freq));
    // The rate multiplies the source rate, so 1.5 × 44100 = 66150.
    EXPECT_FLOAT_EQ(freq, 1.5f * kRate);
    playback::Media().live = true;
    SetEffectParameter(3, 2.0f);
    ASSERT_TRUE(audio::ChannelGetAttribute(stream, audio::kAttribFreq, &freq));
    EXPECT_FLOAT_EQ(freq, 1.5f * kRate);
    EXPECT_EQ(GetEffectParameter(3), 2.0f);  // stored all the same
}

// A 16-bit mono WAV holding one full-scale sample and then silence.
void WriteImpulseWav(const std::filesystem::path& path, int frames) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size is the 36 header bytes after it plus 2 bytes per 16-bit mono frame.
    u32(36 + 2 * frames);
    out.write("WAVEfmt ", 8);
    // The fmt chunk holds 16 bytes: PCM format, one channel, kRate, kRate × 2 bytes per second, a
    // 2-byte block and 16 bits.
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(2 * frames);
    // Only the first frame holds 32767. Read back as a float, this is the 32767/32768 gain
    // expected below.
    for (int i = 0; i < frames; ++i) u16(i == 0 ? 32767 : 0);
}

TEST_F(ChainTest, ConvolutionGivesTheWetSignalOneBlockLate) {
    lumen::testing::TempFolder folder;
    WriteImpulseWav(folder / "impulse.wav", 100);
    ASSERT_TRUE(LoadImpulseResponse(folder / "impulse.wav"));
    // With these two values the expected output holds no dry signal, only the convolved one.
    SetEffectParameter(28, 100);
    SetEffectParameter(29, 0);
    const uint32_t stream = Open(Sine440);
    RunCommand(252);
    EXPECT_EQ(Said(), "Convolution enabled");
    EXPECT_NE(ChainHandles().convolution, 0u);
    const std::vector<float> out = Pull(stream, 4096);
    const float gain = 32767.0f / 32768.0f;
    for (int64_t i = 0; i < 4096; ++i)
        for (int c = 0; c < 2; ++c) {
            // The first 1024 frames are silent. After that each frame is the scaled input from
            // 1024 frames earlier.
            const float want = i < 1024 ? 0.0f : gain * Sine440(i - 1024, c);
            ASSERT_NEAR(out[2 * i + c], want, 1e-4) << i << " " << c;
        }
    RunCommand(252);
    EXPECT_EQ(Said(), "Convolution disabled");
    EXPECT_EQ(ChainHandles().convolution, 0u);
    SetEffectEnabled(8, true);  // no such effect
    EXPECT_FALSE(IsEffectEnabled(8));
}

TEST_F(ChainTest, SpatialAudioRendersOrSaysWhyItCannot) {
    const uint32_t stream = Open(Sine440);
    RunCommand(251);
    EXPECT_EQ(Said(), "3D Audio enabled");
    EXPECT_NE(ChainHandles().spatial, 0u);
    const std::vector<float> out = Pull(stream, 2048);
    double difference = 0;
    // The spatial output must differ clearly from the dry left channel over frames 1024 to 2047
    // and must not be near silence there.
    for (int64_t i = 1024; i < 2048; ++i) difference += std::fabs(out[2 * i] - Sine440(i, 0));
    EXPECT_GT(difference, 1.0);
    EXPECT_GT(testing::Rms(out, 2, 0, 1024, 2048), 0.01);
    RunCommand(251);
    EXPECT_EQ(Said(), "3D Audio disabled");

    // Without the data set the switch goes off again and the user is told which file is missing.
    lumen::testing::TempFolder empty;
    // The folder for the HRTF data now points to an empty directory, so loading has nothing to
    // find.
    lumen::testing::ScopedEnv env("LUMEN_HRTF_DIR", empty.path().c_str());
    std::vector<std::string> shown;
    SetEffectErrorHandler([&](const std::string& caption, const std::string& text) {
        shown.push_back(caption + ": " + text);
    });
    Open(Sine440, 2, 22050);
    RunCommand(251);
    EXPECT_EQ(Said(), "3D Audio disabled");
    EXPECT_FALSE(IsEffectEnabled(kSpatialAudio));
    EXPECT_EQ(ChainHandles().spatial, 0u);
    ASSERT_EQ(shown.size(), 1u);
    // rfind at position 0 returning 0 is a prefix check. The message names the 44100 data file
    // even though this stream runs at 22050.
    EXPECT_EQ(
        shown[0].rfind("3D Audio Error: Failed to load the HRTF data file default-44100.mhr.", 0),
        0u)
        << shown[0];
    // The handler captures the local `shown` by reference, so it is cleared before that vector
    // goes away.
    SetEffectErrorHandler(nullptr);
}

}  // namespace
}  // namespace lumen::effects
