#include "audio/ffmpeg_decoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_error.h"
#include "audio/ffmpeg_handles.h"
#include "audio/flac_metadata_filter.h"
#include "audio/mp3_info.h"
#include "audio/rate_limit.h"
#include "audio/tag_reader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
}

namespace lumen::audio {
namespace {

// A run of undecodable data this long is not a file worth waiting on.
constexpr int kMaxConsecutiveErrors = 1000;
// How many times a seek goes further back when the demuxer landed after the target.
constexpr int kSeekAttempts = 4;

// Codecs that can be either (WavPack's hybrid mode) count as lossless.
bool IsLossy(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d != nullptr && (d->props & AV_CODEC_PROP_LOSSY) != 0 &&
           (d->props & AV_CODEC_PROP_LOSSLESS) == 0;
}

// Samples to decode before a seek target so the decoder's state (bit reservoir, overlap,
// filter history) is the one a straight decode would have there.
int64_t SeekPreroll(const AVCodecParameters* par) {
    int64_t preroll = 0;
    switch (par->codec_id) {
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3:
            preroll = 9216;
            break;
        case AV_CODEC_ID_VORBIS:
            preroll = 8192;
            break;
        case AV_CODEC_ID_OPUS:
            preroll = 48000;  // its state only converges bit-exactly after about a second
            break;
        default:
            preroll = IsLossy(par->codec_id) ? 4096 : 0;
            break;
    }
    return std::max<int64_t>(preroll, par->seek_preroll);
}

bool IsNaturallyVariable(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_VORBIS:
        case AV_CODEC_ID_OPUS:
        case AV_CODEC_ID_FLAC:
        case AV_CODEC_ID_ALAC:
        case AV_CODEC_ID_WAVPACK:
        case AV_CODEC_ID_APE:
        case AV_CODEC_ID_TTA:
            return true;
        default:
            return false;
    }
}

std::string ReadBytes(const std::filesystem::path& path, uint64_t offset, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string data(count, '\0');
    if (!in.seekg(static_cast<std::streamoff>(offset))) return {};
    in.read(data.data(), static_cast<std::streamsize>(count));
    data.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return data;
}

// DSF stores the exact sample count; the demuxer reports the padded block length.
int64_t DsfSampleFrames(const std::filesystem::path& path) {
    const std::string fmt = ReadBytes(path, 28, 52);
    if (fmt.size() < 52 || fmt.compare(0, 4, "fmt ") != 0) return -1;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(fmt[36 + i]);
    return static_cast<int64_t>(bits / 8);
}

// FFmpeg's own way of opening the connections of a demuxer, which ours wraps.
using IoOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
std::atomic<IoOpen> g_default_io_open{nullptr};
// Connections a demuxer may open before its first packet: an HLS master playlist with many
// variants needs a few dozen, one that names itself would go on for ever (and its variant
// list with it).
constexpr int kMaxOpensBeforeFirstPacket = 200;

MetadataList ToList(const AVDictionary* dict) {
    MetadataList list;
    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        list.emplace_back(e->key, e->value);
    }
    return list;
}

// The demuxer's chapter list as "start=title" strings (audiobooks keep their marks there).
TagBlock ChapterList(const AVFormatContext* fmt) {
    TagBlock block;
    for (unsigned i = 0; i < fmt->nb_chapters; ++i) {
        const AVChapter* chapter = fmt->chapters[i];
        const double start = static_cast<double>(chapter->start) * av_q2d(chapter->time_base);
        const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        char number[32];
        const auto [end, ec] = std::to_chars(number, number + sizeof number, std::max(0.0, start),
                                             std::chars_format::fixed, 3);
        if (ec != std::errc{}) continue;
        block.entries.push_back(std::string(number, end) + "=" +
                                (title != nullptr ? title->value : ""));
    }
    return block;
}

class FfmpegDecoder final : public SampleSource {
public:
    FfmpegDecoder() = default;
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;
    ~FfmpegDecoder() override {
        av_channel_layout_uninit(&swr_in_layout_);
        av_channel_layout_uninit(&out_layout_);
    }

    int Open(const std::filesystem::path& path);
    int Open(DecoderInput input);
    int open_av_error() const { return open_av_error_; }

