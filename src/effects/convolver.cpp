/*
 * Implements uniformly partitioned overlap-add convolution. SetResponse zero-pads each B-frame
 * partition of the response to N, transforms it and swaps the spectra in under the lock. Prepare
 * zeroes the running buffers for a stream. Process collects B frames per channel while mixing in
 * the previous block's output. At each full block, RunBlock stores the input spectrum in the delay
 * ring and sums its products with the P response spectra. All state is shared through lock_, which
 * Process only tries to take.
 */
#include "effects/convolver.h"

#include <algorithm>
#include <cmath>

#include "effects/fft.h"

namespace lumen::effects {

namespace {

constexpr int kB = Convolver::kPartition;
constexpr int kN = Convolver::kFftSize;

}  // namespace

Convolver::Convolver() : twiddles_(FftTwiddles(kN)) {}

bool Convolver::SetResponse(const std::vector<float>& left, const std::vector<float>& right,
                            uint32_t rate, uint32_t channels, const std::filesystem::path& path) {
    // Rejected before any member is touched, so the loaded response and its state stay as they
    // were.
    if (left.empty()) return false;
    const std::vector<float>& second = right.empty() ? left : right;
    const int64_t frames = static_cast<int64_t>(left.size());
    // Ceiling division on the left channel's length: 2500 frames give (2500 + 1023) / 1024 = 3
    // partitions.
    const int partitions = static_cast<int>((frames + kB - 1) / kB);
    std::vector<std::complex<float>> spectra_left(static_cast<size_t>(partitions) * kN);
    std::vector<std::complex<float>> spectra_right(spectra_left.size());
    std::vector<std::complex<float>> work(kN);
    const auto transform = [&](const std::vector<float>& samples, int p,
                               std::vector<std::complex<float>>& spectra) {
        std::fill(work.begin(), work.end(), std::complex<float>());
        const int64_t start = static_cast<int64_t>(p) * kB;
        // The last partition may be short: for 2500 frames, partition 2 takes 452 samples and the
        // rest of the N bins stay zero. A right channel shorter than the left yields count ≤ 0 and
        // so an all-zero partition.
        const int64_t count = std::min<int64_t>(kB, static_cast<int64_t>(samples.size()) - start);
        for (int64_t k = 0; k < count; ++k) work[k] = {samples[start + k], 0.0f};
        Fft(work.data(), kN, false, twiddles_);
        std::copy(work.begin(), work.end(), spectra.begin() + static_cast<ptrdiff_t>(p) * kN);
    };
    for (int p = 0; p < partitions; ++p) {
        transform(left, p, spectra_left);
        transform(second, p, spectra_right);
    }
    // The delay lines are sized here too, so that preparing on the audio thread only clears.
    std::vector<std::complex<float>> delay_left(spectra_left.size());
    std::vector<std::complex<float>> delay_right(spectra_left.size());

    // The transforms and allocations are done before locking, so the audio thread, which only
    // tries the lock, misses the lock only for the swaps. prepared_ is cleared so Process passes
    // sound through until Prepare runs for the new spectra.
    std::lock_guard guard(lock_);
    spectra_left_.swap(spectra_left);
    spectra_right_.swap(spectra_right);
    delay_left_.swap(delay_left);
    delay_right_.swap(delay_right);
    path_ = path;
    response_rate_ = rate;
    response_channels_ = channels;
    response_frames_ = frames;
    partitions_ = partitions;
    loaded_ = true;
    prepared_ = false;
    return true;
}

void Convolver::Prepare(uint32_t rate) {
    std::lock_guard guard(lock_);
    stream_rate_ = rate;
    input_left_.assign(kN, 0.0f);
    input_right_.assign(kN, 0.0f);
    output_left_.assign(kN, 0.0f);
    output_right_.assign(kN, 0.0f);
    work_.assign(kN, {});
    sum_.assign(kN, {});
    const size_t slots = static_cast<size_t>(partitions_) * kN;
    delay_left_.assign(slots, {});
    delay_right_.assign(slots, {});
    // Both indexes restart at 0, so the next block is collected from frame 0 and its spectrum
    // lands in delay slot 0.
    fill_ = 0;
    write_ = 0;
    prepared_ = true;
}

void Convolver::Process(float* stereo, int64_t frames) {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || !prepared_ || !loaded_ || partitions_ <= 0) return;
    // Mix percent becomes a fraction, and gain in dB becomes a linear factor: 0 dB gives 1, and 20
    // dB gives 10.
    const float wet = mix_ / 100.0f;
    const float dry = 1.0f - wet;
    const float g = std::pow(10.0f, gain_ / 20.0f);
    for (int64_t i = 0; i < frames; ++i) {
        float& l = stereo[2 * i];
        float& r = stereo[2 * i + 1];
        input_left_[fill_] = l;
        input_right_[fill_] = r;
        // output_ at fill_ was computed by the previous RunBlock, so the wet signal is one
        // partition behind; right after Prepare it is zero.
        l = g * output_left_[fill_] * wet + l * dry;
        r = g * output_right_[fill_] * wet + r * dry;
        if (++fill_ == kB) RunBlock();
    }
}

