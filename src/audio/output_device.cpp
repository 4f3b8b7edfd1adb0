/*
 * Opens SDL audio devices whose callback runs Mixer::Mix on SDL's thread, and a No sound device
 * that calls Mix from its own thread, paced by the steady clock, or not at all in manual-clock
 * mode. Device numbers count from 1 over SDL's list, so device n is SDL index n − 1. Each query or
 * open holds its own SdlAudioRef, which keeps the subsystem up for as long as it is used. The
 * mixer is given its playout clock before the device is unpaused, so the clock is in place for the
 * first callback.
 */
#include "audio/output_device.h"

#include <SDL.h>

#include <chrono>
#include <cstring>

#include "audio/mixer.h"

namespace lumen::audio::detail {

namespace {

constexpr int64_t kNoSoundChunkFrames = 1024;
constexpr auto kNoSoundTick = std::chrono::milliseconds(10);

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One reference on SDL's audio subsystem (SDL counts them); SDL reads SDL_AUDIODRIVER when
// the first reference is taken.
class SdlAudioRef {
public:
    SdlAudioRef() : ok_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
    ~SdlAudioRef() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlAudioRef(const SdlAudioRef&) = delete;
    SdlAudioRef& operator=(const SdlAudioRef&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

class SdlOutput final : public OutputDevice {
public:
    SdlOutput(std::unique_ptr<SdlAudioRef> ref, SDL_AudioDeviceID id)
        : ref_(std::move(ref)), id_(id) {
        // Unpausing starts the callbacks; until now the mixer has not been called.
        SDL_PauseAudioDevice(id_, 0);
    }
    ~SdlOutput() override {
        // Returns once the callback has finished for good.
        SDL_CloseAudioDevice(id_);
    }
    bool OnMixThread() const override { return mix_thread_.load() == std::this_thread::get_id(); }

    static void Callback(void* user, Uint8* stream, int len) {
        // mix_thread_ is shared by every SdlOutput and holds the thread of the latest callback.
        mix_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        auto* self = static_cast<Mixer*>(user);
        // `len` is in bytes: with two float channels, 8192 bytes are 1024 frames.
        self->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
    }

    static std::atomic<std::thread::id> mix_thread_;

private:
    std::unique_ptr<SdlAudioRef> ref_;
    SDL_AudioDeviceID id_;
};

std::atomic<std::thread::id> SdlOutput::mix_thread_{};

}  // namespace

bool QueryDevice(int device, DeviceInfo* info) {
    if (device == 0) {
        *info = DeviceInfo{"No sound", "", kDeviceEnabled};
        return true;
    }
    if (device < 0) {
        SetLastError(kErrorDevice);
        return false;
    }
    SdlAudioRef ref;
    const int count = ref.ok() ? SDL_GetNumAudioDevices(0) : 0;
    if (device > count) {
        SetLastError(kErrorDevice);
        return false;
    }
    const char* name = SDL_GetAudioDeviceName(device - 1, 0);
    if (name == nullptr) {
        SetLastError(kErrorDevice);
        return false;
    }
    info->name = name;
    const char* driver = SDL_GetCurrentAudioDriver();
    info->driver = driver != nullptr ? driver : "";
    info->flags = kDeviceEnabled;
    char* default_name = nullptr;
    SDL_AudioSpec spec;
    // SDL reports the default output by name; when it can, the device whose name equals that name
    // is marked default.
    if (SDL_GetDefaultAudioInfo(&default_name, &spec, 0) == 0 && default_name != nullptr) {
        if (info->name == default_name) info->flags |= kDeviceDefault;
        SDL_free(default_name);
    } else if (device == 1) {
        info->flags |= kDeviceDefault;  // SDL cannot tell: the first device stands for it
    }
    return true;
}

std::unique_ptr<OutputDevice> OpenSdlOutput(int device, int freq, Mixer* mixer, int* error) {
    auto ref = std::make_unique<SdlAudioRef>();
    if (!ref->ok()) {
        *error = kErrorDriver;
        return nullptr;
    }
    const int count = SDL_GetNumAudioDevices(0);
    const char* name = nullptr;
    if (device > 0) {
        name = device <= count ? SDL_GetAudioDeviceName(device - 1, 0) : nullptr;
        if (name == nullptr) {
            *error = kErrorDevice;
            return nullptr;
        }
    }
    // This is set before the device is opened and unpaused, because Mixer needs the clock before
    // the first mix.
    mixer->FollowPlayout(&SteadyNanoseconds);
    SDL_AudioSpec want;
    std::memset(&want, 0, sizeof(want));
    want.freq = freq;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlOutput::Callback;
    want.userdata = mixer;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to the device's own format if it must.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (id == 0) {
        *error = count == 0 && device < 0 ? kErrorDevice : kErrorDriver;
        return nullptr;
    }
    return std::make_unique<SdlOutput>(std::move(ref), id);
}

NoSoundOutput::NoSoundOutput(Mixer* mixer, int freq, bool manual_clock)
    : mixer_(mixer), freq_(freq), manual_(manual_clock) {
    // In manual-clock mode no thread is started and no scratch buffer is made.
    if (!manual_) {
        scratch_.resize(kNoSoundChunkFrames * 2);
        thread_ = std::thread([this] { Run(); });
    }
}

NoSoundOutput::~NoSoundOutput() {
    if (thread_.joinable()) {
        {
            // stopping_ is set under the lock so that Run cannot miss it between its check and its
            // wait. The notify then ends the current wait at once instead of after up to 10 ms.
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
}

void NoSoundOutput::Run() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int64_t mixed = 0;
    std::unique_lock guard(lock_);
    while (!stopping_) {
        wake_.wait_for(guard, kNoSoundTick);
        if (stopping_) break;
        // The lock is released while mixing, so the destructor can set stopping_ without waiting
        // for the mix.
        guard.unlock();
        // Time is measured from `start` rather than added per tick, so late wakes are caught up.
        // For example, after 25 ms at 48000 Hz, 1200 frames are due, mixed as 1024 and then 176.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const int64_t due = static_cast<int64_t>(elapsed * freq_);
        while (mixed < due) {
            const int64_t n = std::min(kNoSoundChunkFrames, due - mixed);
            mixer_->Mix(scratch_.data(), n);
            mixed += n;
        }
        guard.lock();
    }
}

}  // namespace lumen::audio::detail
