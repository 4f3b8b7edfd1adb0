/*
 * Reads, edits and writes INI text while keeping every line it does not change exactly as it was.
 * Parse splits the text into sections of raw lines and takes a key and value from each key=value
 * line; lookups lower-case section and key names and go through a section index and per-section
 * key indexes that keep the first match and are rebuilt lazily. Set, Remove and ClearSection edit
 * the raw lines, and Serialize joins them back with the line ending the text used. Load reads the
 * file with a size bound, Save replaces it through a temporary file that is written, synced and
 * renamed into place, and RemoveStaleTemporaries deletes temporaries that writers left behind.
 */
#include "store/ini_document.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <system_error>
#include <utility>

namespace lumen::store {
namespace fs = std::filesystem;

namespace {

// Strips only space, tab and CR from both ends; an all-blank input gives an empty view, which the
// callers treat as a blank line.
std::string_view Trim(std::string_view s) {
    size_t start = s.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return {};
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(start, end - start + 1);
}

// Lower-cases ASCII A to Z only; every other byte, UTF-8 included, passes unchanged, so names that
// differ only in non-ASCII letter case stay distinct.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// A writer unlinks or renames its temporary within milliseconds; one this old is left over.
constexpr auto kStaleTemporaryAge = std::chrono::seconds(10);

// Removes one pair of matching outer quotes, single or double: "a b" in quotes gives a b, while a
// value opening with " and closing with ' or a lone quote character stays as it is.
std::string Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return std::string(value.substr(1, value.size() - 2));
    return std::string(value);
}

}  // namespace

// ASCII-only comparison that matches the LowerAscii keys of the indexes, so Remove erases the same
// lines that the index lookup found.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Counts UTF-8 characters rather than bytes, so a cut never splits a sequence. Example: "héllo" (é
// is two bytes) with max_chars 3 counts h, é and l; at the second l the count is already 3, so the
// first 4 bytes "hél" are returned. Text with at most max_chars characters comes back whole.
std::string CutToChars(std::string_view text, size_t max_chars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Count lead bytes only; continuation bytes (10xxxxxx) belong to the previous one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == max_chars) return std::string(text.substr(0, i));
            ++chars;
        }
    }
    return std::string(text);
}

// Blank and ';' comment lines have no key and are skipped; for a key that occurs twice the earlier
// line stays indexed because try_emplace never overwrites.
void IniDocument::Section::IndexLine(size_t at) const {
    const Line& line = lines[at];
    if (!line.key.empty()) index.try_emplace(LowerAscii(line.key), at);  // the first one wins
}

// Rebuilt from scratch on the first lookup after indexed was cleared, because a removal shifts the
// positions of every later line; it changes members from a const method, so index and indexed must
// be mutable.
const std::unordered_map<std::string, size_t>& IniDocument::Section::Index() const {
    if (!indexed) {
        index.clear();
        index.reserve(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) IndexLine(i);
        indexed = true;
    }
    return index;
}

// Case-insensitive, so "Volume" and "VOLUME" find the same line. The pointer goes into lines and
// is valid only until that section's lines change.
const IniDocument::Line* IniDocument::Section::Find(std::string_view key) const {
    const auto& keys = Index();
    const auto it = keys.find(LowerAscii(key));
    return it == keys.end() ? nullptr : &lines[it->second];
}

// A duplicate section name is still appended and later serialized, but the index keeps the first
// one, so only that one is ever found or edited. push_back can move every section, so pointers
// from earlier FindSection calls must not be kept across this call.
IniDocument::Section& IniDocument::AddSection(std::string_view name, std::string header_raw) {
    sections_.push_back(Section{std::string(name), std::move(header_raw), {}, {}});
    section_index_.try_emplace(LowerAscii(name), sections_.size() - 1);
    return sections_.back();
}

// An unopenable or non-regular file gives an empty document instead of an error; a file larger
// than kMaxFileBytes is parsed from its first kMaxFileBytes bytes only.
IniDocument IniDocument::Load(const fs::path& path) {
    const std::optional<std::string> content = ReadFileBounded(path, kMaxFileBytes);
    return content ? Parse(*content) : IniDocument();
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument doc;
    // Drops a UTF-8 byte-order mark so that it does not become part of the first header or key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // A single CRLF anywhere in the text makes Serialize end every line with CRLF.
    doc.crlf_ = text.find("\r\n") != std::string_view::npos;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Without this, "a=1" with a CRLF ending would keep the CR in its raw text and Serialize
        // would write it twice.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        std::string_view trimmed = Trim(raw);
        // The name is the text between '[' and the first ']', trimmed; without a ']' it is the
        // rest of the line, so "[Main" names "Main". The raw header is stored so that Serialize
        // writes it back unchanged.
        if (!trimmed.empty() && trimmed.front() == '[') {
            size_t close = trimmed.find(']');
            std::string_view name = Trim(trimmed.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            doc.AddSection(name, std::string(raw));
            continue;
        }
        // Every non-header line is kept with its raw text, blanks and ';' comments included. Only
        // a line with '=' after at least one character gets a key, so "=x" and "abc" stay keyless;
        // the value is everything after the first '=', so "a=b=c" gives key a and value "b=c".
        Line line{std::string(raw), {}, {}};
        if (!trimmed.empty() && trimmed.front() != ';') {
            size_t eq = trimmed.find('=');
            if (eq != std::string_view::npos && eq > 0) {
                line.key = std::string(Trim(trimmed.substr(0, eq)));
                line.value = Unquote(Trim(trimmed.substr(eq + 1)));
            }
        }
        // A line goes to the newest section; lines before any header land in sections_[0], the one
        // section whose header Serialize skips.
        doc.sections_.back().lines.push_back(std::move(line));
    }
    return doc;
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
    // The unnamed leading part is not in the index: nobody can ask for it.
    const auto it = section_index_.find(LowerAscii(name));
    return it == section_index_.end() ? nullptr : &sections_[it->second];
}

