/*
 * Wraps a source whose rate is above kMaxSourceRate in a libswresample resampler. It reads input
 * in chunks of kChunkFrames, converts each chunk into pending_, and hands the result out through
 * Read. Positions and lengths are kept in output frames and rescaled to the inner source's rate
 * with av_rescale. A seek restarts the resampler a little early and reads away the preroll. Init
 * must succeed before the source is used, and LimitSourceRate returns nullptr when it does not.
 */
#include "audio/rate_limit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/audio_error.h"
#include "audio/ffmpeg_handles.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace lumen::audio {
namespace {

constexpr int64_t kChunkFrames = 4096;
// Longer than the resampling filter (64 input frames when halving).
constexpr int64_t kPrerollFrames = 256;

class RateLimitedSource final : public SampleSource {
public:
    // format_ copies the inner format; only the rate is changed.
    RateLimitedSource(std::unique_ptr<SampleSource> inner, int out_rate)
        : inner_(std::move(inner)), format_(inner_->Format()) {
        format_.sample_rate = out_rate;
    }

    int Init() {
        AVChannelLayout layout{};
        // Both sides use the default layout for the channel count and packed float samples. Only
        // the rate changes, so the interleaved buffers pass through as they are.
        av_channel_layout_default(&layout, format_.channels);
        SwrContext* raw = nullptr;
        const int r = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLT, format_.sample_rate,
                                          &layout, AV_SAMPLE_FMT_FLT, InRate(), 0, nullptr);
        swr_.reset(raw);
        av_channel_layout_uninit(&layout);
        if (r < 0 || swr_init(swr_.get()) < 0) return kErrorFormat;
        input_.resize(static_cast<size_t>(kChunkFrames * format_.channels));
        // An inner source that was already read or seeked keeps its place, rescaled to output
        // frames.
        position_ = ToOut(inner_->PositionFrames());
        return kOk;
    }

    const SourceFormat& Format() const override { return format_; }

    int64_t Read(float* out, int64_t frames) override {
        if (frames <= 0 || out == nullptr) return 0;
        const size_t ch = static_cast<size_t>(format_.channels);
        int64_t written = 0;
        while (written < frames) {
            if (offset_ < pending_.size()) {
                const int64_t available = static_cast<int64_t>((pending_.size() - offset_) / ch);
                const int64_t take = std::min(available, frames - written);
                std::memcpy(out + written * ch, pending_.data() + offset_,
                            static_cast<size_t>(take) * ch * sizeof(float));
                offset_ += static_cast<size_t>(take) * ch;
                written += take;
                continue;
            }
            // Stops when the flush is finished or the inner source is stalled; Read then returns
            // the frames it has, possibly 0.
            if (drained_ || !Convert()) break;
        }
        position_ += written;
        // Returns −1 only when nothing was written and the inner source reported an error; frames
        // already converted are given out first.
        return written == 0 && failed_ ? -1 : written;
    }

    int64_t LengthFrames() const override {
        const int64_t length = inner_->LengthFrames();
        // A negative (unknown) length passes through unchanged.
        return length < 0 ? length : ToOut(length);
    }
    int64_t PositionFrames() const override { return position_; }

    bool SeekFrame(int64_t frame) override {
        const int64_t length = LengthFrames();
        if (frame < 0 || (length >= 0 && frame > length)) return false;
        // Start the filter a little early, on the same phase a straight read has there, and
        // drop what it gives before `frame`: the samples are then those of a straight read.
        const int64_t start = std::max<int64_t>(0, frame - kPrerollFrames);
        // For example, to reach frame 1000 at 176400 Hz from a 352800 Hz source, start is 744, the
        // inner source seeks to 1488, and 256 frames are read and dropped.
        if (!inner_->SeekFrame(av_rescale(start, InRate(), format_.sample_rate))) return false;
        swr_init(swr_.get());  // forget the filter history of the old position
        pending_.clear();
        offset_ = 0;
        drained_ = failed_ = false;
        position_ = start;
        std::vector<float> dropped(static_cast<size_t>(kPrerollFrames * format_.channels));
        while (position_ < frame) {
            // Read advances position_, so this loop ends at `frame` or when the source gives
            // nothing.
            const int64_t n = Read(dropped.data(), std::min(frame - position_, kPrerollFrames));
            if (n <= 0) break;
        }
        // position_ is `frame` even when the preroll read came up short.
        position_ = frame;
        return true;
    }

    double BitrateKbps() const override { return inner_->BitrateKbps(); }
    bool IsVariableBitrate() const override { return inner_->IsVariableBitrate(); }
    std::optional<TagBlock> Tags(TagKind kind) const override { return inner_->Tags(kind); }
    bool Stalled() const override { return inner_->Stalled(); }

private:
    int InRate() const { return inner_->Format().sample_rate; }
    int64_t ToOut(int64_t in_frames) const {
        return av_rescale(in_frames, format_.sample_rate, InRate());
    }

    // Resamples the next chunk into `pending_`; false when nothing more will come now.
    bool Convert() {
        const int64_t got = inner_->Read(input_.data(), kChunkFrames);
        if (got < 0) failed_ = true;
        // A source that gives nothing and is not stalled has ended; that is the only case that
        // flushes the resampler.
        const bool end = got <= 0 && !inner_->Stalled();
        if (got <= 0 && !end) return false;  // a network source that has nothing yet
        const int in_frames = static_cast<int>(std::max<int64_t>(got, 0));
        // Leaves room for what the resampler can give for this input plus what its filter holds,
        // with 16 frames spare.
        const int capacity = swr_get_out_samples(swr_.get(), in_frames) + 16;
        pending_.resize(static_cast<size_t>(capacity) * format_.channels);
        offset_ = 0;
        uint8_t* out[] = {reinterpret_cast<uint8_t*>(pending_.data())};
        const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(input_.data())};
        // At the end the resampler gives out what its filter still holds.
        const int made = swr_convert(swr_.get(), out, capacity, end ? nullptr : in, in_frames);
        // A negative result from swr_convert leaves pending_ empty.
        pending_.resize(static_cast<size_t>(std::max(made, 0)) * format_.channels);
        if (end) drained_ = true;
        return true;
    }

    std::unique_ptr<SampleSource> inner_;
    SourceFormat format_;
    SwrContextPtr swr_;
    std::vector<float> input_;
    std::vector<float> pending_;
    size_t offset_ = 0;  // in floats
    int64_t position_ = 0;
    bool drained_ = false;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<SampleSource> LimitSourceRate(std::unique_ptr<SampleSource> source, int& error) {
    if (!source) return source;
    int rate = source->Format().sample_rate;
    if (rate <= kMaxSourceRate) return source;
    while (rate > kMaxSourceRate) rate /= 2;
    auto limited = std::make_unique<RateLimitedSource>(std::move(source), rate);
    error = limited->Init();
    if (error != kOk) return nullptr;
    return limited;
}

}  // namespace lumen::audio
