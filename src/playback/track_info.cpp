/*
 * Builds the spoken answers, window texts and announcements about the current media from the tags
 * of one channel: the information stream when one is set, else the output stream. ReadFields
 * gathers every text field in one pass, each from the first tag name that has it and then from the
 * parsed ID3v1 block. TrackInfoAnswer, TrackInfoWindow, TitleText and TrackAnnouncement pick from
 * those fields, while format, bitrate and duration come from the audio library. A stream title,
 * when the channel has one, wins over tag fields for the title, the announcement and the song
 * history fed by OnStreamMetadata. Every user-facing text, format strings included, passes through
 * the text table lookup.
 */
#include "playback/track_info.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/audio_library.h"
#include "base/entry_name.h"
#include "base/text_table.h"
#include "base/time_format.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"
#include "store/database.h"

namespace lumen::playback {

namespace {

// A nonzero information stream takes precedence over the output stream; 0 from both means no
// channel, which CurrentTags turns into "no tags".
uint32_t TagChannel() {
    const MediaState& media = Media();
    return media.information_stream != 0 ? media.information_stream : media.output_stream;
}

bool Playing() {
    return Media().output_stream != 0;
}

std::string T(const char* key) {
    return text::LookUpText(key);
}

// The looked-up format must take an int, an int and then a string, in that order; the result is
// cut at 255 characters.
std::string Format(const std::string& format, int a, int b, const std::string& c) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format.c_str(), a, b, c.c_str());
    return buffer;
}

// Parsed again on each call; nullopt both when the channel has no ID3 block and when that block is
// not an ID3v1 tag.
std::optional<Id3v1Tag> Id3v1() {
    auto block = CurrentTags()(audio::TagKind::kId3);
    return block ? ParseId3v1(block->raw) : std::nullopt;
}

std::string ChannelsName(uint32_t channels, bool capital) {
    if (channels == 1) return T(capital ? "Mono" : "mono");
    if (channels == 2) return T(capital ? "Stereo" : "stereo");
    return T(capital ? "Multi-channel" : "multi-channel");
}

struct Fields {
    std::string title, artist, album, year, track, genre, comment, station;
};

// Each field falls back in a fixed order, for example year is "DATE", else "YEAR", else the ID3v1
// year, and comment is "COMMENT", else "DESCRIPTION", else the ID3v1 comment. Station has no ID3v1
// fallback.
Fields ReadFields() {
    TagSource tags = CurrentTags();
    Fields f;
    auto v1 = Id3v1();
    f.title = GetTag(tags, "TITLE");
    f.artist = GetTag(tags, "ARTIST");
    if (f.title.empty() && v1) f.title = v1->title;
    if (f.artist.empty() && v1) f.artist = v1->artist;
    f.album = GetTag(tags, "ALBUM");
    if (f.album.empty() && v1) f.album = v1->album;
    f.station = GetStationName(tags);
    f.year = GetTag(tags, "DATE");
    if (f.year.empty()) f.year = GetTag(tags, "YEAR");
    if (f.year.empty() && v1) f.year = v1->year;
    f.track = GetTag(tags, "TRACKNUMBER");
    if (f.track.empty()) f.track = GetTag(tags, "TRACK");
    // ID3v1 track 0 means absent, so only a positive number is used.
    if (f.track.empty() && v1 && v1->track > 0) f.track = std::to_string(v1->track);
    f.genre = GetTag(tags, "GENRE");
    if (f.genre.empty() && v1) f.genre = v1->genre;
    f.comment = GetTag(tags, "COMMENT");
    if (f.comment.empty()) f.comment = GetTag(tags, "DESCRIPTION");
    if (f.comment.empty() && v1) f.comment = v1->comment;
    return f;
}

// With artist "A" and title "B" this gives "A - B"; with only one of them, that one; with neither,
// the localized "No title".
std::string TitleAnswer() {
    std::string stream_title = GetStreamTitle(CurrentTags());
    if (!stream_title.empty()) return stream_title;
    Fields f = ReadFields();
    if (!f.artist.empty() && !f.title.empty()) return f.artist + " - " + f.title;
    if (!f.title.empty()) return f.title;
    if (!f.artist.empty()) return f.artist;
    return T("No title");
}

