/*
 * Lower-cases the URL and reports whether any of three domain-plus-path patterns occurs anywhere
 * in it as a plain substring.
 */
#include "net/video_site.h"

#include "base/ascii_text.h"

namespace lumen::net {

bool IsVideoSiteAddress(const std::string& url) {
    const std::string lower = AsciiLower(url);
    const std::string domain = kVideoSiteDomain;
    for (const std::string& pattern :
         {domain + "/watch", domain + "/playlist", std::string(kVideoSiteShortDomain) + "/"})
        if (lower.find(pattern) != std::string::npos) return true;
    return false;
}

}  // namespace lumen::net
