/*
 * Speeds audio up unevenly, faster through pauses and steady sounds and slower through changing
 * ones, while the overall stretch stays near a target. Each hop of sample_rate/100 frames is
 * downmixed by TensionAnalyzer, which measures its energy and its change in log spectrum over the
 * speech band and marks pauses. RetentionFor turns those measurements into a weight, and
 * NonlinearSpeedup queues hops in a ring with lookahead so that PlanSpeed can see neighbouring
 * hops on both sides. The caller alternates Push and Next, calls Finish to flush the last short
 * hop, and calls Reset between streams.
 */
#include "tempo/nonlinear_speedup.h"

#include <kiss_fft.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lumen::tempo {

namespace {

constexpr float kSilenceFloorDb = -60.0f;   // below this a hop is a pause whatever the level
constexpr float kPauseBelowPeakDb = 30.0f;  // or this far under the speech level
constexpr float kPeakReleaseDb = 0.05f;     // per hop: 5 dB/s
constexpr float kSpeechBandHz = 5000.0f;
constexpr float kSpectralRangeDb = 50.0f;  // bins further down than this count as the floor
constexpr float kFluxEma = 0.02f;          // about 0.5 s
constexpr float kMaxSpeedStep = 1.25f;     // hop to hop, so the speed glides
constexpr double kDebtSeconds = 0.1;       // output excess that doubles the correction

// The 1e-12 keeps zero power finite: silence gives -120 dB, the same value Reset gives the peak.
float ToDb(double power) {
    return static_cast<float>(10.0 * std::log10(power + 1e-12));
}

}  // namespace

float RetentionFor(const HopFeatures& features) {
    if (features.silent) return 0.3f;
    return 0.5f + 0.5f * std::clamp(features.tension, 0.0f, 1.0f);
}

// At 44100 Hz the hop is 441 frames, and the FFT size doubles from 64 up to 1024, the first size
// at least 2 × 441. The band is then 5000 × 1024 / 44100, which truncates to 116 bins, kept within
// [4, 512].
TensionAnalyzer::TensionAnalyzer(int sample_rate, int channels)
    : channels_(std::max(1, channels)), hop_(std::max(1, sample_rate / 100)) {
    fft_size_ = 64;
    while (fft_size_ < 2 * hop_) fft_size_ *= 2;
    bins_ = std::clamp(static_cast<int>(kSpeechBandHz * fft_size_ / std::max(1, sample_rate)), 4,
                       fft_size_ / 2);
    // The second argument 0 asks kiss_fft for a forward transform.
    fft_ = kiss_fft_alloc(fft_size_, 0, nullptr, nullptr);
    window_.resize(fft_size_);
    for (int i = 0; i < fft_size_; ++i) {
        // Hann window over the whole FFT length.
        window_[i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * i / fft_size_);
    }
    history_.assign(fft_size_, 0.0f);
    // The buffers hold interleaved re/im pairs, hence 2 × fft_size, and they are reinterpreted as
    // kiss_fft_cpx when transformed.
    fft_in_.assign(2 * fft_size_, 0.0f);
    fft_out_.assign(2 * fft_size_, 0.0f);
    log_spectrum_.assign(bins_, 0.0f);
    previous_log_spectrum_.assign(bins_, 0.0f);
}

TensionAnalyzer::~TensionAnalyzer() {
    if (fft_ != nullptr) kiss_fft_free(fft_);
}

// Only the state carried from hop to hop is cleared. The FFT buffers and current spectrum are
// fully rewritten by each Analyze.
void TensionAnalyzer::Reset() {
    std::fill(history_.begin(), history_.end(), 0.0f);
    have_previous_ = false;
    peak_db_ = -120.0f;
    mean_flux_ = 0.0f;
    have_flux_ = false;
}