// Fractional seconds are dropped; 3725 s becomes 1 hour, 2 minutes, 5 seconds, and 75 s becomes 1
// minute, 15 seconds. A length of 0 or less is reported as a live stream only for a web-address
// entry.
std::string DurationAnswer() {
    const double length = CurrentLengthSeconds();
    if (length <= 0)
        return T(IsWebAddress(playlist::CurrentEntry()) ? "Live stream" : "Unknown duration");
    const long long s = static_cast<long long>(length);
    char text[128];
    if (s >= 3600)
        std::snprintf(text, sizeof text, T("Duration: %d hours, %d minutes, %d seconds").c_str(),
                      static_cast<int>(s / 3600), static_cast<int>((s % 3600) / 60),
                      static_cast<int>(s % 60));
    else if (s >= 60)
        std::snprintf(text, sizeof text, T("Duration: %d minutes, %d seconds").c_str(),
                      static_cast<int>(s / 60), static_cast<int>(s % 60));
    else
        std::snprintf(text, sizeof text, T("Duration: %d seconds").c_str(), static_cast<int>(s));
    return text;
}

// Channel info comes from the output stream but the bitrate from the tag channel; when that
// bitrate is 0 or less, the "icy-br" header is tried, and a missing or non-numeric value reads as
// 0.
std::string FormatAnswer() {
    audio::ChannelInfo info;
    if (!audio::ChannelGetInfo(Media().output_stream, &info)) return T("Cannot get info");
    float bitrate = 0;
    audio::ChannelGetAttribute(TagChannel(), audio::kAttribBitrate, &bitrate);
    int kbps = static_cast<int>(bitrate);
    if (kbps <= 0) {
        if (auto icy = CurrentTags()(audio::TagKind::kIcy))
            kbps = std::atoi(HeaderValue(icy->entries, "icy-br").value_or("0").c_str());
    }
    if (kbps > 0)
        return Format(T("%d kbps, %d Hz, %s"), kbps, static_cast<int>(info.freq),
                      ChannelsName(info.channels, false));
    const uint32_t resolution = info.original_resolution;
    // Without a bitrate the answer gives sample depth instead: the float flag gives 32, a
    // resolution of exactly 8 gives 8, and anything else 16.
    const int bits = (resolution & audio::kOriginalResolutionFloat) ? 32 : resolution == 8 ? 8 : 16;
    return Format(T("%d-bit, %d Hz, %s"), bits, static_cast<int>(info.freq),
                  ChannelsName(info.channels, false));
}

}  // namespace

// The channel is captured when this is called, so a returned source keeps asking the same channel
// even after the media changes; each found block is returned as a copy.
TagSource CurrentTags() {
    const uint32_t channel = TagChannel();
    return [channel](audio::TagKind kind) -> std::optional<audio::TagBlock> {
        if (channel == 0) return std::nullopt;
        const audio::TagBlock* block = audio::ChannelGetTags(channel, static_cast<int>(kind));
        if (block == nullptr) return std::nullopt;
        return *block;
    };
}

// Key 0 answers from the playlist alone and works while nothing plays; keys 1 to 9 need an output
// stream, fields are read only for keys 2 to 7, and any other key yields an empty string.
std::string TrackInfoAnswer(int key) {
    if (key == 0) {
        if (!playlist::HasCurrentItem()) return T("Nothing playing");
        const std::string entry = playlist::CurrentEntry();
        return IsWebAddress(entry) ? T("URL: ") + entry : T("Filename: ") + EntryFileName(entry);
    }
    if (!Playing()) return T("Nothing playing");
    Fields f;
    if (key >= 2 && key <= 7) f = ReadFields();
    switch (key) {
        case 1:
            return TitleAnswer();
        case 2:
            return f.artist.empty() ? T("No artist") : T("Artist: ") + f.artist;
        case 3:
            if (!f.album.empty()) return T("Album: ") + f.album;
            // For a stream without an album tag the station name is given instead.
            if (!f.station.empty()) return T("Station: ") + f.station;
            return T("No album");
        case 4:
            return f.year.empty() ? T("No year") : T("Year: ") + f.year;
        case 5:
            return f.track.empty() ? T("No track number") : T("Track: ") + f.track;
        case 6:
            return f.genre.empty() ? T("No genre") : T("Genre: ") + f.genre;
        case 7:
            return f.comment.empty() ? T("No comment") : T("Comment: ") + f.comment;
        case 8:
            return FormatAnswer();
        case 9:
            return DurationAnswer();
        default:
            return {};
    }
}

void SpeakTrackInfo(int key) {
    speech::speak(TrackInfoAnswer(key), true);
}

