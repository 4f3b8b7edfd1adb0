/*
 * Turns a playback position in seconds into clock text. The fraction is dropped, and an hours
 * field is added only from 3600 seconds up.
 */
#include "base/time_format.h"

#include <cmath>
#include <cstdio>

namespace lumen::playback {

std::string FormatTime(double seconds) {
    // NaN, infinities and negative values all become 0. The fraction is truncated, so 59.9 gives
    // 0:59.
    long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    char text[48];
    // Minutes are not padded below an hour: 125 gives 2:05, while 3725 gives 1:02:05.
    if (total < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, (total / 60) % 60,
                      total % 60);
    return text;
}

}  // namespace lumen::playback
