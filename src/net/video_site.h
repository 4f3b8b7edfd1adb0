// The video site whose links the video engine plays (and whose audio the YouTube player
// caches): its host names, and whether a URL is one of its video or playlist pages.
#pragma once

#include <string>

namespace lumen::net {

inline constexpr const char* kVideoSiteDomain = "youtube.com";
inline constexpr const char* kVideoSiteShortDomain = "youtu.be";

// The URL holds the site's domain followed by "/watch" or "/playlist", or the short-link
// domain followed by "/" (letter case ignored).
bool IsVideoSiteAddress(const std::string& url);

}  // namespace lumen::net
