// The chapter parsers: Vorbis-comment chapter tags, ID3v2 chapter frames and a container's own
// chapter list (standard library and the tag decoders only, so that the fuzz targets build
// them alone).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "playback/chapters.h"
#include "playback/id3_bytes.h"
#include "store/ini_document.h"

namespace lumen::playback {

namespace {

// Numbers are 1-based as passed: 3 gives "Chapter 3".
std::string NumberedTitle(size_t number) {
    char text[64];
    std::snprintf(text, sizeof text, "Chapter %zu", number);
    return text;
}

// The longest form is tried first. "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5 s. "2:30" fails the
// first form with two fields and gives 150 s. "90.25" gives 90.25 s, and anything unreadable gives
// 0.
double ParseChapterTime(const std::string& text) {
    int h = 0, m = 0;
    double s = 0;
    int consumed = 0;
    // "%lf" reads with the C locale: the program keeps LC_NUMERIC at "C" for exactly this.
    if (std::sscanf(text.c_str(), "%d:%d:%lf%n", &h, &m, &s, &consumed) == 3)
        return h * 3600.0 + m * 60.0 + s;
    if (std::sscanf(text.c_str(), "%d:%lf", &m, &s) == 2) return m * 60.0 + s;
    if (std::sscanf(text.c_str(), "%lf", &s) == 1) return s;
    return 0;
}

// The title of a "TIT2" sub-frame body.
std::string SubframeTitle(const std::string& body) {
    // Callers pass a body of more than one byte, so the encoding byte exists. Encoding 3 (UTF-8)
    // is returned directly once trailing terminators are dropped.
    const uint8_t encoding = static_cast<uint8_t>(body[0]);
    if (encoding == 0 || encoding == 3) {
        std::string text = body.substr(1);
        while (!text.empty() && text.back() == '\0') text.pop_back();
        // ID3v2 text frames are decoded by the tag reader; reuse it through a minimal tag.
        if (encoding == 3) return text;
    }
    // A one-frame tag lets the shared decoder handle every encoding.
    std::string size = {0, 0, 0, static_cast<char>(0)};
    // The body is wrapped in one TIT2 frame (4-byte big-endian size, two zero flag bytes) inside
    // an ID3v2.3 header. The header size is syncsafe, 7 bits per byte. Example: a 20-byte body
    // gives a 30-byte frame and size bytes 0,0,0,30.
    std::string frame = "TIT2";
    uint32_t n = static_cast<uint32_t>(body.size());
    frame += std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                         static_cast<char>(n >> 8), static_cast<char>(n)};
    frame += std::string(2, '\0') + body;
    uint32_t tag_size = static_cast<uint32_t>(frame.size());
    std::string tag =
        std::string("ID3\x03\x00\x00", 6) +
        std::string{static_cast<char>((tag_size >> 21) & 0x7F),
                    static_cast<char>((tag_size >> 14) & 0x7F),
                    static_cast<char>((tag_size >> 7) & 0x7F), static_cast<char>(tag_size & 0x7F)} +
        frame;
    return Id3v2FrameText(tag, "TIT2");
}

}  // namespace

std::vector<Chapter> ChaptersFromVorbisComments(const std::vector<std::string>& entries) {
    struct Mark {
        std::string name;
        double start = 0;
        bool has_name = false;
    };
    // The map orders marks by number and joins the time and NAME entries of one number, whichever
    // comes first.
    std::map<long, Mark> marks;
    for (const std::string& entry : entries) {
        if (entry.size() < 7 || !store::EqualsIgnoreCase(entry.substr(0, 7), "CHAPTER")) continue;
        size_t pos = 7;
        long number = 0;
        // Digit reading stops once the number reaches 100000, which bounds long digit runs.
        // "CHAPTER001=" gives 1, and an entry with no digits gives 0 and is skipped.
        while (pos < entry.size() && entry[pos] >= '0' && entry[pos] <= '9' && number < 100000)
            number = number * 10 + (entry[pos++] - '0');
        if (number <= 0) continue;
        // Matching ignores case. "CHAPTER02NAME=Intro" sets the name, and "CHAPTER02=00:01:30.000"
        // sets a start of 90 s.
        if (entry.size() >= pos + 5 && store::EqualsIgnoreCase(entry.substr(pos, 5), "NAME=")) {
            marks[number].name = entry.substr(pos + 5);
            marks[number].has_name = true;
        } else if (pos < entry.size() && entry[pos] == '=') {
            marks[number].start = ParseChapterTime(entry.substr(pos + 1));
        }
    }
    std::vector<Chapter> chapters;
    // A mark is kept only with a start above zero, except number 1, which may start at 0; a later
    // name with no time is dropped. An empty or missing name becomes "Chapter N" using the tag's
    // own number.
    for (const auto& [number, mark] : marks)
        if (mark.start > 0 || number == 1)
            chapters.push_back({mark.start, mark.has_name && !mark.name.empty()
                                                ? mark.name
                                                : NumberedTitle(static_cast<size_t>(number))});
    return chapters;
}