    const SourceFormat& Format() const override { return format_; }
    int64_t Read(float* out, int64_t frames) override;
    int64_t LengthFrames() const override { return length_; }
    int64_t PositionFrames() const override { return position_; }
    bool SeekFrame(int64_t frame) override;
    double BitrateKbps() const override { return bitrate_kbps_; }
    bool IsVariableBitrate() const override { return variable_; }
    std::optional<TagBlock> Tags(TagKind kind) const override;

private:
    int OpenInput();
    void Describe();
    bool Rewind();
    bool SkipPacketsBefore(int64_t sample);
    bool FillPending();
    bool AcceptFrame();
    bool ConfigureResampler(const AVFrame* frame);
    bool SeekDemuxer(int64_t sample);
    void ResetDecoding(int64_t target);
    int64_t ToSamples(int64_t ts) const;
    void ReadLengthAndBitrate(const std::filesystem::path& path);
    void CollectTags(const std::filesystem::path& path);

    int OpenDecoded();
    // FFmpeg's callback for every connection of a network demuxer: adds our options.
    static int OpenNested(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                          AVDictionary** options);

    std::filesystem::path path_;
    DecoderInput input_;
    bool network_ = false;  // no local file behind the input: skip what reads it directly
    int open_av_error_ = 0;
    std::string head_;  // network input: its first bytes as the demuxer probed them
    // A local FLAC file shown to FFmpeg without its huge comment block; declared before the
    // demuxer, which reads through it, so that it goes after it.
    std::unique_ptr<FilteredFileIo> filtered_io_;
    bool filter_checked_ = false;
    int opens_while_opening_ = 0;  // see kMaxOpensBeforeFirstPacket
    bool opening_ = false;
    FormatContextPtr fmt_;
    CodecContextPtr codec_;
    SwrContextPtr swr_;
    PacketPtr packet_;
    FramePtr frame_;
    AVStream* stream_ = nullptr;
    int stream_index_ = -1;
    int64_t start_ts_ = 0;

    // Resampler input as configured; it is rebuilt when a frame arrives in another shape.
    int swr_in_format_ = -1;
    int swr_in_rate_ = 0;
    AVChannelLayout swr_in_layout_{};
    AVChannelLayout out_layout_{};

    SourceFormat format_;
    int64_t length_ = -1;
    bool length_exact_ = false;
    int64_t end_limit_ = -1;  // frames past this are padding (AAC in MP4, DSF)
    double bitrate_kbps_ = 0;
    bool variable_ = false;
    int64_t preroll_ = 0;
    // Ogg timestamps are only right on a straight read: seeks there rewind and skip packets.
    bool seek_by_scanning_ = false;
    TagMap tags_;

    std::vector<float> pending_;
    size_t pending_offset_ = 0;  // in floats
    std::vector<float> convert_;
    int64_t position_ = 0;
    int64_t next_sample_ = 0;  // stream frame index of the next decoded sample
    int64_t discard_to_ = 0;   // decoded frames before this are dropped (seek target)
    bool need_sync_ = false;   // the next frame's timestamp says where we are
    int64_t synced_start_ = 0;
    // Timestamp position minus decoded position on a straight read (ASF stamps its first
    // frame later than 0); applied to every later timestamp.
    int64_t ts_offset_ = 0;
    bool ts_offset_known_ = false;
    int64_t first_frame_end_ = 0;  // where the straight read's second frame starts
    int64_t grid_step_ = 0;        // and the size of that frame
    bool packet_held_ = false;     // packet_ holds the next packet to decode
    bool straight_ = true;         // decoding from the top, every frame counted
    bool input_ended_ = false;
    bool ended_ = false;
};

