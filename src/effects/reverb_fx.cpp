// The three reverbs: Freeverb (Jezar's public-domain Schroeder–Moorer design), and a
// feedback-delay-network reverb under two parameter sets (the DirectX 8 reverb's and the I3DL2
// listener model's).
#include <array>
#include <cmath>
#include <vector>

#include "effects/fx_params.h"
#include "effects/fx_units.h"

namespace lumen::effects::detail {

namespace {

// ---------------------------------------------------------------------------------------------
// Freeverb

constexpr int kCombs = 8;
constexpr int kAllpasses = 4;
// Scales the summed input into the tanks; freeze replaces it with 0 so that nothing new enters.
constexpr float kFixedGain = 0.015f;
// Damping is damp·0.4, the weight of the previous filtered comb output; damp 0.5 gives 0.2.
constexpr float kScaleDamp = 0.4f;
// Feedback is room_size·0.28 + 0.7, so room 0..1 maps to 0.70..0.98; room 0.5 gives 0.84.
constexpr float kScaleRoom = 0.28f;
constexpr float kOffsetRoom = 0.7f;
constexpr int kStereoSpread = 23;
// Tunings in samples at 44.1 kHz.
constexpr std::array<int, kCombs> kCombTuning = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
// These and the comb tunings are scaled by sample rate over 44100 in FreeverbTank::Size; at 48 kHz
// the first allpass becomes round(556·1.0884) = 605.
constexpr std::array<int, kAllpasses> kAllpassTuning = {556, 441, 341, 225};

// Feedback comb with a one-pole low-pass in its loop: it returns the sample written one buffer
// length ago and writes back the input plus the filtered output times feedback. The buffer must be
// non-empty, which Size ensures.
struct Comb {
    std::vector<float> buffer;
    size_t index = 0;
    float store = 0;
    float Process(float input, float feedback, float damp1, float damp2) {
        const float output = buffer[index];
        store = Undenormal(output * damp2 + store * damp1);
        buffer[index] = input + store * feedback;
        if (++index == buffer.size()) index = 0;
        return output;
    }
};

// Allpass with a fixed gain of 0.5: it stores the input plus half the delayed sample and returns
// the delayed sample minus the input.
struct Allpass {
    std::vector<float> buffer;
    size_t index = 0;
    float Process(float input) {
        const float delayed = buffer[index];
        buffer[index] = Undenormal(input + delayed * 0.5f);
        if (++index == buffer.size()) index = 0;
        return delayed - input;
    }
};

struct FreeverbTank {
    std::array<Comb, kCombs> combs;
    std::array<Allpass, kAllpasses> allpasses;
    // Sizes every delay to (tuning + spread)·scale samples and zeroes it; the right tank passes
    // spread 23, so its first comb at 44.1 kHz has 1139 samples.
    void Size(double scale, int spread) {
        for (int i = 0; i < kCombs; ++i)
            combs[i].buffer.assign(
                static_cast<size_t>(std::lround((kCombTuning[i] + spread) * scale)), 0.0f);
        for (int i = 0; i < kAllpasses; ++i)
            allpasses[i].buffer.assign(
                static_cast<size_t>(std::lround((kAllpassTuning[i] + spread) * scale)), 0.0f);
    }
    void Clear() {
        for (auto& c : combs) {
            std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
            c.store = 0;
        }
        for (auto& a : allpasses) std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
    }
    // Eight combs run in parallel on the same input, and their sum passes through the four
    // allpasses in series.
    float Process(float input, float feedback, float damp1, float damp2) {
        float out = 0;
        for (auto& c : combs) out += c.Process(input, feedback, damp1, damp2);
        for (auto& a : allpasses) out = a.Process(out);
        return out;
    }
};

class Freeverb final : public audio::FxUnit {
public:
    explicit Freeverb(const audio::FxContext& context) : channels_(std::max(1, context.channels)) {
        const double scale = context.sample_rate > 0 ? context.sample_rate / 44100.0 : 1.0;
        // Channels are reverberated in pairs (left tank, right tank); an odd last one alone.
        pairs_.resize(static_cast<size_t>((channels_ + 1) / 2));
        // Five channels give three pairs; the last pair's right tank is sized, but Process runs
        // only the left tank for a lone channel.
        for (auto& pair : pairs_) {
            pair.left.Size(scale, 0);
            pair.right.Size(scale, kStereoSpread);
        }
        // Derives the coefficients from the default FreeverbParams, so the unit works before any
        // SetParameters.
        Update();
    }

