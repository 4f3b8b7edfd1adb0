// Our small HRTF layer: a context, an HRTF made from a measured data set for one sample rate and
// frame size, and binaural effects that render one mono frame for headphones from a direction.
// Every size and bound is checked at creation, so that applying an effect cannot fault.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "effects/hrtf_data.h"

namespace lumen::effects {

enum class BinauralError : int {
    kSuccess = 0,
    kFailure = 1,
    kOutOfMemory = 2,
    kInitialization = 3,
};

inline constexpr uint32_t kBinauralApiVersion = 0x00040601;
inline constexpr int kMaxBinauralFrame = 4096;

struct BinauralAudioSettings {
    int rate = 0;
    int frame_size = 0;
};

// Where the measured data sets are looked for, and which file serves `rate`.
std::vector<std::filesystem::path> HrtfDataFolders();
std::string HrtfDataFileName(int rate);
// The data set for `rate` (the nearest measured rate, resampled); empty path when none of the
// folders holds one.
std::filesystem::path FindHrtfDataFile(int rate);

class BinauralContext {
public:
    // `version` must be kBinauralApiVersion (major and minor compared).
    static BinauralError Create(uint32_t version, std::unique_ptr<BinauralContext>* out);
};

class Hrtf {
public:
    static BinauralError Create(const BinauralContext* context,
                                const BinauralAudioSettings& settings, std::unique_ptr<Hrtf>* out,
                                std::string* log);
    const HrirSet& Set() const { return set_; }
    const BinauralAudioSettings& Settings() const { return settings_; }

private:
    HrirSet set_;
    BinauralAudioSettings settings_;
};

struct BinauralParams {
    float x = 0, y = 0, z = -1;  // direction of the source from the listener
    float spatial_blend = 1.0f;  // 0 = the input on both ears, 1 = fully rendered
};

class BinauralEffect {
public:
    static BinauralError Create(const BinauralAudioSettings& settings, const Hrtf* hrtf,
                                std::unique_ptr<BinauralEffect>* out);
    // `input` and both outputs hold the frame size given at creation.
    void Apply(const BinauralParams& params, const float* input, float* out_left, float* out_right);

private:
    void RenderEar(const EarResponse& ear, const std::vector<float>& history, float* out) const;

    const Hrtf* hrtf_ = nullptr;
    int frame_ = 0;
    int length_ = 0;
    int reach_ = 0;               // history kept before the frame: longest delay + taps
    std::vector<float> history_;  // reach_ earlier samples, then the frame
};

}  // namespace lumen::effects
