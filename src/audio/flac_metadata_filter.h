// FFmpeg parses a FLAC file's Vorbis comments into a dictionary whose every insertion searches
// the whole of it: 20 000 comments cost seconds, at the open and again at each reopen (a seek
// to the start). Our own tag reader reads the comments; FFmpeg is given the file with a huge
// comment block shown as padding, which it skips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

struct AVIOContext;

namespace lumen::audio {

class FilteredFileIo {
public:
    // nullptr when `path` is not a FLAC file with a comment block worth hiding (or cannot be
    // read): FFmpeg then opens the file itself.
    static std::unique_ptr<FilteredFileIo> ForFlacComments(const std::filesystem::path& path);
    ~FilteredFileIo();
    FilteredFileIo(const FilteredFileIo&) = delete;
    FilteredFileIo& operator=(const FilteredFileIo&) = delete;

    // A fresh reading context from the start of the file (one per demuxer; it stays owned by
    // this object).
    AVIOContext* NewContext();

private:
    FilteredFileIo(int fd, int64_t size, int64_t hidden_header);
    static int Read(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    void FreeContext();

    int fd_;
    int64_t size_;
    int64_t hidden_header_;  // offset of the comment block's header byte
    int64_t position_ = 0;
    AVIOContext* context_ = nullptr;
};

}  // namespace lumen::audio