    bool SetParameters(const void* params) override {
        const auto& p = *static_cast<const FreeverbParams*>(params);
        // Any value out of range or not finite rejects the whole record and keeps the previous
        // one; mode and channel are taken as given.
        if (!InRange(p.dry_mix, 0, 1) || !InRange(p.wet_mix, 0, 3) || !InRange(p.room_size, 0, 1) ||
            !InRange(p.damp, 0, 1) || !InRange(p.width, 0, 1))
            return false;
        params_ = p;
        Update();
        return true;
    }
    void GetParameters(void* params) const override {
        *static_cast<FreeverbParams*>(params) = params_;
    }
    void Reset() override {
        for (auto& pair : pairs_) {
            pair.left.Clear();
            pair.right.Clear();
        }
    }

    void Process(float* samples, int64_t frames, int channels) override {
        // A block with a channel count other than the one the unit was created for is left
        // untouched.
        if (channels != channels_) return;
        for (int first = 0, p = 0; first < channels; first += 2, ++p) {
            const bool stereo = first + 1 < channels;
            const bool use_left = ChannelSelected(params_.channel, first);
            const bool use_right = stereo && ChannelSelected(params_.channel, first + 1);
            // A pair with neither channel selected is skipped, so its tanks neither take input nor
            // decay until it is selected again.
            if (!use_left && !use_right) continue;
            FreeverbTank& left = pairs_[p].left;
            FreeverbTank& right = pairs_[p].right;
            for (int64_t i = 0; i < frames; ++i) {
                float* frame = samples + i * channels + first;
                const float in_l = frame[0];
                const float in_r = stereo ? frame[1] : in_l;
                // Both tanks of a pair get the same summed input; a lone channel counts twice, as
                // in_l + in_l.
                const float input = (in_l + in_r) * gain_;
                const float out_l = left.Process(input, feedback_, damp1_, damp2_);
                if (!stereo) {
                    // wet1_ + wet2_ equals wet_mix for any width, so a lone channel gets the full
                    // wet level.
                    frame[0] = out_l * (wet1_ + wet2_) + in_l * params_.dry_mix;
                    continue;
                }
                // Both tanks run whenever either channel is selected, so an unselected side stays
                // dry while both tails keep evolving.
                const float out_r = right.Process(input, feedback_, damp1_, damp2_);
                // Width 1 gives wet1_ = wet_mix and wet2_ = 0, keeping the tanks apart; width 0
                // gives both wet_mix/2, the same wet signal on both sides.
                if (use_left) frame[0] = out_l * wet1_ + out_r * wet2_ + in_l * params_.dry_mix;
                if (use_right) frame[1] = out_r * wet1_ + out_l * wet2_ + in_r * params_.dry_mix;
            }
        }
    }

private:
    void Update() {
        // Freeze sets feedback 1, damping 0 and input gain 0, so the stored tail recirculates
        // without loss and new input is ignored.
        const bool freeze = (params_.mode & kFreeverbFreeze) != 0;
        wet1_ = params_.wet_mix * (params_.width / 2 + 0.5f);
        wet2_ = params_.wet_mix * ((1 - params_.width) / 2);
        feedback_ = freeze ? 1.0f : params_.room_size * kScaleRoom + kOffsetRoom;
        damp1_ = freeze ? 0.0f : params_.damp * kScaleDamp;
        damp2_ = 1 - damp1_;
        gain_ = freeze ? 0.0f : kFixedGain;
    }

