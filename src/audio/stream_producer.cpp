/*
 * Feeds a channel from a decoder source or a user callback. SourceProducer latches the end once a
 * read comes up short or fails, and only a successful Seek clears it. UserProducer counts the
 * frames it has produced, so each block carries its source position; Rebase resets that count.
 */
#include "audio/stream_producer.h"

#include <algorithm>

namespace lumen::audio::detail {

ProducedBlock SourceProducer::Produce(float* out, int64_t frames) {
    ProducedBlock block;
    block.source_frame = source_->PositionFrames();
    if (ended_) {
        block.ended = true;
        return block;
    }
    const int64_t got = source_->Read(out, frames);
    // A short read is the end, unless a network source is only waiting for data; a decoding
    // error ends the stream too.
    block.frames = std::max<int64_t>(got, 0);
    block.ended = got < 0 || (got < frames && !source_->Stalled());
    ended_ = block.ended;
    return block;
}

bool SourceProducer::Seek(int64_t frame) {
    const int64_t length = source_->LengthFrames();
    if (frame < 0 || (length >= 0 && frame > length)) {
        SetLastError(kErrorPosition);
        return false;
    }
    if (!source_->SeekFrame(frame)) {
        SetLastError(length < 0 ? kErrorNotFile : kErrorPosition);
        return false;
    }
    ended_ = false;
    return true;
}

ProducedBlock UserProducer::Produce(float* out, int64_t frames) {
    ProducedBlock block;
    block.source_frame = produced_;
    if (proc_ == nullptr) {
        block.ended = true;
        return block;
    }
    const uint32_t frame_bytes = static_cast<uint32_t>(channels_) * sizeof(float);
    // The byte count must fit in 31 bits. With two channels a frame is 8 bytes, so at most
    // 268435455 frames are asked for.
    const int64_t max_frames = (0x7fffffff / frame_bytes);
    const uint32_t asked = static_cast<uint32_t>(std::min(frames, max_frames)) * frame_bytes;
    const uint32_t result = proc_(handle_, out, asked, user_);
    // The end flag is masked off and the count is clamped to what was asked, so a callback that
    // reports more cannot overrun `out`. Bytes short of a whole frame are dropped by the division
    // below.
    const uint32_t bytes = std::min(result & ~kStreamProcEnd, asked);
    block.frames = bytes / frame_bytes;
    block.ended = (result & kStreamProcEnd) != 0;
    produced_ += block.frames;
    return block;
}

}  // namespace lumen::audio::detail
