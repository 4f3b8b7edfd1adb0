// 3D audio: the two channels of the played stereo signal become virtual sources around the
// listener (binaural mode: two sources at ± the width; 5.1 mode: six virtual speakers fed by an
// upmix), rendered for headphones by the binaural effects of our HRTF layer in 128-frame
// blocks. The wet signal lags the input by one block.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effects/binaural.h"

namespace lumen::effects {

struct Direction {
    float x = 0, y = 0, z = -1;
};

// The unit direction from the listener (offset by X, Y, Z) to a source on the unit circle at
// `azimuth` degrees (0 ahead, positive to the right); (0, 0, -1) when they coincide.
Direction SourceDirection(float azimuth, float x, float y, float z);

// Where the six virtual speakers of 5.1 mode stand (FL, FR, C, SL, SR, RC, degrees), how many
// are rendered (the rear centre only with the rear speaker on) and the output scale.
struct SurroundLayout {
    std::array<float, 6> azimuths{};
    int speakers = 6;
    float scale = 0.33f;
};
SurroundLayout SurroundLayoutOf(float width, float rotation, bool rear_speaker);

// The values the renderer reads on every block.
struct SpatialValues {
    float width = 45, rotation = 0, x = 0, y = 0, z = 0;
};

class SpatialRenderer {
public:
    static constexpr int kBlock = 128;
    static constexpr int kPendingCapacity = 256;
    static constexpr int kQueueCapacity = 16384;
    static constexpr int kSpeakers = 6;  // FL, FR, C, SL, SR, RC

    SpatialRenderer();

    // Makes the context, HRTF and effects for `rate` (kept when the rate is unchanged). False
    // with ErrorText() saying why.
    bool Init(int rate);
    // 1 = 5.1, 0 = binaural. Rebuilds the effects when initialised; a failure leaves the
    // renderer uninitialised, without an error text.
    void SetMode(int mode);
    void SetRearSpeaker(bool on) { rear_speaker_.store(on); }
    // The values read by the next blocks (any thread).
    void SetValues(const SpatialValues& values);
    // In place on interleaved stereo; blend 0..1. Passes the sound unchanged when not
    // initialised or while the main thread initialises.
    void Process(float* stereo, int64_t frames, float blend);

    bool Initialised() const { return initialised_.load(); }
    int Mode() const { return mode_; }
    bool RearSpeaker() const { return rear_speaker_.load(); }
    int Rate() const { return rate_; }
    std::string ErrorText() const;
    int QueuedFrames() const { return queued_; }

private:
    void ReleaseEffects();
    void ReleaseAll();
    bool CreateEffects(std::string* error);
    void ResetQueues();
    void RenderBinaural(float* left, float* right, const SpatialValues& v);
    void RenderSurround(float* left, float* right, const SpatialValues& v);
    void ApplyEffect(BinauralEffect& effect, const Direction& d);

    mutable std::mutex lock_;
    std::unique_ptr<BinauralContext> context_;
    std::unique_ptr<Hrtf> hrtf_;
    std::unique_ptr<BinauralEffect> left_effect_, right_effect_;
    std::array<std::unique_ptr<BinauralEffect>, kSpeakers> surround_;
    std::array<float, kBlock> mono_{}, out_left_{}, out_right_{}, saved_left_{}, saved_right_{};
    std::array<std::array<float, kBlock>, kSpeakers> upmix_{};
    std::array<float, kBlock> acc_left_{}, acc_right_{};
    std::array<float, kBlock> block_left_{}, block_right_{};
    int pending_ = 0;
    std::vector<float> pending_left_, pending_right_;
    int queued_ = 0;
    std::vector<float> queue_left_, queue_right_;
    int rate_ = 0;
    std::atomic<bool> initialised_{false};
    int mode_ = 0;
    std::atomic<bool> rear_speaker_{true};
    std::string error_;
    std::atomic<float> width_{45}, rotation_{0}, x_{0}, y_{0}, z_{0};
};

// The one renderer of the run, made on the first call.
SpatialRenderer* GetSpatialRenderer();
bool InitSpatialRenderer(int rate);
void SetSpatialMode(int mode);
void ProcessSpatial(float* stereo, int64_t frames, float blend);

}  // namespace lumen::effects
