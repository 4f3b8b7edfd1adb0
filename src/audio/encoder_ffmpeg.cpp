/*
 * Writes MP3, Ogg Vorbis and FLAC files through FFmpeg's encoders and muxers. Open turns the
 * command-line style options into settings, picks a rate and sample format the encoder supports,
 * and builds the codec, a resampler from interleaved float at the caller's rate, a sample FIFO and
 * the output file with its header. Write converts each block into the FIFO and encodes every whole
 * codec frame it holds. Finish flushes the resampler and the FIFO, drains the encoder, writes the
 * trailer and closes the file. Write and Finish only act after a successful Open.
 */
#include "audio/encoder_ffmpeg.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "audio/audio_error.h"
#include "audio/ffmpeg_handles.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

namespace lumen::audio {

namespace {

// Encoder names that FindEncoder treats as absent, set through HideEncoderForTesting and read
// under their own mutex.
struct HiddenEncoders {
    std::mutex lock;
    std::set<std::string> names;
};

// A function-local static, built on first use and shared by FindEncoder and HideEncoderForTesting.
HiddenEncoders& Hidden() {
    static HiddenEncoders hidden;
    return hidden;
}

// A hidden name yields null, so Open reports kErrorCodec exactly as for an encoder FFmpeg lacks.
// The lock is released before the FFmpeg lookup.
const AVCodec* FindEncoder(const char* name) {
    {
        HiddenEncoders& hidden = Hidden();
        std::lock_guard guard(hidden.lock);
        if (hidden.names.contains(name)) return nullptr;
    }
    return avcodec_find_encoder_by_name(name);
}

// Closes the IO context only when pb is set and the muxer writes a file of its own, then frees the
// context. Finish closes pb itself first, which leaves it null, so the close is not repeated here.
struct OutputCloser {
    void operator()(AVFormatContext* p) const {
        if (p->pb != nullptr && (p->oformat->flags & AVFMT_NOFILE) == 0) avio_closep(&p->pb);
        avformat_free_context(p);
    }
};
struct FifoCloser {
    void operator()(AVAudioFifo* p) const { av_audio_fifo_free(p); }
};

// What the options ask of the encoder.
struct EncodeSettings {
    int64_t bit_rate = 0;  // bits per second; 0 = quality mode or the encoder's default
    bool cbr = false;
    double quality = -1;   // VBR quality in the encoder's own scale; -1 = not set
    int compression = -1;  // FLAC level
};

// A token counts only when strtod consumed all of it: "128" gives 128, while "128k" or an empty
// token fails.
bool ParseNumber(const std::string& token, double* value) {
    char* end = nullptr;
    *value = std::strtod(token.c_str(), &end);
    return end != token.c_str() && *end == '\0';
}

bool ParseOptions(EncodedFormat format, const std::string& options, EncodeSettings* out) {
    std::istringstream in(options);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    // Moves i onto the next token and reads it as a non-negative number. It fails when no token
    // follows, when that token is not wholly numeric, or when the number is negative.
    const auto number = [&](size_t& i, double* value) {
        return i + 1 < tokens.size() && ParseNumber(tokens[++i], value) && *value >= 0;
    };
    // Unknown tokens are skipped without error, and a later option overwrites an earlier one. Only
    // a recognised option with a missing or out-of-range value fails the whole parse.
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        double v = 0;
        if (format == EncodedFormat::kMp3) {
            // Only the "cbr" preset is matched, in kbps: "--preset cbr 192" gives 192000 bits per
            // second at a constant rate. Any other preset name falls through and is ignored.
            if (t == "--preset" && i + 1 < tokens.size() && tokens[i + 1] == "cbr") {
                ++i;
                if (!number(i, &v) || v < 8) return false;
                out->bit_rate = static_cast<int64_t>(v * 1000);
                out->cbr = true;
            } else if (t == "-b" || t == "--abr") {
                if (!number(i, &v) || v < 8) return false;
                out->bit_rate = static_cast<int64_t>(v * 1000);
                out->cbr = t == "-b";
            } else if (t == "-V") {
                if (!number(i, &v) || v > 9.999) return false;
                out->quality = v;
            }
        } else if (format == EncodedFormat::kOgg) {
            if (t == "--bitrate" || t == "-b") {
                if (!number(i, &v) || v < 8) return false;
                out->bit_rate = static_cast<int64_t>(v * 1000);
            } else if (t == "-q" || t == "--quality") {
                if (!number(i, &v) || v > 10) return false;
                out->quality = v;
            }
        } else if (t.size() == 2 && t[0] == '-' && t[1] >= '0' && t[1] <= '8') {
            out->compression = t[1] - '0';
        } else if (t.rfind("--compression-level-", 0) == 0 && t.size() == 21 && t[20] >= '0' &&
                   t[20] <= '8') {
            out->compression = t[20] - '0';
        }
    }
    return true;
}

// Keeps the rate when the codec lists none or lists it. Otherwise it takes the nearest listed
// rate, and the earlier one wins a tie: from 32000, 44100 and 48000, a rate of 46000 gives 44100
// (1900 away rather than 2000). The resampler made in Open bridges the difference.
int ChooseRate(const AVCodec* codec, int rate) {
    if (codec->supported_samplerates == nullptr) return rate;
    int best = 0;
    for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
        if (*r == rate) return rate;
        if (best == 0 || std::abs(*r - rate) < std::abs(best - rate)) best = *r;
    }
    return best != 0 ? best : rate;
}

