/*
 * Builds synthetic interleaved test audio at kRate and measures it. MakeSpeechLike draws voiced
 * stretches and pauses from a fixed-seed generator, so every call yields the same signal, and
 * records where each stretch lies. MakeSine and MakeClock give plain tones, and MakeMemorySource
 * serves any buffer through the SampleSource interface. EstimateFrequency and MeasureActivity read
 * only channel 0, which the generators fill with the same value as every other channel.
 */
#include "tempo/tempo_test_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace lumen::tempo::testing {

namespace {

constexpr double kPi = std::numbers::pi;

// Vowel formant pairs (Hz): a, i, u, e, o.
constexpr double kFormants[5][2] = {{730, 1090}, {270, 2290}, {300, 870}, {530, 1840}, {570, 840}};

// A floor of 0.15 plus peaks 1 / (1 + d²) at f1 (width 90 Hz) and at f2 (width 120 Hz, scaled by
// 0.6), each halving one width from its centre. For vowel a at 730 Hz: 0.15 + 1 + 0.6 × 0.1 =
// 1.21.
double FormantGain(double f, double f1, double f2) {
    auto peak = [](double f, double centre, double width) {
        const double d = (f - centre) / width;
        return 1.0 / (1.0 + d * d);
    };
    return 0.15 + peak(f, f1, 90.0) + 0.6 * peak(f, f2, 120.0);
}

}  // namespace

SpeechSignal MakeSpeechLike(double seconds, int channels) {
    SpeechSignal signal;
    signal.channels = channels;
    signal.frames = static_cast<int64_t>(seconds * kRate);
    signal.samples.assign(static_cast<size_t>(signal.frames) * channels, 0.0f);
    // Fixed seed: every call makes the same speech, so measured figures repeat from run to run.
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);

    int64_t at = static_cast<int64_t>(0.2 * kRate);  // starts with a short pause
    bool noisy_pause = false;
    // Pauses alternate, starting with the leading one: silent, since samples start at zero, then
    // low noise, then silent again.
    auto fill_pause = [&](int64_t from, int64_t to) {
        if (noisy_pause) {
            for (int64_t i = from; i < to; ++i) {
                const float v = static_cast<float>(0.0005 * noise(random));  // about -66 dBFS
                for (int c = 0; c < channels; ++c) signal.samples[i * channels + c] = v;
            }
        }
        noisy_pause = !noisy_pause;
    };
    fill_pause(0, at);
    double phase_f0 = 0.0;
    while (at < signal.frames) {
        // Voiced stretches last 0.3 to 0.8 s and are cut at the signal's end.
        const int64_t length = static_cast<int64_t>((0.3 + 0.5 * unit(random)) * kRate);
        const int64_t end = std::min(signal.frames, at + length);
        // Two or three vowels per stretch, with 50 ms glides between them.
        const int vowels = 2 + static_cast<int>(unit(random) * 2.0);
        int chosen[3];
        // All three slots are drawn even when only two vowels are used, so the random sequence
        // does not depend on the count.
        for (int& v : chosen) v = static_cast<int>(unit(random) * 5.0) % 5;
        // Pitch glides linearly between two values in 100 to 140 Hz over the stretch.
        const double f0_start = 100.0 + 40.0 * unit(random);
        const double f0_end = 100.0 + 40.0 * unit(random);
        for (int64_t i = at; i < end; ++i) {
            const double t = static_cast<double>(i - at) / static_cast<double>(end - at);
            const double f0 = f0_start + (f0_end - f0_start) * t;
            // phase_f0 carries over from earlier stretches and is never reset.
            phase_f0 += 2.0 * kPi * f0 / kRate;
            const double segment = t * vowels;
            const int index = std::min(vowels - 1, static_cast<int>(segment));
            const double into = segment - index;
            // The formants move toward the next vowel over the last 15 % of each segment except
            // the final one. With two vowels, t = 0.46 gives segment 0.92 and glide (0.92 - 0.85)
            // / 0.15 ≈ 0.47.
            const double glide =
                index + 1 < vowels ? std::clamp((into - 0.85) / 0.15, 0.0, 1.0) : 0.0;
            const auto& a = kFormants[chosen[index]];
            const auto& b = kFormants[chosen[std::min(index + 1, vowels - 1)]];
            const double f1 = a[0] + (b[0] - a[0]) * glide;
            const double f2 = a[1] + (b[1] - a[1]) * glide;
            double value = 0.0;
            // Harmonics below 4 kHz, each weighted by the formant gain and 1 / √h; at f0 = 100 Hz
            // that is 39 of them.
            for (int h = 1; h * f0 < 4000.0; ++h) {
                value += FormantGain(h * f0, f1, f2) * std::sin(h * phase_f0) / std::sqrt(h);
            }
            const double seconds_in = static_cast<double>(i - at) / kRate;
            const double seconds_left = static_cast<double>(end - i) / kRate;
            // Linear 20 ms fade in and out, so stretches start and end without a step.
            const double envelope = std::min({1.0, seconds_in / 0.02, seconds_left / 0.02});
            const float v = static_cast<float>(0.12 * envelope * value);
            for (int c = 0; c < channels; ++c) signal.samples[i * channels + c] = v;
        }
        signal.voiced.emplace_back(at, end);
        const int64_t pause = static_cast<int64_t>((0.15 + 0.45 * unit(random)) * kRate);
        const int64_t pause_end = std::min(signal.frames, end + pause);
        fill_pause(end, pause_end);
        at = pause_end;
    }
    return signal;
}

