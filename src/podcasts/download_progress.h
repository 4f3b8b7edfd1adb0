// What the episode downloads have come to, as one sentence read on demand (a key in the
// Podcasts dialog and a main-window command): "Downloading 2 of 5, 43 percent".
#pragma once

#include <string>

#include "podcasts/download_queue.h"

namespace lumen::podcasts {

// Translated. Nothing running: "No downloads running". Otherwise the place of the first
// unfinished episode in the batch and the percentage of the running transfers together; when
// a running transfer's length is unknown, the megabytes they have received instead.
std::string DownloadProgressText(const DownloadQueueState& state);

// The same for the program's queue (any thread).
std::string EpisodeDownloadProgressText();

}  // namespace lumen::podcasts