HopFeatures TensionAnalyzer::Analyze(const float* interleaved, int frames) {
    HopFeatures features;
    // More than a hop of input is cut to one hop, so the history shift below never moves by more
    // than the window.
    frames = std::clamp(frames, 0, hop_);
    if (frames == 0 || fft_ == nullptr) return features;

    // The history slides left by the new frames, so it always ends with the newest fft_size mono
    // samples.
    std::memmove(history_.data(), history_.data() + frames, sizeof(float) * (fft_size_ - frames));
    float* fresh = history_.data() + fft_size_ - frames;
    double power = 0.0;
    const float scale = 1.0f / static_cast<float>(channels_);
    for (int i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels_; ++c) sum += interleaved[i * channels_ + c];
        fresh[i] = sum * scale;
        power += static_cast<double>(fresh[i]) * fresh[i];
    }
    // Mean power of the new frames only, not of the whole window.
    features.energy_db = ToDb(power / frames);

    // Log power spectrum of the last window, speech band only.
    for (int i = 0; i < fft_size_; ++i) {
        fft_in_[2 * i] = history_[i] * window_[i];
        fft_in_[2 * i + 1] = 0.0f;
    }
    kiss_fft(fft_, reinterpret_cast<const kiss_fft_cpx*>(fft_in_.data()),
             reinterpret_cast<kiss_fft_cpx*>(fft_out_.data()));
    const double norm = 4.0 / (static_cast<double>(fft_size_) * fft_size_);
    float top = -200.0f;
    for (int b = 0; b < bins_; ++b) {
        // Bin 0 (DC) is skipped, so the band is bins 1 to bins_.
        const double re = fft_out_[2 * (b + 1)];
        const double im = fft_out_[2 * (b + 1) + 1];
        log_spectrum_[b] = ToDb((re * re + im * im) * norm);
        top = std::max(top, log_spectrum_[b]);
    }
    float previous_top = -200.0f;
    if (have_previous_) {
        for (float v : previous_log_spectrum_) previous_top = std::max(previous_top, v);
    }

    // Spectral change: new or vanished partials, a moving formant, an onset.
    if (have_previous_) {
        // Bins more than 50 dB under the louder of the two spectra are raised to that floor, so
        // flicker in the noise does not count as change.
        const float floor_db = std::max(top, previous_top) - kSpectralRangeDb;
        double sum = 0.0;
        for (int b = 0; b < bins_; ++b) {
            const float now = std::max(log_spectrum_[b], floor_db);
            const float before = std::max(previous_log_spectrum_[b], floor_db);
            sum += std::fabs(now - before);
        }
        // Mean absolute dB change per bin.
        features.flux = static_cast<float>(sum / bins_);
    }
    // After the swap, the previous spectrum is this hop's, and log_spectrum_ holds stale values
    // that the next hop overwrites.
    previous_log_spectrum_.swap(log_spectrum_);
    have_previous_ = true;

    // The speech level jumps up at once and sinks slowly; pauses are measured against it.
    peak_db_ = std::max(features.energy_db, peak_db_ - kPeakReleaseDb);
    // With the peak at -20 dB, a hop at -55 dB counts as a pause because it is more than 30 dB
    // under the peak, even though it is above -60 dB.
    features.silent =
        features.energy_db < kSilenceFloorDb || features.energy_db < peak_db_ - kPauseBelowPeakDb;
    // Pauses neither move the mean flux nor get a tension.
    if (features.silent) return features;

    // The first non-silent hop seeds the average instead of decaying toward it from zero.
    if (!have_flux_) {
        mean_flux_ = features.flux;
        have_flux_ = true;
    } else {
        mean_flux_ += kFluxEma * (features.flux - mean_flux_);
    }
    const float flux_part =
        mean_flux_ > 1e-6f ? std::clamp(features.flux / (2.0f * mean_flux_), 0.0f, 1.0f) : 0.5f;
    const float loud_part =
        std::clamp((features.energy_db - (peak_db_ - 25.0f)) / 25.0f, 0.0f, 1.0f);
    features.tension = 0.7f * flux_part + 0.3f * loud_part;
    return features;
}