// (Re)creates the demuxer and decoder; a fresh pair decodes exactly as the first open did.
int FfmpegDecoder::OpenInput() {
    codec_.reset();
    fmt_.reset();
    AVFormatContext* raw = nullptr;
    int r = 0;
    if (network_) {
        raw = avformat_alloc_context();
        if (raw == nullptr) return kErrorMemory;
        raw->interrupt_callback.callback = input_.interrupt;
        raw->interrupt_callback.opaque = input_.interrupt_opaque;
        if (!input_.nested_options.empty()) {
            IoOpen expected = nullptr;
            g_default_io_open.compare_exchange_strong(expected, raw->io_open);
            raw->opaque = this;
            raw->io_open = &FfmpegDecoder::OpenNested;
        }
        AVDictionary* options = nullptr;
        for (const auto& [key, value] : input_.options)
            av_dict_set(&options, key.c_str(), value.c_str(), 0);
        opens_while_opening_ = 0;
        opening_ = true;
        r = avformat_open_input(&raw, input_.url.c_str(), nullptr, &options);
        opening_ = false;
        av_dict_free(&options);
        if (r < 0) {
            open_av_error_ = r;
            return r == AVERROR(ENOMEM) ? kErrorMemory : kErrorFileOpen;
        }
        open_av_error_ = 0;
        // After probing, FFmpeg's buffer still holds the start of the input: keep it for the
        // headers that only the file's first bytes tell (the MP3 gapless length).
        const AVIOContext* pb = raw->pb;
        if (head_.empty() && pb != nullptr && pb->buffer != nullptr &&
            pb->pos == pb->buf_end - pb->buffer)
            head_.assign(reinterpret_cast<const char*>(pb->buffer),
                         static_cast<size_t>(pb->buf_end - pb->buffer));
    } else {
        if (!filter_checked_) {
            filtered_io_ = FilteredFileIo::ForFlacComments(path_);
            filter_checked_ = true;
        }
        if (filtered_io_) {
            raw = avformat_alloc_context();
            if (raw == nullptr) return kErrorMemory;
            raw->pb = filtered_io_->NewContext();
            if (raw->pb == nullptr) {
                avformat_free_context(raw);
                return kErrorMemory;
            }
            raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        }
        r = avformat_open_input(&raw, path_.c_str(), nullptr, nullptr);
    }
    if (r < 0) {
        if (r == AVERROR(ENOENT) || r == AVERROR(EACCES) || r == AVERROR(EISDIR)) {
            return kErrorFileOpen;
        }
        return r == AVERROR(ENOMEM) ? kErrorMemory : kErrorFileForm;
    }
    fmt_.reset(raw);
    if (input_.on_open) input_.on_open(fmt_.get());
    if (avformat_find_stream_info(fmt_.get(), nullptr) < 0 && fmt_->nb_streams == 0) {
        return kErrorFileForm;
    }

    const AVCodec* decoder = nullptr;
    r = av_find_best_stream(fmt_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (r == AVERROR_DECODER_NOT_FOUND) return kErrorCodec;
    if (r < 0) return kErrorFileForm;
    stream_index_ = r;
    stream_ = fmt_->streams[r];
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        if (static_cast<int>(i) != stream_index_) fmt_->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVCodecParameters* par = stream_->codecpar;
    if (par->codec_id == AV_CODEC_ID_NONE) return kErrorFileForm;

    codec_.reset(avcodec_alloc_context3(decoder));
    if (!packet_) packet_.reset(av_packet_alloc());
    if (!frame_) frame_.reset(av_frame_alloc());
    if (!codec_ || !packet_ || !frame_) return kErrorMemory;
    if (avcodec_parameters_to_context(codec_.get(), par) < 0) return kErrorFileForm;
    codec_->pkt_timebase = stream_->time_base;
    codec_->thread_count = 1;  // frame threads would delay output and blur seeking
    if (avcodec_open2(codec_.get(), decoder, nullptr) < 0) return kErrorCodec;
    if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0) return kErrorFileForm;
    start_ts_ = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
    return kOk;
}

int FfmpegDecoder::OpenNested(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                              AVDictionary** options) {
    auto* self = static_cast<FfmpegDecoder*>(s->opaque);
    if (self->opening_ && ++self->opens_while_opening_ > kMaxOpensBeforeFirstPacket)
        return AVERROR_INVALIDDATA;
    for (const auto& [key, value] : self->input_.nested_options)
        av_dict_set(options, key.c_str(), value.c_str(), 0);
    return g_default_io_open.load()(s, pb, url, flags, options);
}

int FfmpegDecoder::Open(const std::filesystem::path& path) {
    path_ = path;
    return OpenDecoded();
}

int FfmpegDecoder::Open(DecoderInput input) {
    input_ = std::move(input);
    network_ = true;
    return OpenDecoded();
}

