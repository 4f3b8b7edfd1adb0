// The contract every engine keeps, each made by the factory and played through our audio
// library on the silent device with a manual clock: length of the result, pitch, the end of a
// stream, seeking, and changes while playing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "audio/audio_library.h"
#include "tempo/signalsmith_processor.h"
#include "tempo/tempo_processor.h"
#include "tempo/tempo_test_signals.h"

namespace lumen::tempo {
namespace {

using testing::EstimateFrequency;
using testing::kRate;
using testing::MakeClock;
using testing::MakeMemorySource;
using testing::MakeSine;
using testing::MakeSpeechLike;
using testing::MeasureActivity;

// One engine setup to run the playback contract against; `name` only labels the printed figures.
struct EngineCase {
    int kind;
    bool nonlinear;  // Speedy only
    int preset;      // Signalsmith only
    const char* name;
};

class ProcessorPlayback : public ::testing::TestWithParam<EngineCase> {
protected:
    // The silent device with a manual clock must be opened at kRate before the engine is made, so
    // rendering is driven only by RenderNoSoundDevice calls.
    void SetUp() override {
        audio::SetNoSoundManualClock(true);
        ASSERT_TRUE(audio::InitOutput(0, kRate));
        EngineOptions options;
        options.speedy.nonlinear = GetParam().nonlinear;
        options.signalsmith.preset = GetParam().preset;
        processor_ = CreateTempoProcessor(GetParam().kind, options);
    }
    // The processor goes first so that no played stream still refers to the decode channel when it
    // is freed, and the output goes last.
    void TearDown() override {
        processor_.reset();
        // SoundTouch's stream has freed the decode channel with it.
        if (source_ != 0 && !OwnsSource()) audio::StreamFree(source_);
        audio::FreeOutput();
    }

    // Wraps the samples in a float decode stream, builds the engine's played stream over it and
    // starts it; `played_` is what Render and Stopped then watch.
    uint32_t Open(std::vector<float> samples, int channels) {
        source_ = audio::CreateStreamFromSource(MakeMemorySource(std::move(samples), channels),
                                                audio::kStreamDecode | audio::kSampleFloat);
        EXPECT_NE(source_, 0u);
        const uint32_t played = processor_->Create(source_, static_cast<float>(kRate));
        EXPECT_NE(played, 0u);
        EXPECT_TRUE(processor_->IsActive());
        EXPECT_TRUE(audio::ChannelPlay(played, false));
        played_ = played;
        return played;
    }

    // Renders until the played stream stops or `max_seconds` pass; appends to `mix_`.
    // Returns the seconds rendered in this call.
    double Render(double max_seconds) {
        // Rendering goes in whole 512-frame chunks, so a call may pass `max_seconds` by up to 511
        // frames, and the seconds returned count every chunk rendered.
        const int64_t limit = static_cast<int64_t>(max_seconds * kRate);
        std::vector<float> chunk(2 * 512);
        int64_t done = 0;
        while (done < limit && audio::ChannelIsActive(played_) != audio::kActiveStopped) {
            EXPECT_EQ(audio::RenderNoSoundDevice(chunk.data(), 512), 512);
            mix_.insert(mix_.end(), chunk.begin(), chunk.end());
            done += 512;
        }
        return static_cast<double>(done) / kRate;
    }
    // SoundTouch's stream takes the decode channel over; the others leave it to the caller.
    bool OwnsSource() const { return GetParam().kind == kSoundTouch; }
    bool Stopped() const { return audio::ChannelIsActive(played_) == audio::kActiveStopped; }
    int64_t MixFrames() const { return static_cast<int64_t>(mix_.size()) / 2; }

