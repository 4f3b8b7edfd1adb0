// A stand-in yt-dlp for tests: a shell script in a temporary folder that records its arguments
// (one a line) and then does what the test wrote as its body. It becomes the yt-dlp in use for
// the life of the object.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "youtube/ytdlp_runner.h"

namespace lumen::testing {

class FakeYtdlp {
public:
    explicit FakeYtdlp(const std::string& body) {
        const auto script = folder_ / "yt-dlp";
        WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + ArgsFile().string() + "'\n" +
                              body + "\n");
        chmod(script.c_str(), 0755);
        youtube::SetYtdlpPath(script);
    }
    ~FakeYtdlp() { youtube::SetYtdlpPath({}); }
    FakeYtdlp(const FakeYtdlp&) = delete;
    FakeYtdlp& operator=(const FakeYtdlp&) = delete;

    std::filesystem::path ArgsFile() const { return folder_ / "args.txt"; }
    std::string Args() const { return ReadFile(ArgsFile()); }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // A body printing one JSON line per result for "ytsearchN:" (N of them, at most `total`).
    static std::string SearchBody(int total) {
        return "for a; do last=\"$a\"; done\n"
               "n=${last#ytsearch}; n=${n%%:*}\n"
               "case \"$n\" in ''|*[!0-9]*) n=" +
               std::to_string(total) +
               ";; esac\n"
               "[ \"$n\" -gt " +
               std::to_string(total) + " ] && n=" + std::to_string(total) +
               "\n"
               "i=1\n"
               "while [ $i -le $n ]; do\n"
               "  printf '{\"id\": \"vid%03d\", \"title\": \"Title %d\", \"channel\": \"Chan\", "
               "\"duration\": 61, \"duration_string\": \"1:01\"}\\n' $i $i\n"
               "  i=$((i+1))\n"
               "done\n";
    }

private:
    TempFolder folder_;
};

}  // namespace lumen::testing