// The first preference the codec lists wins, else the codec's own first format. The top preference
// is planar float, or packed 16-bit for FLAC. With no list at all, that top preference is used
// unchecked.
AVSampleFormat ChooseFormat(const AVCodec* codec, EncodedFormat format) {
    const AVSampleFormat wanted[] = {
        format == EncodedFormat::kFlac ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT,
        AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S32P};
    if (codec->sample_fmts == nullptr) return wanted[0];
    for (AVSampleFormat w : wanted)
        for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == w) return w;
    return codec->sample_fmts[0];
}

class FfmpegEncoder final : public EncoderSink {
public:
    FfmpegEncoder() = default;
    FfmpegEncoder(const FfmpegEncoder&) = delete;
    FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;
    // An encoder destroyed while still open completes its file. The channel layout is released
    // separately because it may own memory.
    ~FfmpegEncoder() override {
        if (open_) Finish();
        av_channel_layout_uninit(&layout_);
    }

    int Open(EncodedFormat format, const std::string& options, const std::filesystem::path& path,
             int sample_rate, int channels);
    bool Write(const float* frames, int64_t count) override;
    bool Finish() override;

private:
    bool Convert(const float* frames, int64_t count);
    bool EncodeFrames(bool final);
    bool Send(AVFrame* frame);

    std::unique_ptr<AVFormatContext, OutputCloser> out_;
    CodecContextPtr codec_;
    SwrContextPtr swr_;
    std::unique_ptr<AVAudioFifo, FifoCloser> fifo_;
    PacketPtr packet_;
    FramePtr frame_;
    AVStream* stream_ = nullptr;
    // Built from the channel count. It serves as both the input and output layout of the resampler
    // and is copied into the codec, so the channel count never changes on the way.
    AVChannelLayout layout_{};
    std::vector<uint8_t*> planes_;
    std::vector<uint8_t> convert_;
    // The rate of the floats given to Write. The codec's rate can differ from it after ChooseRate.
    int in_rate_ = 0;
    // Samples per encoded frame, or 4096 when the codec reports no fixed size.
    int frame_size_ = 0;
    // Counted in the codec's time base (one tick per sample). Each frame advances it by its full
    // length, silence padding included.
    int64_t next_pts_ = 0;
    bool open_ = false;
    bool failed_ = false;
};