void Convolver::RunBlock() {
    ConvolveChannel(input_left_, spectra_left_, delay_left_, output_left_);
    ConvolveChannel(input_right_, spectra_right_, delay_right_, output_right_);
    // Advanced only after both channels have written the same slot, so the two delay rings stay in
    // step.
    write_ = (write_ + 1) % partitions_;
    fill_ = 0;
}

void Convolver::ConvolveChannel(std::vector<float>& input,
                                const std::vector<std::complex<float>>& spectra,
                                std::vector<std::complex<float>>& delay,
                                std::vector<float>& output) {
    for (int k = 0; k < kB; ++k) work_[k] = {input[k], 0.0f};
    // Half of the N bins are zero padding, so the product of a B-frame block with a B-frame
    // partition fits in N without circular wrap.
    std::fill(work_.begin() + kB, work_.end(), std::complex<float>());
    Fft(work_.data(), kN, false, twiddles_);
    std::copy(work_.begin(), work_.end(), delay.begin() + static_cast<ptrdiff_t>(write_) * kN);

    // The signals are real, so the spectra are conjugate-symmetric: the sum is formed on bins
    // 0..N/2 and mirrored, which gives the full complex product at half the cost.
    constexpr int kHalf = kN / 2;
    // Written out on the real and imaginary parts: std::complex's operator* checks for
    // infinities on every product, which costs several times the arithmetic.
    std::fill(sum_.begin(), sum_.begin() + kHalf + 1, std::complex<float>());
    float* sum = reinterpret_cast<float*>(sum_.data());
    for (int j = 0; j < partitions_; ++j) {
        // Pairs response partition j with the input block from j blocks ago: with P = 3 and write_
        // = 0, j = 1 reads slot (3 + 0 − 1) % 3 = 2.
        const int slot = (partitions_ + write_ - j) % partitions_;
        const float* x =
            reinterpret_cast<const float*>(delay.data() + static_cast<ptrdiff_t>(slot) * kN);
        const float* h =
            reinterpret_cast<const float*>(spectra.data() + static_cast<ptrdiff_t>(j) * kN);
        for (int k = 0; k <= kHalf; ++k) {
            const float xr = x[2 * k], xi = x[2 * k + 1], hr = h[2 * k], hi = h[2 * k + 1];
            sum[2 * k] += xr * hr - xi * hi;
            sum[2 * k + 1] += xr * hi + xi * hr;
        }
    }
    for (int k = 1; k < kHalf; ++k) sum_[kN - k] = std::conj(sum_[k]);
    Fft(sum_.data(), kN, true, twiddles_);
    // The first half of the inverse transform plus the tail kept from the last block gives the
    // next B frames to play.
    for (int k = 0; k < kB; ++k) output[k] = output[k + kB] + sum_[k].real();
    // The second half is kept as the tail for the next block.
    for (int k = 0; k < kB; ++k) output[kB + k] = sum_[kB + k].real();
}

bool Convolver::Loaded() const {
    std::lock_guard guard(lock_);
    return loaded_;
}
bool Convolver::Prepared() const {
    std::lock_guard guard(lock_);
    return prepared_;
}
int Convolver::Partitions() const {
    std::lock_guard guard(lock_);
    return partitions_;
}
int64_t Convolver::ResponseFrames() const {
    std::lock_guard guard(lock_);
    return response_frames_;
}
uint32_t Convolver::ResponseRate() const {
    std::lock_guard guard(lock_);
    return response_rate_;
}
uint32_t Convolver::ResponseChannels() const {
    std::lock_guard guard(lock_);
    return response_channels_;
}
uint32_t Convolver::StreamRate() const {
    std::lock_guard guard(lock_);
    return stream_rate_;
}
std::filesystem::path Convolver::ResponsePath() const {
    std::lock_guard guard(lock_);
    return path_;
}

Convolver* GetConvolver() {
    static Convolver convolver;  // lives for the whole run
    return &convolver;
}

// Always reports true.
bool PrepareConvolver(uint32_t rate) {
    GetConvolver()->Prepare(rate);
    return true;
}

void ProcessConvolution(float* stereo, int64_t frames) {
    GetConvolver()->Process(stereo, frames);
}

}  // namespace lumen::effects
