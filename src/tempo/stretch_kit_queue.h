// A double-ended queue of float samples for the engines' output: samples go in at the back
// and leave at the front. Unlike std::deque it keeps its storage, so once it has grown to the
// engine's working size the stream callback no longer allocates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace lumen::tempo {

class SampleQueue {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        read_ = 0;
        size_ = 0;
    }
    void reserve(size_t samples) {
        if (samples > ring_.size()) Regrow(samples);
    }

    void push_back(const float* samples, size_t count) {
        if (count == 0) return;
        if (size_ + count > ring_.size()) Regrow(std::max(size_ + count, 2 * ring_.size()));
        size_t write = (read_ + size_) % ring_.size();
        const size_t first = std::min(count, ring_.size() - write);
        std::memcpy(ring_.data() + write, samples, first * sizeof(float));
        std::memcpy(ring_.data(), samples + first, (count - first) * sizeof(float));
        size_ += count;
    }
    void push_back(float sample) { push_back(&sample, 1); }

    // Moves up to `count` samples from the front into `out`; returns how many.
    size_t pop_front(float* out, size_t count) {
        count = std::min(count, size_);
        if (count == 0) return 0;
        const size_t first = std::min(count, ring_.size() - read_);
        std::memcpy(out, ring_.data() + read_, first * sizeof(float));
        std::memcpy(out + first, ring_.data(), (count - first) * sizeof(float));
        read_ = (read_ + count) % ring_.size();
        size_ -= count;
        if (size_ == 0) read_ = 0;
        return count;
    }

private:
    void Regrow(size_t capacity) {
        std::vector<float> grown(capacity);
        if (size_ > 0) {
            const size_t first = std::min(size_, ring_.size() - read_);
            std::memcpy(grown.data(), ring_.data() + read_, first * sizeof(float));
            std::memcpy(grown.data() + first, ring_.data(), (size_ - first) * sizeof(float));
        }
        ring_.swap(grown);
        read_ = 0;
    }

    std::vector<float> ring_;
    size_t read_ = 0;
    size_t size_ = 0;
};

}  // namespace lumen::tempo
