/*
 * Implements the two stereo DSPs. ApplyStereoWidth scales the side signal frame by frame. For
 * negative amounts CenterCancelProcessor blends each channel towards the mid signal. For positive
 * amounts it runs a Hann-windowed short-time transform with hop H. Process collects input and
 * calls Analyse whenever N frames are held, then keeps the last N − H. It plays the overlap-add
 * ring out as Analyse makes hops available.
 */
#include "effects/dsp_stages.h"

#include <algorithm>
#include <cmath>

#include "effects/fft.h"

namespace lumen::effects {

void ApplyStereoWidth(float* stereo, int64_t frames, float width) {
    for (int64_t i = 0; i < frames; ++i) {
        float& l = stereo[2 * i];
        float& r = stereo[2 * i + 1];
        // Width 1 leaves l = mid + (l − r) / 2 unchanged, width 0 sets both channels to mid, and
        // width 2 doubles the side.
        const float mid = (l + r) * 0.5f;
        const float side = (l - r) * 0.5f * width;
        l = mid + side;
        r = mid - side;
    }
}

CenterCancelProcessor::CenterCancelProcessor()
    : window_(kFrameSize),
      in_left_(kFrameSize, 0.0f),
      in_right_(kFrameSize, 0.0f),
      out_left_(2 * kFrameSize, 0.0f),
      out_right_(2 * kFrameSize, 0.0f),
      spec_left_(kFrameSize),
      spec_right_(kFrameSize),
      twiddles_(FftTwiddles(kFrameSize)) {
    for (int i = 0; i < kFrameSize; ++i)
        window_[i] = static_cast<float>((1.0 - std::cos(2.0 * M_PI * i / (kFrameSize - 1))) / 2.0);
}

void CenterCancelProcessor::Process(float* stereo, int64_t frames, float a) {
    amount_ = a;
    // Zero returns before touching the buffers, so any held or unread state stays for later.
    if (a == 0) return;
    if (a < 0) {
        // b scales each channel's distance from the mid: a = −1 makes both channels the mid, and a
        // = −0.5 halves the difference.
        const float b = a + 1;
        for (int64_t i = 0; i < frames; ++i) {
            float& l = stereo[2 * i];
            float& r = stereo[2 * i + 1];
            const float g = (l + r) * 0.5f;
            l = (l - g) * b + g;
            r = (r - g) * b + g;
        }
        return;
    }
    const int ola = 2 * kFrameSize;
    for (int64_t i = 0; i < frames; ++i) {
        float& l = stereo[2 * i];
        float& r = stereo[2 * i + 1];
        in_left_[held_] = l;
        in_right_[held_] = r;
        if (++held_ == kFrameSize) {
            Analyse();
            std::copy(in_left_.begin() + kHop, in_left_.end(), in_left_.begin());
            std::copy(in_right_.begin() + kHop, in_right_.end(), in_right_.begin());
            // Keeping N − H frames means the next Analyse comes after H more frames and overlaps
            // this one by three quarters.
            held_ = kFrameSize - kHop;
        }
        if (available_ > 0) {
            l = out_left_[read_];
            r = out_right_[read_];
            out_left_[read_] = out_right_[read_] = 0;
            read_ = (read_ + 1) % ola;
            --available_;
        } else {
            // Silence until the first Analyse, so the first 4096 frames after creation come out as
            // zero; each Analyse then releases H frames.
            l = r = 0;
        }
    }
}

namespace {

float Magnitude(std::complex<float> z) {
    return std::sqrt(z.real() * z.real() + z.imag() * z.imag());
}

std::complex<float> Unit(std::complex<float> z) {
    const float m = Magnitude(z);
    return m > 0 ? z / m : std::complex<float>(1.0f, 0.0f);
}

}  // namespace

void CenterCancelProcessor::Analyse() {
    const int n = kFrameSize;
    for (int i = 0; i < n; ++i) {
        spec_left_[i] = {in_left_[i] * window_[i], 0.0f};
        spec_right_[i] = {in_right_[i] * window_[i], 0.0f};
    }
    Fft(spec_left_.data(), n, false, twiddles_);
    Fft(spec_right_.data(), n, false, twiddles_);
    const float strength = std::fabs(amount_);
    for (int k = 0; k <= n / 2; ++k) {
        const std::complex<float> lk = spec_left_[k], rk = spec_right_[k];
        const std::complex<float> m = (lk + rk) * 0.5f;
        const std::complex<float> s = (lk - rk) * 0.5f;
        const float am = Magnitude(m), as = Magnitude(s);
        // Near-silent bins are left as they were, which are already conjugate-symmetric.
        if (am + as < 1e-10f) continue;
        const float ratio = am / (am + as + 1e-10f);
        // cos(arg L − arg R), the wrap into [−π, π] not mattering to a cosine, taken from the
        // unit vectors (the argument of 0 being 0) instead of two arctangents per bin.
        const std::complex<float> ul = Unit(lk), ur = Unit(rk);
        const float cos_phase = ul.real() * ur.real() + ul.imag() * ur.imag();
        // Mid is removed fully where the channels are in phase and all mid (cos 1, ratio 1,
        // strength 1 give g = 0), and it is kept where side dominates or phases oppose.
        const float g =
            std::max(0.0f, 1.0f - (0.3f * (0.5f * cos_phase + 0.5f) + 0.7f * ratio) * strength);
        spec_left_[k] = g * m + s;
        spec_right_[k] = g * m - s;
        if (k > 0 && k < n / 2) {
            spec_left_[n - k] = std::conj(spec_left_[k]);
            spec_right_[n - k] = std::conj(spec_right_[k]);
        }
    }
    Fft(spec_left_.data(), n, true, twiddles_);
    Fft(spec_right_.data(), n, true, twiddles_);
    // For N = 4096 and H = 1024 this is 1 / (4 · 0.5) = 0.5.
    constexpr float kScale = 1.0f / ((static_cast<float>(n) / kHop) * 0.5f);
    const int ola = 2 * n;
    for (int i = 0; i < n; ++i) {
        // Sample i lands i places after the next one to be read; the ring of 2N holds unread
        // output plus the new frame.
        const int at = (read_ + i) % ola;
        out_left_[at] += spec_left_[i].real() * window_[i] * kScale;
        out_right_[at] += spec_right_[i].real() * window_[i] * kScale;
    }
    available_ += kHop;
}

}  // namespace lumen::effects
