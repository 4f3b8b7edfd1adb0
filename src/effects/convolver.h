// The convolution reverb: a uniformly partitioned overlap-add convolution in the frequency
// domain of the played stereo signal with a recorded impulse response. The wet signal lags the
// dry one by one partition.
#pragma once

#include <complex>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace lumen::effects {

class Convolver {
public:
    static constexpr int kPartition = 1024;  // B, frames
    static constexpr int kFftSize = 2048;    // N = 2B
    // Largest response accepted, in bytes of float samples.
    static constexpr int64_t kMaxResponseBytes = 104857600;

    Convolver();

    // Takes a response (right empty = mono: both channels use the left). Computes the
    // partition spectra here, on the caller's thread; the convolver must be prepared again.
    // False (and the previous response kept) when the response is empty.
    bool SetResponse(const std::vector<float>& left, const std::vector<float>& right, uint32_t rate,
                     uint32_t channels, const std::filesystem::path& path);
    // Sizes and zeroes the running buffers for a stream at `rate`.
    void Prepare(uint32_t rate);
    // In place on interleaved stereo. Passes the sound unchanged unless prepared and loaded, or
    // while another thread is loading or preparing.
    void Process(float* stereo, int64_t frames);

    // Written before each buffer: mix in percent (0..100), gain of the wet signal in dB.
    void SetMix(float percent) { mix_ = percent; }
    void SetGain(float db) { gain_ = db; }

    bool Loaded() const;
    bool Prepared() const;
    int Partitions() const;
    int64_t ResponseFrames() const;
    uint32_t ResponseRate() const;
    uint32_t ResponseChannels() const;
    uint32_t StreamRate() const;
    std::filesystem::path ResponsePath() const;

private:
    void RunBlock();
    void ConvolveChannel(std::vector<float>& input, const std::vector<std::complex<float>>& spectra,
                         std::vector<std::complex<float>>& delay, std::vector<float>& output);

    mutable std::mutex lock_;
    bool prepared_ = false;
    bool loaded_ = false;
    std::filesystem::path path_;
    uint32_t stream_rate_ = 44100;
    uint32_t response_rate_ = 44100;
    uint32_t response_channels_ = 2;
    int64_t response_frames_ = 0;
    int partitions_ = 0;  // P
    // P spectra of N bins each, one after the other.
    std::vector<std::complex<float>> spectra_left_, spectra_right_;
    std::vector<float> input_left_, input_right_;  // N floats; the first `fill_` are collected
    int fill_ = 0;
    // P slots of N bins: the spectra of the last P input blocks.
    std::vector<std::complex<float>> delay_left_, delay_right_;
    int write_ = 0;                                  // w
    std::vector<float> output_left_, output_right_;  // N floats: playing block, then the tail
    std::vector<std::complex<float>> work_, sum_;
    std::vector<std::complex<float>> twiddles_;
    float mix_ = 50.0f;
    float gain_ = 0.0f;
};

// The one convolver of the run, made on the first call.
Convolver* GetConvolver();
// Decodes `path` with the audio library and makes it the response. False when the file cannot
// be decoded or read, is empty or is over 100 MiB of float data; the previous response stays.
bool LoadImpulseResponse(const std::filesystem::path& path);
bool PrepareConvolver(uint32_t rate);
void ProcessConvolution(float* stereo, int64_t frames);

}  // namespace lumen::effects