int FfmpegEncoder::Open(EncodedFormat format, const std::string& options,
                        const std::filesystem::path& path, int sample_rate, int channels) {
    const char* codec_name = format == EncodedFormat::kMp3   ? "libmp3lame"
                             : format == EncodedFormat::kOgg ? "libvorbis"
                                                             : "flac";
    const char* muxer = format == EncodedFormat::kMp3   ? "mp3"
                        : format == EncodedFormat::kOgg ? "ogg"
                                                        : "flac";
    const AVCodec* codec = FindEncoder(codec_name);
    if (codec == nullptr) return kErrorCodec;
    EncodeSettings settings;
    if (!ParseOptions(format, options, &settings)) return kErrorIllegalParam;
    // LAME takes at most two channels; the other formats take up to eight.
    const int max_channels = format == EncodedFormat::kMp3 ? 2 : 8;
    if (sample_rate <= 0 || channels <= 0 || channels > max_channels) return kErrorFormat;

    AVFormatContext* raw = nullptr;
    // The muxer is chosen by name. The file itself is only created by avio_open further down, so
    // any failure before that leaves nothing on disk.
    if (avformat_alloc_output_context2(&raw, nullptr, muxer, path.c_str()) < 0 || raw == nullptr)
        return kErrorCodec;
    out_.reset(raw);
    stream_ = avformat_new_stream(out_.get(), nullptr);
    codec_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (stream_ == nullptr || !codec_ || !packet_ || !frame_) return kErrorMemory;

    av_channel_layout_default(&layout_, channels);
    in_rate_ = sample_rate;
    codec_->sample_rate = ChooseRate(codec, sample_rate);
    codec_->sample_fmt = ChooseFormat(codec, format);
    if (av_channel_layout_copy(&codec_->ch_layout, &layout_) < 0) return kErrorMemory;
    codec_->time_base = AVRational{1, codec_->sample_rate};
    AVDictionary* opts = nullptr;
    // Quality takes precedence over bitrate, scaled by FF_QP2LAMBDA: "-V 2" gives 2 *
    // FF_QP2LAMBDA. An MP3 bitrate without CBR asks LAME for average bitrate through "abr". With
    // neither option, MP3 gets 128 kbps, Vorbis gets quality 3 and FLAC keeps the encoder's
    // defaults.
    if (settings.quality >= 0) {
        codec_->flags |= AV_CODEC_FLAG_QSCALE;
        codec_->global_quality = static_cast<int>(settings.quality * FF_QP2LAMBDA);
    } else if (settings.bit_rate > 0) {
        codec_->bit_rate = settings.bit_rate;
        if (format == EncodedFormat::kMp3 && !settings.cbr) av_dict_set(&opts, "abr", "1", 0);
    } else if (format == EncodedFormat::kMp3) {
        codec_->bit_rate = 128000;  // LAME's own default
    } else if (format == EncodedFormat::kOgg) {
        codec_->flags |= AV_CODEC_FLAG_QSCALE;
        codec_->global_quality = 3 * FF_QP2LAMBDA;  // oggenc's default quality
    }
    if (settings.compression >= 0) codec_->compression_level = settings.compression;
    // The flag has to be set before avcodec_open2, which then puts the codec headers in extradata
    // for the muxer.
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(codec_.get(), codec, &opts);
    av_dict_free(&opts);
    // A rejected open, such as a bitrate the encoder refuses, is reported as a bad parameter.
    if (opened < 0) return kErrorIllegalParam;
    if (avcodec_parameters_from_context(stream_->codecpar, codec_.get()) < 0) return kErrorMemory;
    stream_->time_base = codec_->time_base;
    frame_size_ = codec_->frame_size > 0 ? codec_->frame_size : 4096;

    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &layout_, codec_->sample_fmt, codec_->sample_rate, &layout_,
                            AV_SAMPLE_FMT_FLT, in_rate_, 0, nullptr) < 0)
        return kErrorMemory;
    swr_.reset(swr);
    if (swr_init(swr_.get()) < 0) return kErrorFormat;
    // Converted samples wait here until a whole codec frame is available. It starts with room for
    // two frames, and av_audio_fifo_write grows it when needed.
    fifo_.reset(av_audio_fifo_alloc(codec_->sample_fmt, channels, frame_size_ * 2));
    if (!fifo_) return kErrorMemory;

    if (avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return kErrorCreate;
    open_ = true;
    // The file already exists here, so a failed header closes it through the deleter and removes
    // it.
    if (avformat_write_header(out_.get(), nullptr) < 0) {
        open_ = false;
        out_.reset();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return kErrorCreate;
    }
    return kOk;
}

// Float frames into the FIFO in the encoder's sample format and rate.
bool FfmpegEncoder::Convert(const float* frames, int64_t count) {
    const int channels = codec_->ch_layout.nb_channels;
    // The bound includes samples the resampler still holds from earlier calls. A capacity of zero
    // means there is nothing to emit.
    const int capacity = swr_get_out_samples(swr_.get(), static_cast<int>(count));
    if (capacity <= 0) return true;
    const bool planar = av_sample_fmt_is_planar(codec_->sample_fmt) != 0;
    const int bytes = av_get_bytes_per_sample(codec_->sample_fmt);
    convert_.resize(static_cast<size_t>(capacity) * channels * bytes);
    // A packed format uses one plane holding every channel interleaved. A planar format gets one
    // plane per channel, each capacity samples long inside convert_.
    planes_.assign(planar ? channels : 1, nullptr);
    for (size_t c = 0; c < planes_.size(); ++c)
        planes_[c] = convert_.data() + c * static_cast<size_t>(capacity) * (planar ? bytes : 0);
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(frames)};
    // A null input, as passed from Finish, makes the resampler emit what it still buffers.
    const int got = swr_convert(swr_.get(), planes_.data(), capacity,
                                frames != nullptr ? in : nullptr, static_cast<int>(count));
    if (got < 0) return false;
    return got == 0 ||
           av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes_.data()), got) == got;
}