std::vector<Chapter> ChaptersFromId3v2(const std::string& raw) {
    std::vector<Chapter> chapters;
    // Header layout: "ID3", major version at byte 3, flags at byte 5, and a syncsafe size at bytes
    // 6–9 that excludes the 10-byte header, hence the +10. The end is clamped to the data present.
    if (raw.size() < 10 || raw.compare(0, 3, "ID3") != 0) return chapters;
    const int version = static_cast<uint8_t>(raw[3]);
    const size_t tag_end = std::min(raw.size(), static_cast<size_t>(Syncsafe32(raw, 6)) + 10);
    size_t pos = 10;
    // Flag 0x40 marks an extended header. In v2.4 its syncsafe size counts its own four bytes; in
    // v2.3 the stored size does not, hence the +4.
    if (static_cast<uint8_t>(raw[5]) & 0x40) {
        if (pos + 4 > tag_end) return chapters;
        pos += (version >= 4 ? Syncsafe32(raw, pos) : BigEndian32(raw, pos) + 4);
    }
    // From v2.4 frame sizes are syncsafe, and before that plain big-endian; the size sits 4 bytes
    // into each 10-byte frame header.
    auto frame_size = [&](size_t at) {
        return static_cast<size_t>(version >= 4 ? Syncsafe32(raw, at + 4)
                                                : BigEndian32(raw, at + 4));
    };
    // A zero byte where a frame ID would start is padding and ends the walk; a zero or overrunning
    // size also stops it.
    while (pos + 10 <= tag_end && raw[pos] != 0) {
        const size_t size = frame_size(pos);
        if (size == 0 || pos + 10 + size > tag_end) break;
        if (raw.compare(pos, 4, "CHAP") == 0) {
            const size_t body = pos + 10, body_end = body + size;
            // A CHAP body is a null-terminated element ID followed by 16 bytes of times and
            // offsets, then sub-frames. Only the first value, the start in milliseconds, is read
            // and turned into seconds.
            size_t at = raw.find('\0', body);
            if (at != std::string::npos && at + 1 + 16 <= body_end) {
                const double start = BigEndian32(raw, at + 1) / 1000.0;
                std::string title;
                size_t sub = at + 1 + 16;
                // Sub-frames use the same header and size rule. The first TIT2 longer than its
                // encoding byte gives the title.
                while (sub + 10 <= body_end && raw[sub] != 0) {
                    const size_t sub_size = frame_size(sub);
                    if (sub_size == 0 || sub + 10 + sub_size > body_end) break;
                    if (raw.compare(sub, 4, "TIT2") == 0 && sub_size > 1) {
                        title = SubframeTitle(raw.substr(sub + 10, sub_size));
                        break;
                    }
                    sub += 10 + sub_size;
                }
                // An untitled chapter is numbered by its place in frame order, before sorting.
                chapters.push_back(
                    {start, title.empty() ? NumberedTitle(chapters.size() + 1) : title});
            }
        }
        pos += 10 + size;
    }
    // The stable sort keeps frame order among chapters with equal starts.
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    return chapters;
}

std::vector<Chapter> ChaptersFromContainerList(const std::vector<std::string>& entries) {
    std::vector<Chapter> chapters;
    for (const std::string& entry : entries) {
        // The entry is split at the first '=', so a title may contain '='. The whole start text
        // must parse: "12.5=Intro" passes, while "12.5s=Intro" or "=x" is skipped. !(start >= 0)
        // also rejects negatives and NaN.
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        double start = 0;
        const auto [end, ec] = std::from_chars(entry.data(), entry.data() + equals, start);
        if (ec != std::errc{} || end != entry.data() + equals || !(start >= 0)) continue;
        chapters.push_back({start, entry.substr(equals + 1)});
    }
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    // An untitled chapter is called by its place in the book.
    for (size_t i = 0; i < chapters.size(); ++i)
        if (chapters[i].title.empty()) chapters[i].title = NumberedTitle(i + 1);
    return chapters;
}

}  // namespace lumen::playback
