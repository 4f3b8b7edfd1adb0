/*
 * Finds the measured HRTF data file for a sample rate and loads it as a set resampled to that
 * rate. Frames are rendered by convolving a sliding history with each ear's nearest response.
 * Creation goes in order: a version-checked context, an Hrtf that needs that context and a data
 * file, then effects bound to the Hrtf's rate. Each effect keeps a raw pointer to its Hrtf, which
 * must outlive it. On any error, Create returns a BinauralError and leaves *out unset.
 */
#include "effects/binaural.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace lumen::effects {

namespace {

// The rates that have data files; any other rate uses the nearest of these.
constexpr int kMeasuredRates[] = {44100, 48000};

}  // namespace

std::vector<std::filesystem::path> HrtfDataFolders() {
    std::vector<std::filesystem::path> folders;
    const char* override_folder = std::getenv("LUMEN_HRTF_DIR");
    // A non-empty LUMEN_HRTF_DIR is the only folder searched.
    if (override_folder != nullptr && *override_folder != '\0') {
        folders.emplace_back(override_folder);
        return folders;
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // Otherwise each entry of the colon-separated XDG data list, or the default pair, gets
    // openal/hrtf appended. Empty entries are skipped.
    std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
    std::stringstream parts(list);
    for (std::string dir; std::getline(parts, dir, ':');)
        if (!dir.empty()) folders.push_back(std::filesystem::path(dir) / "openal" / "hrtf");
    return folders;
}

std::string HrtfDataFileName(int rate) {
    // The nearest measured rate wins, and a tie keeps the earlier entry. For example, 46000 is
    // 1900 from 44100 and 2000 from 48000, so it uses default-44100.mhr.
    int best = kMeasuredRates[0];
    for (int r : kMeasuredRates)
        if (std::abs(r - rate) < std::abs(best - rate)) best = r;
    return "default-" + std::to_string(best) + ".mhr";
}

std::filesystem::path FindHrtfDataFile(int rate) {
    std::error_code ec;
    for (const auto& folder : HrtfDataFolders()) {
        const auto path = folder / HrtfDataFileName(rate);
        // The first folder holding a regular file wins. The error_code keeps a failed check from
        // throwing, and such a failure counts as not found.
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

BinauralError BinauralContext::Create(uint32_t version, std::unique_ptr<BinauralContext>* out) {
    if (out == nullptr) return BinauralError::kFailure;
    // Only the bits above the low byte have to match.
    if ((version >> 8) != (kBinauralApiVersion >> 8)) return BinauralError::kInitialization;
    *out = std::make_unique<BinauralContext>();
    return BinauralError::kSuccess;
}

BinauralError Hrtf::Create(const BinauralContext* context, const BinauralAudioSettings& settings,
                           std::unique_ptr<Hrtf>* out, std::string* log) {
    if (context == nullptr || out == nullptr) return BinauralError::kFailure;
    if (settings.rate < 8000 || settings.rate > 384000 || settings.frame_size < 1 ||
        settings.frame_size > kMaxBinauralFrame)
        return BinauralError::kFailure;
    const std::filesystem::path path = FindHrtfDataFile(settings.rate);
    if (path.empty()) {
        if (log != nullptr) *log = HrtfDataFileName(settings.rate) + " not found";
        return BinauralError::kInitialization;
    }
    std::string why;
    std::optional<HrirSet> set = ReadMinPhr(path, &why);
    if (!set) {
        if (log != nullptr) *log = path.string() + ": " + why;
        return BinauralError::kInitialization;
    }
    auto hrtf = std::make_unique<Hrtf>();
    // The file is at the nearest measured rate, so the set is resampled to the exact requested
    // rate.
    hrtf->set_ = set->Resampled(static_cast<uint32_t>(settings.rate));
    hrtf->settings_ = settings;
    *out = std::move(hrtf);
    return BinauralError::kSuccess;
}

BinauralError BinauralEffect::Create(const BinauralAudioSettings& settings, const Hrtf* hrtf,
                                     std::unique_ptr<BinauralEffect>* out) {
    if (hrtf == nullptr || out == nullptr) return BinauralError::kFailure;
    // The effect must run at the Hrtf's rate, but its frame size may differ from the Hrtf's.
    if (settings.rate != hrtf->Settings().rate || settings.frame_size < 1 ||
        settings.frame_size > kMaxBinauralFrame)
        return BinauralError::kFailure;
    auto effect = std::make_unique<BinauralEffect>();
    effect->hrtf_ = hrtf;
    effect->frame_ = settings.frame_size;
    effect->length_ = hrtf->Set().length;
    float longest = 0;
    for (float d : hrtf->Set().delays) longest = std::max(longest, d);
    // Leaves room for the longest onset delay rounded up, one spare sample, and the taps. A
    // longest delay of 20.3 with 32 taps gives 54.
    effect->reach_ = static_cast<int>(std::ceil(longest)) + 1 + effect->length_;
    effect->history_.assign(static_cast<size_t>(effect->reach_ + effect->frame_), 0.0f);
    *out = std::move(effect);
    return BinauralError::kSuccess;
}

void BinauralEffect::RenderEar(const EarResponse& ear, const std::vector<float>& history,
                               float* out) const {
    // The onset delay is rounded to whole frames; the measured filters are minimum-phase, so
    // the delay carries the time difference between the ears.
    const int delay = static_cast<int>(std::lround(ear.delay));
    for (int n = 0; n < frame_; ++n) {
        const int at = reach_ + n - delay;  // index of x[n - delay] in the history
        float sum = 0;
        // Direct convolution, stepping back from the delayed sample one tap at a time.
        for (int k = 0; k < length_; ++k) sum += ear.taps[k] * history[static_cast<size_t>(at - k)];
        out[n] = sum;
    }
}

void BinauralEffect::Apply(const BinauralParams& params, const float* input, float* out_left,
                           float* out_right) {
    // Drops the oldest frame by shifting left, then writes the new frame at the end. The last
    // reach_ samples of earlier frames stay available this way.
    std::copy(history_.begin() + frame_, history_.end(), history_.begin());
    std::copy(input, input + frame_, history_.begin() + reach_);
    EarResponse left, right;
    // Takes the measured response nearest the direction for each ear.
    hrtf_->Set().Nearest(params.x, params.y, params.z, left, right);
    RenderEar(left, history_, out_left);
    RenderEar(right, history_, out_right);
    // At a blend of 1 the mixing loop is skipped. At 0.25, each ear is one quarter rendered and
    // three quarters dry input.
    const float blend = std::clamp(params.spatial_blend, 0.0f, 1.0f);
    if (blend < 1.0f) {
        for (int n = 0; n < frame_; ++n) {
            out_left[n] = blend * out_left[n] + (1 - blend) * input[n];
            out_right[n] = blend * out_right[n] + (1 - blend) * input[n];
        }
    }
}

}  // namespace lumen::effects