    struct Pair {
        FreeverbTank left, right;
    };
    int channels_;
    std::vector<Pair> pairs_;
    FreeverbParams params_;
    float wet1_ = 0, wet2_ = 0, feedback_ = 0, damp1_ = 0, damp2_ = 0, gain_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Feedback delay network: eight lines mixed by a normalised Hadamard matrix (lossless), each
// line closed by its decay gain and a one-pole low-pass that sets the high-frequency decay.

constexpr int kLines = 8;
// Eight distinct line lengths in ms; buffers are sized from these, and density can only shorten
// the lines, down to half.
constexpr std::array<double, kLines> kLineMs = {29.7, 37.1, 41.1, 43.7, 47.3, 53.9, 59.3, 67.1};
constexpr std::array<double, 4> kDiffuserMs = {3.1, 7.3, 3.7, 8.9};  // left 2, right 2

// Circular delay whose active length may be shorter than its buffer, so Configure can shorten it
// without reallocating; length must stay between 1 and buffer.size(). Read returns the sample
// written `length` writes ago.
struct DelayLine {
    std::vector<float> buffer;
    size_t length = 1;
    size_t position = 0;
    float Read() const { return buffer[position]; }
    void Write(float value) {
        buffer[position] = value;
        if (++position >= length) position = 0;
    }
    void Clear() {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        position = 0;
    }
};

class FdnCore {
public:
    void Allocate(int sample_rate) {
        rate_ = sample_rate > 0 ? sample_rate : 44100;
        for (int i = 0; i < kLines; ++i) {
            // Two spare samples beyond the full length; Configure never lets a line grow past its
            // buffer.
            lines_[i].buffer.assign(static_cast<size_t>(kLineMs[i] * rate_ / 1000.0) + 2, 0.0f);
            lines_[i].length = lines_[i].buffer.size();
        }
        for (size_t i = 0; i < diffusers_.size(); ++i) {
            diffusers_[i].buffer.assign(static_cast<size_t>(kDiffuserMs[i] * rate_ / 1000.0) + 1,
                                        0.0f);
            diffusers_[i].length = diffusers_[i].buffer.size();
        }
    }

    // `density` and `diffusion` 0..1; `hf_ratio` is the high-frequency decay time over the
    // decay time, at `hf_reference` Hz (above 1 is taken as 1).
    void Configure(double decay_seconds, double hf_ratio, double hf_reference, double diffusion,
                   double density) {
        // The clamps keep the divisions below away from zero and cap hf_ratio at 1, so high
        // frequencies never decay slower than the rest.
        decay_seconds = std::max(decay_seconds, 1e-6);
        hf_ratio = std::clamp(hf_ratio, 1e-3, 1.0);
        // Density 0..1 scales every line to 50..100 % of its nominal length.
        const double scale = 0.5 + 0.5 * std::clamp(density, 0.0, 1.0);
        for (int i = 0; i < kLines; ++i) {
            DelayLine& line = lines_[i];
            const size_t length = std::max<size_t>(
                1, static_cast<size_t>(std::lround(kLineMs[i] * scale * rate_ / 1000.0)));
            if (length != line.length) {
                // Position is reduced modulo the new length so that reads stay inside it; samples
                // past it are no longer used.
                line.length = std::min(length, line.buffer.size());
                line.position %= line.length;
            }
            const double seconds = static_cast<double>(line.length) / rate_;
            // Gain per pass for -60 dB after decay_seconds is 10^(-3·t/T); a 29.7 ms line with T =
            // 1.49 s gives 10^(-0.0598), about 0.871.
            const double dc = std::pow(10.0, -3.0 * seconds / decay_seconds);
            // The same at the high-frequency decay time T·hf_ratio, so hf/dc is at most 1; at
            // hf_ratio 1 it is exactly 1, for which OnePoleForGain gives 0, no filtering.
            const double hf = std::pow(10.0, -3.0 * seconds / (decay_seconds * hf_ratio));
            gain_[i] = static_cast<float>(dc);
            // A one-pole filter matched to a tiny ratio at the reference would also silence
            // the middle of the spectrum; at most 20 dB per pass keeps the tail dark but alive.
            pole_[i] =
                static_cast<float>(OnePoleForGain(std::max(hf / dc, 0.1), hf_reference, rate_));
        }
        // Diffuser coefficient from 0 to 0.7; at 0 the diffusers are plain delays.
        diffusion_ = static_cast<float>(0.7 * std::clamp(diffusion, 0.0, 1.0));
    }

    void Clear() {
        for (auto& line : lines_) line.Clear();
        for (auto& d : diffusers_) d.Clear();
        lowpass_.fill(0.0f);
    }

