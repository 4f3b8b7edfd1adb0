/*
 * Computes the lowercase hex SHA-256 of a file through OpenSSL's EVP interface, and finds a file's
 * digest in a checksum list in either sha256sum or tagged form. FetchListedDigest ties these to
 * the network: it downloads the list to a scratch file, reads it back, looks the name up and
 * deletes the scratch file whatever the outcome.
 */
#include "net/checksums.h"

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>

#include "base/ascii_text.h"
#include "net/http_client.h"

namespace lumen::net {

namespace {

constexpr std::size_t kDigestChars = 64;
constexpr std::size_t kReadBlock = 65536;

// Either letter case is accepted here; ListedDigest lowers the digest before comparing.
bool IsHexDigest(std::string_view text) {
    if (text.size() != kDigestChars) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

// The name and digest of one line, or nullopt for a line of another kind.
std::optional<std::pair<std::string_view, std::string_view>> ReadLine(std::string_view line) {
    // Dropping a trailing carriage return lets lists with CRLF line ends parse.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // sha256sum: digest, a space, then a space (text) or "*" (binary), then the name.
    if (line.size() > kDigestChars + 2 && IsHexDigest(line.substr(0, kDigestChars)) &&
        line[kDigestChars] == ' ' &&
        (line[kDigestChars + 1] == ' ' || line[kDigestChars + 1] == '*'))
        return std::pair(line.substr(kDigestChars + 2), line.substr(0, kDigestChars));
    // Tagged: SHA256 (name) = digest
    constexpr std::string_view kTag = "SHA256 (";
    constexpr std::string_view kEquals = ") = ";
    // The size test leaves room for a name of at least one character: "SHA256 (a) = " plus 64
    // digits is 77 characters, so middle is "a) = " and the name is "a".
    if (line.starts_with(kTag) && line.size() > kTag.size() + kEquals.size() + kDigestChars) {
        const std::string_view digest = line.substr(line.size() - kDigestChars);
        const std::string_view middle =
            line.substr(kTag.size(), line.size() - kDigestChars - kTag.size());
        if (IsHexDigest(digest) && middle.ends_with(kEquals))
            return std::pair(middle.substr(0, middle.size() - kEquals.size()), digest);
    }
    return std::nullopt;
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

// Hashes the file in 64 KiB blocks; the final short block is still counted because gcount is
// checked before the loop ends on end of file. Any open, OpenSSL or read failure yields an empty
// string.
std::string Sha256OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
    std::array<char, kReadBlock> block;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize got = in.gcount();
        if (got > 0 &&
            EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(got)) != 1)
            return {};
    }
    // End of file sets failbit as well, so only badbit marks a real read error.
    if (in.bad()) return {};
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // High nibble first, two characters per byte, so 32 digest bytes give 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

// Names must match exactly. Several lines for the name that agree after lowering give that digest;
// lines that disagree, or no line at all, give nullopt.
std::optional<std::string> ListedDigest(std::string_view list, std::string_view name) {
    std::optional<std::string> found;
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        const std::string_view line = list.substr(0, end);
        // A last line without a newline consumes the rest of the list and ends the loop.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        const auto entry = ReadLine(line);
        if (!entry || entry->first != name) continue;
        const std::string digest = AsciiLower(entry->second);
        if (found && *found != digest) return std::nullopt;
        found = digest;
    }
    return found;
}

ListedDigestFetch FetchListedDigest(const std::string& list_url, std::string_view name,
                                    const std::filesystem::path& scratch, int redirect_budget,
                                    const std::atomic<bool>* cancel) {
    ListedDigestFetch fetch;
    // The progress callback answers false once more than kChecksumListCap bytes have been written.
    const bool listed = DownloadFileWithProgress(
        list_url, scratch,
        [](std::uint64_t written, std::uint64_t) { return written <= kChecksumListCap; },
        redirect_budget, cancel);
    // A set cancel flag wins even over a finished download; a failed download leaves result at its
    // default.
    if (cancel != nullptr && cancel->load()) {
        fetch.result = ListedDigestFetch::Result::kCancelled;
    } else if (listed) {
        std::ifstream in(scratch, std::ios::binary);
        const std::string list{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        if (std::optional<std::string> digest = ListedDigest(list, name)) {
            fetch.result = ListedDigestFetch::Result::kFound;
            fetch.digest = std::move(*digest);
        } else {
            fetch.result = ListedDigestFetch::Result::kNotListed;
        }
    }
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ec;
    std::filesystem::remove(scratch, ec);
    return fetch;
}

}  // namespace lumen::net
