#include "podcasts/feed_credentials.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/paths.h"
#include "platform/secret_store.h"
#include "store/ini_document.h"

namespace lumen::podcasts {

namespace fs = std::filesystem;

namespace {

// One line per feed: the feed URL in hexadecimal (so no character of it can break the line),
// a tab, the protected text.
using CredentialLines = std::map<std::string, std::string>;

std::string Hex(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

std::string SecretName(const std::string& feed_url) {
    return "podcast-feed:" + feed_url;
}

CredentialLines ReadLines(const fs::path& file) {
    CredentialLines lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        lines[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return lines;
}

bool WriteLines(const fs::path& file, const CredentialLines& lines) {
    std::string content;
    for (const auto& [key, value] : lines) content += key + "\t" + value + "\n";
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (!store::WriteFileAtomically(file, content)) return false;
    ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
    return true;
}

}  // namespace

fs::path DefaultCredentialsFile() {
    return platform::DataHome() / "Lumenplayer" / "podcast_credentials";
}

bool StoreFeedCredentials(const fs::path& file, const std::string& feed_url,
                          const FeedCredentials& credentials) {
    if (credentials.Empty()) return ForgetFeedCredentials(file, feed_url);
    const std::string secret = credentials.user_name + '\n' + credentials.password;
    const std::string stored = platform::ProtectSecret(SecretName(feed_url), secret);
    if (stored.empty()) return false;
    CredentialLines lines = ReadLines(file);
    lines[Hex(feed_url)] = stored;
    return WriteLines(file, lines);
}

FeedCredentials LoadFeedCredentials(const fs::path& file, const std::string& feed_url) {
    const CredentialLines lines = ReadLines(file);
    const auto found = lines.find(Hex(feed_url));
    if (found == lines.end()) return {};
    const std::string secret = platform::UnprotectSecret(SecretName(feed_url), found->second);
    const std::size_t separator = secret.find('\n');
    // Anything else is not ours (a plain value typed into the file, or a damaged one).
    if (separator == std::string::npos) return {};
    return {secret.substr(0, separator), secret.substr(separator + 1)};
}

bool ForgetFeedCredentials(const fs::path& file, const std::string& feed_url) {
    CredentialLines lines = ReadLines(file);
    if (lines.erase(Hex(feed_url)) == 0) return true;
    return WriteLines(file, lines);
}

}  // namespace lumen::podcasts