    void Process(float in_l, float in_r, float& out_l, float& out_r) {
        in_l = Diffuse(Diffuse(in_l, diffusers_[0]), diffusers_[1]);
        in_r = Diffuse(Diffuse(in_r, diffusers_[2]), diffusers_[3]);
        std::array<float, kLines> v;
        float left = 0, right = 0;
        for (int i = 0; i < kLines; ++i) {
            // Each line's output is low-passed by pole_ and then scaled by gain_, which together
            // set its loss per pass at high frequencies and overall.
            lowpass_[i] = Undenormal((1 - pole_[i]) * lines_[i].Read() + pole_[i] * lowpass_[i]);
            v[i] = gain_[i] * lowpass_[i];
            // Left and right sum the same lines with different sign patterns (bits 0 and 1 of the
            // index), giving two decorrelated outputs.
            left += (i & 1) ? -v[i] : v[i];
            right += (i & 2) ? -v[i] : v[i];
        }
        // Fast Walsh–Hadamard transform, scaled to stay orthogonal.
        for (int span = 1; span < kLines; span <<= 1)
            for (int i = 0; i < kLines; i += 2 * span)
                for (int j = i; j < i + span; ++j) {
                    const float a = v[j], b = v[j + span];
                    v[j] = a + b;
                    v[j + span] = a - b;
                }
        // The three butterfly stages multiply the vector's length by sqrt(8); this factor restores
        // it, so only gain_ and the low-pass take energy out of the loop.
        constexpr float kNorm = 0.35355339f;  // 1/sqrt(8)
        // Even lines take the left input and odd lines the right, added after the mix and without
        // the normalisation.
        for (int i = 0; i < kLines; ++i) lines_[i].Write(v[i] * kNorm + ((i & 1) ? in_r : in_l));
        out_l = left * kNorm;
        out_r = right * kNorm;
    }

private:
    // Schroeder allpass with coefficient diffusion_: w = x + g·d is stored and d − g·w is
    // returned.
    float Diffuse(float x, DelayLine& d) const {
        const float delayed = d.Read();
        const float w = x + diffusion_ * delayed;
        d.Write(Undenormal(w));
        return delayed - diffusion_ * w;
    }

