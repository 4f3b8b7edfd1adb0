#include "playback/chapters.h"

#include "playback/id3_bytes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "audio/audio_library.h"
#include "base/ascii_text.h"
#include "base/text_table.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/transport.h"
#include "speech/speech_queue.h"

namespace lumen::playback {

namespace {

struct ChapterState {
    std::vector<Chapter> list;
    bool keep_next = false;
};

ChapterState& State() {
    static ChapterState state;
    return state;
}

std::string NumberedTitle(size_t number) {
    char text[64];
    std::snprintf(text, sizeof text, "Chapter %zu", number);
    return text;
}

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
    const uint8_t encoding = static_cast<uint8_t>(body[0]);
    if (encoding == 0 || encoding == 3) {
        std::string text = body.substr(1);
        while (!text.empty() && text.back() == '\0') text.pop_back();
        // ID3v2 text frames are decoded by the tag reader; reuse it through a minimal tag.
        if (encoding == 3) return text;
    }
    // A one-frame tag lets the shared decoder handle every encoding.
    std::string size = {0, 0, 0, static_cast<char>(0)};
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

void SeekAndAnnounce(size_t index) {
    const Chapter& chapter = State().list[index];
    SeekTo(chapter.start);
    std::string text = text::LookUpText("Chapter ") + std::to_string(index + 1);
    if (!chapter.title.empty()) text += ": " + chapter.title;
    speech::speak(text, true);
}

}  // namespace

const std::vector<Chapter>& Chapters() {
    return State().list;
}
bool HasChapters() {
    return !State().list.empty();
}
void ClearChapters() {
    State() = {};
}

void SetChapters(std::vector<Chapter> chapters) {
    State().list = std::move(chapters);
    State().keep_next = !State().list.empty();
}

std::vector<Chapter> ChaptersFromVorbisComments(const std::vector<std::string>& entries) {
    struct Mark {
        std::string name;
        double start = 0;
        bool has_name = false;
    };
    std::map<long, Mark> marks;
    for (const std::string& entry : entries) {
        if (!StartsWithIgnoreCase(entry, "CHAPTER")) continue;
        size_t pos = 7;
        long number = 0;
        while (pos < entry.size() && entry[pos] >= '0' && entry[pos] <= '9' && number < 100000)
            number = number * 10 + (entry[pos++] - '0');
        if (number <= 0) continue;
        if (StartsWithIgnoreCase(std::string_view(entry).substr(pos), "NAME=")) {
            marks[number].name = entry.substr(pos + 5);
            marks[number].has_name = true;
        } else if (pos < entry.size() && entry[pos] == '=') {
            marks[number].start = ParseChapterTime(entry.substr(pos + 1));
        }
    }
    std::vector<Chapter> chapters;
    for (const auto& [number, mark] : marks)
        if (mark.start > 0 || number == 1)
            chapters.push_back({mark.start, mark.has_name && !mark.name.empty()
                                                ? mark.name
                                                : NumberedTitle(static_cast<size_t>(number))});
    return chapters;
}

std::vector<Chapter> ChaptersFromId3v2(const std::string& raw) {
    std::vector<Chapter> chapters;
    if (raw.size() < 10 || raw.compare(0, 3, "ID3") != 0) return chapters;
    const int version = static_cast<uint8_t>(raw[3]);
    const size_t tag_end = std::min(raw.size(), static_cast<size_t>(Syncsafe32(raw, 6)) + 10);
    size_t pos = 10;
    if (static_cast<uint8_t>(raw[5]) & 0x40) {
        if (pos + 4 > tag_end) return chapters;
        pos += (version >= 4 ? Syncsafe32(raw, pos) : BigEndian32(raw, pos) + 4);
    }
    auto frame_size = [&](size_t at) {
        return static_cast<size_t>(version >= 4 ? Syncsafe32(raw, at + 4)
                                                : BigEndian32(raw, at + 4));
    };
    while (pos + 10 <= tag_end && raw[pos] != 0) {
        const size_t size = frame_size(pos);
        if (size == 0 || pos + 10 + size > tag_end) break;
        if (raw.compare(pos, 4, "CHAP") == 0) {
            const size_t body = pos + 10, body_end = body + size;
            size_t at = raw.find('\0', body);
            if (at != std::string::npos && at + 1 + 16 <= body_end) {
                const double start = BigEndian32(raw, at + 1) / 1000.0;
                std::string title;
                size_t sub = at + 1 + 16;
                while (sub + 10 <= body_end && raw[sub] != 0) {
                    const size_t sub_size = frame_size(sub);
                    if (sub_size == 0 || sub + 10 + sub_size > body_end) break;
                    if (raw.compare(sub, 4, "TIT2") == 0 && sub_size > 1) {
                        title = SubframeTitle(raw.substr(sub + 10, sub_size));
                        break;
                    }
                    sub += 10 + sub_size;
                }
                chapters.push_back(
                    {start, title.empty() ? NumberedTitle(chapters.size() + 1) : title});
            }
        }
        pos += 10 + size;
    }
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    return chapters;
}

std::vector<Chapter> ChaptersFromContainerList(const std::vector<std::string>& entries) {
    std::vector<Chapter> chapters;
    for (const std::string& entry : entries) {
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

void LoadChapters(uint32_t information_stream) {
    ChapterState& state = State();
    if (state.keep_next) {
        state.keep_next = false;
        return;
    }
    state.list.clear();
    if (information_stream == 0) return;
    if (const audio::TagBlock* vorbis =
            audio::ChannelGetTags(information_stream, static_cast<int>(audio::TagKind::kOgg)))
        state.list = ChaptersFromVorbisComments(vorbis->entries);
    if (state.list.empty())
        if (const audio::TagBlock* id3 =
                audio::ChannelGetTags(information_stream, static_cast<int>(audio::TagKind::kId3v2)))
            state.list = ChaptersFromId3v2(id3->raw);
    // MP4/M4B audiobooks carry neither tag kind: their marks are the container's own list.
    if (state.list.empty())
        if (const audio::TagBlock* list = audio::ChannelGetTags(
                information_stream, static_cast<int>(audio::TagKind::kChapters)))
            state.list = ChaptersFromContainerList(list->entries);
}

bool NextChapter() {
    const auto& list = State().list;
    if (list.empty() || Media().output_stream == 0) return false;
    const double position = CurrentPositionSeconds();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].start > position + 0.5) {
            SeekAndAnnounce(i);
            return true;
        }
    return false;
}

bool PreviousChapter() {
    const auto& list = State().list;
    if (list.empty() || Media().output_stream == 0) return false;
    const double position = CurrentPositionSeconds();
    int current = -1;
    for (size_t i = 0; i < list.size() && position >= list[i].start; ++i)
        current = static_cast<int>(i);
    if (current < 0) {
        SeekTo(0);
    } else if (position - list[static_cast<size_t>(current)].start > 3.0) {
        SeekAndAnnounce(static_cast<size_t>(current));
    } else if (current > 0) {
        SeekAndAnnounce(static_cast<size_t>(current - 1));
    } else {
        SeekTo(0);
        speech::speak(text::LookUpText("Beginning"), true);
    }
    return true;
}

}  // namespace lumen::playback
