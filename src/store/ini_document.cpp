#include "store/ini_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace lumen::store {
namespace fs = std::filesystem;

namespace {

std::string_view Trim(std::string_view s) {
    size_t start = s.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return {};
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(start, end - start + 1);
}

std::string Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return std::string(value.substr(1, value.size() - 2));
    return std::string(value);
}

}  // namespace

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

IniDocument IniDocument::Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream content;
    content << in.rdbuf();
    return Parse(content.str());
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument doc;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    doc.crlf_ = text.find("\r\n") != std::string_view::npos;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        std::string_view trimmed = Trim(raw);
        if (!trimmed.empty() && trimmed.front() == '[') {
            size_t close = trimmed.find(']');
            std::string_view name = Trim(trimmed.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            doc.sections_.push_back(Section{std::string(name), std::string(raw), {}});
            continue;
        }
        Line line{std::string(raw), {}, {}};
        if (!trimmed.empty() && trimmed.front() != ';') {
            size_t eq = trimmed.find('=');
            if (eq != std::string_view::npos && eq > 0) {
                line.key = std::string(Trim(trimmed.substr(0, eq)));
                line.value = Unquote(Trim(trimmed.substr(eq + 1)));
            }
        }
        doc.sections_.back().lines.push_back(std::move(line));
    }
    return doc;
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
    // The unnamed leading part is not a section anyone can ask for.
    for (size_t i = 1; i < sections_.size(); ++i)
        if (EqualsIgnoreCase(sections_[i].name, name)) return &sections_[i];
    return nullptr;
}

IniDocument::Section* IniDocument::FindSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) return std::nullopt;
    for (const Line& line : found->lines)
        if (!line.key.empty() && EqualsIgnoreCase(line.key, key)) return line.value;
    return std::nullopt;
}

std::string IniDocument::GetString(std::string_view section, std::string_view key,
                                   std::string_view fallback, size_t max_chars) const {
    std::optional<std::string> value = Get(section, key);
    if (max_chars == 0) return {};
    return CutToChars(value ? *value : fallback, max_chars - 1);
}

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
    if (target == nullptr) {
        sections_.push_back(Section{std::string(section), "[" + std::string(section) + "]", {}});
        target = &sections_.back();
    }
    for (Line& line : target->lines) {
        if (!line.key.empty() && EqualsIgnoreCase(line.key, key)) {
            // Keep the spelling of the name already in the file.
            line.raw = line.key + "=" + StoredForm(value);
            line.value = std::string(value);
            return;
        }
    }
    std::string raw = std::string(key) + "=" + StoredForm(value);
    // Append after the last non-blank line so a blank separator before the next section stays.
    auto insert_at = target->lines.end();
    while (insert_at != target->lines.begin() && Trim((insert_at - 1)->raw).empty()) --insert_at;
    target->lines.insert(insert_at, Line{raw, std::string(key), std::string(value)});
}

void IniDocument::Remove(std::string_view section, std::string_view key) {
    Section* target = FindSection(section);
    if (target == nullptr) return;
    std::erase_if(target->lines, [&](const Line& line) {
        return !line.key.empty() && EqualsIgnoreCase(line.key, key);
    });
}

void IniDocument::ClearSection(std::string_view section) {
    Section* target = FindSection(section);
    if (target == nullptr) {
        sections_.push_back(Section{std::string(section), "[" + std::string(section) + "]", {}});
        return;
    }
    target->lines.clear();
}

void IniDocument::RemoveSection(std::string_view section) {
    while (Section* found = FindSection(section))
        sections_.erase(sections_.begin() + (found - sections_.data()));
}

bool IniDocument::HasSection(std::string_view section) const {
    return FindSection(section) != nullptr;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section))
        for (const Line& line : found->lines)
            if (!line.key.empty()) keys.push_back(line.key);
    return keys;
}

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
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;

    // Keep the permissions of the file being replaced; a new file gets the usual 0644.
    struct stat old_info {};
    mode_t mode = stat(path.c_str(), &old_info) == 0 ? (old_info.st_mode & 07777) : 0644;
    bool ok = fchmod(fd, mode) == 0;

    size_t written = 0;
    while (ok && written < content.size()) {
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return true;
}

}  // namespace lumen::store