// Reuses the const lookup; the const_cast only undoes the as_const added here, because *this is
// itself non-const.
IniDocument::Section* IniDocument::FindSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) return std::nullopt;
    const Line* line = found->Find(key);
    if (line == nullptr) return std::nullopt;
    return line->value;
}

// Keeps at most max_chars - 1 characters, as a C buffer would with room for its terminator:
// "hello" with max_chars 4 gives "hel", and max_chars 0 gives an empty string even when the key
// exists. The fallback is cut in the same way.
std::string IniDocument::GetString(std::string_view section, std::string_view key,
                                   std::string_view fallback, size_t max_chars) const {
    std::optional<std::string> value = Get(section, key);
    if (max_chars == 0) return {};
    return CutToChars(value ? *value : fallback, max_chars - 1);
}

// Reads an optional sign and then the leading digits, ignoring whatever follows: "12abc" gives 12,
// while "abc" or "-" give 0, not the fallback, which only a missing or empty value returns.
int IniDocument::GetInt(std::string_view section, std::string_view key, int fallback) const {
    std::optional<std::string> value = Get(section, key);
    if (!value || value->empty()) return fallback;
    const std::string& s = *value;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long long result = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        result = result * 10 + (s[i] - '0');
        // Stopping just past INT_MAX keeps long long from overflowing on long digit runs:
        // "99999999999" stops after ten digits and returns INT_MAX, while "-2147483648" reaches
        // exactly INT_MAX + 1 and negates to INT_MIN.
        if (result > static_cast<long long>(INT_MAX) + 1) break;  // saturate below
    }
    if (negative) result = -result;
    if (result > INT_MAX) return INT_MAX;
    if (result < INT_MIN) return INT_MIN;
    return static_cast<int>(result);
}

namespace {
// The text to store so that reading gives `value` back: values the reading rules would alter
// (blanks at either end, or wholly inside matching quotes) are put inside double quotes.
std::string StoredForm(std::string_view value) {
    bool padded = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                     value.back() == ' ' || value.back() == '\t');
    bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                  value.back() == value.front();
    // Examples: " a" is stored as " a" inside double quotes, and a value that is "x" with its
    // quotes gets a second pair around it; Trim and Unquote on reading turn each back into the
    // original.
    return padded || quoted ? "\"" + std::string(value) + "\"" : std::string(value);
}
}  // namespace

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    // A line break cannot be stored in a line-based file and would let the value forge other
    // keys; such a value is dropped instead.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        Remove(section, key);
        return;
    }
    Section* target = FindSection(section);
    // A missing section is appended at the end of the document with a plain "[name]" header.
    if (target == nullptr) target = &AddSection(section, "[" + std::string(section) + "]");
    // Index() builds the index before find runs, so comparing with index.end() is valid. When a
    // key occurs twice, only its first line is rewritten.
    if (const auto it = target->Index().find(LowerAscii(key)); it != target->index.end()) {
        Line& line = target->lines[it->second];
        // Keep the spelling of the name already in the file.
        line.raw = line.key + "=" + StoredForm(value);
        line.value = std::string(value);
        return;
    }
    std::string raw = std::string(key) + "=" + StoredForm(value);
    // Append after the last non-blank line so a blank separator before the next section stays.
    // Only blank lines (no keys) move, so the index stays right.
    auto insert_at = target->lines.end();
    while (insert_at != target->lines.begin() && Trim((insert_at - 1)->raw).empty()) --insert_at;
    // Example: for section lines "a=1" followed by a blank line, the new key goes between them, so
    // the blank line still separates this section from the next header.
    const auto at =
        target->lines.insert(insert_at, Line{raw, std::string(key), std::string(value)});
    // The key was not found above, so try_emplace adds the new line's position to the index.
    target->IndexLine(static_cast<size_t>(at - target->lines.begin()));
}

// Erases every line whose key matches, duplicates included, not only the indexed first one;
// nothing happens when the section or the key is absent.
void IniDocument::Remove(std::string_view section, std::string_view key) {
    Section* target = FindSection(section);
    if (target == nullptr) return;
    if (!target->Index().contains(LowerAscii(key))) return;
    std::erase_if(target->lines, [&](const Line& line) {
        return !line.key.empty() && EqualsIgnoreCase(line.key, key);
    });
    target->indexed = false;  // the lines after the removed ones moved
}

