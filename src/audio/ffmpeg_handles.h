// Owning pointers for the FFmpeg objects the decoder holds, so every path releases them.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace lumen::audio {

// Each closer takes the pointer by value and passes its address, because these FFmpeg release
// functions take a pointer to the pointer and null it; only the local copy is nulled, and the
// owning unique_ptr still forgets its own.
struct FormatContextCloser {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecContextCloser {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct SwrContextCloser {
    void operator()(SwrContext* p) const { swr_free(&p); }
};
// av_packet_free also drops the packet's data reference before freeing the packet.
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// av_frame_free also unreferences the frame's sample buffers.
struct FrameCloser {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextCloser>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;

}  // namespace lumen::audio
