// Speech-aware speed profile for the speech speed-up kit. Every 10 ms hop of input is rated:
// how loud it is, how much its spectrum changed since the previous hop (KISS FFT) and whether
// it is a pause. Pauses and steady vowels get a higher local speed than transitions and
// stressed onsets, the profile is smoothed, and it is scaled so that on average the output is
// as long as a uniform stretch at the requested speed would make it (after MACH1: compress
// what carries little information the most).
#pragma once

#include <cstdint>
#include <vector>

struct kiss_fft_state;

namespace lumen::tempo {

struct HopFeatures {
    float energy_db = -120.0f;  // mean square of the mono mix, dBFS
    float flux = 0.0f;          // mean absolute change of the log spectrum, dB per bin
    bool silent = true;         // a pause (or near-silent noise)
    float tension = 0.0f;       // 0 = steady or unimportant, 1 = transition or stressed
};

// How much of a hop's duration is worth keeping, relative to others; pauses keep least.
float RetentionFor(const HopFeatures& features);

class TensionAnalyzer {
public:
    TensionAnalyzer(int sample_rate, int channels);
    ~TensionAnalyzer();
    TensionAnalyzer(const TensionAnalyzer&) = delete;
    TensionAnalyzer& operator=(const TensionAnalyzer&) = delete;

    int HopFrames() const { return hop_; }
    int FftSize() const { return fft_size_; }
    // Rates the next hop: `frames` (at most HopFrames()) interleaved frames.
    HopFeatures Analyze(const float* interleaved, int frames);
    void Reset();

private:
    int channels_;
    int hop_;
    int fft_size_;
    int bins_;  // bins looked at: the speech band
    kiss_fft_state* fft_ = nullptr;
    std::vector<float> window_;
    std::vector<float> history_;  // last fft_size_ mono samples
    std::vector<float> fft_in_;   // kiss_fft_cpx pairs
    std::vector<float> fft_out_;
    std::vector<float> log_spectrum_;
    std::vector<float> previous_log_spectrum_;
    bool have_previous_ = false;
    float peak_db_ = -120.0f;  // speech level: fast attack, slow release
    float mean_flux_ = 0.0f;   // typical flux of speech hops
    bool have_flux_ = false;
};

// The look-ahead queue between written input and the stretcher: hops go in, and leave with
// the local speed they are to be played at.
class NonlinearSpeedup {
public:
    NonlinearSpeedup(int sample_rate, int channels);

    // The speed asked for; local speeds average to it. At 1 or below the stretch is uniform.
    void SetTargetSpeed(float speed) { target_speed_ = speed; }
    // 0 = uniform, 1 = full nonlinear profile; in between the profile is softened.
    void SetStrength(float strength) { strength_ = strength; }
    void SetSpeedLimits(float lowest, float highest) {
        lowest_speed_ = lowest;
        highest_speed_ = highest;
    }

    // Takes up to `frames` interleaved frames; fewer when the look-ahead is full and hops
    // must be taken first. Returns the frames taken.
    int Push(const float* interleaved, int frames);

    struct Hop {
        const float* samples = nullptr;  // interleaved; valid until the next Push or Next
        int frames = 0;
        float speed = 1.0f;
    };
    // The next hop ready to play, false when none is (the look-ahead is still filling).
    bool Next(Hop* hop);
    // From now on every queued hop, and the partial one, is ready (end of input).
    void Finish();
    void Reset();

    int HopFrames() const { return analyzer_.HopFrames(); }
    // Frames taken in and not handed out by Next yet.
    int PendingFrames() const;
    int LookaheadHops() const { return kLookahead; }
    // Output frames beyond a uniform stretch so far (negative = shorter): planned, unless the
    // stretcher's real output is measured and given here before each Next.
    double Debt() const { return debt_; }
    void SetMeasuredDebt(double frames) { debt_ = frames; }

private:
    static constexpr int kLookahead = 25;  // 250 ms
    static constexpr int kHistory = 100;   // 1 s of past retentions in the average

    struct Slot {
        std::vector<float> samples;
        int frames = 0;
        float retention = 1.0f;
    };
    float PlanSpeed(int hop_frames);
    void Enqueue(int frames, const HopFeatures* features);

    TensionAnalyzer analyzer_;
    int channels_;
    int sample_rate_;
    float target_speed_ = 1.0f;
    float strength_ = 1.0f;
    float lowest_speed_ = 0.05f;
    float highest_speed_ = 20.0f;

    std::vector<Slot> ring_;  // kLookahead + 1 slots
    int head_ = 0;
    int count_ = 0;
    std::vector<float> partial_;  // the hop being gathered
    int partial_frames_ = 0;
    bool finishing_ = false;

    std::vector<float> past_;  // retentions of played hops, a ring of kHistory
    int past_next_ = 0;
    int past_count_ = 0;
    float past_sum_ = 0.0f;
    float last_retention_ = 1.0f;
    double debt_ = 0.0;
    float last_speed_ = 0.0f;
    std::vector<float> played_;  // the hop handed out by Next
};

}  // namespace lumen::tempo