// The caption and case come from key % 10. Unlike TrackInfoAnswer, the file name here also needs
// something playing.
InfoWindow TrackInfoWindow(int key) {
    static const char* const kCaptions[] = {"Filename", "Title", "Artist",  "Album",   "Year",
                                            "Track",    "Genre", "Comment", "Bitrate", "Duration"};
    InfoWindow window{T(kCaptions[key % 10]), {}};
    if (!Playing()) {
        window.text = T("Nothing playing");
        return window;
    }
    auto or_missing = [](const std::string& value, const char* missing) {
        return value.empty() ? T(missing) : value;
    };
    Fields f = ReadFields();
    switch (key % 10) {
        case 0:
            window.text = EntryFileName(playlist::CurrentEntry());
            break;
        case 1: {
            std::string title = TitleAnswer();
            window.text = title;
            break;
        }
        case 2:
            window.text = or_missing(f.artist, "No artist");
            break;
        case 3:
            window.text = or_missing(f.album, "No album");
            break;
        case 4:
            window.text = or_missing(f.year, "No year");
            break;
        case 5:
            window.text = or_missing(f.track, "No track");
            break;
        case 6:
            window.text = or_missing(f.genre, "No genre");
            break;
        case 7:
            window.text = or_missing(f.comment, "No comment");
            break;
        // Only the bitrate attribute is used here, with no "icy-br" fallback; "%.0f" rounds it, so
        // 127.6 shows as 128.
        case 8: {
            float bitrate = 0;
            audio::ChannelInfo info;
            if (audio::ChannelGetAttribute(TagChannel(), audio::kAttribBitrate, &bitrate) &&
                bitrate > 0 && audio::ChannelGetInfo(Media().output_stream, &info)) {
                char text[128];
                std::snprintf(text, sizeof text, T("%.0f kbps, %d Hz, %s").c_str(),
                              static_cast<double>(bitrate), static_cast<int>(info.freq),
                              ChannelsName(info.channels, false).c_str());
                window.text = text;
            } else {
                window.text = T("Unknown bitrate");
            }
            break;
        }
        case 9: {
            double length = CurrentLengthSeconds();
            if (length <= 0) {
                // When the known length is 0 or less, the channel's byte length is converted to
                // seconds by the library.
                int64_t bytes = audio::ChannelGetLength(TagChannel());
                if (bytes > 0) length = audio::ChannelBytes2Seconds(TagChannel(), bytes);
            }
            window.text = length > 0 ? FormatTime(length) : T("Unknown duration");
            break;
        }
    }
    return window;
}

std::string TitleText() {
    return Playing() ? TitleAnswer() : T("Nothing playing");
}

// ID3v1 is consulted only when the tag title is empty, and its artist only in that case; an artist
// with no title falls through to the file name of `entry`.
std::string TrackAnnouncement(const std::string& entry) {
    std::string stream_title = GetStreamTitle(CurrentTags());
    if (!stream_title.empty()) return stream_title;
    TagSource tags = CurrentTags();
    std::string title = GetTag(tags, "TITLE");
    std::string artist = GetTag(tags, "ARTIST");
    if (title.empty()) {
        if (auto v1 = Id3v1()) {
            title = v1->title;
            if (artist.empty()) artist = v1->artist;
        }
    }
    if (!artist.empty() && !title.empty()) return artist + " - " + title;
    if (!title.empty()) return title;
    return EntryFileName(entry);
}

void AnnounceTrack(const std::string& entry) {
    speech::speak(TrackAnnouncement(entry), true);
}

// Returns early with an empty string, so nothing is stored or spoken when the channel has no
// stream title.
std::string OnStreamMetadata(bool announce) {
    std::string title = GetStreamTitle(CurrentTags());
    if (title.empty()) return title;
    // The song history ignores a repeat of its latest title itself.
    store::AddSong(title);
    if (announce) speech::speak(title, true);
    return title;
}

// A negative or zero "icy-br" value gives 0, as does a channel with no ICY block.
int GetCurrentBitrate() {
    const MediaState& media = Media();
    float bitrate = 0;
    if (media.information_stream != 0 &&
        audio::ChannelGetAttribute(media.information_stream, audio::kAttribBitrate, &bitrate) &&
        bitrate > 0)
        return static_cast<int>(bitrate);
    if (media.bitrate > 0) return media.bitrate;
    if (auto icy = CurrentTags()(audio::TagKind::kIcy)) {
        int value = std::atoi(HeaderValue(icy->entries, "icy-br").value_or("0").c_str());
        return value < 1 ? 0 : value;
    }
    return 0;
}

}  // namespace lumen::playback
