// Encoders on channels: a tap at the very end of the channel's DSP chain copies the sound into
// a queue; a thread of the encoder's own writes it to the file, so encoding never holds up the
// channel. The tap goes with the channel, and with it the encoder's file is completed.
//
// A played channel's playback rate (the sample-rate attribute) is part of what is heard, so
// the recording follows it: the sound is resampled by that rate into a file at the channel's
// own rate, and so plays back at the speed and pitch that were heard.
#include "audio/encoder.h"

#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_library.h"
#include "audio/encoder_ffmpeg.h"
#include "audio/fx_types.h"
#include "audio/stream_resampler.h"
#include "audio/wav_writer.h"

namespace lumen::audio {

namespace {

constexpr uint32_t kFxEncoderTap = 0x7F000001;  // private effect type: never set by callers
constexpr Handle kFirstEncoderHandle = 0x40000001;

class Encoder {
public:
    Encoder(Handle handle, Handle channel, int channels, int rate, bool auto_free,
            std::unique_ptr<EncoderSink> sink)
        : handle_(handle),
          channel_(channel),
          channels_(channels),
          auto_free_(auto_free),
          sink_(std::move(sink)),
          resampler_(channels, rate / 200),  // rate changes glide over 5 ms
          thread_([this] { Run(); }) {}
    ~Encoder() { Finish(); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    Handle handle() const { return handle_; }
    Handle channel() const { return channel_; }
    bool auto_free() const { return auto_free_; }
    Handle fx = 0;

    // From the channel's chain (update thread or a ChannelGetData caller). `step`: source
    // frames per frame of the file (the playback rate over the channel's own rate).
    void Push(const float* samples, int64_t frames, double step) {
        std::lock_guard guard(lock_);
        if (finishing_ || failed_) return;
        queue_.push_back(Block{std::vector<float>(samples, samples + frames * channels_), step});
        wake_.notify_one();
    }

    // Writes out what is queued, completes the file and ends the thread. Idempotent.
    void Finish() {
        {
            std::lock_guard guard(lock_);
            finishing_ = true;
        }
        wake_.notify_one();
        std::lock_guard join(join_lock_);
        if (thread_.joinable()) thread_.join();
    }

    bool Active() const {
        std::lock_guard guard(lock_);
        return !finishing_ && !failed_;
    }

private:
    void Run() {
        std::unique_lock lock(lock_);
        for (;;) {
            wake_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
            if (queue_.empty() && finishing_) break;
            std::deque<Block> batch;
            batch.swap(queue_);
            lock.unlock();
            bool ok = true;
            for (const auto& block : batch) {
                if (!ok) break;
                converted_.clear();
                resampler_.Process(block.samples.data(),
                                   static_cast<int64_t>(block.samples.size()) / channels_,
                                   block.step, &converted_);
                ok = WriteConverted();
            }
            lock.lock();
            if (!ok) failed_ = true;  // a full disk: stop taking sound, keep what was written
        }
        const bool failed = failed_;
        lock.unlock();
        if (!failed) {
            converted_.clear();
            resampler_.Flush(&converted_);
            WriteConverted();
        }
        sink_->Finish();
    }

    bool WriteConverted() {
        if (converted_.empty()) return true;
        return sink_->Write(converted_.data(), static_cast<int64_t>(converted_.size()) / channels_);
    }

    struct Block {
        std::vector<float> samples;
        double step;
    };

    const Handle handle_;
    const Handle channel_;
    const int channels_;
    const bool auto_free_;
    std::unique_ptr<EncoderSink> sink_;
    detail::StreamResampler resampler_;  // encoder thread only
    std::vector<float> converted_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Block> queue_;
    bool finishing_ = false;
    bool failed_ = false;
    std::mutex join_lock_;
    std::thread thread_;
};

struct Encoders {
    std::mutex lock;
    std::map<Handle, std::shared_ptr<Encoder>> table;
    Handle next = kFirstEncoderHandle;
};

Encoders& Table() {
    static Encoders encoders;
    return encoders;
}

// The encoder the tap being made belongs to (the effect factory runs inside ChannelSetFx, on
// the caller's thread).
thread_local std::shared_ptr<Encoder> t_pending_encoder;

// Ends the encoder when the channel lets go of it: stopped, or freed with the channel.
class EncoderTap final : public FxUnit {
public:
    EncoderTap(std::shared_ptr<Encoder> encoder, const FxContext& context)
        : encoder_(std::move(encoder)),
          playback_freq_(context.playback_freq),
          sample_rate_(context.sample_rate) {}
    ~EncoderTap() override {
        if (!encoder_) return;
        encoder_->Finish();
        if (encoder_->auto_free()) {
            Encoders& encoders = Table();
            std::lock_guard guard(encoders.lock);
            encoders.table.erase(encoder_->handle());
        }
    }
    bool SetParameters(const void*) override { return true; }
    void GetParameters(void*) const override {}
    bool Ramped() const override { return false; }
    void Process(float* samples, int64_t frames, int) override {
        if (!encoder_) return;
        double step = 1.0;
        if (playback_freq_ != nullptr && sample_rate_ > 0)
            step = playback_freq_->load(std::memory_order_relaxed) / sample_rate_;
        encoder_->Push(samples, frames, step);
    }

private:
    std::shared_ptr<Encoder> encoder_;
    const std::atomic<float>* playback_freq_;
    const double sample_rate_;
};

void RegisterTap() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterFxType(kFxEncoderTap, [](const FxContext& context) -> std::unique_ptr<FxUnit> {
            if (!t_pending_encoder) return nullptr;
            return std::make_unique<EncoderTap>(t_pending_encoder, context);
        });
    });
}