int FfmpegDecoder::OpenDecoded() {
    const std::filesystem::path& path = path_;
    if (const int error = OpenInput(); error != kOk) return error;
    const AVCodecParameters* par = stream_->codecpar;
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&out_layout_, codec_->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&out_layout_, &codec_->ch_layout) < 0) {
        return kErrorMemory;
    }
    format_.sample_rate = codec_->sample_rate;
    format_.channels = out_layout_.nb_channels;
    if (!IsLossy(par->codec_id)) {
        const auto sample_fmt = static_cast<AVSampleFormat>(
            par->format >= 0 ? par->format : static_cast<int>(codec_->sample_fmt));
        const AVSampleFormat packed = av_get_packed_sample_fmt(sample_fmt);
        format_.original_float = packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
        format_.original_bits = par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample
                                : par->bits_per_coded_sample > 0
                                    ? par->bits_per_coded_sample
                                    : av_get_bytes_per_sample(sample_fmt) * 8;
    }
    if (codec_->sample_fmt != AV_SAMPLE_FMT_NONE) {
        // Refuse a sample format the converter cannot take now, not in the middle of playing.
        AVFrame probe{};
        probe.format = codec_->sample_fmt;
        probe.sample_rate = codec_->sample_rate;
        probe.ch_layout = out_layout_;
        if (!ConfigureResampler(&probe)) return kErrorFormat;
    }

    preroll_ = SeekPreroll(par);
    seek_by_scanning_ = std::string_view(fmt_->iformat->name) == "ogg";
    ReadLengthAndBitrate(path);
    CollectTags(path);
    // Decode the first frames now: some decoders only tell their sample format with them, and
    // their timestamps calibrate later seeks. They stay pending for the first Read.
    if (FillPending()) FillPending();
    return kOk;
}

int64_t FfmpegDecoder::ToSamples(int64_t ts) const {
    return av_rescale_q_rnd(ts, stream_->time_base, AVRational{1, format_.sample_rate},
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

void FfmpegDecoder::ReadLengthAndBitrate(const std::filesystem::path& path) {
    const AVCodecParameters* par = stream_->codecpar;
    const std::string_view demuxer = fmt_->iformat->name;
    if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
        length_ = ToSamples(stream_->duration);
    } else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0) {
        length_ = av_rescale(fmt_->duration, format_.sample_rate, AV_TIME_BASE);
    }
    Mp3Info mp3;
    if (par->codec_id == AV_CODEC_ID_MP3) mp3 = network_ ? ParseMp3Info(head_) : ReadMp3Info(path);
    if (mp3.gapless_frames > 0) {
        length_ = mp3.gapless_frames;  // what the decoder gives once delay and padding are cut
    } else if (demuxer == "ogg" && par->codec_id == AV_CODEC_ID_OPUS && par->extradata_size >= 12) {
        // The last granule position counts the pre-skip the decoder drops.
        length_ = std::max<int64_t>(0, length_ - AV_RL16(par->extradata + 10));
    }
    if (demuxer.find("mp4") != std::string_view::npos && length_ > 0) {
        end_limit_ = length_;  // the last AAC frame decodes past the edit list's end
    } else if (demuxer == "dsf" && !network_) {
        const int64_t frames = DsfSampleFrames(path);
        if (frames > 0) length_ = end_limit_ = frames;
    }
    length_exact_ = end_limit_ >= 0;

    double seconds = length_ > 0 ? static_cast<double>(length_) / format_.sample_rate : 0;
    if (par->bit_rate > 0) {
        bitrate_kbps_ = par->bit_rate / 1000.0;
    } else if (fmt_->bit_rate > 0) {
        bitrate_kbps_ = fmt_->bit_rate / 1000.0;
    } else if (seconds > 0 && fmt_->pb != nullptr) {
        const int64_t size = avio_size(fmt_->pb);
        if (size > 0) bitrate_kbps_ = size * 8 / seconds / 1000.0;
    }
    variable_ = IsNaturallyVariable(par->codec_id) || mp3.vbr_header;
}

