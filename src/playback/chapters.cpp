/*
 * Holds the current media's chapter list in one function-local state and moves playback between
 * its marks. LoadChapters runs for an opened stream and tries Vorbis comments, then ID3v2, then
 * the container list, stopping at the first that yields chapters. SetChapters installs a
 * handed-over list and sets keep_next, so the following LoadChapters leaves it alone once. Next
 * and previous seek relative to the current position and announce the chapter by its 1-based
 * number and title.
 */
#include "playback/chapters.h"

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/transport.h"
#include "speech/speech_queue.h"

namespace lumen::playback {

namespace {

struct ChapterState {
    std::vector<Chapter> list;
    // Set by a non-empty SetChapters and cleared by the next LoadChapters.
    bool keep_next = false;
};

ChapterState& State() {
    static ChapterState state;
    return state;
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

void LoadChapters(uint32_t information_stream) {
    ChapterState& state = State();
    // Exactly one load is skipped, so a list set just before opening survives that open only.
    if (state.keep_next) {
        state.keep_next = false;
        return;
    }
    state.list.clear();
    // Stream 0 leaves the list empty.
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
    // The loop stops at the first chapter starting after the position, leaving current at the last
    // one started.
    for (size_t i = 0; i < list.size() && position >= list[i].start; ++i)
        current = static_cast<int>(i);
    // Before the first mark it seeks to 0 without an announcement.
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
    // Once a list and a stream exist this is true, even when it only went back to the start.
    return true;
}

}  // namespace lumen::playback
