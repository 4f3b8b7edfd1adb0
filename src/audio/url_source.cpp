#include "audio/url_source.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_library.h"
#include "audio/ffmpeg_decoder.h"
#include "audio/ffmpeg_handles.h"
#include "audio/icy_headers.h"
#include "audio/tag_reader.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace lumen::audio {

namespace {

// Used when the program has not set the options (it sets them all at start).
constexpr int kDefaultTimeoutMs = 30000;
constexpr int kDefaultBufferMs = 10000;
constexpr int kDefaultPrebufPercent = 50;
constexpr const char* kDefaultAgent = "Lumenplayer";
constexpr int64_t kChunkFrames = 4096;

struct NetOptions {
    int timeout_ms = kDefaultTimeoutMs;
    int buffer_ms = kDefaultBufferMs;
    int prebuf_percent = kDefaultPrebufPercent;
    std::string agent = kDefaultAgent;
    std::string ca_file;  // empty: the system's certificate store
};

// Reading the options must not leave their "never set" errors behind.
NetOptions ReadNetOptions() {
    NetOptions options;
    const auto read = [](int option, int fallback, int low, int high) {
        const uint32_t value = GetConfig(option);
        if (value == static_cast<uint32_t>(-1)) return fallback;
        return std::clamp(static_cast<int>(std::min<uint32_t>(value, 1u << 30)), low, high);
    };
    options.timeout_ms = read(kConfigNetTimeout, kDefaultTimeoutMs, 100, 600000);
    options.buffer_ms = read(kConfigNetBuffer, kDefaultBufferMs, 100, 120000);
    options.prebuf_percent = read(kConfigNetPrebuf, kDefaultPrebufPercent, 0, 100);
    std::string agent = GetConfigString(kConfigNetAgent);
    if (!agent.empty()) options.agent = std::move(agent);
    options.ca_file = GetConfigString(kConfigNetCaFile);
    SetLastError(kOk);
    return options;
}

bool IsHttps(const std::string& url) {
    return url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
}

int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string OptString(void* object, const char* name) {
    if (object == nullptr) return {};
    uint8_t* value = nullptr;
    if (av_opt_get(object, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || value == nullptr) return {};
    std::string text(reinterpret_cast<const char*>(value));
    av_free(value);
    return text;
}

class UrlSource final : public SampleSource {
public:
    UrlSource() = default;
    UrlSource(const UrlSource&) = delete;
    UrlSource& operator=(const UrlSource&) = delete;
    ~UrlSource() override;

    // Connects, starts the reading thread and waits for the pre-buffer. An error code
    // (kErrorEnded once `cancel` is set).
    int Open(const std::string& url, const NetOptions& options,
             std::shared_ptr<const std::atomic<bool>> cancel);
    // The stream's handle, once it exists: syncs can be raised from then on.
    void SetHandle(Handle handle);

    const SourceFormat& Format() const override { return format_; }
    int64_t Read(float* out, int64_t frames) override;
    int64_t LengthFrames() const override { return length_.load(); }
    int64_t PositionFrames() const override;
    bool SeekFrame(int64_t frame) override;
    double BitrateKbps() const override;
    bool IsVariableBitrate() const override { return false; }
    std::optional<TagBlock> Tags(TagKind kind) const override;
    bool Stalled() const override { return stalled_.load(); }

private:
    static int Interrupt(void* opaque);
    void ArmDeadline() { deadline_ms_.store(SteadyNowMs() + options_.timeout_ms); }
    void Run();
    void OnOpen(AVFormatContext* fmt);
    void OnPacket(AVFormatContext* fmt);
    // The decoder's length, unless the transport says the stream never ends.
    int64_t KnownLength() const { return endless_.load() ? -1 : decoder_->LengthFrames(); }
    int64_t FilledLocked() const { return write_ - read_; }
    void WriteLocked(const float* frames, int64_t count);
    // Raises the download sync once the download is complete and the stream is in use.
    void MaybeRaiseDownload();

    NetOptions options_;
    std::unique_ptr<SampleSource> decoder_;  // used on the reading thread only, after Open
    SourceFormat format_;
    std::atomic<int64_t> deadline_ms_{0};
    std::atomic<bool> cancel_{false};
    std::shared_ptr<const std::atomic<bool>> caller_cancel_;  // set before the thread starts
    std::atomic<bool> timed_out_{false};
    std::atomic<Handle> handle_{0};
    std::atomic<int64_t> length_{-1};
    std::atomic<bool> stalled_{false};
    // No Content-Length: a live stream, whatever the first frame's header claims (a radio
    // station's Xing/Info frame tells the length of nothing). HLS has its own playlist.
    std::atomic<bool> endless_{false};

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::vector<float> ring_;
    int64_t capacity_ = 0;  // frames
    int64_t prebuffer_ = 0;
    int64_t read_ = 0;  // frames taken out of the ring, ever
    int64_t write_ = 0;
    int64_t position_ = 0;
    bool buffering_ = true;  // waiting for the pre-buffer before giving anything out
    bool input_ended_ = false;
    bool stop_ = false;
    int64_t seek_target_ = 0;
    uint64_t seek_asked_ = 0;
    uint64_t seek_done_ = 0;
    bool download_complete_ = false;
    bool read_since_open_ = false;
    bool download_raised_ = false;
    double bitrate_ = 0;

    mutable std::mutex tags_lock_;
    std::vector<std::string> http_headers_;
    std::vector<std::string> icy_headers_;
    std::string meta_;
    TagMap container_tags_;  // the file's own tags (ID3v2, Vorbis comments ...), set at Open

    std::vector<float> chunk_;
    std::thread thread_;
};

UrlSource::~UrlSource() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    cancel_.store(true);  // a blocking read returns at FFmpeg's next interrupt check
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    decoder_.reset();  // before the members its interrupt callback reads
}

int UrlSource::Interrupt(void* opaque) {
    auto* self = static_cast<UrlSource*>(opaque);
    if (self->cancel_.load() || (self->caller_cancel_ && self->caller_cancel_->load())) return 1;
    if (SteadyNowMs() > self->deadline_ms_.load()) {
        self->timed_out_.store(true);
        return 1;
    }
    return 0;
}

void UrlSource::OnOpen(AVFormatContext* fmt) {
    void* pb = fmt->pb;
    const std::vector<std::string> icy = HeaderLines(OptString(pb, "icy_metadata_headers"));
    std::vector<std::string> http;
    if (const std::string mime = OptString(pb, "mime_type"); !mime.empty())
        http.push_back("Content-Type: " + mime);
    int64_t size = -1;
    if (pb != nullptr) {
        size = avio_size(fmt->pb);
        if (size > 0) http.push_back("Content-Length: " + std::to_string(size));
    }
    const bool playlist = fmt->iformat != nullptr && std::strcmp(fmt->iformat->name, "hls") == 0;
    endless_.store(size <= 0 && !playlist);
    http.insert(http.end(), icy.begin(), icy.end());
    const std::string packet = OptString(pb, "icy_metadata_packet");
    std::lock_guard guard(tags_lock_);
    http_headers_ = std::move(http);
    icy_headers_ = icy;
    if (!packet.empty()) meta_ = packet;
}

void UrlSource::OnPacket(AVFormatContext* fmt) {
    ArmDeadline();  // data is flowing
    if ((fmt->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED) == 0) return;
    fmt->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
    const std::string packet = OptString(fmt->pb, "icy_metadata_packet");
    if (packet.empty()) return;
    {
        std::lock_guard guard(tags_lock_);
        if (packet == meta_) return;  // the same title sent again
        meta_ = packet;
    }
    if (const Handle handle = handle_.load(); handle != 0) ChannelRaiseSync(handle, kSyncMeta, 0);
}

int UrlSource::Open(const std::string& url, const NetOptions& options,
                    std::shared_ptr<const std::atomic<bool>> cancel) {
    options_ = options;
    caller_cancel_ = std::move(cancel);
    const auto cancelled = [this] { return caller_cancel_ && caller_cancel_->load(); };
    DecoderInput input;
    input.url = url;
    input.options["user_agent"] = options.agent;
    input.options["icy"] = "1";
    // https is checked like every other web access of the program: against the system's
    // certificates, host name included. Playlists (HLS) open their parts with the same rule.
    input.nested_options["tls_verify"] = "1";
    if (!options.ca_file.empty()) input.nested_options["ca_file"] = options.ca_file;
    input.interrupt = &UrlSource::Interrupt;
    input.interrupt_opaque = this;
    input.on_open = [this](AVFormatContext* fmt) { OnOpen(fmt); };
    input.on_packet = [this](AVFormatContext* fmt) { OnPacket(fmt); };

    ArmDeadline();
    int error = kOk;
    int av_error = 0;
    decoder_ = OpenFfmpegDecoder(std::move(input), error, &av_error);
    if (!decoder_) {
        if (cancelled()) return kErrorEnded;
        if (av_error != 0) return UrlOpenError(av_error, timed_out_.load(), url);
        return timed_out_.load() ? kErrorTimeout : error;
    }
    format_ = decoder_->Format();
    length_.store(KnownLength());
    for (const TagKind kind :
         {TagKind::kId3, TagKind::kId3v2, TagKind::kOgg, TagKind::kApe, TagKind::kMp4,
          TagKind::kWma, TagKind::kRiffInfo, TagKind::kChapters}) {
        if (std::optional<TagBlock> block = decoder_->Tags(kind)) container_tags_[kind] = *block;
    }
    bitrate_ = decoder_->BitrateKbps();
    if (bitrate_ <= 0) {
        std::lock_guard guard(tags_lock_);
        bitrate_ = std::max(0, std::atoi(HeaderValue(icy_headers_, "icy-br").c_str()));
    }

    const int64_t wanted = static_cast<int64_t>(options.buffer_ms) * format_.sample_rate / 1000;
    capacity_ = std::max(wanted, 2 * kChunkFrames);
    prebuffer_ = std::clamp<int64_t>(capacity_ * options.prebuf_percent / 100, 1, capacity_);
    ring_.resize(static_cast<size_t>(capacity_ * format_.channels));
    chunk_.resize(static_cast<size_t>(kChunkFrames * format_.channels));
    thread_ = std::thread([this] { Run(); });

    std::unique_lock lock(lock_);
    wake_.wait(lock, [&] { return !buffering_ || input_ended_; });
    if (cancelled()) return kErrorEnded;
    if (FilledLocked() == 0 && input_ended_)
        return timed_out_.load() ? kErrorTimeout : kErrorFileForm;
    return kOk;
}

void UrlSource::SetHandle(Handle handle) {
    handle_.store(handle);
}

void UrlSource::WriteLocked(const float* frames, int64_t count) {
    const int ch = format_.channels;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t slot = (write_ + i) % capacity_;
        std::memcpy(&ring_[static_cast<size_t>(slot * ch)], frames + i * ch, sizeof(float) * ch);
    }
    write_ += count;
}