// Sends one frame, where null starts the drain, and writes every packet the encoder returns.
// EAGAIN (more input wanted) and EOF (drained) both count as success. Packets are rescaled because
// the muxer may change the stream's time base when it writes the header.
bool FfmpegEncoder::Send(AVFrame* frame) {
    if (avcodec_send_frame(codec_.get(), frame) < 0) return false;
    for (;;) {
        const int r = avcodec_receive_packet(codec_.get(), packet_.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        if (av_interleaved_write_frame(out_.get(), packet_.get()) < 0) return false;
    }
}

bool FfmpegEncoder::EncodeFrames(bool final) {
    // Encodes while a whole frame is queued; on the final call it also encodes the remainder.
    // Unless the codec takes a short last frame, the remainder is padded with silence: with a
    // frame size of 1152 and 500 samples left, 652 silent samples follow and pts advances by 1152.
    while (av_audio_fifo_size(fifo_.get()) >= frame_size_ ||
           (final && av_audio_fifo_size(fifo_.get()) > 0)) {
        const int n = std::min(av_audio_fifo_size(fifo_.get()), frame_size_);
        const bool small_ok =
            (codec_->codec->capabilities &
             (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
        // Each frame gets a fresh buffer, since the encoder may still hold a reference to the
        // previous one.
        av_frame_unref(frame_.get());
        frame_->nb_samples = small_ok ? n : frame_size_;
        frame_->format = codec_->sample_fmt;
        frame_->sample_rate = codec_->sample_rate;
        if (av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout) < 0 ||
            av_frame_get_buffer(frame_.get(), 0) < 0)
            return false;
        if (n < frame_->nb_samples)
            av_samples_set_silence(frame_->extended_data, n, frame_->nb_samples - n,
                                   codec_->ch_layout.nb_channels, codec_->sample_fmt);
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->extended_data), n) !=
            n)
            return false;
        frame_->pts = next_pts_;
        next_pts_ += frame_->nb_samples;
        if (!Send(frame_.get())) return false;
    }
    return true;
}

bool FfmpegEncoder::Write(const float* frames, int64_t count) {
    if (!open_ || failed_) return false;
    // A count of zero does nothing. The first failure sticks, so every later Write returns false.
    if (count > 0 && (!Convert(frames, count) || !EncodeFrames(false))) failed_ = true;
    return !failed_;
}

bool FfmpegEncoder::Finish() {
    // open_ is cleared before any work, so the destructor or a second call does not repeat it.
    if (!open_) return false;
    open_ = false;
    // Whatever happened before, the file gets its trailer so that what it holds decodes.
    bool ok = !failed_;
    // After an earlier failure, the samples still queued are dropped, but the encoder is drained
    // and the trailer is written all the same.
    if (ok) ok = Convert(nullptr, 0) && EncodeFrames(true);
    Send(nullptr);
    // Trailer and close are attempted whatever failed before; ok keeps the first failure.
    ok = av_write_trailer(out_.get()) == 0 && ok;
    ok = avio_closep(&out_->pb) == 0 && ok;
    out_.reset();
    return ok;
}

}  // namespace

std::unique_ptr<EncoderSink> OpenFfmpegEncoder(EncodedFormat format, const std::string& options,
                                               const std::filesystem::path& path, int sample_rate,
                                               int channels, int& error) {
    auto encoder = std::make_unique<FfmpegEncoder>();
    // On failure, the encoder is destroyed when this function returns, and its destructor does not
    // call Finish because open_ is still false.
    error = encoder->Open(format, options, path, sample_rate, channels);
    if (error != kOk) return nullptr;  // a failed open leaves no file behind
    return encoder;
}

// Names are matched exactly as Open asks for them: "libmp3lame", "libvorbis" or "flac".
void HideEncoderForTesting(const std::string& codec_name, bool hidden) {
    HiddenEncoders& state = Hidden();
    std::lock_guard guard(state.lock);
    if (hidden)
        state.names.insert(codec_name);
    else
        state.names.erase(codec_name);
}

}  // namespace lumen::audio