void FfmpegDecoder::CollectTags(const std::filesystem::path& path) {
    const std::string_view demuxer = fmt_->iformat->name;
    if (!network_) {
        tags_ = ReadFileTags(path);
    } else {
        // Only the stream's start is at hand: the raw tags when all of them are in it, else
        // what the demuxer read of them (it reads past the probe when a tag is large).
        tags_ = ReadHeadTags(head_);
        MetadataList metadata = ToList(fmt_->metadata);
        const MetadataList own = ToList(stream_->metadata);
        metadata.insert(metadata.end(), own.begin(), own.end());
        const bool vorbis_family = demuxer == "ogg" || demuxer == "flac";
        if (demuxer == "mp3" && !tags_.contains(TagKind::kId3v2)) {
            std::string raw = Id3v2FromMetadata(metadata);
            if (!raw.empty()) tags_[TagKind::kId3v2].raw = std::move(raw);
        } else if (vorbis_family && !tags_.contains(TagKind::kOgg)) {
            TagBlock block = VorbisTagsFromMetadata(metadata);
            if (!block.entries.empty()) tags_[TagKind::kOgg] = std::move(block);
        }
    }
    if (demuxer.find("mp4") != std::string_view::npos) {
        TagBlock block = Mp4TagsFromMetadata(ToList(fmt_->metadata));
        if (!block.entries.empty()) tags_[TagKind::kMp4] = std::move(block);
    } else if (demuxer == "asf" || demuxer == "asf_o") {
        TagBlock block = WmaTagsFromMetadata(ToList(fmt_->metadata));
        if (!block.entries.empty()) tags_[TagKind::kWma] = std::move(block);
    }
    TagBlock chapters = ChapterList(fmt_.get());
    if (!chapters.entries.empty()) tags_[TagKind::kChapters] = std::move(chapters);
}

std::optional<TagBlock> FfmpegDecoder::Tags(TagKind kind) const {
    const auto it = tags_.find(kind);
    if (it == tags_.end()) return std::nullopt;
    return it->second;
}

bool FfmpegDecoder::ConfigureResampler(const AVFrame* frame) {
    if (swr_ && frame->format == swr_in_format_ && frame->sample_rate == swr_in_rate_ &&
        av_channel_layout_compare(&frame->ch_layout, &swr_in_layout_) == 0) {
        return true;
    }
    AVChannelLayout in_layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&in_layout, frame->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&in_layout, &frame->ch_layout) < 0) {
        return false;
    }
    SwrContext* raw = nullptr;
    const int in_rate = frame->sample_rate > 0 ? frame->sample_rate : format_.sample_rate;
    int r =
        swr_alloc_set_opts2(&raw, &out_layout_, AV_SAMPLE_FMT_FLT, format_.sample_rate, &in_layout,
                            static_cast<AVSampleFormat>(frame->format), in_rate, 0, nullptr);
    SwrContextPtr swr(raw);
    if (r < 0 || swr_init(swr.get()) < 0) {
        av_channel_layout_uninit(&in_layout);
        return false;
    }
    swr_ = std::move(swr);
    swr_in_format_ = frame->format;
    swr_in_rate_ = frame->sample_rate;
    av_channel_layout_uninit(&swr_in_layout_);
    swr_in_layout_ = in_layout;
    return true;
}