void UrlSource::Run() {
    std::unique_lock lock(lock_);
    for (;;) {
        wake_.wait(lock, [&] {
            return stop_ || seek_asked_ != seek_done_ ||
                   (!input_ended_ && FilledLocked() < capacity_);
        });
        if (stop_) return;
        if (seek_asked_ != seek_done_) {
            const uint64_t serial = seek_asked_;
            const int64_t target = seek_target_;
            lock.unlock();
            ArmDeadline();
            timed_out_.store(false);
            const bool ok = decoder_->SeekFrame(target);
            const int64_t length = KnownLength();
            lock.lock();
            seek_done_ = serial;
            if (seek_asked_ != serial) continue;  // another seek came meanwhile
            if (ok) {
                read_ = write_ = 0;
                position_ = target;
                buffering_ = true;
                length_.store(length);
            } else {
                input_ended_ = true;  // the server cannot give that part: the stream ends here
                buffering_ = false;
            }
            wake_.notify_all();
            continue;
        }
        const int64_t want = std::min(capacity_ - FilledLocked(), kChunkFrames);
        lock.unlock();
        ArmDeadline();
        const int64_t got = std::max<int64_t>(decoder_->Read(chunk_.data(), want), 0);
        const int64_t length = KnownLength();
        lock.lock();
        length_.store(length);
        if (seek_asked_ != seek_done_) continue;  // read from where the seek leaves
        WriteLocked(chunk_.data(), got);
        if (got < want) {
            input_ended_ = true;
            // Cut short by our time-out or a lost connection, the file did not all arrive.
            if (!timed_out_.load() && !cancel_.load()) download_complete_ = true;
        }
        if (buffering_ && (FilledLocked() >= prebuffer_ || input_ended_)) buffering_ = false;
        wake_.notify_all();
        if (download_complete_ && !download_raised_) {
            lock.unlock();
            MaybeRaiseDownload();
            lock.lock();
        }
    }
}

