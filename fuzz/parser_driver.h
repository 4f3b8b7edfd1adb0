// Runs the parsers of local files over one input and checks what must always hold of their
// results: the INI reader with the PLS reader, the M3U reader, the MIDI chunk walk and tempo
// map, the MP3 frame information, ID3 frames (tags, chapters, stream titles), ICY headers and
// the tag reader. Shared by the libFuzzer targets and the mutation test of the unit tests.
// Header only; needs nothing but the parsers' own sources.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "audio/icy_headers.h"
#include "audio/midi_file.h"
#include "audio/mp3_info.h"
#include "audio/tag_reader.h"
#include "playback/chapters.h"
#include "playback/tag_fields.h"
#include "playlist/playlist_files.h"
#include "store/ini_document.h"

namespace lumen::fuzz {

// An invariant broken: abort so both the fuzzer and the test runner see it.
inline void Check(bool condition) {
    if (!condition) std::abort();
}

inline constexpr const char* kBase = "/base/";

inline void CheckEntries(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        Check(!entry.empty());
        Check(entry.find('\0') == std::string::npos);  // a zero byte ends a line
    }
}

// The INI reader (a serialised document reads back the same) and the PLS reader on top of it.
inline void RunIniAndPls(std::string_view bytes) {
    const store::IniDocument ini = store::IniDocument::Parse(bytes);
    // What is written reads back with the same values.
    const store::IniDocument again = store::IniDocument::Parse(ini.Serialize());
    for (const char* section : {"playlist", "Playback", "State"}) {
        for (const std::string& key : ini.Keys(section)) {
            Check(ini.Get(section, key).has_value());
            Check(again.Get(section, key) == ini.Get(section, key));
        }
    }
    ini.GetInt("State", "TrackCount", 0);
    const std::vector<std::string> entries = playlist::PlsEntries(bytes, kBase);
    Check(entries.size() <= 1000);
    CheckEntries(entries);
}

inline void RunM3u(std::string_view bytes) {
    CheckEntries(playlist::M3uEntries(bytes, kBase));
    playlist::DecodePlaylistText(std::string(bytes));
}

// The chunk walk ends, and the tempo map gives finite times that grow with the ticks.
inline void RunMidi(std::string_view bytes) {
    audio::MidiTiming timing;
    std::string smf;
    if (!timing.Parse(std::string(bytes), &smf)) return;
    const double length = timing.LengthSeconds();
    Check(std::isfinite(length) && length >= 0);
    Check(timing.EndTick() >= 0);
    double previous = 0;
    for (int step = 0; step <= 8; ++step) {
        const int64_t tick = timing.EndTick() / 8 * step;
        const double seconds = timing.SecondsAt(tick);
        Check(std::isfinite(seconds) && seconds >= previous);
        previous = seconds;
        const int64_t back = timing.TickAt(seconds);
        Check(back >= 0 && back <= tick + 1);
    }
}

inline void RunMp3Info(std::string_view bytes) {
    const audio::Mp3Info info = audio::ParseMp3Info(bytes);
    Check(info.gapless_frames >= -1);
}

// ID3v1 and ID3v2 tags, chapters from ID3v2 frames and Vorbis comments, stream titles.
inline void RunId3(std::string_view bytes) {
    const std::string raw(bytes);
    for (const char* id : {"TIT2", "TPE1", "TALB", "TYER", "TDRC", "TRCK", "TCON", "COMM"})
        playback::Id3v2FrameText(raw, id);
    if (const auto v1 = playback::ParseId3v1(raw)) Check(v1->track >= 0 && v1->track <= 255);
    const std::vector<playback::Chapter> chapters = playback::ChaptersFromId3v2(raw);
    for (size_t i = 0; i < chapters.size(); ++i) {
        Check(chapters[i].start >= 0 && !chapters[i].title.empty());
        if (i > 0) Check(chapters[i - 1].start <= chapters[i].start);
    }
    std::vector<std::string> lines;
    for (size_t start = 0; start <= raw.size();) {
        const size_t end = raw.find('\n', start);
        lines.push_back(raw.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const playback::Chapter& c : playback::ChaptersFromVorbisComments(lines))
        Check(!c.title.empty());
    playback::SplitStreamTitle(playback::ExtractStreamTitle(raw));
    playback::FindKeyValue(lines, "TITLE");
}

inline void RunIcyHeaders(std::string_view bytes) {
    const std::vector<std::string> lines = audio::HeaderLines(bytes);
    for (const std::string& line : lines) {
        Check(!line.empty());
        Check(line.find_first_of("\r\n") == std::string::npos);
    }
    for (const char* name : {"icy-name", "icy-br", "icy-metaint", "Content-Type"}) {
        audio::HeaderValue(lines, name);
        playback::HeaderValue(lines, name);
    }
}

inline void RunTagReader(std::string_view bytes) {
    for (const auto& tags : {audio::ReadTagsFromBytes(bytes), audio::ReadHeadTags(bytes)}) {
        for (const auto& [kind, block] : tags) {
            Check(block.raw.size() <= bytes.size());
            for (const std::string& entry : block.entries) Check(entry.size() <= bytes.size());
        }
    }
}

}  // namespace lumen::fuzz