    int rate_ = 44100;
    std::array<DelayLine, kLines> lines_;
    std::array<DelayLine, 4> diffusers_;
    std::array<float, kLines> gain_{};
    std::array<float, kLines> pole_{};
    std::array<float, kLines> lowpass_{};
    float diffusion_ = 0.7f;
};

// Stereo input of a reverb from any channel layout, and the wet signal back onto it: mono is
// fed to both sides and gets their mean; beyond two channels, even channels go left and odd
// channels right.
inline void SplitInput(const float* frame, int channels, float& l, float& r) {
    if (channels == 1) {
        l = r = frame[0];
        return;
    }
    l = r = 0;
    // With six channels, l = c0 + c2 + c4 and r = c1 + c3 + c5, sums rather than means.
    for (int c = 0; c < channels; ++c) (c & 1 ? r : l) += frame[c];
}

inline float WetFor(int channel, int channels, float l, float r) {
    if (channels == 1) return 0.5f * (l + r);
    return channel & 1 ? r : l;
}

class Dx8Reverb final : public audio::FxUnit {
public:
    // Allocates the network for the context's rate (44.1 kHz when not positive) and configures it
    // from the default parameters.
    explicit Dx8Reverb(const audio::FxContext& context) : channels_(std::max(1, context.channels)) {
        core_.Allocate(context.sample_rate);
        Update();
    }
    bool SetParameters(const void* params) override {
        const auto& p = *static_cast<const Dx8ReverbParams*>(params);
        if (!InRange(p.in_gain, -96, 0) || !InRange(p.reverb_mix, -96, 0) ||
            !InRange(p.reverb_time, 0.001f, 3000) || !InRange(p.high_freq_rt_ratio, 0.001f, 0.999f))
            return false;
        params_ = p;
        Update();
        return true;
    }
    void GetParameters(void* params) const override {
        *static_cast<Dx8ReverbParams*>(params) = params_;
    }
    void Reset() override { core_.Clear(); }
    void Process(float* samples, int64_t frames, int channels) override {
        if (channels != channels_) return;
        for (int64_t i = 0; i < frames; ++i) {
            float* frame = samples + i * channels;
            float l, r, wl, wr;
            SplitInput(frame, channels, l, r);
            core_.Process(l * in_gain_, r * in_gain_, wl, wr);
            // The dry signal is scaled by in_gain as well, and the wet signal is added at
            // reverb_mix; with both at 0 dB the output is the input plus the full wet signal.
            for (int c = 0; c < channels; ++c)
                frame[c] = frame[c] * in_gain_ + WetFor(c, channels, wl, wr) * wet_;
        }
    }

private:
    static constexpr double kHfReference = 5000.0;
    void Update() {
        // dB to linear: -6 dB gives about 0.50 and -96 dB about 1.6e-5.
        in_gain_ = static_cast<float>(std::pow(10.0, params_.in_gain / 20.0));
        wet_ = static_cast<float>(std::pow(10.0, params_.reverb_mix / 20.0));
        // reverb_time is in ms, so 1000 gives a 1 s decay; diffusion and density stay at their
        // maxima, and the HF ratio is measured at a fixed 5 kHz.
        core_.Configure(params_.reverb_time / 1000.0, params_.high_freq_rt_ratio, kHfReference, 1.0,
                        1.0);
    }
    int channels_;
    FdnCore core_;
    Dx8ReverbParams params_;
    float in_gain_ = 1, wet_ = 1;
};

// The I3DL2 model: the direct sound, early reflections (a tapped delay from `reflections_delay`)
// and late reverberation (the network, from `reflections_delay + reverb_delay`), both at the
// room level and through the room's high-frequency filter.
class I3dl2Reverb final : public audio::FxUnit {
public:
    explicit I3dl2Reverb(const audio::FxContext& context)
        : channels_(std::max(1, context.channels)),
          rate_(context.sample_rate > 0 ? context.sample_rate : 44100) {
        // Longest reach: reflections 0.3 s, then the reverb 0.1 s after, or the last tap.
        const size_t length = static_cast<size_t>((0.3 + 0.1 + kTapMs.back() / 1000.0) * rate_) + 2;
        // At 48 kHz, 0.4197·48000 = 20145.6 truncates to 20145, plus 2 gives 20147 samples, more
        // than the farthest tap (15346) or the late read (19200).
        pre_l_.assign(length, 0.0f);
        pre_r_.assign(length, 0.0f);
        core_.Allocate(rate_);
        Update();
    }
    bool SetParameters(const void* params) override {
        const auto& p = *static_cast<const I3dl2ReverbParams*>(params);
        // Each field must lie in its range (levels as integers, the rest also finite);
        // room_rolloff_factor is checked but Update does not use it.
        if (p.room < -10000 || p.room > 0 || p.room_hf < -10000 || p.room_hf > 0 ||
            !InRange(p.room_rolloff_factor, 0, 10) || !InRange(p.decay_time, 0.1f, 20) ||
            !InRange(p.decay_hf_ratio, 0.1f, 2) || p.reflections < -10000 || p.reflections > 1000 ||
            !InRange(p.reflections_delay, 0, 0.3f) || p.reverb < -10000 || p.reverb > 2000 ||
            !InRange(p.reverb_delay, 0, 0.1f) || !InRange(p.diffusion, 0, 100) ||
            !InRange(p.density, 0, 100) || !InRange(p.hf_reference, 20, 20000))
            return false;
        params_ = p;
        Update();
        return true;
    }
    void GetParameters(void* params) const override {
        *static_cast<I3dl2ReverbParams*>(params) = params_;
    }
    void Reset() override {
        core_.Clear();
        std::fill(pre_l_.begin(), pre_l_.end(), 0.0f);
        std::fill(pre_r_.begin(), pre_r_.end(), 0.0f);
        hf_l_ = hf_r_ = 0;
    }
    void Process(float* samples, int64_t frames, int channels) override {
        if (channels != channels_) return;
        const size_t size = pre_l_.size();
        for (int64_t i = 0; i < frames; ++i) {
            float* frame = samples + i * channels;
            float l, r;
            SplitInput(frame, channels, l, r);
            // The room's HF low-pass filters the input once, so both reflections and tail pass
            // through it.
            hf_l_ = Undenormal((1 - room_pole_) * l + room_pole_ * hf_l_);
            hf_r_ = Undenormal((1 - room_pole_) * r + room_pole_ * hf_r_);
            pre_l_[write_] = hf_l_;
            pre_r_[write_] = hf_r_;
            // Index `delay` frames back in the ring; delay 0 is the sample just written, since
            // write_ advances only after the reads.
            auto at = [&](size_t delay) { return (write_ + size - delay) % size; };
            float er_l = 0, er_r = 0;
            for (size_t k = 0; k < kTapMs.size(); ++k) {
                const size_t p = at(tap_[k]);
                // Alternate sides so that the reflections come from both directions.
                er_l += kTapGain[k] * (k & 1 ? pre_r_[p] : pre_l_[p]);
                er_r += kTapGain[k] * (k & 1 ? pre_l_[p] : pre_r_[p]);
            }
            const size_t late = at(late_delay_);
            float wl, wr;
            core_.Process(pre_l_[late], pre_r_[late], wl, wr);
            write_ = (write_ + 1) % size;
            const float out_l = er_l * reflections_ + wl * reverb_;
            const float out_r = er_r * reflections_ + wr * reverb_;
            // The wet signal is added to the frame, so the direct sound passes at unity; a mono
            // frame receives the mean of both sides.
            for (int c = 0; c < channels; ++c) frame[c] += WetFor(c, channels, out_l, out_r);
        }
    }

private:
    static constexpr std::array<double, 6> kTapMs = {0.0, 3.1, 6.7, 10.3, 14.9, 19.7};
    static constexpr std::array<float, 6> kTapGain = {0.62f, 0.50f, 0.43f, 0.37f, 0.31f, 0.25f};

