/*
 * Renders a stereo stream through binaural HRTF effects, either as two virtual sources (mode other
 * than 1) or as a six-channel upmix played through virtual speakers (mode 1). Init builds the
 * context, HRTF and effects for a sample rate under lock_, and SetMode rebuilds only the effects.
 * SetValues stores atomics that Process reads once per call. Process cuts incoming frames into
 * kBlock-frame blocks, carries leftovers in the pending buffers, and appends each rendered block
 * to an output queue primed with one block of silence. It then writes queued output over the
 * input, mixed by blend. One shared instance is reached through GetSpatialRenderer and the free
 * functions.
 */
#include "effects/spatial_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumen::effects {

namespace {

// Used only in error text; the order matches the upmix channels and the surround_ indices.
constexpr const char* kSpeakerLabels[] = {"FL", "FR", "C", "SL", "SR", "RC"};

// Output longer than 255 characters is cut off.
std::string Format(const char* format, int a, int b = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

// Azimuth is in degrees: 0 is ahead (-z) and 90 is right (+x). The listener position is subtracted
// and the result normalised. Example: azimuth 90 with the listener at the origin gives (1, 0, 0).
// A source on top of the listener points straight ahead.
Direction SourceDirection(float azimuth, float lx, float ly, float lz) {
    const float theta = azimuth * 0.017453292f;
    const float x = std::sin(theta) - lx;
    const float y = -ly;
    const float z = -std::cos(theta) - lz;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length < 0.0001f) return {0, 0, -1};
    return {x / length, y / length, z / length};
}

SurroundLayout SurroundLayoutOf(float width, float rotation, bool rear) {
    // Side speakers sit at rotation ± f. With width 30 and no rear speaker, f is 9.9 + 90 = 99.9;
    // with a rear speaker it is 180 - 15 = 165.
    const float f = rear ? 180 - 0.5f * width : 0.33f * width + 90;
    SurroundLayout layout;
    layout.azimuths = {rotation - width, rotation + width, rotation,
                       rotation - f,     rotation + f,     rotation + 180};
    // Without the rear speaker only the first five azimuths are used, so the rear centre is
    // skipped.
    layout.speakers = rear ? 6 : 5;
    layout.scale = rear ? 0.33f : 0.38f;
    return layout;
}

// Buffers are sized once here; later code only copies within them.
SpatialRenderer::SpatialRenderer()
    : pending_left_(kPendingCapacity, 0.0f),
      pending_right_(kPendingCapacity, 0.0f),
      queue_left_(kQueueCapacity, 0.0f),
      queue_right_(kQueueCapacity, 0.0f) {}

std::string SpatialRenderer::ErrorText() const {
    std::lock_guard guard(lock_);
    return error_;
}

void SpatialRenderer::SetValues(const SpatialValues& v) {
    width_.store(v.width);
    rotation_.store(v.rotation);
    x_.store(v.x);
    y_.store(v.y);
    z_.store(v.z);
}

void SpatialRenderer::ReleaseEffects() {
    left_effect_.reset();
    right_effect_.reset();
    for (auto& effect : surround_) effect.reset();
}

void SpatialRenderer::ReleaseAll() {
    ReleaseEffects();
    hrtf_.reset();
    context_.reset();
}

void SpatialRenderer::ResetQueues() {
    pending_ = 0;
    // The queue starts with one block of silence, so output lags input by kBlock frames and
    // Process has frames to return before the first block is rendered.
    std::fill(queue_left_.begin(), queue_left_.begin() + kBlock, 0.0f);
    std::fill(queue_right_.begin(), queue_right_.begin() + kBlock, 0.0f);
    queued_ = kBlock;  // the block of latency
}

bool SpatialRenderer::CreateEffects(std::string* error) {
    const BinauralAudioSettings settings{rate_, kBlock};
    // Mode 1 needs all six speaker effects; any other mode needs the left and right pair. The
    // first failure returns at once, and Init's fail releases whatever was made.
    if (mode_ == 1) {
        for (int s = 0; s < kSpeakers; ++s) {
            const BinauralError e = BinauralEffect::Create(settings, hrtf_.get(), &surround_[s]);
            if (e != BinauralError::kSuccess) {
                if (error != nullptr) {
                    char text[256];
                    std::snprintf(text, sizeof text,
                                  "%s mode: binaural effect (%s) creation failed (error %d).",
                                  "5.1 Surround", kSpeakerLabels[s], static_cast<int>(e));
                    *error = text;
                }
                return false;
            }
        }
        return true;
    }
    BinauralError e = BinauralEffect::Create(settings, hrtf_.get(), &left_effect_);
    if (e != BinauralError::kSuccess) {
        if (error != nullptr)
            *error = Format("Binaural effect (L) creation failed (error %d).", static_cast<int>(e));
        return false;
    }
    e = BinauralEffect::Create(settings, hrtf_.get(), &right_effect_);
    if (e != BinauralError::kSuccess) {
        if (error != nullptr)
            *error = Format("Binaural effect (R) creation failed (error %d).", static_cast<int>(e));
        return false;
    }
    return true;
}

bool SpatialRenderer::Init(int rate) {
    std::lock_guard guard(lock_);
    error_.clear();
    // The same rate keeps everything; a new rate tears it all down and rebuilds.
    if (initialised_.load()) {
        if (rate == rate_) return true;
        initialised_.store(false);
        ReleaseAll();
    }
    // Our "library" is the measured data set; without it nothing can be rendered.
    if (FindHrtfDataFile(rate).empty()) {
        error_ = "Failed to load the HRTF data file " + HrtfDataFileName(rate) +
                 ". Make sure the package libopenal-data is installed (it puts the file in "
                 "/usr/share/openal/hrtf).";
        return false;
    }
    rate_ = rate;
    // Every later failure sets error_ for ErrorText, releases the partial objects and leaves the
    // renderer uninitialised.
    const auto fail = [this](std::string text) {
        error_ = std::move(text);
        ReleaseAll();
        initialised_.store(false);
        return false;
    };
    BinauralError e = BinauralContext::Create(kBinauralApiVersion, &context_);
    if (e != BinauralError::kSuccess)
        return fail(Format("3D audio context creation failed (error %d).", static_cast<int>(e)));
    std::string log;
    e = Hrtf::Create(context_.get(), {rate, kBlock}, &hrtf_, &log);
    if (e != BinauralError::kSuccess) {
        if (!log.empty())
            return fail(Format("HRTF creation failed (error %d): ", static_cast<int>(e)) + log);
        return fail(
            Format("HRTF creation failed (error %d, sample rate %d Hz). The audio "
                   "format may be unsupported.",
                   static_cast<int>(e), rate));
    }
    std::string why;
    if (!CreateEffects(&why)) return fail(why);
    ResetQueues();
    initialised_.store(true);
    return true;
}

void SpatialRenderer::SetMode(int mode) {
    std::lock_guard guard(lock_);
    if (mode == mode_) return;
    // Effects are rebuilt only if the renderer was running and an HRTF exists; otherwise the next
    // Init builds them for the new mode.
    const bool was = initialised_.load();
    initialised_.store(false);
    ReleaseEffects();
    mode_ = mode;
    if (!was || hrtf_ == nullptr) return;
    ResetQueues();
    initialised_.store(CreateEffects(nullptr));
}

void SpatialRenderer::ApplyEffect(BinauralEffect& effect, const Direction& d) {
    effect.Apply({d.x, d.y, d.z, 1.0f}, mono_.data(), out_left_.data(), out_right_.data());
}

void SpatialRenderer::RenderBinaural(float* left, float* right, const SpatialValues& v) {
    // Each input channel is a separate source at ±width, offset by rotation.
    const Direction dl = SourceDirection(-v.width - v.rotation, v.x, v.y, v.z);
    const Direction dr = SourceDirection(v.width - v.rotation, v.x, v.y, v.z);
    std::copy(left, left + kBlock, mono_.begin());
    ApplyEffect(*left_effect_, dl);
    // Saved because the second Apply overwrites the out buffers.
    saved_left_ = out_left_;
    saved_right_ = out_right_;
    std::copy(right, right + kBlock, mono_.begin());
    ApplyEffect(*right_effect_, dr);
    for (int i = 0; i < kBlock; ++i) {
        // Summing two renders is scaled by 0.707, about 1/√2.
        left[i] = (saved_left_[i] + out_left_[i]) * 0.707f;
        right[i] = (saved_right_[i] + out_right_[i]) * 0.707f;
    }
}

void SpatialRenderer::RenderSurround(float* left, float* right, const SpatialValues& v) {
    for (int i = 0; i < kBlock; ++i) {
        const float l = left[i], r = right[i];
        upmix_[0][i] = l;
        upmix_[1][i] = r;
        // Centre is 0.3(l + r), rear centre 0.45(l + r). The sides add the channel difference: l =
        // 1, r = 0 gives SL = 1 and SR = -0.5.
        upmix_[2][i] = 0.6f * (l + r) / 2;
        upmix_[3][i] = 0.5f * l + (l - r) / 2;
        upmix_[4][i] = 0.5f * r - (l - r) / 2;
        upmix_[5][i] = 0.9f * (l + r) / 2;
    }
    const SurroundLayout layout = SurroundLayoutOf(v.width, v.rotation, rear_speaker_.load());
    constexpr float kGains[kSpeakers] = {0.9f, 0.9f, 0.7f, 1.0f, 1.0f, 1.0f};
    acc_left_.fill(0.0f);
    acc_right_.fill(0.0f);
    for (int s = 0; s < layout.speakers; ++s) {
        mono_ = upmix_[s];
        ApplyEffect(*surround_[s], SourceDirection(layout.azimuths[s], v.x, v.y, v.z));
        for (int i = 0; i < kBlock; ++i) {
            acc_left_[i] += kGains[s] * out_left_[i];
            acc_right_[i] += kGains[s] * out_right_[i];
        }
    }
    for (int i = 0; i < kBlock; ++i) {
        left[i] = layout.scale * acc_left_[i];
        right[i] = layout.scale * acc_right_[i];
    }
}

void SpatialRenderer::Process(float* stereo, int64_t frames, float blend) {
    if (!initialised_.load() || frames <= 0) return;
    // try_to_lock keeps the audio path from waiting on Init or SetMode; while they hold the lock,
    // frames pass through unchanged. initialised_ is checked again because they may have cleared
    // it.
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || !initialised_.load()) return;
    // One snapshot so every block in this call uses the same values.
    const SpatialValues v{width_.load(), rotation_.load(), x_.load(), y_.load(), z_.load()};
    int64_t consumed = 0;
    // Rendering starts only once pending plus new frames fill a block, and stops when the queue is
    // full or under a block remains.
    if (pending_ + frames >= kBlock) {
        while (queued_ + kBlock <= kQueueCapacity) {
            // Pending frames go first and the rest shift down; with kBlock 256 and 100 pending,
            // 100 come from pending and 156 from stereo.
            const int from_pending = std::min(pending_, kBlock);
            std::copy_n(pending_left_.begin(), from_pending, block_left_.begin());
            std::copy_n(pending_right_.begin(), from_pending, block_right_.begin());
            std::copy(pending_left_.begin() + from_pending, pending_left_.begin() + pending_,
                      pending_left_.begin());
            std::copy(pending_right_.begin() + from_pending, pending_right_.begin() + pending_,
                      pending_right_.begin());
            pending_ -= from_pending;
            const int take = kBlock - from_pending;
            for (int i = 0; i < take; ++i) {
                block_left_[from_pending + i] = stereo[2 * (consumed + i)];
                block_right_[from_pending + i] = stereo[2 * (consumed + i) + 1];
            }
            consumed += take;
            if (mode_ == 1)
                RenderSurround(block_left_.data(), block_right_.data(), v);
            else
                RenderBinaural(block_left_.data(), block_right_.data(), v);
            std::copy(block_left_.begin(), block_left_.end(), queue_left_.begin() + queued_);
            std::copy(block_right_.begin(), block_right_.end(), queue_right_.begin() + queued_);
            queued_ += kBlock;
            if (frames + pending_ - consumed < kBlock) break;
        }
    }
    // At most kPendingCapacity - pending_ unrendered frames are kept for the next call.
    const int64_t keep = std::min<int64_t>(kPendingCapacity - pending_, frames - consumed);
    for (int64_t i = 0; i < keep; ++i) {
        pending_left_[pending_ + i] = stereo[2 * (consumed + i)];
        pending_right_[pending_ + i] = stereo[2 * (consumed + i) + 1];
    }
    pending_ += static_cast<int>(keep);
    // At most queued_ frames are replaced; any later frames keep their input. A blend of 0.25
    // gives 25% rendered and 75% original; 1 or more gives only rendered audio.
    const int k = static_cast<int>(std::min<int64_t>(frames, queued_));
    for (int i = 0; i < k; ++i) {
        float& l = stereo[2 * i];
        float& r = stereo[2 * i + 1];
        if (blend < 1) {
            l = blend * queue_left_[i] + (1 - blend) * l;
            r = blend * queue_right_[i] + (1 - blend) * r;
        } else {
            l = queue_left_[i];
            r = queue_right_[i];
        }
    }
    // The unplayed rest of the queue moves to the front.
    std::copy(queue_left_.begin() + k, queue_left_.begin() + queued_, queue_left_.begin());
    std::copy(queue_right_.begin() + k, queue_right_.begin() + queued_, queue_right_.begin());
    queued_ -= k;
}

SpatialRenderer* GetSpatialRenderer() {
    // Created on the first call.
    static SpatialRenderer renderer;  // lives for the whole run
    return &renderer;
}

bool InitSpatialRenderer(int rate) {
    return GetSpatialRenderer()->Init(rate);
}

void SetSpatialMode(int mode) {
    GetSpatialRenderer()->SetMode(mode);
}

void ProcessSpatial(float* stereo, int64_t frames, float blend) {
    GetSpatialRenderer()->Process(stereo, frames, blend);
}

}  // namespace lumen::effects