// The caller sets its download sync after the stream is made, and a short file may arrive
// entirely during the pre-buffer: the sync is raised once the stream is also being read.
void UrlSource::MaybeRaiseDownload() {
    Handle handle = 0;
    {
        std::lock_guard guard(lock_);
        if (!download_complete_ || download_raised_ || !read_since_open_) return;
        handle = handle_.load();
        if (handle == 0) return;
        download_raised_ = true;
    }
    ChannelRaiseSync(handle, kSyncDownload, 0);
}

int64_t UrlSource::Read(float* out, int64_t frames) {
    if (frames <= 0 || out == nullptr) return 0;
    int64_t n = 0;
    bool raise_download = false;
    {
        std::lock_guard guard(lock_);
        if (!read_since_open_) {
            read_since_open_ = true;
            raise_download = download_complete_;
        }
        if (buffering_ && !input_ended_) {
            stalled_.store(true);
            return 0;
        }
        const int ch = format_.channels;
        n = std::min(FilledLocked(), frames);
        for (int64_t i = 0; i < n; ++i) {
            const int64_t slot = (read_ + i) % capacity_;
            std::memcpy(out + i * ch, &ring_[static_cast<size_t>(slot * ch)], sizeof(float) * ch);
        }
        read_ += n;
        position_ += n;
        if (n < frames && !input_ended_) {
            buffering_ = true;  // ran dry: fill the pre-buffer again before going on
            stalled_.store(true);
        } else {
            stalled_.store(false);
        }
    }
    wake_.notify_all();
    if (raise_download) MaybeRaiseDownload();
    return n;
}

