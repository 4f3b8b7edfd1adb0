// Echo, channel volume, peaking equaliser (RBJ cookbook biquads) and a feed-forward compressor.
#include <array>
#include <cmath>
#include <vector>

#include "effects/fx_params.h"
#include "effects/fx_units.h"

namespace lumen::effects::detail {

namespace {

// The ring buffer holds this many seconds plus one frame at the unit's rate, for example 264601
// frames at 44100 Hz.
constexpr double kMaxEchoSeconds = 6.0;

// A delay line with feedback, stored as an interleaved ring buffer. Each frame writes its input
// plus the fed-back delayed sample at write_, and reads the sample delay_ frames older.
class Echo final : public audio::FxUnit {
public:
    // A non-positive rate falls back to 44100 and a channel count below one becomes one, so the
    // buffer is never empty. Update then derives the delay from the default-constructed params_.
    explicit Echo(const audio::FxContext& context)
        : channels_(std::max(1, context.channels)),
          rate_(context.sample_rate > 0 ? context.sample_rate : 44100),
          capacity_(static_cast<size_t>(kMaxEchoSeconds * rate_) + 1),
          history_(capacity_ * static_cast<size_t>(channels_), 0.0f) {
        Update();
    }
    bool SetParameters(const void* params) override {
        const auto& p = *static_cast<const EchoParams*>(params);
        // Any field out of range rejects the whole record and keeps the previous settings. The
        // delay limit matches the buffer length.
        if (!InRange(p.dry_mix, -2, 2) || !InRange(p.wet_mix, -2, 2) ||
            !InRange(p.feedback, -1, 1) || !InRange(p.delay, 0, kMaxEchoSeconds))
            return false;
        params_ = p;
        Update();
        return true;
    }
    void GetParameters(void* params) const override { *static_cast<EchoParams*>(params) = params_; }
    void Reset() override {
        std::fill(history_.begin(), history_.end(), 0.0f);
        write_ = 0;
    }

    void Process(float* samples, int64_t frames, int channels) override {
        // The buffer's stride is the channel count fixed at creation, so a block with any other
        // count passes through untouched.
        if (channels != channels_) return;
        const bool stereo = params_.stereo != 0;
        for (int64_t i = 0; i < frames; ++i) {
            float* frame = samples + i * channels;
            // Adding capacity_ before subtracting keeps the unsigned index from wrapping. With
            // write_ 10, delay_ 100 and capacity 264601, it reads frame 264511.
            const float* line_out =
                &history_[((write_ + capacity_ - delay_) % capacity_) * channels];
            float* line_in = &history_[write_ * channels];
            for (int c = 0; c < channels; ++c) {
                // An unselected channel keeps its dry sample, and its slot in the line is not
                // written.
                if (!ChannelSelected(params_.channel, c)) continue;
                // With the stereo switch each pair of channels feeds back crosswise, so the
                // repeats bounce between the two sides.
                const int partner = stereo && (c ^ 1) < channels ? (c ^ 1) : c;
                const float input = frame[c];
                // With the stereo switch on, channel 0 feeds back from channel 1 and channel 1
                // from channel 0. An odd last channel has no partner and feeds itself.
                line_in[c] = Undenormal(input + feedback_ * line_out[partner]);
                // The delayed sample is read from a slot other than the one written this frame,
                // because delay_ is at least 1.
                frame[c] = input * params_.dry_mix + line_out[c] * params_.wet_mix;
            }
            // Advances once per frame, after all channels, and wraps at capacity_.
            if (++write_ == capacity_) write_ = 0;
        }
    }

private:
    void Update() {
        // The delay is rounded to whole frames and clamped to 1..capacity_-1, so the read slot
        // never equals the write slot. For example, 0.25 s at 48000 Hz gives 12000, and a delay of
        // 0 still gives 1.
        delay_ = std::clamp<size_t>(static_cast<size_t>(std::lround(params_.delay * rate_)), 1,
                                    capacity_ - 1);
        feedback_ = params_.feedback;
    }
    int channels_;
    int rate_;
    size_t capacity_;
    std::vector<float> history_;  // interleaved, capacity_ frames
    size_t write_ = 0;
    size_t delay_ = 1;
    float feedback_ = 0;
    EchoParams params_;
};

// Scales the selected channels by a single factor.
class ChannelVolume final : public audio::FxUnit {
public:
    bool SetParameters(const void* params) override {
        const auto& p = *static_cast<const ChannelVolumeParams*>(params);
        // Zero is accepted and silences the channels. Negative and non-finite factors are refused.
        if (!std::isfinite(p.volume) || p.volume < 0) return false;
        params_ = p;
        return true;
    }
    void GetParameters(void* params) const override {
        *static_cast<ChannelVolumeParams*>(params) = params_;
    }
    void Process(float* samples, int64_t frames, int channels) override {
        // A factor of exactly 1 changes nothing, so the pass is skipped.
        if (params_.volume == 1.0f) return;
        for (int c = 0; c < channels; ++c) {
            if (!ChannelSelected(params_.channel, c)) continue;
            for (int64_t i = 0; i < frames; ++i) samples[i * channels + c] *= params_.volume;
        }
    }

private:
    ChannelVolumeParams params_;
};

// Several independent peaking bands, each a biquad, run in series over their selected channels.
// Each band keeps two state values per channel.
class PeakEq final : public audio::FxUnit {
public:
    // state_ holds bands × channels × 2 doubles, sized once here.
    explicit PeakEq(const audio::FxContext& context)
        : channels_(std::max(1, context.channels)),
          rate_(context.sample_rate > 0 ? context.sample_rate : 44100),
          state_(static_cast<size_t>(kPeakEqBands * channels_ * 2), 0.0) {}

