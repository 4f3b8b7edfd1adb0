#include "podcasts/download_progress.h"

#include <algorithm>

#include "base/text_table.h"

namespace lumen::podcasts {

namespace {

constexpr std::uintmax_t kMegabyte = 1024 * 1024;

}  // namespace

std::string DownloadProgressText(const DownloadQueueState& state) {
    const int running = static_cast<int>(state.active.size());
    if (running == 0 && state.pending == 0) return text::LookUpText("No downloads running");
    // A single episode enqueued while a batch runs restarts the counts: the jobs still known
    // are counted as well, so that the place never passes the total.
    const int finished = state.completed + state.failed;
    const int total = std::max(state.batch_total, finished + running + state.pending);
    const int place = std::min(finished + 1, total);
    std::uintmax_t written = 0;
    std::uintmax_t length = 0;
    bool length_known = true;
    for (const DownloadProgress& job : state.active) {
        written += job.bytes;
        length += job.length;
        if (job.length == 0 && job.bytes > 0) length_known = false;
    }
    if (!length_known)
        return text::LookUpCounted("Downloading %d of %d, %d megabytes",
                                   {place, total, static_cast<long long>(written / kMegabyte)});
    const std::uintmax_t percent =
        length > 0 ? std::min<std::uintmax_t>(written * 100 / length, 100) : 0;
    return text::LookUpCounted("Downloading %d of %d, %d percent",
                               {place, total, static_cast<long long>(percent)});
}

std::string EpisodeDownloadProgressText() {
    return DownloadProgressText(EpisodeDownloads().State());
}

}  // namespace lumen::podcasts