// The ring holds the hop being played plus kLookahead hops after it, each one hop of interleaved
// samples.
NonlinearSpeedup::NonlinearSpeedup(int sample_rate, int channels)
    : analyzer_(sample_rate, channels),
      channels_(std::max(1, channels)),
      sample_rate_(std::max(1, sample_rate)) {
    const int hop_samples = analyzer_.HopFrames() * channels_;
    ring_.resize(kLookahead + 1);
    for (auto& slot : ring_) slot.samples.assign(hop_samples, 0.0f);
    partial_.assign(hop_samples, 0.0f);
    played_.assign(hop_samples, 0.0f);
    past_.assign(kHistory, 0.0f);
}

void NonlinearSpeedup::Reset() {
    analyzer_.Reset();
    head_ = 0;
    count_ = 0;
    partial_frames_ = 0;
    finishing_ = false;
    past_next_ = 0;
    past_count_ = 0;
    past_sum_ = 0.0f;
    last_retention_ = 1.0f;
    debt_ = 0.0;
    last_speed_ = 0.0f;
}

void NonlinearSpeedup::Enqueue(int frames, const HopFeatures* features) {
    // The tail slot is head + count in ring order; callers only enqueue when a slot is free.
    Slot& slot = ring_[(head_ + count_) % ring_.size()];
    std::memcpy(slot.samples.data(), partial_.data(), sizeof(float) * frames * channels_);
    slot.frames = frames;
    // The short final hop has no analysis, so it reuses the last hop's retention.
    slot.retention = features != nullptr ? RetentionFor(*features) : last_retention_;
    last_retention_ = slot.retention;
    ++count_;
}

// Takes frames only while the ring has a free slot and returns how many it took; the caller must
// offer the rest again after Next frees a slot. With a hop of 441 and 400 frames pending, pushing
// 100 frames completes one hop with 41 and starts the next with 59.
int NonlinearSpeedup::Push(const float* interleaved, int frames) {
    const int hop = analyzer_.HopFrames();
    int taken = 0;
    while (taken < frames && count_ < static_cast<int>(ring_.size())) {
        const int piece = std::min(hop - partial_frames_, frames - taken);
        std::memcpy(partial_.data() + partial_frames_ * channels_,
                    interleaved + static_cast<size_t>(taken) * channels_,
                    sizeof(float) * piece * channels_);
        partial_frames_ += piece;
        taken += piece;
        if (partial_frames_ == hop) {
            const HopFeatures features = analyzer_.Analyze(partial_.data(), hop);
            Enqueue(hop, &features);
            partial_frames_ = 0;
        }
    }
    return taken;
}

int NonlinearSpeedup::PendingFrames() const {
    int frames = partial_frames_;
    for (int i = 0; i < count_; ++i) frames += ring_[(head_ + i) % ring_.size()].frames;
    return frames;
}

void NonlinearSpeedup::Finish() {
    finishing_ = true;
}

bool NonlinearSpeedup::Next(Hop* hop) {
    // On Finish, the leftover partial hop is queued once a slot is free.
    if (finishing_ && partial_frames_ > 0 && count_ < static_cast<int>(ring_.size())) {
        Enqueue(partial_frames_, nullptr);
        partial_frames_ = 0;
    }
    // Normally a hop is released only when kLookahead hops stand behind it, so PlanSpeed sees the
    // future. After Finish, the queue drains to the end.
    const bool ready = count_ > kLookahead || (finishing_ && count_ > 0);
    if (!ready) return false;

    const Slot& slot = ring_[head_];
    const float speed = PlanSpeed(slot.frames);
    // The samples are copied out so that later Pushes may reuse the slot while the caller still
    // holds hop->samples, which stays valid until the next Next.
    std::memcpy(played_.data(), slot.samples.data(), sizeof(float) * slot.frames * channels_);
    hop->samples = played_.data();
    hop->frames = slot.frames;
    hop->speed = speed;

    // The hop joins the past of the running average.
    if (past_count_ == kHistory)
        past_sum_ -= past_[past_next_];
    else
        ++past_count_;
    // Circular record of the last kHistory retentions, with a running sum for the mean.
    past_[past_next_] = slot.retention;
    past_sum_ += slot.retention;
    past_next_ = (past_next_ + 1) % kHistory;

    head_ = (head_ + 1) % static_cast<int>(ring_.size());
    --count_;
    return true;
}