    bool SetParameters(const void* params) override {
        const auto& p = *static_cast<const PeakEqParams*>(params);
        // A bandwidth of 0 means q sets the width and must be at least 0.1. A non-zero bandwidth
        // must be at least 0.1. The centre must lie below half the rate.
        if (p.band < 0 || p.band >= kPeakEqBands || !InRange(p.gain, -15, 15) ||
            !InRange(p.center, 1, 0.4999f * rate_) || !InRange(p.bandwidth, 0, 10) ||
            !InRange(p.q, 0, 20) || (p.bandwidth == 0 && p.q < 0.1f) ||
            (p.bandwidth > 0 && p.bandwidth < 0.1f))
            return false;
        // Setting a band marks it active, and bands never set are skipped in Process. The band's
        // filter state is kept across the change.
        Band& band = bands_[p.band];
        band.params = p;
        band.active = true;
        // RBJ peaking EQ.
        const double a = std::pow(10.0, p.gain / 40.0);
        const double w0 = 2.0 * M_PI * p.center / rate_;
        const double sn = std::sin(w0), cs = std::cos(w0);
        // The bandwidth form of the cookbook formula applies when a bandwidth is given; otherwise
        // alpha is sin(w0)/(2Q).
        const double alpha = p.bandwidth > 0
                                 ? sn * std::sinh(std::log(2.0) / 2.0 * p.bandwidth * w0 / sn)
                                 : sn / (2.0 * p.q);
        // Every coefficient is divided by a0, so the filter runs with a leading 1 in its
        // denominator.
        const double a0 = 1.0 + alpha / a;
        band.b0 = (1.0 + alpha * a) / a0;
        band.b1 = -2.0 * cs / a0;
        band.b2 = (1.0 - alpha * a) / a0;
        band.a1 = -2.0 * cs / a0;
        band.a2 = (1.0 - alpha / a) / a0;
        return true;
    }
    // Reads the band named by the record's `band` field.
    void GetParameters(void* params) const override {
        auto& p = *static_cast<PeakEqParams*>(params);
        const int index = p.band;
        // An unknown or never-set band returns a default record that keeps the requested index and
        // has gain 0.
        if (index < 0 || index >= kPeakEqBands || !bands_[index].active) {
            p = PeakEqParams{};
            p.band = index;
            p.gain = 0;
            return;
        }
        p = bands_[index].params;
    }
    void Reset() override { std::fill(state_.begin(), state_.end(), 0.0); }

    void Process(float* samples, int64_t frames, int channels) override {
        // The state layout depends on the channel count fixed at creation, so a block with another
        // count passes through unfiltered.
        if (channels != channels_) return;
        for (int b = 0; b < kPeakEqBands; ++b) {
            const Band& band = bands_[b];
            // At 0 dB, A is 1, so the numerator equals the denominator and the filter is an
            // identity; such a band is skipped.
            if (!band.active || band.params.gain == 0) continue;
            for (int c = 0; c < channels; ++c) {
                if (!ChannelSelected(band.params.channel, c)) continue;
                // Band b and channel c start at (b × channels + c) × 2. For band 2 and channel 1
                // of a stereo stream, that is offset 10.
                double* z = &state_[static_cast<size_t>((b * channels_ + c) * 2)];
                // Working copies for the loop, written back once the block ends.
                double z1 = z[0], z2 = z[1];
                for (int64_t i = 0; i < frames; ++i) {
                    float& s = samples[i * channels + c];
                    // Transposed direct form II.
                    const double x = s;
                    const double y = band.b0 * x + z1;
                    z1 = band.b1 * x - band.a1 * y + z2;
                    z2 = band.b2 * x - band.a2 * y;
                    s = static_cast<float>(y);
                }
                z[0] = z1;
                z[1] = z2;
            }
        }
    }

private:
    struct Band {
        bool active = false;
        PeakEqParams params;
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    int channels_;
    int rate_;
    std::array<Band, kPeakEqBands> bands_;
    std::vector<double> state_;  // (band, channel) -> z1, z2
};

// Feed-forward compressor with a hard knee, after Giannoulis, Massberg and Reiss (2012): the
// peak of the linked channels goes through the static curve in decibels, and the gain
// reduction is smoothed by a decoupled peak detector (release, then attack).
class Compressor final : public audio::FxUnit {
public:
    explicit Compressor(const audio::FxContext& context)
        : rate_(context.sample_rate > 0 ? context.sample_rate : 44100) {
        Update();
    }
    bool SetParameters(const void* params) override {
        const auto& p = *static_cast<const CompressorParams*>(params);
        // Attack and release are in milliseconds, as Update divides them by 1000. A ratio of 1 is
        // allowed and gives no reduction.
        if (!InRange(p.gain, -60, 60) || !InRange(p.threshold, -60, 0) ||
            !InRange(p.ratio, 1, 1000) || !InRange(p.attack, 0.01f, 1000) ||
            !InRange(p.release, 0.01f, 5000))
            return false;
        params_ = p;
        Update();
        return true;
    }
    void GetParameters(void* params) const override {
        *static_cast<CompressorParams*>(params) = params_;
    }
    // Clears the smoothed reduction. The gain is recomputed on the next frame only if the
    // reduction then differs from last_reduction_.
    void Reset() override { release_state_ = attack_state_ = 0; }