int64_t UrlSource::PositionFrames() const {
    std::lock_guard guard(lock_);
    return position_;
}

// Returns at once: the reading thread reconnects at the new place while the stream gives out
// nothing (it is stalled, not ended), so that no caller waits on the network. A server that
// cannot give that part ends the stream there.
bool UrlSource::SeekFrame(int64_t frame) {
    const int64_t length = length_.load();
    if (length < 0 || frame < 0 || frame > length) return false;  // live streams cannot seek
    {
        std::lock_guard guard(lock_);
        seek_target_ = frame;
        ++seek_asked_;
        read_ = write_ = 0;
        position_ = frame;
        buffering_ = true;
        input_ended_ = false;
        stalled_.store(true);
    }
    wake_.notify_all();
    return true;
}

double UrlSource::BitrateKbps() const {
    std::lock_guard guard(lock_);
    return bitrate_;
}

std::optional<TagBlock> UrlSource::Tags(TagKind kind) const {
    std::lock_guard guard(tags_lock_);
    TagBlock block;
    switch (kind) {
        case TagKind::kHttp:
            if (http_headers_.empty()) return std::nullopt;
            block.entries = http_headers_;
            return block;
        case TagKind::kIcy:
            if (icy_headers_.empty()) return std::nullopt;
            block.entries = icy_headers_;
            return block;
        case TagKind::kMeta:
            if (meta_.empty()) return std::nullopt;
            block.raw = meta_;
            return block;
        default: {
            const auto it = container_tags_.find(kind);
            if (it == container_tags_.end()) return std::nullopt;
            return it->second;
        }
    }
}

}  // namespace

int UrlOpenError(int av_error, bool timed_out, const std::string& url) {
    if (timed_out || av_error == AVERROR(ETIMEDOUT)) return kErrorTimeout;
    switch (av_error) {
        case AVERROR(ENOMEM):
            return kErrorMemory;
        case AVERROR(ENETUNREACH):
        case AVERROR(ENETDOWN):
            return kErrorNoNetwork;
        case AVERROR_INVALIDDATA:
        case AVERROR_DEMUXER_NOT_FOUND:
            return kErrorFileForm;
        case AVERROR_DECODER_NOT_FOUND:
            return kErrorCodec;
        case AVERROR_PROTOCOL_NOT_FOUND:
            // Only a build without TLS support lacks the https protocol.
            return IsHttps(url) ? kErrorSsl : kErrorFileOpen;
        default:
            // Refused or reset connections, HTTP errors, a host name that does not resolve and
            // a TLS handshake or certificate that fails all come to this: the connection could
            // not be made.
            return kErrorFileOpen;
    }
}

Handle CreateUrlStream(const std::string& url, uint32_t flags) {
    return CreateUrlStream(url, flags, nullptr);
}

Handle CreateUrlStream(const std::string& url, uint32_t flags,
                       std::shared_ptr<const std::atomic<bool>> cancel) {
    const bool http = url.size() >= 7 && strncasecmp(url.c_str(), "http://", 7) == 0;
    if (!http && !IsHttps(url)) {
        SetLastError(kErrorFileOpen);
        return 0;
    }
    auto source = std::make_unique<UrlSource>();
    UrlSource* raw = source.get();
    if (const int error = raw->Open(url, ReadNetOptions(), std::move(cancel)); error != kOk) {
        source.reset();  // joins the reading thread before the error is set on this one
        SetLastError(error);
        return 0;
    }
    const Handle handle =
        CreateStreamFromSource(std::move(source), flags & ~(kStreamBlock | kStreamStatus));
    if (handle != 0) raw->SetHandle(handle);
    return handle;
}

}  // namespace lumen::audio
