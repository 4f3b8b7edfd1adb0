// The chapter marks of the current media (from Vorbis-comment chapter tags or ID3v2 chapter
// frames, else the container's own list, or handed over by the podcast player), and moving between
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/tag_fields.h"

namespace lumen::playback {

struct Chapter {
    double start = 0;  // seconds
    std::string title;
};

const std::vector<Chapter>& Chapters();
bool HasChapters();
// Fills the list from the information stream's tags (unless a handed-over list is to be kept).
void LoadChapters(uint32_t information_stream);
// Replaces the list; a non-empty list is kept through the next LoadChapters.
void SetChapters(std::vector<Chapter> chapters);
void ClearChapters();

// Chapter-seek commands; false when there is nothing to move to.
bool NextChapter();
bool PreviousChapter();

// The parsers, on tag blocks.
std::vector<Chapter> ChaptersFromVorbisComments(const std::vector<std::string>& entries);
std::vector<Chapter> ChaptersFromId3v2(const std::string& raw);
// The container's chapter list ("start=title" strings), sorted by start.
std::vector<Chapter> ChaptersFromContainerList(const std::vector<std::string>& entries);

}  // namespace lumen::playback
