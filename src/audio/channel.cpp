/*
 * Turns a producer's blocks into sound. ProduceBlock pulls frames from the producer, runs the
 * DSP/FX chain, blends in any pending seam crossfade and records segments that map produced frames
 * back to source frames. Playable channels buffer those frames in a FrameRing through
 * Fill/FillLocked, and MixInto drains the ring on the mixing thread through a resampler; decode
 * channels have no ring and are read through ReadDecoded. Production state is guarded by
 * ProductionLock, while the mixer reads only atomics. Play, Stop, SetPositionFrames and
 * FlushPlayback each call ShutOutMixer, reset under the lock, then set mix_allowed_ again.
 */
#include "audio/channel.h"

#include <algorithm>
#include <cmath>

#include "audio/mixer.h"

namespace lumen::audio::detail {

namespace {

// Bounds one Produce call, since scratch_ holds channels × 4096 floats; FillLocked and RemoveDsp
// never ask for more.
constexpr int64_t kBlockFrames = 4096;         // most frames produced in one go
// TargetFrames never goes below twice this, so a top-up of at least 256 frames is always possible.
constexpr int64_t kMinTopUpFrames = 256;       // below this, a top-up waits for the next pass
// In frames at 44 100 Hz: lround(220.5) = 221 for the DSP ramp and the seam crossfade.
constexpr double kSeamSeconds = 0.005;         // crossfade where the sound jumps (seek, flush)
constexpr double kPreventClickSeconds = 0.01;  // the same with the tempo stream's option on
// The effects' ring-out ends once their sound has stayed this quiet (-90 dBFS) this long.
constexpr float kRingOutQuietLevel = 3.2e-5f;
// At 48 000 Hz this means 4800 quiet frames in a row.
constexpr double kRingOutQuietSeconds = 0.1;
// Upper bound checked by SetAttribute for kAttribTail.
constexpr float kMaxRingOutSeconds = 60;

}  // namespace

// Reentrant per thread: when this thread already holds the mutex (a stream callback or DSP calling
// back into its own channel), owns_ is false and nothing is locked or unlocked, so nested calls
// never deadlock.
Channel::ProductionLock::ProductionLock(Channel& channel)
    : channel_(channel), owns_(channel.producing_thread_.load() != std::this_thread::get_id()) {
    if (owns_) {
        channel_.production_mutex_.lock();
        channel_.producing_thread_.store(std::this_thread::get_id());
    }
}

// The owner id is cleared before unlocking; in the other order, a thread that took the mutex in
// between would have its id overwritten.
Channel::ProductionLock::~ProductionLock() {
    if (owns_) {
        channel_.producing_thread_.store(std::thread::id());
        channel_.production_mutex_.unlock();
    }
}

// The resampler's seam length is in device frames because it works at the output rate; decode
// channels get no ring.
Channel::Channel(Handle handle, uint32_t flags, ChannelInfo info,
                 std::unique_ptr<StreamProducer> producer, Mixer* mixer, int buffer_ms)
    : handle_(handle),
      flags_(flags),
      info_(info),
      producer_(std::move(producer)),
      mixer_(mixer),
      scratch_(static_cast<size_t>(kBlockFrames * info.channels)),
      rate_(static_cast<float>(info.freq)),
      buffer_seconds_(buffer_ms / 1000.0f),
      resampler_(
          static_cast<int>(info.channels),
          std::lround(kSeamSeconds * (mixer != nullptr ? mixer->device_rate() : info.freq))) {
    chain_.SetRampFrames(std::lround(kSeamSeconds * info.freq));
    if (!is_decode()) {
        // Room for the configured buffer, and for a buffer attribute of up to a second.
        const int64_t capacity = static_cast<int64_t>(std::max(buffer_ms, 1000)) * info.freq / 1000;
        // Example: buffer_ms 500 at 44 100 Hz gives max(500, 1000) = 1000 ms, so 44 100 frames,
        // plus 4096 = 48 196 frames.
        ring_ =
            std::make_unique<FrameRing>(capacity + kBlockFrames, static_cast<int>(info.channels));
    }
}

Channel::~Channel() = default;

// ---- Production ----

ProducedBlock Channel::ProduceRingOut(float* out, int64_t frames) {
    ProducedBlock block;
    block.source_frame = ring_out_frame_;
    block.source_per_frame = 0;  // the position stays at the end meanwhile
    block.frames = std::min(frames, ring_out_left_);
    const int ch = channels();
    std::fill(out, out + block.frames * ch, 0.0f);
    chain_.Run(handle_, out, block.frames, ch);
    float peak = 0;
    for (int64_t i = 0; i < block.frames * ch; ++i) peak = std::max(peak, std::abs(out[i]));
    ring_out_quiet_ = peak < kRingOutQuietLevel ? ring_out_quiet_ + block.frames : 0;
    ring_out_left_ -= block.frames;
    if (ring_out_quiet_ >= std::lround(kRingOutQuietSeconds * info_.freq)) ring_out_left_ = 0;
    block.ended = ring_out_left_ == 0;
    return block;
}

// ring_out_left_ is -1 while no ring-out is running (as after ResetBuffers), above 0 while ringing
// out, and 0 once it is done. At 0, each later call returns zero frames with ended set until the
// next reset.
ProducedBlock Channel::ProduceBlock(float* out, int64_t frames) {
    const int ch = channels();
    ProducedBlock block;
    // The producers and effects drive other libraries (SoundTouch, Rubber Band, FFmpeg); one of
    // them throwing ends this stream, never the program.
    try {
        if (ring_out_left_ >= 0) {
            block = ProduceRingOut(out, frames);
        } else {
            block = producer_->Produce(out, frames);
            if (block.frames > 0) chain_.Run(handle_, out, block.frames, ch);
            // Ringing out happens only with a tail attribute above 0 and a non-empty chain. The
            // end is hidden from callers until ProduceRingOut reports it.
            if (block.ended && ring_out_seconds_ > 0 && !chain_.Empty()) {
                // The source is done; the effects play on over silence until they are quiet.
                ring_out_left_ = std::max<int64_t>(1, std::lround(ring_out_seconds_ * info_.freq));
                ring_out_quiet_ = 0;
                // This is the source frame just past the last one produced. Example: source_frame
                // 1000, 500 frames at 1.0 per frame gives 1500.
                ring_out_frame_ =
                    block.source_frame + std::llround(block.frames * block.source_per_frame);
                block.ended = false;
                // An empty final block would make callers stop as if stalled, so the ring-out
                // starts in this same call.
                if (block.frames == 0) block = ProduceRingOut(out, frames);
            }
        }
    } catch (...) {
        // With 0 left, every later call takes the ring-out path and reports ended, so the stream
        // stays finished.
        ring_out_left_ = 0;
        block.frames = 0;
        block.ended = true;
    }
    if (block.frames <= 0) return block;

    // fade_tail_ holds the sound that was queued before the jump. g weighs the new sound and 1 - g
    // the old tail, and the blend can span several blocks through fade_done_.
    const int64_t tail_frames = static_cast<int64_t>(fade_tail_.size()) / ch;
    if (fade_done_ < tail_frames) {
        const int64_t n = std::min(block.frames, tail_frames - fade_done_);
        for (int64_t i = 0; i < n; ++i) {
            const float g = SeamWeight(fade_done_ + i, tail_frames);
            for (int c = 0; c < ch; ++c) {
                float& s = out[i * ch + c];
                s = s * g + fade_tail_[(fade_done_ + i) * ch + c] * (1 - g);
            }
        }
        fade_done_ += n;
        if (fade_done_ >= tail_frames) fade_tail_.clear();
    }

    // Map produced frames back to the source, merging runs that continue each other.
    // Segments stay while the device may still be playing their frames (two blocks back).
    const int64_t prune_at =
        is_decode() ? produced_total_ : consumed_.load() - 2 * last_mix_consumed_.load();
    while (segments_.size() >= 2 && segments_[1].out_start <= prune_at) segments_.pop_front();
    // Merged when the rate matches and the source frame is within half a frame of the prediction.
    // Example: a segment at out 0, source 1000, rate 1.0 with produced_total_ 4096 expects 5096; a
    // block from 5096 extends it, while a seek to 0 opens a new segment.
    bool continues = false;
    if (!segments_.empty()) {
        const Segment& last = segments_.back();
        const double expected =
            last.source_start + (produced_total_ - last.out_start) * last.source_per_frame;
        continues = last.source_per_frame == block.source_per_frame &&
                    std::abs(expected - static_cast<double>(block.source_frame)) < 0.5;
    }
    if (!continues)
        segments_.push_back({produced_total_, block.source_frame, block.source_per_frame});
    produced_total_ += block.frames;
    return block;
}

// Playable channels only (ring_ is dereferenced). Example: 0.5 s at 44 100 Hz gives 22 050 frames,
// and 0 s gives 512; large values are capped at the ring's capacity.
int64_t Channel::TargetFrames() const {
    const int64_t wanted = static_cast<int64_t>(std::lround(buffer_seconds_ * info_.freq));
    return std::clamp<int64_t>(wanted, kMinTopUpFrames * 2, ring_->Capacity());
}

void Channel::Fill() {
    if (is_decode()) return;
    ProductionLock lock(*this);
    // Checked under the lock, so a Stop or Detach that ran first is not undone by refilling.
    if (detached_.load() || state_.load() != kActivePlaying) return;
    FillLocked();
}

// The caller holds ProductionLock. The loop stops at the end, on detach, at the target, on a
// top-up below 256 frames while data remains, or on an empty block (stalled). Clearing
// refill_pending_ lets ActiveState report kActiveStalled from then on.
void Channel::FillLocked() {
    const int64_t target = TargetFrames();
    while (!producer_ended_.load() && !detached_.load()) {
        const int64_t filled = ring_->Filled();
        if (filled >= target) break;
        const int64_t want = std::min(target - filled, kBlockFrames);
        if (want < kMinTopUpFrames && filled > 0) break;
        const ProducedBlock block = ProduceBlock(scratch_.data(), want);
        ring_->Write(scratch_.data(), block.frames);
        if (block.ended) {
            producer_ended_.store(true);
            break;
        }
        if (block.frames == 0) break;  // nothing ready yet: stalled until a later pass
    }
    refill_pending_.store(false);
}

// Writes straight into the caller's buffer. *ended is true only when nothing came back, so a last
// partial block is delivered first and the end is reported on the next call. decode_end_ is raised
// once per reset.
int64_t Channel::ReadDecoded(float* out, int64_t frames, bool* ended) {
    ProductionLock lock(*this);
    *ended = false;
    if (detached_.load() || producer_ended_.load()) {
        *ended = true;
        return 0;
    }
    int64_t got = 0;
    while (got < frames) {
        const ProducedBlock block = ProduceBlock(out + got * channels(), frames - got);
        got += block.frames;
        if (block.ended) {
            producer_ended_.store(true);
            if (!decode_end_seen_) {
                decode_end_seen_ = true;
                decode_end_.store(true);
            }
            break;
        }
        if (block.frames == 0) break;
    }
    *ended = got == 0 && producer_ended_.load();
    return got;
}

// ---- Mixing (real-time) ----

void Channel::MixInto(float* out, int64_t frames, double device_rate, bool log_curve) {
    // Real-time path: no ProductionLock, only atomics.
    if (!mix_allowed_.load(std::memory_order_acquire) || state_.load() != kActivePlaying) return;
    // The end flag first: once it is set, every frame there will be is already in the ring.
    const bool ended = producer_ended_.load(std::memory_order_acquire);
    // Source frames per device frame. Example: 44 100 / 48 000 = 0.91875.
    const double step = rate_.load(std::memory_order_relaxed) / device_rate;
    float gain = volume_.load(std::memory_order_relaxed);
    // Log curve: 10^(5(g-1)). Example: 0.5 gives 10^-2.5 ≈ 0.00316 (-50 dB), 0 gives silence, and
    // values of 1 and above are left unchanged.
    if (log_curve && gain < 1.0f) gain = gain <= 0 ? 0.0f : std::pow(10.0f, 5.0f * (gain - 1.0f));

    const RingResampler::Result mixed = resampler_.MixInto(*ring_, out, frames, step, gain, ended);
    // These counts, together with mixed_in_, let HeardIndex work out how much of this mix the
    // device has not yet played.
    consumed_.fetch_add(mixed.consumed, std::memory_order_release);
    last_mix_consumed_.store(mixed.consumed, std::memory_order_relaxed);
    if (mixer_ != nullptr) mixed_in_.store(mixer_->MixSequence(), std::memory_order_relaxed);

    if (mixed.starved && ended && ring_->Available() == 0) {
        // The listener has heard the last frame.
        int expected = kActivePlaying;
        // The compare-exchange keeps a Pause or Stop that came meanwhile from being overwritten,
        // and end_heard_ is set only once.
        if (state_.compare_exchange_strong(expected, kActiveStopped)) {
            end_heard_.store(true);
            if (mixer_ != nullptr) mixer_->wake().release();
        }
    }
}

// ---- Transport ----

void Channel::ShutOutMixer() {
    // The flag goes first, so any mix that starts afterwards returns at once from MixInto.
    mix_allowed_.store(false);
    if (mixer_ != nullptr) mixer_->Quiesce();
}

// base_frame_ is what SourceAt reports until the first segment exists.
void Channel::ResetBuffers(int64_t base_frame) {
    if (ring_) ring_->Reset();
    consumed_.store(0);
    last_mix_consumed_.store(0);
    mixed_in_.store(0);
    produced_total_ = 0;
    segments_.clear();
    base_frame_ = base_frame;
    producer_ended_.store(false);
    end_heard_.store(false);
    decode_end_seen_ = false;
    ring_out_left_ = -1;
}

// Copies up to one seam of unplayed ring frames without consuming them. Example: with
// prevent-click at 44 100 Hz, up to 441 frames. Returns empty for decode channels or when not
// playing.
std::vector<float> Channel::PeekSeamTail() const {
    std::vector<float> tail;
    if (!ring_ || state_.load() != kActivePlaying) return tail;
    const double seconds = producer_->PreventClick() ? kPreventClickSeconds : kSeamSeconds;
    const int64_t n = std::min<int64_t>(std::lround(seconds * info_.freq), ring_->Filled());
    tail.resize(static_cast<size_t>(n * channels()));
    ring_->Peek(tail.data(), n);
    return tail;
}

void Channel::StartSeam(std::vector<float> tail) {
    // Without sound to join up with, the resampler starts afresh too.
    if (tail.empty()) resampler_.Reset();
    fade_tail_ = std::move(tail);
    fade_done_ = 0;
}

// The tail is peeked before ResetBuffers empties the ring. A refused seek leaves the buffers as
// they were, and a thrown seek becomes kErrorPosition.
bool Channel::RepositionLocked(int64_t frame, bool keep_tail) {
    std::vector<float> tail;
    if (keep_tail) tail = PeekSeamTail();
    try {
        if (!producer_->Seek(frame)) return false;
    } catch (...) {
        SetLastError(kErrorPosition);
        return false;
    }
    ResetBuffers(frame);
    chain_.Reset();
    StartSeam(std::move(tail));
    return true;
}

// Resuming from paused or stopped keeps the buffers. A restart, or playing a channel whose sound
// has all been heard, rewinds to 0. When the source cannot seek, the producer is rebased to 0 and
// the buffers emptied, without a crossfade.
bool Channel::Play(bool restart) {
    if (is_decode()) {
        SetLastError(kErrorDecode);
        return false;
    }
    const int state = state_.load();
    if (state == kActivePlaying && !restart) return true;
    const bool finished = producer_ended_.load() && ring_->Filled() == 0;
    // The update thread does the filling, so that the caller never waits for a decoder or a
    // stream callback; until its first pass the channel counts as playing, not stalled.
    refill_pending_.store(true);
    if (restart || finished) {
        ShutOutMixer();
        {
            ProductionLock lock(*this);
            // A restart while playing is a seek to the start: it crosses over too.
            const bool join = state == kActivePlaying && !finished;
            if (!producer_->CanSeek() || !RepositionLocked(0, join)) {
                producer_->Rebase(0);
                ResetBuffers(0);
                StartSeam({});
            }
            state_.store(kActivePlaying);
        }
        mix_allowed_.store(true);
    } else {
        state_.store(kActivePlaying);
    }
    if (mixer_ != nullptr) mixer_->wake().release();
    return true;
}

// Only from playing; the ring is kept, and MixInto skips the channel while it is paused. Already
// paused gives kErrorAlready, any other state kErrorNoPlay.
bool Channel::Pause() {
    if (is_decode()) {
        SetLastError(kErrorDecode);
        return false;
    }
    int expected = kActivePlaying;
    if (state_.compare_exchange_strong(expected, kActivePaused)) return true;
    SetLastError(expected == kActivePaused ? kErrorAlready : kErrorNoPlay);
    return false;
}

// The buffered sound is dropped and the source moved to the frame the mixer last took. When
// everything has been heard, nothing moves, so the next Play starts from 0.
bool Channel::Stop() {
    if (is_decode()) {
        SetLastError(kErrorDecode);
        return false;
    }
    state_.store(kActiveStopped);
    ShutOutMixer();
    {
        ProductionLock lock(*this);
        const bool finished = producer_ended_.load() && ring_->Filled() == 0;
        if (!finished) {
            // Drop what was buffered, keeping the heard position where the source can seek.
            const int64_t heard = static_cast<int64_t>(std::llround(SourceAt(consumed_.load())));
            if (!producer_->CanSeek() || !RepositionLocked(heard, false)) {
                producer_->Rebase(heard);
                ResetBuffers(heard);
                StartSeam({});
            }
        }
    }
    mix_allowed_.store(true);
    return true;
}

// A playing channel counts as stalled only when its ring is empty, its producer has not ended and
// no refill is pending.
int Channel::ActiveState() const {
    if (is_decode()) {
        if (producer_ended_.load()) return kActiveStopped;
        return producer_->Stalled() ? kActiveStalled : kActivePlaying;
    }
    const int state = state_.load();
    if (state == kActivePlaying && ring_->Filled() == 0 && !producer_ended_.load() &&
        !refill_pending_.load())
        return kActiveStalled;
    return state;
}

// ---- Position ----

double Channel::SourceAt(int64_t produced_index) const {
    const Segment* segment = nullptr;
    for (const Segment& s : segments_) {
        if (s.out_start > produced_index) break;
        segment = &s;
    }
    double frame = segment == nullptr
                       ? static_cast<double>(base_frame_)
                       : segment->source_start +
                             (produced_index - segment->out_start) * segment->source_per_frame;
    frame = std::max(frame, 0.0);
    const int64_t length = producer_->LengthFrames();
    if (length >= 0) frame = std::min(frame, static_cast<double>(length));
    return frame;
}

// Sequence lock: an odd sequence means a mix is running. A channel mixed in the last pass has its
// mixer sequence stored one below the finished value, and that mix's share not yet played is
// subtracted. Example: 1024 taken, share 0.25 gives 256 fewer. After 8 failed tries the count is
// used as it stands.
int64_t Channel::HeardIndex() const {
    if (mixer_ != nullptr) {
        // Read the counts and the block's timing from one and the same mix (a sequence lock:
        // a mix is short, so a few tries find it done).
        for (int attempt = 0; attempt < 8; ++attempt) {
            const uint64_t sequence = mixer_->MixSequence();
            if ((sequence & 1) != 0) {
                std::this_thread::yield();
                continue;
            }
            const int64_t taken = consumed_.load(std::memory_order_relaxed);
            const bool in_last_mix = mixed_in_.load(std::memory_order_relaxed) == sequence - 1;
            const int64_t last =
                in_last_mix ? last_mix_consumed_.load(std::memory_order_relaxed) : 0;
            const double unplayed = last > 0 ? last * mixer_->UnplayedShare() : 0.0;
            std::atomic_thread_fence(std::memory_order_acquire);
            if (mixer_->MixSequence() == sequence) return taken - std::llround(unplayed);
        }
    }
    return consumed_.load();
}

int64_t Channel::PositionFrames() {
    ProductionLock lock(*this);
    // Stop and flush keep counting from all that was mixed, as the device plays that out.
    const int64_t index = is_decode() ? produced_total_ : HeardIndex();
    return static_cast<int64_t>(std::llround(SourceAt(index)));
}

// The crossfade from the old sound is used only while playing. mix_allowed_ is restored even when
// the seek fails.
bool Channel::SetPositionFrames(int64_t frame) {
    if (frame < 0) {
        SetLastError(kErrorPosition);
        return false;
    }
    if (is_decode()) {
        ProductionLock lock(*this);
        return RepositionLocked(frame, false);
    }
    ShutOutMixer();
    bool ok;
    {
        ProductionLock lock(*this);
        const bool playing = state_.load() == kActivePlaying;
        ok = RepositionLocked(frame, playing);
        // Refilled at once: the new sound follows the old without a gap.
        if (ok && playing) FillLocked();
    }
    mix_allowed_.store(true);
    return ok;
}

// The producer is rebased to the heard frame, not seeked, and the old tail is kept for the
// crossfade.
bool Channel::FlushPlayback() {
    if (is_decode()) return true;
    ShutOutMixer();
    {
        ProductionLock lock(*this);
        const int64_t heard = static_cast<int64_t>(std::llround(SourceAt(consumed_.load())));
        std::vector<float> tail = PeekSeamTail();
        producer_->Rebase(heard);
        ResetBuffers(heard);
        chain_.Reset();
        StartSeam(std::move(tail));
    }
    // The update thread refills it at once: reading ahead here would move the producer's own
    // position a whole buffer beyond what is heard.
    refill_pending_.store(true);
    mix_allowed_.store(true);
    if (mixer_ != nullptr) mixer_->wake().release();
    return true;
}

// ---- Attributes ----

bool Channel::SetAttribute(uint32_t attrib, float value) {
    switch (attrib) {
        case kAttribFreq:
            // 0 restores the stream's own rate. The range check is written as !(…) so that NaN is
            // also rejected, as it is for the other attributes.
            if (value == 0) value = static_cast<float>(info_.freq);
            if (!(value >= 100 && value <= 1000000)) {
                SetLastError(kErrorIllegalParam);
                return false;
            }
            rate_.store(value);
            return true;
        case kAttribVolume:
            if (!(value >= 0)) {
                SetLastError(kErrorIllegalParam);
                return false;
            }
            volume_.store(value);
            return true;
        case kAttribBitrate:
        case kAttribVbr:
            SetLastError(kErrorIllegalType);
            return false;
        case kAttribTail: {
            if (!(value >= 0 && value <= kMaxRingOutSeconds)) {
                SetLastError(kErrorIllegalParam);
                return false;
            }
            // Tail and buffer are read during production, so they change only under the lock;
            // TargetFrames still caps the buffer at the ring's capacity.
            ProductionLock lock(*this);
            ring_out_seconds_ = value;
            return true;
        }
        case kAttribBuffer: {
            if (!(value >= 0)) {
                SetLastError(kErrorIllegalParam);
                return false;
            }
            ProductionLock lock(*this);
            buffer_seconds_ = value;
            return true;
        }
        default: {
            ProductionLock lock(*this);
            try {
                // Tempo attributes and other producer-specific numbers go here; a thrown exception
                // becomes kErrorIllegalParam.
                return producer_->SetAttribute(attrib, value);
            } catch (...) {
                SetLastError(kErrorIllegalParam);
                return false;
            }
        }
    }
}

bool Channel::GetAttribute(uint32_t attrib, float* value) {
    switch (attrib) {
        // The atomics are read without the lock, while the other attributes need the producer or
        // production state.
        case kAttribFreq:
            *value = rate_.load();
            return true;
        case kAttribVolume:
            *value = volume_.load();
            return true;
        case kAttribBitrate: {
            ProductionLock lock(*this);
            *value = static_cast<float>(producer_->BitrateKbps());
            return true;
        }
        case kAttribBuffer: {
            ProductionLock lock(*this);
            *value = buffer_seconds_;
            return true;
        }
        case kAttribTail: {
            ProductionLock lock(*this);
            *value = ring_out_seconds_;
            return true;
        }
        case kAttribVbr: {
            ProductionLock lock(*this);
            SampleSource* source = producer_->Source();
            *value = source != nullptr && source->IsVariableBitrate() ? 1.0f : 0.0f;
            return true;
        }
        default: {
            ProductionLock lock(*this);
            return producer_->GetAttribute(attrib, value);
        }
    }
}

const TagBlock* Channel::Tags(int kind) {
    ProductionLock lock(*this);
    SampleSource* source = producer_->Source();
    std::optional<TagBlock> tags;
    if (source != nullptr) tags = source->Tags(static_cast<TagKind>(kind));
    if (!tags) {
        SetLastError(kErrorNotAvailable);
        return nullptr;
    }
    // Each kind keeps one TagBlock that later calls assign into, so a returned pointer keeps its
    // address while its contents are replaced.
    auto& slot = tags_[kind];
    if (!slot)
        slot = std::make_unique<TagBlock>(std::move(*tags));
    else
        *slot = std::move(*tags);
    return slot.get();
}

// ---- DSP and effects ----

void Channel::AddDsp(std::shared_ptr<DspEntry> entry) {
    ProductionLock lock(*this);
    chain_.Add(std::move(entry), Sounding());
}

// The fade-out is produced now into the ring, as far as free space allows, so the stage has left
// the chain before returning. Sound produced this way is heard later, in order.
std::shared_ptr<DspEntry> Channel::RemoveDsp(Handle handle, bool fx) {
    ProductionLock lock(*this);
    std::shared_ptr<DspEntry> entry = chain_.Remove(handle, fx, Sounding());
    if (!entry || entry->fade_out_left <= 0) return entry;
    // Play the fade-out now, on sound produced ahead into the ring, so that the stage is gone
    // when this returns (a DSP function's owner may free it then).
    while (ring_ && entry->fade_out_left > 0 && !producer_ended_.load() && !detached_.load()) {
        const int64_t want = std::min({entry->fade_out_left, ring_->Free(), kBlockFrames});
        if (want <= 0) break;
        const ProducedBlock block = ProduceBlock(scratch_.data(), want);
        ring_->Write(scratch_.data(), block.frames);
        if (block.ended) producer_ended_.store(true);
        if (block.frames == 0) break;
    }
    chain_.Drop(entry);
    return entry;
}

bool Channel::SetFxParameters(Handle fx, const void* params) {
    ProductionLock lock(*this);
    DspEntry* entry = chain_.Find(fx);
    // Plain DSP entries carry no effect and are refused like unknown handles.
    if (entry == nullptr || !entry->fx) {
        SetLastError(kErrorHandle);
        return false;
    }
    if (!entry->fx->SetParameters(params)) {
        SetLastError(kErrorIllegalParam);
        return false;
    }
    return true;
}

bool Channel::GetFxParameters(Handle fx, void* params) {
    ProductionLock lock(*this);
    DspEntry* entry = chain_.Find(fx);
    if (entry == nullptr || !entry->fx) {
        SetLastError(kErrorHandle);
        return false;
    }
    entry->fx->GetParameters(params);
    return true;
}

// detached_ stops the loops in FillLocked, ReadDecoded and RemoveDsp. The chain's entries are
// taken under the lock but released only when this function returns, after the lock.
void Channel::Detach() {
    detached_.store(true);
    if (!is_decode()) {
        state_.store(kActiveStopped);
        ShutOutMixer();
    }
    std::vector<std::shared_ptr<DspEntry>> entries;
    {
        ProductionLock lock(*this);
        producer_->Detach();
        entries = chain_.TakeAll();
    }
}

}  // namespace lumen::audio::detail