// Tone first, then zeros; the phase comes from i directly, so it starts at 0.
std::vector<float> MakeSine(double hz, double seconds, double silence_seconds, int channels,
                            float amplitude) {
    const int64_t tone = static_cast<int64_t>(seconds * kRate);
    const int64_t total = tone + static_cast<int64_t>(silence_seconds * kRate);
    std::vector<float> out(static_cast<size_t>(total) * channels, 0.0f);
    for (int64_t i = 0; i < tone; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / kRate));
        for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

std::vector<float> MakeClock(int seconds, int channels) {
    const int64_t total = static_cast<int64_t>(seconds) * kRate;
    std::vector<float> out(static_cast<size_t>(total) * channels);
    double phase = 0.0;
    for (int64_t i = 0; i < total; ++i) {
        // Integer division: 300 Hz for the first second, 400 Hz for the next, and so on; phase
        // accumulates, so the steps are continuous.
        const double hz = 300.0 + 100.0 * static_cast<double>(i / kRate);
        phase += 2.0 * kPi * hz / kRate;
        const float v = static_cast<float>(0.4 * std::sin(phase));
        for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return out;
}

namespace {

// Serves an interleaved buffer as a SampleSource reporting 32-bit float, with no tags and bitrate
// 0.
class MemorySource final : public audio::SampleSource {
public:
    MemorySource(std::vector<float> samples, int channels, int rate)
        : samples_(std::move(samples)) {
        format_.sample_rate = rate;
        format_.channels = channels;
        format_.original_bits = 32;
        format_.original_float = true;
        // A trailing partial frame is not counted.
        frames_ = static_cast<int64_t>(samples_.size()) / channels;
    }
    const audio::SourceFormat& Format() const override { return format_; }
    int64_t Read(float* out, int64_t frames) override {
        // Reads stop short at the end and return 0 there; SeekFrame accepts frames_ itself, the
        // end position.
        const int64_t n = std::min(frames, frames_ - position_);
        std::copy_n(samples_.begin() + position_ * format_.channels, n * format_.channels, out);
        position_ += n;
        return n;
    }
    int64_t LengthFrames() const override { return frames_; }
    int64_t PositionFrames() const override { return position_; }
    bool SeekFrame(int64_t frame) override {
        if (frame < 0 || frame > frames_) return false;
        position_ = frame;
        return true;
    }
    double BitrateKbps() const override { return 0.0; }
    bool IsVariableBitrate() const override { return false; }
    std::optional<audio::TagBlock> Tags(audio::TagKind) const override { return std::nullopt; }

private:
    std::vector<float> samples_;
    audio::SourceFormat format_;
    int64_t frames_ = 0;
    int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<audio::SampleSource> MakeMemorySource(std::vector<float> interleaved, int channels,
                                                      int rate) {
    return std::make_unique<MemorySource>(std::move(interleaved), channels, rate);
}

// Counts upward zero crossings on channel 0 in [from, to), placing each by linear interpolation (a
// = -0.2, b = 0.2 puts it half way). It divides the crossings - 1 cycles between the first and
// last crossing by their span: three crossings 100 frames apart overall give 2 × kRate / 100 Hz.
// Fewer than two crossings give 0.
double EstimateFrequency(const std::vector<float>& interleaved, int channels, int64_t from,
                         int64_t to) {
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    // from is raised to 1 so i - 1 stays in range.
    for (int64_t i = std::max<int64_t>(from, 1); i < to; ++i) {
        const float a = interleaved[(i - 1) * channels];
        const float b = interleaved[i * channels];
        if (a < 0.0f && b >= 0.0f) {
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(kRate) / (last - first);
}

// Sorts channel 0 into 10 ms blocks, the last possibly shorter, by mean power in dB against
// threshold_db, adding up loud and quiet frames and keeping the end of the last loud block. An
// onset is recorded on the third loud block in a row, at the start of the first of them. A quiet
// block resets the run, so shorter bursts never count and a long stretch counts once.
Activity MeasureActivity(const std::vector<float>& interleaved, int channels, int64_t frames,
                         float threshold_db) {
    Activity activity;
    const int hop = kRate / 100;
    int run = 0;
    for (int64_t start = 0; start < frames; start += hop) {
        const int64_t end = std::min(frames, start + hop);
        double power = 0.0;
        for (int64_t i = start; i < end; ++i) {
            const double v = interleaved[i * channels];
            power += v * v;
        }
        // 1e-12 keeps log10 finite for a silent block, which reads as -120 dB.
        const double db = 10.0 * std::log10(power / static_cast<double>(end - start) + 1e-12);
        if (db > threshold_db) {
            activity.loud_frames += end - start;
            activity.last_loud_end = end;
            if (++run == 3) activity.onsets.push_back(start - 2 * hop);
        } else {
            activity.quiet_frames += end - start;
            run = 0;
        }
    }
    return activity;
}

}  // namespace lumen::tempo::testing