// Converts the frame just decoded and keeps the part at or after the discard point.
// False when nothing of it was kept.
bool FfmpegDecoder::AcceptFrame() {
    const int n = frame_->nb_samples;
    if (n <= 0) return false;
    const int64_t ts = frame_->best_effort_timestamp;
    if (need_sync_) {
        next_sample_ = ts != AV_NOPTS_VALUE ? ToSamples(ts - start_ts_) - ts_offset_ : discard_to_;
        const int64_t step = grid_step_;
        if (av_q2d(stream_->time_base) * format_.sample_rate > 1.0 && step > 0 &&
            next_sample_ >= first_frame_end_) {
            // Millisecond stamps (ASF): frames of a fixed size start on the straight read's grid.
            const int64_t k = (next_sample_ - first_frame_end_ + step / 2) / step;
            next_sample_ = first_frame_end_ + k * step;
        }
        synced_start_ = next_sample_;
        need_sync_ = false;
    } else if (!ts_offset_known_ && ts != AV_NOPTS_VALUE) {
        ts_offset_ = ToSamples(ts - start_ts_) - next_sample_;
        ts_offset_known_ = true;
        first_frame_end_ = next_sample_ + n;
    } else if (straight_ && grid_step_ == 0 && first_frame_end_ > 0 &&
               next_sample_ == first_frame_end_) {
        grid_step_ = codec_->frame_size > 0 ? codec_->frame_size : n;
    }
    if (format_.original_bits == 0 && !IsLossy(codec_->codec_id)) {
        // Some decoders only tell their sample format with the first frame.
        format_.original_bits =
            codec_->bits_per_raw_sample > 0
                ? codec_->bits_per_raw_sample
                : av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame_->format)) * 8;
    }
    const int64_t start = next_sample_;
    next_sample_ += n;
    const int64_t skip = std::clamp<int64_t>(discard_to_ - start, 0, n);
    int64_t keep = n - skip;
    if (end_limit_ >= 0) keep = std::min(keep, end_limit_ - (start + skip));
    if (end_limit_ >= 0 && start + n >= end_limit_) ended_ = true;
    if (keep <= 0) return false;

    if (!ConfigureResampler(frame_.get())) {
        ended_ = true;
        return false;
    }
    const int capacity = swr_get_out_samples(swr_.get(), n);
    convert_.resize(static_cast<size_t>(capacity) * format_.channels);
    uint8_t* out[] = {reinterpret_cast<uint8_t*>(convert_.data())};
    const int got = swr_convert(swr_.get(), out, capacity,
                                const_cast<const uint8_t**>(frame_->extended_data), n);
    if (got <= 0) return false;
    const int64_t from = std::min<int64_t>(skip, got);
    const int64_t count = std::min<int64_t>(keep, got - from);
    if (count <= 0) return false;
    const size_t ch = static_cast<size_t>(format_.channels);
    if (pending_offset_ == pending_.size()) {
        pending_.clear();
        pending_offset_ = 0;
    }
    pending_.insert(pending_.end(), convert_.begin() + from * ch,
                    convert_.begin() + (from + count) * ch);
    return true;
}

// Decodes until some frames are pending; false at the end of the stream.
bool FfmpegDecoder::FillPending() {
    if (!fmt_ || !codec_) ended_ = true;  // a failed rewind leaves nothing to read
    int errors = 0;
    while (!ended_) {
        int r = avcodec_receive_frame(codec_.get(), frame_.get());
        if (r == 0) {
            const bool kept = AcceptFrame();
            av_frame_unref(frame_.get());
            if (kept) return true;
            continue;
        }
        if (r == AVERROR_EOF) {
            ended_ = true;
            break;
        }
        if (r != AVERROR(EAGAIN)) {
            if (++errors > kMaxConsecutiveErrors) ended_ = true;
            continue;  // a bad frame: skip it
        }
        if (input_ended_) {
            ended_ = true;  // the decoder wants input after being drained: nothing more
            break;
        }
        const bool held = packet_held_;
        r = held ? 0 : av_read_frame(fmt_.get(), packet_.get());
        packet_held_ = false;
        if (r >= 0 && !held && input_.on_packet) input_.on_packet(fmt_.get());
        if (r < 0) {
            if (r == AVERROR(EAGAIN) && ++errors <= kMaxConsecutiveErrors) continue;
            // End of file, or a truncated / unreadable rest: play out what is decoded.
            input_ended_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_index_) {
            r = avcodec_send_packet(codec_.get(), packet_.get());
            if (r < 0 && r != AVERROR(EAGAIN) && ++errors > kMaxConsecutiveErrors) ended_ = true;
            if (r >= 0) errors = 0;
        }
        av_packet_unref(packet_.get());
    }
    if (!length_exact_ && straight_) {
        // A straight decode to the end knows the true length.
        length_ = end_limit_ >= 0 ? std::min(next_sample_, end_limit_) : next_sample_;
        length_exact_ = true;
    }
    return false;
}

int64_t FfmpegDecoder::Read(float* out, int64_t frames) {
    if (frames <= 0 || out == nullptr) return 0;
    const size_t ch = static_cast<size_t>(format_.channels);
    int64_t written = 0;
    while (written < frames) {
        if (pending_offset_ == pending_.size() && !FillPending()) break;
        const int64_t available = static_cast<int64_t>((pending_.size() - pending_offset_) / ch);
        const int64_t take = std::min(available, frames - written);
        std::memcpy(out + written * ch, pending_.data() + pending_offset_,
                    static_cast<size_t>(take) * ch * sizeof(float));
        pending_offset_ += static_cast<size_t>(take) * ch;
        written += take;
    }
    position_ += written;
    return written;
}

