/*
 * Radix-2 decimation-in-time FFT in place: both overloads put the data in bit-reversed order, then
 * merge butterflies over spans 2, 4, … up to size, and the inverse divides by size at the end. The
 * table overload reads stored twiddles with a stride; the other builds each stage's twiddles by a
 * double-precision recurrence. Sizes below 2 are left as they are.
 */
#include "effects/fft.h"

#include <cmath>
#include <utility>

namespace lumen::effects {

namespace {

// Steps j through the bit-reversed counting order alongside i and swaps each pair once (only when
// i < j); for size 8, i = 1 gives j = 4 and i = 3 gives j = 6.
void BitReverse(std::complex<float>* data, size_t size) {
    for (size_t i = 1, j = 0; i < size; ++i) {
        size_t bit = size >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
}

void Scale(std::complex<float>* data, size_t size) {
    const float scale = 1.0f / static_cast<float>(size);
    for (size_t i = 0; i < size; ++i) data[i] *= scale;
}

}  // namespace

std::vector<std::complex<float>> FftTwiddles(size_t size) {
    std::vector<std::complex<float>> table(size / 2);
    for (size_t k = 0; k < table.size(); ++k) {
        const double angle = -2.0 * M_PI * static_cast<double>(k) / static_cast<double>(size);
        table[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
    return table;
}

void Fft(std::complex<float>* data, size_t size, bool inverse,
         const std::vector<std::complex<float>>& twiddles) {
    // A table of the wrong size falls back to the recurrence overload rather than indexing past
    // the table.
    if (size < 2 || twiddles.size() != size / 2) return Fft(data, size, inverse);
    BitReverse(data, size);
    for (size_t len = 2; len <= size; len <<= 1) {
        const size_t half = len / 2;
        // Twiddle k of a len-point stage is table entry k·size/len; for size 8 and len 4, k = 1
        // reads entry 2, e^(-iπ/2).
        const size_t stride = size / len;
        for (size_t start = 0; start < size; start += len) {
            for (size_t k = 0; k < half; ++k) {
                // Plain floats: std::complex here makes GCC build the twiddle through the
                // stack (a failed store forward per butterfly, three times slower).
                const float wr = twiddles[k * stride].real();
                // The inverse uses the conjugate, negating the imaginary part of the forward
                // twiddle.
                const float wi =
                    inverse ? -twiddles[k * stride].imag() : twiddles[k * stride].imag();
                float* a = reinterpret_cast<float*>(data + start + k);
                float* b = reinterpret_cast<float*>(data + start + k + half);
                const float vr = b[0] * wr - b[1] * wi;
                const float vi = b[0] * wi + b[1] * wr;
                const float ur = a[0], ui = a[1];
                a[0] = ur + vr;
                a[1] = ui + vi;
                b[0] = ur - vr;
                b[1] = ui - vi;
            }
        }
    }
    if (inverse) Scale(data, size);
}

void Fft(std::complex<float>* data, size_t size, bool inverse) {
    if (size < 2) return;
    BitReverse(data, size);
    for (size_t len = 2; len <= size; len <<= 1) {
        const double angle = (inverse ? 2.0 : -2.0) * M_PI / static_cast<double>(len);
        // Twiddles in double: float recurrences drift audibly at 4096 points.
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        const size_t half = len / 2;
        for (size_t start = 0; start < size; start += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < half; ++k) {
                const std::complex<float> wf(static_cast<float>(w.real()),
                                             static_cast<float>(w.imag()));
                const std::complex<float> u = data[start + k];
                const std::complex<float> v = data[start + k + half] * wf;
                data[start + k] = u + v;
                data[start + k + half] = u - v;
                w *= step;
            }
        }
    }
    if (inverse) Scale(data, size);
}

}  // namespace lumen::effects
