// What the first frame of an MP3 says about the whole file: a Xing/VBRI header marks VBR, and a
// Xing/Info header with a LAME extension gives the exact (gapless) frame count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace lumen::audio {

struct Mp3Info {
    bool vbr_header = false;      // "Xing" or "VBRI" ("Info" is the CBR form)
    int64_t gapless_frames = -1;  // frames × samples per frame − encoder delay − padding
};

Mp3Info ReadMp3Info(const std::filesystem::path& path);
// The same from the first bytes of a file (network streams), ID3v2 tag included.
Mp3Info ParseMp3Info(std::string_view head);

}  // namespace lumen::audio