float NonlinearSpeedup::PlanSpeed(int hop_frames) {
    const float target = std::clamp(target_speed_, lowest_speed_, highest_speed_);
    // Without strength, or when not speeding up, every hop gets the plain target.
    if (strength_ <= 0.0f || target <= 1.0f) {
        last_speed_ = target;
        return target;
    }
    const int size = static_cast<int>(ring_.size());
    auto queued = [&](int i) { return ring_[(head_ + i) % size].retention; };
    auto past = [&](int back) {  // 1 = the hop played last
        return past_[(past_next_ - back + kHistory) % kHistory];
    };

    // Retention smoothed over five hops, so one odd hop does not make the speed jump.
    static constexpr float kWeights[5] = {1.0f, 2.0f, 3.0f, 2.0f, 1.0f};
    float weighted = 0.0f;
    float weights = 0.0f;
    // Weights 1-2-3-2-1 over two past hops, the head hop (k = 0) and two queued ones. Missing
    // neighbours are skipped. The head always exists because Next only plans when count_ > 0, so
    // the divisor is never zero.
    for (int k = -2; k <= 2; ++k) {
        float value;
        if (k < 0) {
            if (-k > past_count_) continue;
            value = past(-k);
        } else {
            if (k >= count_) continue;
            value = queued(k);
        }
        weighted += kWeights[k + 2] * value;
        weights += kWeights[k + 2];
    }
    const float retention = weighted / weights;

    float sum = past_sum_;
    for (int i = 0; i < count_; ++i) sum += queued(i);
    // Mean retention over the remembered past and everything still queued.
    const float mean = sum / static_cast<float>(past_count_ + count_);

    // With target 2, mean 0.6 and a pause at 0.3, the speed is 4. A strength of 0.5 then bends it
    // to 2 × √2 ≈ 2.83.
    double speed = target * mean / retention;
    speed = target * std::pow(speed / target, static_cast<double>(strength_));
    // Keep the long-run length right: what was planned beyond a uniform stretch is won back.
    const double debt_scale = kDebtSeconds * sample_rate_;
    // Debt is counted in output frames beyond a uniform stretch. Debt worth 0.1 s would double the
    // speed, but the factor is held within [0.5, 1.33].
    speed *= std::clamp(1.0 + debt_ / debt_scale, 0.5, 1.33);
    // While speeding up nothing is slowed below the original; pauses go at most 4× the target.
    speed = std::clamp(speed, std::max<double>(1.0, lowest_speed_),
                       std::min<double>(4.0 * target, highest_speed_));
    // Each hop may change the speed by at most a factor of 1.25. The first hop after Reset has no
    // previous speed and is not limited.
    if (last_speed_ > 0.0f) {
        speed = std::clamp(speed, static_cast<double>(last_speed_) / kMaxSpeedStep,
                           static_cast<double>(last_speed_) * kMaxSpeedStep);
    }
    last_speed_ = static_cast<float>(speed);
    // 441 frames at 2.5 instead of 2 add 176.4 − 220.5 = −44.1 to the debt, so later hops are
    // slowed a little to make up.
    debt_ += hop_frames / speed - hop_frames / static_cast<double>(target);
    return last_speed_;
}

}  // namespace lumen::tempo