// Clearing a missing section creates it empty, so afterwards HasSection is true and Serialize
// writes its header; for an existing section the header line stays.
void IniDocument::ClearSection(std::string_view section) {
    Section* target = FindSection(section);
    if (target == nullptr) {
        AddSection(section, "[" + std::string(section) + "]");
        return;
    }
    target->lines.clear();
    target->index.clear();
    // An empty section's index is already complete, so no rebuild is needed.
    target->indexed = true;
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(section) != nullptr;
}

// Keys in file order with the spelling they have in the file; a duplicated key appears once per
// line.
std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section))
        for (const Line& line : found->lines)
            if (!line.key.empty()) keys.push_back(line.key);
    return keys;
}

// Every line, the last included, gets a line ending, so text without a final newline gains one;
// sections_[0]'s header is never written.
std::string IniDocument::Serialize() const {
    const char* eol = crlf_ ? "\r\n" : "\n";
    std::string out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& section = sections_[i];
        if (i > 0) out += section.header_raw + eol;
        for (const Line& line : section.lines) out += line.raw + eol;
    }
    return out;
}

bool IniDocument::Save(const fs::path& path) const {
    return WriteFileAtomically(path, Serialize());
}

bool WriteFileAtomically(const fs::path& path, std::string_view content) {
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // The temporary sits in the same folder so that rename replaces the file within one file
    // system; its name is "." plus the file name plus the six characters mkstemp fills in, the
    // pattern RemoveStaleTemporaries looks for.
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // Held until the file is closed: a start-up clean-up leaves a temporary being written alone.
    flock(fd, LOCK_EX | LOCK_NB);

    // Keep the permissions of the file being replaced; a new file gets the usual 0644.
    struct stat old_info {};
    // Only the permission bits 07777 of the old file are copied; without an old file the mode is
    // 0644.
    mode_t mode = stat(path.c_str(), &old_info) == 0 ? (old_info.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0;

    size_t written = 0;
    // Handles short writes by continuing from the written offset, retries on EINTR, and treats a
    // return of 0 as failure so the loop cannot spin.
    while (ok && written < content.size()) {
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // Syncing before the rename means the name never points at content that is not yet on disk.
    ok = ok && fsync(fd) == 0;
    // close runs even after a failure so the descriptor is not leaked, and its own error also
    // counts as a failure.
    ok = (close(fd) == 0) && ok;
    // rename replaces the target in one step: a reader sees either the whole old file or the whole
    // new one.
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // On any failure the temporary is removed and the old file stays untouched.
        unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: a failure to open or sync the folder does not change the result, since the file
    // is already in place.
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return true;
}

// Returns the number of temporaries deleted; a folder that cannot be read gives 0.
int RemoveStaleTemporaries(const fs::path& path) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string prefix = "." + path.filename().string() + ".";
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only names made of the prefix plus exactly six characters, the length of the mkstemp
        // suffix, are considered.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code status_error;
        // is_regular_file follows symbolic links, so the is_symlink check is what excludes a link
        // to a regular file; an entry whose status cannot be read is skipped.
        if (!it->is_regular_file(status_error) || it->is_symlink(status_error)) continue;
        const auto modified = it->last_write_time(status_error);
        // A file modified less than 10 seconds ago may still be in use and is skipped, as is one
        // whose time cannot be read.
        if (status_error || now - modified < kStaleTemporaryAge) continue;
        // O_NOFOLLOW keeps the open from following a link that replaced the file after the checks
        // above.
        const int fd = open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        const bool ours = fstat(fd, &info) == 0 && info.st_uid == getuid();
        // Only a file owned by the current user whose lock can be taken is unlinked; a writer
        // holds its lock until it closes the temporary, so a file still being written is left
        // alone.
        if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(it->path().c_str()) == 0) ++removed;
        close(fd);
    }
    return removed;
}

// Returns at most max_bytes bytes of a regular file: a larger file is cut at max_bytes rather than
// refused, and nullopt comes only when the file cannot be opened or is not a regular file.
std::optional<std::string> ReadFileBounded(const fs::path& path, size_t max_bytes) {
    // Non-blocking, so that opening a pipe does not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Checked on the open descriptor, so the file tested is the same one that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    std::string content;
    // Presized from st_size so that most files are read in one call; a file with more data than
    // st_size reported (for example one that grows) makes the buffer grow in 64 KiB steps, never
    // past max_bytes.
    content.resize(
        std::min<size_t>(max_bytes, static_cast<size_t>(std::max<off_t>(info.st_size, 0))));
    size_t done = 0;
    while (done < max_bytes) {
        if (done == content.size()) content.resize(std::min(max_bytes, content.size() + 65536));
        const ssize_t n = read(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Stops at end of file (0) or on an error, keeping what was read so far.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    // Shrinks the buffer to the bytes actually read, removing the unread part of the presized or
    // grown buffer.
    content.resize(done);
    return content;
}

}  // namespace lumen::store
