// A file opened by URL offers its container's own tags as the same file opened from disk
// does: an MP3's ID3v2 tag (small, or made large by a cover) and an Ogg's Vorbis comments,
// served by the shared test server on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "engine_test_util.h"
#include "net/test_http_server.h"
#include "playback/tag_fields.h"

namespace lumen::audio::testing {
namespace {

using UrlTagsTest = ManualOutputTest;

// Builds the path of a named fixture inside LUMEN_NET_FIXTURE_DIR. The same path feeds both the
// disk stream and the bytes the server sends, so both sides read one file.
std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(LUMEN_NET_FIXTURE_DIR) / name;
}

// Reads the whole file as raw bytes. The extra parentheses around the first iterator stop the line
// from parsing as a function declaration. A file that cannot be opened gives an empty body.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Wraps a stream handle as a playback::TagSource. Each call asks ChannelGetTags for one tag kind
// and maps a null block to nullopt; otherwise the block is copied into the optional. The handle is
// captured by value, so the source stays usable after this function returns.
playback::TagSource TagsOf(Handle stream) {
    return [stream](TagKind kind) -> std::optional<TagBlock> {
        const TagBlock* block = ChannelGetTags(stream, static_cast<int>(kind));
        if (block == nullptr) return std::nullopt;
        return *block;
    };
}

TEST_F(UrlTagsTest, AFileByUrlReadsItsOwnTagsAsFromDisk) {
    struct Case {
        const char* name;
        const char* content_type;
        TagKind kind;
        const char* title;
        const char* artist;
        const char* track;
    };
    // Two MP3s carry ID3v2 tags, art.mp3 enlarged by a cover, and one Ogg carries Vorbis comments.
    // The expected title, artist and track are listed per file.
    const std::vector<Case> cases = {
        {"tagged.mp3", "audio/mpeg", TagKind::kId3v2, "Über den Wolken", "Tag Artist", "3"},
        {"art.mp3", "audio/mpeg", TagKind::kId3v2, "Cover Song", "Big Tag Band", "7"},
        {"tagged.ogg", "audio/ogg", TagKind::kOgg, "Ogg Über", "Vorbis Artist", "4"},
    };
    // Every fixture is registered under "/" plus its name, with its Content-Type, before any URL
    // stream is opened.
    lumen::testing::TestHttpServer server;
    for (const Case& c : cases) {
        lumen::testing::HttpReply reply;
        reply.body = ReadBytes(Fixture(c.name));
        reply.headers.emplace_back("Content-Type", c.content_type);
        server.Serve(std::string("/") + c.name, reply);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream opened from disk is the reference the URL stream must match field by field.
        const Handle file = CreateFileStream(Fixture(c.name), kStreamDecode | kSampleFloat);
        ASSERT_NE(file, 0u) << LastError();
        const Handle url =
            CreateUrlStream(server.BaseUrl() + "/" + c.name, kStreamDecode | kSampleFloat);
        ASSERT_NE(url, 0u) << LastError();
        // The URL stream must expose tags of its container's own kind, not just some tag block.
        EXPECT_NE(ChannelGetTags(url, static_cast<int>(c.kind)), nullptr);
        // A positive length marks the URL as a finite file rather than a live stream.
        EXPECT_GT(ChannelGetLength(url), 0) << "a file, not a live stream";
        for (const char* field : {"TITLE", "ARTIST", "ALBUM", "TRACKNUMBER"}) {
            EXPECT_EQ(playback::GetTag(TagsOf(url), field), playback::GetTag(TagsOf(file), field))
                << field;
        }
        EXPECT_EQ(playback::GetTag(TagsOf(url), "TITLE"), c.title);
        EXPECT_EQ(playback::GetTag(TagsOf(url), "ARTIST"), c.artist);
        // The album is picked by the first letter of the name: "art.mp3" starts with 'a' and
        // expects "Heavy Art", while both "tagged.*" files expect "Web Album".
        EXPECT_EQ(playback::GetTag(TagsOf(url), "ALBUM"),
                  c.name[0] == 'a' ? "Heavy Art" : "Web Album");
        EXPECT_EQ(playback::GetTag(TagsOf(url), "TRACKNUMBER"), c.track);
        // Both handles are freed each round, so the three cases do not pile up open streams.
        StreamFree(url);
        StreamFree(file);
    }
}

}  // namespace
}  // namespace lumen::audio::testing