    std::unique_ptr<TempoProcessor> processor_;
    uint32_t source_ = 0;
    uint32_t played_ = 0;
    std::vector<float> mix_;
};

TEST_P(ProcessorPlayback, DoubleTempoHalvesTheLength) {
    processor_->SetTempo(100.0f);
    // 10 s ending in half a second of silence: the Signalsmith engine does not flush its
    // stretcher at the end, so the last (latency) frames of a file are never heard.
    auto speech = MakeSpeechLike(9.5, 2);
    // Zero padding brings the input to exactly 10 s of stereo frames, and `frames` is set to match
    // so that MeasureActivity reads the padding too.
    speech.samples.resize(static_cast<size_t>(10 * kRate) * 2, 0.0f);
    speech.frames = 10 * kRate;
    const auto in = MeasureActivity(speech.samples, 2, speech.frames);
    Open(speech.samples, 2);
    // The 8 s cap is well past the expected 5 s, so a stream that never ends fails the Stopped
    // check.
    const double played = Render(8.0);
    EXPECT_TRUE(Stopped());
    const auto out = MeasureActivity(mix_, 2, MixFrames());
    const double speech_end = static_cast<double>(out.last_loud_end) / kRate;
    std::printf(
        "[ figures  ] %s +100 %%: speech ends at %.3f s (input %.3f s), stream ends "
        "after %.3f s\n",
        GetParam().name, speech_end, static_cast<double>(in.last_loud_end) / kRate, played);
    EXPECT_NEAR(speech_end, static_cast<double>(in.last_loud_end) / kRate / 2.0, 0.1);
    EXPECT_NEAR(played, 5.0, 0.1 + 0.05);  // the end is noticed one update late
}

TEST_P(ProcessorPlayback, OctaveUpKeepsTheDuration) {
    processor_->SetPitch(12.0f);
    Open(MakeSine(440.0, 2.0, 0.5, 2), 2);
    Render(4.0);
    EXPECT_TRUE(Stopped());
    // The frequency is read from 0.5 s to 1.5 s, clear of the tone's start and end; an octave up
    // must be 880 Hz to within 1%.
    const double hz = EstimateFrequency(mix_, 2, kRate / 2, kRate * 3 / 2);
    const auto out = MeasureActivity(mix_, 2, MixFrames());
    const double end = static_cast<double>(out.last_loud_end) / kRate;
    std::printf("[ figures  ] %s +12 semitones: %.2f Hz, tone ends at %.3f s\n", GetParam().name,
                hz, end);
    EXPECT_NEAR(hz, 880.0, 8.8);
    EXPECT_NEAR(end, 2.0, 0.04);
}

TEST_P(ProcessorPlayback, FileShorterThanOneReadEndsCleanly) {
    // 1000 frames are a fraction of a second at kRate; the stream must stop on its own within the
    // 2 s cap, well under 1 s.
    Open(MakeSine(440.0, 1000.0 / kRate, 0.0, 2), 2);
    const double played = Render(2.0);
    EXPECT_TRUE(Stopped());
    EXPECT_LT(played, 1.0);
    if (GetParam().kind == kSpeedy) {
        // The first Fill writes it, the next flushes: the samples are heard.
        EXPECT_GT(MeasureActivity(mix_, 2, MixFrames()).loud_frames, 0);
    }
}

TEST_P(ProcessorPlayback, SeekToTheEndEndsTheStream) {
    Open(MakeSpeechLike(10.0, 2).samples, 2);
    Render(0.5);
    ASSERT_FALSE(Stopped());
    // Seeking to exactly the reported length must end the stream within a second rather than leave
    // it playing silence.
    processor_->SetPosition(processor_->GetLength());
    const double after = Render(3.0);
    EXPECT_TRUE(Stopped());
    EXPECT_LT(after, 1.0);
}

TEST_P(ProcessorPlayback, SeekLandsWhereAsked) {
    Open(MakeClock(10, 2), 2);
    Render(0.3);
    // Per the comment below, each second of the clock has its own tone; second 0, read between 0.1
    // s and 0.25 s, must be 300 Hz.
    EXPECT_NEAR(EstimateFrequency(mix_, 2, kRate / 10, kRate / 4), 300.0, 3.0);
    processor_->SetPosition(5.0);
    EXPECT_NEAR(processor_->GetPosition(), 5.0, 0.2);  // the read position runs ahead a little
    const int64_t from = MixFrames();
    Render(1.1);
    // Second 5 of the clock is 800 Hz. The played stream's buffer (half a second) still holds
    // audio from before the seek, and the Signalsmith engine starts after a seek with its
    // delay's worth of silence (no pre-roll then).
    const double hz = EstimateFrequency(mix_, 2, from + kRate * 17 / 20, from + kRate);
    EXPECT_NEAR(hz, 800.0, 8.0);
    // On failure, the frequency of every 50 ms after the seek is printed, showing where the sound
    // actually changed.
    if (::testing::Test::HasFailure()) {
        for (int64_t at = from; at + kRate / 20 < MixFrames(); at += kRate / 20) {
            std::printf("  %.2f s: %.1f Hz\n", static_cast<double>(at - from) / kRate,
                        EstimateFrequency(mix_, 2, at, at + kRate / 20));
        }
    }
}

TEST_P(ProcessorPlayback, LengthPositionAndRelease) {
    // Before Create, length and position read 0, and a seek does nothing.
    EXPECT_EQ(processor_->GetLength(), 0.0);
    EXPECT_EQ(processor_->GetPosition(), 0.0);
    processor_->SetPosition(3.0);  // harmless without a stream
    EXPECT_EQ(processor_->Kind(), GetParam().kind);
    Open(MakeSine(440.0, 10.0, 0.0, 2), 2);
    EXPECT_NEAR(processor_->GetLength(), 10.0, 1e-6);
    EXPECT_EQ(processor_->GetSourceHandle(), source_);
    Render(1.0);
    // After 1 s of rendering the position sits between 0.9 s and 2 s, allowing for the read-ahead.
    EXPECT_GT(processor_->GetPosition(), 0.9);
    EXPECT_LT(processor_->GetPosition(), 2.0);
    processor_->Release();
    EXPECT_FALSE(processor_->IsActive());
    EXPECT_EQ(processor_->GetLength(), 0.0);
    EXPECT_EQ(processor_->GetPosition(), 0.0);
    EXPECT_EQ(processor_->GetSourceHandle(), 0u);
    audio::ChannelInfo info;
    // ChannelGetInfo succeeds only while the decode channel still exists: SoundTouch's stream
    // freed it on Release, the other engines leave it to TearDown.
    EXPECT_EQ(audio::ChannelGetInfo(source_, &info), !OwnsSource());
}

TEST_P(ProcessorPlayback, CreateFailsOnABadChannel) {
    // No channel has this handle, so Create returns 0, the processor stays inactive, and Release
    // is still allowed.
    EXPECT_EQ(processor_->Create(987654, 44100.0f), 0u);
    EXPECT_FALSE(processor_->IsActive());
    processor_->Release();
    EXPECT_EQ(processor_->GetSourceHandle(), 0u);
}

// With no stream open, each getter returns exactly the value set.
TEST_P(ProcessorPlayback, SettersStoreAndGettersReturn) {
    processor_->SetTempo(-75.0f);
    processor_->SetPitch(-3.5f);
    processor_->SetRate(1.25f);
    EXPECT_EQ(processor_->GetTempo(), -75.0f);
    EXPECT_EQ(processor_->GetPitch(), -3.5f);
    EXPECT_EQ(processor_->GetRate(), 1.25f);
}

TEST_P(ProcessorPlayback, ChangesWhilePlayingFromAnotherThread) {
    Open(MakeSpeechLike(10.0, 2).samples, 2);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> rendered{0};
    // The mixer thread renders 256-frame chunks until told to stop or a render comes up short,
    // standing in for the audio thread.
    std::thread mixer([&] {
        std::vector<float> chunk(2 * 256);
        while (!stop.load()) {
            if (audio::RenderNoSoundDevice(chunk.data(), 256) != 256) break;
            rendered += 256;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Tempo runs through -75..199, pitch through -12..12, and the rate is 1.5 on every seventh
        // step.
        processor_->SetTempo(static_cast<float>((i * 37) % 275 - 75));
        processor_->SetPitch(static_cast<float>((i * 5) % 25 - 12));
        processor_->SetRate(i % 7 == 0 ? 1.5f : 1.0f);
        (void)processor_->GetPosition();
        (void)processor_->GetLength();
        // This seeks on steps 25, 75, 125 and 175, to 0.625 s, 1.875 s, 3.125 s and 4.375 s.
        if (i % 50 == 25) processor_->SetPosition(i / 40.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Releasing while the mixer thread is still pulling must neither block nor crash.
    processor_->Release();
    EXPECT_FALSE(processor_->IsActive());
    // `stop` is set only after Release, so the mixer thread keeps pulling the whole time Release
    // runs.
    stop = true;
    mixer.join();
    EXPECT_GT(rendered.load(), 0);
}

// Each engine is made with the options it is given, not with whatever the settings hold.
class EngineOptionsTest : public ::testing::Test {
protected:
    // One second of tone as the decode channel; each test frees it itself if its engine does not.
    void SetUp() override {
        audio::SetNoSoundManualClock(true);
        ASSERT_TRUE(audio::InitOutput(0, kRate));
        source_ = audio::CreateStreamFromSource(MakeMemorySource(MakeSine(440.0, 1.0, 0.0, 2), 2),
                                                audio::kStreamDecode | audio::kSampleFloat);
        ASSERT_NE(source_, 0u);
    }
    void TearDown() override { audio::FreeOutput(); }
    uint32_t source_ = 0;
};

TEST_F(EngineOptionsTest, SoundTouchSetsEveryOptionOnItsStream) {
    EngineOptions options;
    // These values match, in order, the attribute values expected below.
    options.soundtouch = {false, 64, true, 40, 15, 12, true};
    auto engine = CreateTempoProcessor(kSoundTouch, options);
    const uint32_t stream = engine->Create(source_, static_cast<float>(kRate));
    ASSERT_NE(stream, 0u);
    const struct {
        uint32_t attribute;
        float value;
    } expected[] = {
        {audio::kAttribTempoUseAaFilter, 0.0f},       {audio::kAttribTempoAaFilterLength, 64.0f},
        {audio::kAttribTempoUseQuickAlgorithm, 1.0f}, {audio::kAttribTempoSequenceMs, 40.0f},
        {audio::kAttribTempoSeekWindowMs, 15.0f},     {audio::kAttribTempoOverlapMs, 12.0f},
        {audio::kAttribTempoPreventClick, 1.0f}};
    for (const auto& e : expected) {
        // The value starts at -1 so that a read that leaves it unwritten fails the comparison.
        float value = -1.0f;
        EXPECT_TRUE(audio::ChannelGetAttribute(stream, e.attribute, &value)) << e.attribute;
        EXPECT_EQ(value, e.value) << e.attribute;
    }
}

TEST_F(EngineOptionsTest, SignalsmithTakesItsPreset) {
    const struct {
        int preset;
        int engine_version;  // 3 = finer (default preset), 2 = faster (cheaper preset)
    } cases[] = {{0, 3}, {1, 2}, {5, 2}};
    for (const auto& c : cases) {
        EngineOptions options;
        options.signalsmith.preset = c.preset;
        auto engine = CreateTempoProcessor(kSignalsmith, options);
        ASSERT_NE(engine->Create(source_, static_cast<float>(kRate)), 0u);
        // The cast rests on the factory having made a SignalsmithProcessor for kSignalsmith.
        EXPECT_EQ(static_cast<SignalsmithProcessor&>(*engine).EngineVersion(), c.engine_version)
            << c.preset;
        // The engine is released each round, and the shared source is freed once after the loop,
        // since Signalsmith leaves it to the caller.
        engine->Release();
    }
    audio::StreamFree(source_);
}

TEST(TempoFactory, EveryKindOutsideTheEnginesGivesSoundTouch) {
    const struct {
        int asked;
        int made;
    } cases[] = {{kSoundTouch, kSoundTouch},
                 {kSpeedy, kSpeedy},
                 {kSignalsmith, kSignalsmith},
                 {3, kSoundTouch},
                 {-1, kSoundTouch}};
    for (const auto& c : cases) {
        // Kinds 3 and -1 are not engines, so both the factory and the selection fall back to
        // SoundTouch.
        EXPECT_EQ(CreateTempoProcessor(c.asked)->Kind(), c.made) << c.asked;
        SelectTempoEngine(c.asked);
        EXPECT_EQ(SelectedTempoEngine(), c.made) << c.asked;
    }
    // The selection is put back to SoundTouch so that later tests see it.
    SelectTempoEngine(kSoundTouch);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, ProcessorPlayback,
    ::testing::Values(EngineCase{kSpeedy, false, 0, "Speedy linear"},
                      EngineCase{kSpeedy, true, 0, "Speedy nonlinear"},
                      EngineCase{kSignalsmith, false, 0, "Signalsmith default"},
                      EngineCase{kSignalsmith, false, 1, "Signalsmith cheaper"},
                      EngineCase{kSoundTouch, false, 0, "SoundTouch"}),
    [](const auto& info) {
        // Names go by index, so they must stay in step with the order of the Values list above.
        switch (info.index) {
            case 0:
                return std::string("SpeedyLinear");
            case 1:
                return std::string("SpeedyNonlinear");
            case 2:
                return std::string("SignalsmithDefault");
            case 3:
                return std::string("SignalsmithCheaper");
            default:
                return std::string("SoundTouch");
        }
    });

}  // namespace
}  // namespace lumen::tempo
