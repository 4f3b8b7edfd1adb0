#include "shell/hand_over.h"

#include <filesystem>
#include <system_error>

#include "base/command_ids.h"
#include "base/log.h"
#include "base/timer_port.h"
#include "base/ui_port.h"
#include "platform/single_instance.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"

namespace lumen {

namespace {
constexpr uint32_t kStartupWindowMs = 299;
constexpr int kBatchDelayMs = 300;
}  // namespace

HandOverReceiver::HandOverReceiver(TimerPort& timers, ShellWindow& window,
                                   std::function<uint32_t()> now_ms)
    : timers_(timers), window_(window), now_ms_(std::move(now_ms)) {}

void HandOverReceiver::Receive(uint32_t kind, const std::string& path) {
    if (kind == platform::kShowWindowKind && path.empty()) {
        Log("HANDOVER", "A launch without files: bringing the window forward");
        window_.BringToFront();
        return;
    }
    std::error_code ec;
    // Only absolute paths: a relative one was meant for the sender's folder, not ours. A zero
    // byte would make the path name something else than it says.
    if ((kind != 1 && kind != 2) || path.empty() || path.front() != '/' ||
        path.find('\0') != std::string::npos || !std::filesystem::exists(path, ec))
        return;

    const uint32_t since_start = now_ms_() - creation_tick_;  // wraps like the tick count
    if (options_.disable_batch_delay || since_start > kStartupWindowMs ||
        playlist::PlaylistSize() == 0) {
        playlist::AppendExpanded(pending_, path);
        // Restarting the timer makes the batch close 300 ms after the last file of a burst.
        timers_.StartTimer(timer::kHandOverBatch, options_.disable_batch_delay ? 0 : kBatchDelayMs,
                           true);
        return;
    }
    // The launch that started us is still delivering the rest of its selection.
    playlist::AppendToPlaylist(playlist::ExpandPath(path));
}

void HandOverReceiver::BatchTimerTick() {
    timers_.StopTimer(timer::kHandOverBatch);
    if (pending_.empty()) return;

    int start = 0;
    if (options_.load_folder && pending_.size() == 1) {
        playlist::FolderListing listing = playlist::LoadFolderOfFile(pending_.front());
        pending_.clear();
        playlist::ReplacePlaylist(std::move(listing.entries));
        start = listing.index;
    } else {
        playlist::ReplacePlaylist(std::move(pending_));
        pending_.clear();
    }
    LogFormat("HANDOVER", "Playing item %d of %d handed-over entries", start,
              playlist::PlaylistSize());
    playlist::PlayItem(start, true);
    if (options_.bring_to_front) window_.BringToFront();
}

}  // namespace lumen
