// The user name and password of feeds behind a login. They are kept out of the database and the
// settings file: each pair is protected (the desktop's Secret Service, else encrypted with the
// user's key) and only that protected text is written, in a file of its own that only its owner
// may read. Nothing here logs.
#pragma once

#include <filesystem>
#include <string>

namespace lumen::podcasts {

struct FeedCredentials {
    std::string user_name;
    std::string password;
    bool Empty() const { return user_name.empty() && password.empty(); }
};

// $XDG_DATA_HOME/Lumenplayer/podcast_credentials.
std::filesystem::path DefaultCredentialsFile();

// Keeps the pair for `feed_url` (replacing an earlier one); an empty pair forgets it. False
// when the pair could not be protected or the file not written.
bool StoreFeedCredentials(const std::filesystem::path& file, const std::string& feed_url,
                          const FeedCredentials& credentials);
// The pair for `feed_url`; empty when none is kept or it cannot be opened any more.
FeedCredentials LoadFeedCredentials(const std::filesystem::path& file, const std::string& feed_url);
bool ForgetFeedCredentials(const std::filesystem::path& file, const std::string& feed_url);

}  // namespace lumen::podcasts
