// An INI file held in memory with the reading rules of the classic profile functions, saved
// atomically. Comments, blank lines and the order of sections and keys survive a round trip.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumen::store {

class IniDocument {
public:
    IniDocument() : sections_(1) {}

    // Reads `path`; a missing or unreadable file (or anything but a regular file) gives an
    // empty document. Only the first kMaxFileBytes are read.
    static IniDocument Load(const std::filesystem::path& path);
    static constexpr size_t kMaxFileBytes = 32u << 20;
    static IniDocument Parse(std::string_view text);

    // The value of the first matching key of the first matching section (names compared
    // without regard to ASCII case, blanks around names and values ignored, a value wholly
    // inside matching quotes unquoted). nullopt when the key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // The value, or `fallback` when the key is missing; cut to at most `max_chars` - 1
    // characters, as a buffer of `max_chars` would hold.
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          size_t max_chars) const;

    // The leading decimal integer of the value (atoi-like: "12abc" is 12, "abc" is 0);
    // `fallback` when the key is missing or its value is empty.
    int GetInt(std::string_view section, std::string_view key, int fallback) const;

    // Sets the first matching key, or appends it to the section (created at the end when
    // missing).
    void Set(std::string_view section, std::string_view key, std::string_view value);
    void Remove(std::string_view section, std::string_view key);
    // Empties a section but keeps its header (the section exists, with no keys).
    void ClearSection(std::string_view section);
    bool HasSection(std::string_view section) const;
    std::vector<std::string> Keys(std::string_view section) const;

    std::string Serialize() const;

    // Writes to a temporary file in the same folder, flushes it to disk and renames it over
    // `path`. On any failure the old file is left untouched and false is returned.
    bool Save(const std::filesystem::path& path) const;

private:
    struct Line {
        std::string raw;    // the line as read (or as built), without its line end
        std::string key;    // trimmed key; empty for comments, blanks and other lines
        std::string value;  // trimmed, unquoted value
    };
    struct Section {
        std::string name;  // empty for lines before the first header
        std::string header_raw;
        std::vector<Line> lines;
        // Lower-cased key -> the line of its first occurrence, so that a lookup does not walk
        // the section (saved queues hold tens of thousands of keys). Built at the first lookup
        // in the section: a reading that never asks for the queue does not pay for it.
        mutable std::unordered_map<std::string, size_t> index;
        mutable bool indexed = false;

        const std::unordered_map<std::string, size_t>& Index() const;
        void IndexLine(size_t at) const;
        const Line* Find(std::string_view key) const;
    };

    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    Section& AddSection(std::string_view name, std::string header_raw);

    std::vector<Section> sections_;
    // Lower-cased section name -> its first section (never the unnamed leading part).
    std::unordered_map<std::string, size_t> section_index_;
    bool crlf_ = false;
};

// Writes `content` to `path` through a temporary file + fsync + rename. False on failure, with
// the previous file intact. The temporary is ".<name>.XXXXXX" beside `path`, locked while it is
// written.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// Removes the temporaries of `path` that a killed writer left behind (older than a few seconds
// and not locked by a writer). The number removed.
int RemoveStaleTemporaries(const std::filesystem::path& path);

// The first `max_bytes` of a regular file; nullopt when it cannot be opened or is something
// else (a device, a pipe), so that no read can block or go on for ever.
std::optional<std::string> ReadFileBounded(const std::filesystem::path& path, size_t max_bytes);

// ASCII case-insensitive equality, as the profile functions compare names.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The first `max_chars` characters of UTF-8 `text` (never splitting a character).
std::string CutToChars(std::string_view text, size_t max_chars);

}  // namespace lumen::store
