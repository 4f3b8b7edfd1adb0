// In-place iterative radix-2 complex FFT, shared by the spectral stages (centre cancel,
// convolution). No allocation: the caller owns the buffer.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace lumen::effects {

// `size` must be a power of two. Forward uses e^(-2πi/len); the inverse uses e^(+2πi/len) and
// divides by `size`.
void Fft(std::complex<float>* data, size_t size, bool inverse);

// The same with a table of e^(-2πik/size), k < size/2 (from FftTwiddles), for stages that run
// on the audio thread: no sines computed per call.
void Fft(std::complex<float>* data, size_t size, bool inverse,
         const std::vector<std::complex<float>>& twiddles);
std::vector<std::complex<float>> FftTwiddles(size_t size);

}  // namespace lumen::effects