Handle Start(Handle channel, const std::filesystem::path& path, uint32_t flags,
             const std::function<std::unique_ptr<EncoderSink>(const ChannelInfo&, int&)>& make) {
    ChannelInfo info;
    if (!ChannelGetInfo(channel, &info)) return 0;  // kErrorHandle set
    int error = kOk;
    std::unique_ptr<EncoderSink> sink = make(info, error);
    if (!sink) {
        SetLastError(error != kOk ? error : kErrorCreate);
        return 0;
    }
    RegisterTap();
    Encoders& encoders = Table();
    std::shared_ptr<Encoder> encoder;
    {
        std::lock_guard guard(encoders.lock);
        encoder = std::make_shared<Encoder>(
            encoders.next++, channel, static_cast<int>(info.channels), static_cast<int>(info.freq),
            (flags & kEncodeAutoFree) != 0, std::move(sink));
        encoders.table[encoder->handle()] = encoder;
    }
    t_pending_encoder = encoder;
    const Handle fx = ChannelSetFx(channel, kFxEncoderTap, INT_MIN);  // after every other DSP
    t_pending_encoder.reset();
    if (fx == 0) {
        const int fx_error = LastError();
        encoder->Finish();
        std::error_code ec;
        std::filesystem::remove(path, ec);  // nothing was recorded
        {
            std::lock_guard guard(encoders.lock);
            encoders.table.erase(encoder->handle());
        }
        SetLastError(fx_error != kOk ? fx_error : kErrorHandle);
        return 0;
    }
    encoder->fx = fx;
    SetLastError(kOk);
    return encoder->handle();
}

}  // namespace

Handle EncodeStartWav(Handle channel, const std::filesystem::path& path, uint32_t flags) {
    return Start(channel, path, flags, [&](const ChannelInfo& info, int& error) {
        auto writer = std::make_unique<WavWriter>();
        error = writer->Open(path, static_cast<int>(info.freq), static_cast<int>(info.channels),
                             (flags & kEncodeFp16) != 0);
        return error == kOk ? std::move(writer) : nullptr;
    });
}

namespace {

Handle StartEncoded(EncodedFormat format, Handle channel, const std::string& options,
                    const std::filesystem::path& path, uint32_t flags) {
    return Start(channel, path, flags, [&](const ChannelInfo& info, int& error) {
        return OpenFfmpegEncoder(format, options, path, static_cast<int>(info.freq),
                                 static_cast<int>(info.channels), error);
    });
}

}  // namespace

Handle EncodeStartMp3(Handle channel, const std::string& options, const std::filesystem::path& path,
                      uint32_t flags) {
    return StartEncoded(EncodedFormat::kMp3, channel, options, path, flags);
}

Handle EncodeStartOgg(Handle channel, const std::string& options, const std::filesystem::path& path,
                      uint32_t flags) {
    return StartEncoded(EncodedFormat::kOgg, channel, options, path, flags);
}

Handle EncodeStartFlac(Handle channel, const std::string& options,
                       const std::filesystem::path& path, uint32_t flags) {
    return StartEncoded(EncodedFormat::kFlac, channel, options, path, flags);
}

bool EncodeStop(Handle handle) {
    Encoders& encoders = Table();
    std::vector<std::shared_ptr<Encoder>> stopping;
    {
        std::lock_guard guard(encoders.lock);
        if (auto it = encoders.table.find(handle); it != encoders.table.end()) {
            stopping.push_back(it->second);
        } else {
            for (const auto& [h, encoder] : encoders.table)
                if (encoder->channel() == handle) stopping.push_back(encoder);
        }
        for (const auto& encoder : stopping) encoders.table.erase(encoder->handle());
    }
    if (stopping.empty()) {
        SetLastError(kErrorHandle);
        return false;
    }
    for (const auto& encoder : stopping) {
        // Without the table lock: removing the tap completes the file through its destructor.
        ChannelRemoveFx(encoder->channel(), encoder->fx);  // fails when the channel is gone
        encoder->Finish();
    }
    SetLastError(kOk);
    return true;
}

int EncodeIsActive(Handle encoder) {
    std::shared_ptr<Encoder> found;
    {
        Encoders& encoders = Table();
        std::lock_guard guard(encoders.lock);
        auto it = encoders.table.find(encoder);
        if (it != encoders.table.end()) found = it->second;
    }
    if (!found) {
        SetLastError(kErrorHandle);
        return kActiveStopped;
    }
    SetLastError(kOk);
    return found->Active() ? kActivePlaying : kActiveStopped;
}

}  // namespace lumen::audio