    void Process(float* samples, int64_t frames, int channels) override {
        for (int64_t i = 0; i < frames; ++i) {
            float* frame = samples + i * channels;
            // Detection is linked: one peak across the selected channels drives one gain applied
            // to all of them.
            float peak = 0;
            for (int c = 0; c < channels; ++c)
                if (ChannelSelected(params_.channel, c)) peak = std::max(peak, std::fabs(frame[c]));
            double reduction = 0;  // dB the static curve asks for
            if (peak > threshold_linear_)
                reduction = (20.0 * std::log10(peak) - params_.threshold) * slope_;
            // A rising reduction is taken at once. A falling reduction decays with the release
            // coefficient.
            release_state_ = std::max(
                reduction, release_coef_ * release_state_ + (1 - release_coef_) * reduction);
            // The attack stage then smooths the release output.
            attack_state_ = attack_coef_ * attack_state_ + (1 - attack_coef_) * release_state_;
            // Tiny residues snap to 0, so the state settles and pow stops being called.
            if (attack_state_ < 1e-9) attack_state_ = 0;
            if (attack_state_ != last_reduction_) {
                last_reduction_ = attack_state_;
                // The make-up gain minus the reduction, both in dB, is turned into a linear
                // factor.
                gain_ = static_cast<float>(std::pow(10.0, (params_.gain - attack_state_) / 20.0));
            }
            for (int c = 0; c < channels; ++c)
                if (ChannelSelected(params_.channel, c)) frame[c] *= gain_;
        }
    }

private:
    void Update() {
        threshold_linear_ = static_cast<float>(std::pow(10.0, params_.threshold / 20.0));
        // A ratio of 1 gives slope 0, so there is no reduction; a ratio of 1000 gives nearly 1.
        slope_ = 1.0 - 1.0 / params_.ratio;
        // A one-pole coefficient from a time in milliseconds. For example, 10 ms at 44100 Hz gives
        // exp(-1/441) ≈ 0.9977.
        attack_coef_ = std::exp(-1.0 / (params_.attack / 1000.0 * rate_));
        release_coef_ = std::exp(-1.0 / (params_.release / 1000.0 * rate_));
        last_reduction_ = -1;  // recompute the gain (make-up may have changed)
        gain_ = static_cast<float>(std::pow(10.0, (params_.gain - attack_state_) / 20.0));
    }
    int rate_;
    CompressorParams params_;
    float threshold_linear_ = 1;
    double slope_ = 0, attack_coef_ = 0, release_coef_ = 0;
    double release_state_ = 0, attack_state_ = 0, last_reduction_ = -1;
    float gain_ = 1;
};

}  // namespace

std::unique_ptr<audio::FxUnit> MakeEcho(const audio::FxContext& context) {
    return std::make_unique<Echo>(context);
}
// Channel volume needs nothing from the context.
std::unique_ptr<audio::FxUnit> MakeChannelVolume(const audio::FxContext&) {
    return std::make_unique<ChannelVolume>();
}
std::unique_ptr<audio::FxUnit> MakePeakEq(const audio::FxContext& context) {
    return std::make_unique<PeakEq>(context);
}
std::unique_ptr<audio::FxUnit> MakeCompressor(const audio::FxContext& context) {
    return std::make_unique<Compressor>(context);
}

}  // namespace lumen::effects::detail

namespace lumen::effects {

// Maps seven effect type ids to their factories through audio::RegisterFxType.
void RegisterEffectTypes() {
    using namespace detail;
    audio::RegisterFxType(kFxFreeverb, MakeFreeverb);
    audio::RegisterFxType(kFxDx8Reverb, MakeDx8Reverb);
    audio::RegisterFxType(kFxI3dl2Reverb, MakeI3dl2Reverb);
    audio::RegisterFxType(kFxEcho, MakeEcho);
    audio::RegisterFxType(kFxChannelVolume, MakeChannelVolume);
    audio::RegisterFxType(kFxPeakEq, MakePeakEq);
    audio::RegisterFxType(kFxCompressor, MakeCompressor);
}

}  // namespace lumen::effects