    // Millibels to linear amplitude, 10^(mB/2000): -1000 mB gives about 0.316, and 0 gives 1.
    static double FromMillibels(double mb) { return std::pow(10.0, mb / 2000.0); }
    void Update() {
        const double room = FromMillibels(params_.room);
        // Reflection and reverb levels both include the room level: room -1000 and reverb 200 give
        // 0.316·1.259, about 0.398.
        reflections_ = static_cast<float>(room * FromMillibels(params_.reflections));
        reverb_ = static_cast<float>(room * FromMillibels(params_.reverb));
        // room_hf 0 mB gives ratio 1 and pole 0, leaving the input unfiltered.
        room_pole_ = static_cast<float>(
            OnePoleForGain(FromMillibels(params_.room_hf), params_.hf_reference, rate_));
        const double first = params_.reflections_delay * rate_;
        for (size_t k = 0; k < kTapMs.size(); ++k)
            tap_[k] = static_cast<size_t>(std::lround(first + kTapMs[k] * rate_ / 1000.0));
        late_delay_ = static_cast<size_t>(
            std::lround((params_.reflections_delay + params_.reverb_delay) * rate_));
        // Diffusion and density are percentages, turned into 0..1 for the network.
        core_.Configure(params_.decay_time, params_.decay_hf_ratio, params_.hf_reference,
                        params_.diffusion / 100.0, params_.density / 100.0);
    }

    int channels_;
    int rate_;
    FdnCore core_;
    I3dl2ReverbParams params_;
    std::vector<float> pre_l_, pre_r_;  // room-filtered input, for reflections and the tail
    size_t write_ = 0;
    std::array<size_t, 6> tap_{};
    size_t late_delay_ = 0;
    float reflections_ = 0, reverb_ = 0, room_pole_ = 0, hf_l_ = 0, hf_r_ = 0;
};

}  // namespace

std::unique_ptr<audio::FxUnit> MakeFreeverb(const audio::FxContext& context) {
    return std::make_unique<Freeverb>(context);
}
std::unique_ptr<audio::FxUnit> MakeDx8Reverb(const audio::FxContext& context) {
    return std::make_unique<Dx8Reverb>(context);
}
std::unique_ptr<audio::FxUnit> MakeI3dl2Reverb(const audio::FxContext& context) {
    return std::make_unique<I3dl2Reverb>(context);
}

}  // namespace lumen::effects::detail
