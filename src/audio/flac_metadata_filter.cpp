/*
 * Detects a FLAC file whose Vorbis comment block holds more than kMaxCommentsForFfmpeg comments,
 * and serves that file to FFmpeg through a custom AVIO context that rewrites the block's type byte
 * to padding as the bytes are read. ForFlacComments scans the metadata blocks with pread and
 * returns null unless such a block is found. Once created, the object owns the descriptor.
 * NewContext builds an AVIOContext whose static Read and Seek callbacks share position_ with the
 * object. Each NewContext call frees the previous context, so at most one context is live per
 * object.
 */
#include "audio/flac_metadata_filter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace lumen::audio {
namespace {

// Size of the buffer given to avio_alloc_context; FreeContext releases it, or NewContext does at
// once when the context cannot be allocated.
constexpr int kBufferBytes = 64 * 1024;
// Real files have a few dozen comments; past this many, FFmpeg's parsing starts to show.
constexpr uint32_t kMaxCommentsForFfmpeg = 1000;
// FLAC metadata block types: 1 is padding, which demuxers skip, and 4 is a Vorbis comment block.
constexpr int kFlacPadding = 1;
constexpr int kFlacComment = 4;

// True only when every requested byte arrives; a short read near the end of the file counts as
// failure.
bool ReadAt(int fd, int64_t offset, void* buffer, size_t size) {
    return pread(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

// Vorbis comment lengths and counts are little-endian, unlike the big-endian FLAC block headers.
uint32_t Le32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Offset of the header of a Vorbis comment block with too many comments, or -1.
int64_t FindHugeCommentBlock(int fd, int64_t size) {
    unsigned char head[10];
    int64_t at = 0;
    if (!ReadAt(fd, 0, head, 10)) return -1;
    if (std::memcmp(head, "ID3", 3) == 0) {  // an ID3v2 tag some taggers put first
        // The ID3v2 size is four 7-bit groups, plus the 10-byte tag header; bytes 00 00 02 01 give
        // 2<<7|1 = 257, so "fLaC" is looked for at offset 267.
        at = 10 + (int64_t{head[6] & 0x7F} << 21 | int64_t{head[7] & 0x7F} << 14 |
                   int64_t{head[8] & 0x7F} << 7 | int64_t{head[9] & 0x7F});
        if (!ReadAt(fd, at, head, 4)) return -1;
    }
    if (std::memcmp(head, "fLaC", 4) != 0) return -1;
    at += 4;
    // Each block header is one byte (bit 7 set on the last block, low 7 bits the type) and a
    // 24-bit big-endian body length; the 1024-block cap and the size check bound the walk on
    // corrupt files.
    for (int blocks = 0; blocks < 1024 && at + 4 <= size; ++blocks) {
        unsigned char block[4];
        if (!ReadAt(fd, at, block, 4)) return -1;
        const int64_t length = int64_t{block[1]} << 16 | int64_t{block[2]} << 8 | block[3];
        // A body of at least 8 bytes is needed for the vendor length and the comment count; the
        // vendor length locates the count.
        if ((block[0] & 0x7F) == kFlacComment && length >= 8) {
            unsigned char vendor[4];
            if (!ReadAt(fd, at + 4, vendor, 4)) return -1;
            const int64_t count_at = at + 8 + Le32(vendor);
            unsigned char count[4];
            // The count must lie inside the block's body. For example, with a block at 42 and a
            // vendor length of 32, the count sits at 82 and the body must reach 86, so length must
            // be at least 40.
            if (count_at + 4 <= at + 4 + length && ReadAt(fd, count_at, count, 4) &&
                Le32(count) > kMaxCommentsForFfmpeg)
                return at;
        }
        if ((block[0] & 0x80) != 0) break;  // the last metadata block
        // The next header follows this block's 4-byte header and its body.
        at += 4 + length;
    }
    return -1;
}

}  // namespace

std::unique_ptr<FilteredFileIo> FilteredFileIo::ForFlacComments(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Only regular files are scanned, because the fstat size bounds the walk and is also what Seek
    // reports to FFmpeg as the stream size.
    const int64_t hidden = fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
                               ? FindHugeCommentBlock(fd, info.st_size)
                               : -1;
    if (hidden < 0) {
        close(fd);
        return nullptr;
    }
    // From here the descriptor belongs to the object, and its destructor closes it.
    return std::unique_ptr<FilteredFileIo>(new FilteredFileIo(fd, info.st_size, hidden));
}

FilteredFileIo::FilteredFileIo(int fd, int64_t size, int64_t hidden_header)
    : fd_(fd), size_(size), hidden_header_(hidden_header) {}

FilteredFileIo::~FilteredFileIo() {
    // The context is freed before the descriptor is closed, since its callbacks read through fd_.
    FreeContext();
    close(fd_);
}

void FilteredFileIo::FreeContext() {
    if (context_ == nullptr) return;
    // The buffer is freed through the context's own pointer, because avio_context_free does not
    // release it.
    av_freep(&context_->buffer);
    avio_context_free(&context_);
}

AVIOContext* FilteredFileIo::NewContext() {
    FreeContext();
    // Each new context starts reading at offset 0; the previous context's position does not carry
    // over.
    position_ = 0;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (buffer == nullptr) return nullptr;
    // With write_flag 0 and no write callback, the context is read-only; `this` is passed as the
    // opaque pointer so the static callbacks can reach the object.
    context_ = avio_alloc_context(buffer, kBufferBytes, 0, this, &FilteredFileIo::Read, nullptr,
                                  &FilteredFileIo::Seek);
    if (context_ == nullptr) av_free(buffer);
    return context_;
}

int FilteredFileIo::Read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<FilteredFileIo*>(opaque);
    ssize_t n;
    do {
        // Reads that a signal interrupts are retried rather than reported as errors.
        n = pread(self->fd_, buffer, static_cast<size_t>(size), self->position_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    // When the hidden header byte falls inside the bytes just read, its last-block bit is kept and
    // its type becomes padding; with the header at 300, position 256 and 4096 bytes read,
    // buffer[44] is rewritten. This happens on every pass over that offset, whatever seek led
    // there.
    const int64_t at = self->hidden_header_ - self->position_;
    if (at >= 0 && at < n) buffer[at] = static_cast<uint8_t>((buffer[at] & 0x80) | kFlacPadding);
    self->position_ += n;
    return static_cast<int>(n);
}

int64_t FilteredFileIo::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<FilteredFileIo*>(opaque);
    // AVSEEK_FORCE is masked off; AVSEEK_SIZE reports the size without moving the position.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return self->size_;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += self->position_;
            break;
        case SEEK_END:
            offset += self->size_;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // Offsets past the end are accepted; the next Read then returns AVERROR_EOF.
    if (offset < 0) return AVERROR(EINVAL);
    self->position_ = offset;
    return offset;
}

}  // namespace lumen::audio
