// Single-producer single-consumer ring of interleaved float frames. The update thread writes,
// the real-time mixer reads; neither side locks or allocates. Reset only while both sides
// are known to be idle.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumen::audio {

class FrameRing {
public:
    FrameRing(int64_t capacity_frames, int channels)
        : capacity_(std::max<int64_t>(capacity_frames, 1)),
          channels_(channels),
          data_(static_cast<size_t>(capacity_ * channels)) {}

    int64_t Capacity() const { return capacity_; }
    int Channels() const { return channels_; }

    // Frames ready to read (consumer view).
    int64_t Available() const {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
    }
    // Frames filled, as seen from any thread (approximate while both sides run).
    int64_t Filled() const {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
    }
    // Frames that can be written (producer view).
    int64_t Free() const {
        return capacity_ -
               (write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
    }

    // Producer: copies up to `frames` frames in; returns the frames written.
    int64_t Write(const float* frames_in, int64_t frames) {
        frames = std::min(frames, Free());
        const int64_t w = write_.load(std::memory_order_relaxed);
        int64_t start = w % capacity_;
        int64_t first = std::min(frames, capacity_ - start);
        std::memcpy(&data_[start * channels_], frames_in, sizeof(float) * first * channels_);
        if (frames > first) {
            std::memcpy(&data_[0], frames_in + first * channels_,
                        sizeof(float) * (frames - first) * channels_);
        }
        write_.store(w + frames, std::memory_order_release);
        return frames;
    }

    // Consumer: the frame `index` frames past the read position (index < Available()).
    const float* FrameAt(int64_t index) const {
        const int64_t r = read_.load(std::memory_order_relaxed);
        return &data_[((r + index) % capacity_) * channels_];
    }
    // Consumer: drops `frames` frames (≤ Available()).
    void Consume(int64_t frames) {
        read_.store(read_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    }

    // Copies up to `frames` frames from the read position without consuming (either side idle).
    int64_t Peek(float* out, int64_t frames) const {
        frames = std::min(frames, Filled());
        for (int64_t i = 0; i < frames; ++i)
            std::memcpy(out + i * channels_, FrameAt(i), sizeof(float) * channels_);
        return frames;
    }

    void Reset() {
        read_.store(0, std::memory_order_relaxed);
        write_.store(0, std::memory_order_release);
    }

private:
    int64_t capacity_;
    int channels_;
    std::vector<float> data_;
    std::atomic<int64_t> read_{0};
    std::atomic<int64_t> write_{0};
};

}  // namespace lumen::audio