bool FfmpegDecoder::SeekDemuxer(int64_t sample) {
    if (!fmt_) return false;
    const int64_t ts =
        av_rescale_q(sample, AVRational{1, format_.sample_rate}, stream_->time_base) + start_ts_;
    if (av_seek_frame(fmt_.get(), stream_index_, ts, AVSEEK_FLAG_BACKWARD) >= 0) return true;
    return avformat_seek_file(fmt_.get(), stream_index_, INT64_MIN, ts, ts, 0) >= 0;
}

void FfmpegDecoder::ResetDecoding(int64_t target) {
    avcodec_flush_buffers(codec_.get());
    if (swr_) swr_init(swr_.get());
    pending_.clear();
    pending_offset_ = 0;
    discard_to_ = target;
    need_sync_ = true;
    packet_held_ = false;
    input_ended_ = false;
    ended_ = false;
    straight_ = false;
}

// Back to the state right after opening, so what follows decodes as a straight read would.
bool FfmpegDecoder::Rewind() {
    if (OpenInput() != kOk) return false;
    pending_.clear();
    pending_offset_ = 0;
    next_sample_ = 0;
    discard_to_ = 0;
    need_sync_ = false;
    packet_held_ = false;
    input_ended_ = false;
    ended_ = false;
    straight_ = true;
    return true;
}

// After a rewind: reads (without decoding) up to the first packet at or after `sample` and
// holds it. False when a packet carries no timestamp (nothing skipped can be trusted then).
bool FfmpegDecoder::SkipPacketsBefore(int64_t sample) {
    while (av_read_frame(fmt_.get(), packet_.get()) >= 0) {
        if (packet_->stream_index != stream_index_) {
            av_packet_unref(packet_.get());
            continue;
        }
        const int64_t ts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        if (ts == AV_NOPTS_VALUE) break;
        if (ToSamples(ts - start_ts_) - ts_offset_ >= sample) {
            packet_held_ = true;
            return true;
        }
        av_packet_unref(packet_.get());
    }
    av_packet_unref(packet_.get());
    return false;
}

bool FfmpegDecoder::SeekFrame(int64_t frame) {
    if (frame < 0 || (length_ >= 0 && frame > length_)) return false;
    const auto finish = [&](bool decoded) {
        position_ = decoded ? std::max(frame, synced_start_) : frame;
        return true;
    };
    const int64_t from = frame - preroll_;
    if (from <= 0 || seek_by_scanning_) {
        // Near the start, or where seeking timestamps are unreliable: decode from the top.
        if (!Rewind()) return false;
        discard_to_ = frame;
        synced_start_ = 0;
        if (from > 0 && SkipPacketsBefore(from)) {
            need_sync_ = true;
            straight_ = false;
        } else if (from > 0 && !Rewind()) {
            return false;
        }
        discard_to_ = frame;
        return finish(FillPending());
    }
    for (int attempt = 0; attempt + 1 < kSeekAttempts; ++attempt) {
        // The demuxer may land after the point asked for (coarse index, estimated
        // timestamps): each retry starts further back.
        const int64_t back = attempt == 0 ? preroll_ : (preroll_ + 4096) << attempt;
        if (frame - back <= 0) break;
        if (!SeekDemuxer(frame - back)) continue;
        ResetDecoding(frame);
        const bool decoded = FillPending();
        if (!decoded || synced_start_ <= frame) return finish(decoded);
    }
    // Last resort: decode from the very beginning.
    if (!Rewind()) return false;
    discard_to_ = frame;
    synced_start_ = 0;
    return finish(FillPending());
}

}  // namespace

std::unique_ptr<SampleSource> OpenFfmpegDecoder(const std::filesystem::path& path, int& error) {
    auto decoder = std::make_unique<FfmpegDecoder>();
    error = decoder->Open(path);
    if (error != kOk) return nullptr;
    return LimitSourceRate(std::move(decoder), error);
}

std::unique_ptr<SampleSource> OpenFfmpegDecoder(DecoderInput input, int& error,
                                                int* open_av_error) {
    auto decoder = std::make_unique<FfmpegDecoder>();
    error = decoder->Open(std::move(input));
    if (open_av_error != nullptr) *open_av_error = decoder->open_av_error();
    if (error != kOk) return nullptr;
    return LimitSourceRate(std::move(decoder), error);
}

}  // namespace lumen::audio
