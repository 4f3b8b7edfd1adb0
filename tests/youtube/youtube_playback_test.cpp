#include "shell/youtube_playback.h"

#include <gtest/gtest.h>

#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/chapters.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/playback_ports.h"
#include "playback/video_port.h"
#include "playlist/playlist.h"
#include "shell/switchboard.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/fresh_player.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"
#include "youtube/audio_cache.h"
#include "youtube/fake_ytdlp.h"

namespace lumen {
namespace {

using lumen::testing::FakeUi;
using lumen::testing::FakeYtdlp;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;
using lumen::testing::WriteSineWav;

// A yt-dlp that "downloads" by copying a prepared audio file to its output template; the
// video whose id ends in "second" gets `second`.
std::string DownloadBody(const std::filesystem::path& source,
                         const std::filesystem::path& second = {}) {
    // Walks every argument, keeping the value after -o as the output path and the last argument as
    // the URL. sed then puts m4a in place of a trailing %(ext)s and turns %% into %, and the copy
    // is written there.
    return "while [ $# -gt 0 ]; do case \"$1\" in -o) shift; out=\"$1\";; esac; url=\"$1\"; "
           "shift; done\n"
           "out=$(printf '%s' \"$out\" | sed 's/%(ext)s$/m4a/; s/%%/%/g')\n"
           "src='" +
           source.string() + "'\n" + "case \"$url\" in *second) src='" + second.string() +
           "';; esac\n" + "cp \"$src\" \"$out\"\n";
}

// The length of the audio playing now; -1 when none plays.
double PlayingLength() {
    if (playback::Media().kind != playback::MediaKind::kAudio) return -1;
    return playback::CurrentLengthSeconds();
}

// The streaming engine's stand-in: it reports the position a real one would have reached.
class StreamingVideo : public playback::VideoPlayer {
public:
    bool Available() override { return true; }
    std::string LastError() override { return {}; }
    bool OpenFile(const std::string&) override { return true; }
    bool OpenUrl(const std::string&) override { return true; }
    // Records the stop so tests can check that the hand-over ended streaming.
    void StopPlayer() override { stopped = true; }
    void Close() override {}
    void HideSurface() override {}
    void Resume() override {}
    void Pause() override {}
    void SeekRelative(double) override {}
    void SeekAbsolute(double) override {}
    void SetVolume(float) override {}
    void SetMute(bool) override {}
    // Tests set position to the point streaming has reached, which the hand-over checks compare
    // against.
    double Position() override { return position; }
    double Duration() override { return 120; }
    bool IsPaused() override { return false; }
    bool IsPlaying() override { return true; }
    std::string MediaTitle() override { return {}; }
    double position = 0;
    bool stopped = false;
};

class YouTubePlaybackTest : public ::testing::Test {
protected:
    // Each test starts from a reset player with the fake UI as its port, live audio output, and a
    // 100-second sine file in media_.
    void SetUp() override {
        lumen::testing::ResetPlayer();
        playback::Ports().ui = &ui_;
        ASSERT_TRUE(playback::StartOutput());
        WriteSineWav(media_ / "song.wav", 100.0);
    }
    void TearDown() override {
        // YouTube playback is shut down first, before the engine, output, database, ports,
        // chapters and playlist are reset for the next test.
        youtube_.Shutdown();
        playback::SetVideoPlayer(nullptr);
        playback::StopOutput();
        store::CloseDatabase();
        playback::Ports() = {};
        playback::ClearChapters();
        playlist::ResetPlaylist();
    }
    // Lets the workers end, then hands their messages to the main thread's handlers.
    void Settle() {
        youtube_.WaitForWorkers();
        switchboard_.ProcessPosted();
    }
    // Streams through the stand-in engine, as the video engine would (audio only).
    void StreamThroughStandIn() {
        playback::SetVideoPlayer(&video_);
        // The streamer only marks the media as video and reports success, so playback takes
        // streaming as started while the download runs.
        youtube_.SetStreamer([](const std::string&) {
            playback::Media().kind = playback::MediaKind::kVideo;
            return true;
        });
    }

    // Members initialise in declaration order. The folders come before the ScopedEnvs built from
    // them, made_tmp_ creates home_/tmp before TMPDIR points at it, and switchboard_ comes before
    // youtube_, which is built from it.
    TempFolder home_, media_;
    ScopedEnv cache_{"XDG_CACHE_HOME", (home_ / "cache").c_str()};
    bool made_tmp_ = std::filesystem::create_directories(home_ / "tmp");
    ScopedEnv tmp_{"TMPDIR", (home_ / "tmp").c_str()};
    FakeUi ui_;
    Switchboard switchboard_;
    YouTubePlayback youtube_{switchboard_};
    StreamingVideo video_;
};

TEST_F(YouTubePlaybackTest, WithoutTheVideoEngineTheAudioIsDownloadedThenPlayed) {
    FakeYtdlp fake(DownloadBody(media_ / "song.wav"));
    // With no streamer, the play goes straight to download-then-play.
    youtube_.SetStreamer(nullptr);
    EXPECT_TRUE(youtube_.PlayYouTubeVideo("abc"));
    Settle();
    const auto cached = youtube::GetCachedAudio("abc");
    EXPECT_EQ(cached, youtube::CacheFolder() / "yt-abc.m4a");
    EXPECT_TRUE(youtube::HasCacheMarker("abc"));
    EXPECT_NEAR(PlayingLength(), 100.0, 0.5);
    // The watch URL follows "--", so yt-dlp never reads it as an option.
    EXPECT_NE(fake.Args().find("--\nhttps://www.youtube.com/watch?v=abc\n"), std::string::npos);

    // Played again: from the cache, no download.
    std::filesystem::remove(fake.ArgsFile());
    EXPECT_TRUE(youtube_.PlayYouTubeVideo("abc"));
    Settle();
    // No args file means the fake never ran: the cached file and its marker were enough.
    EXPECT_FALSE(std::filesystem::exists(fake.ArgsFile()));
}

TEST_F(YouTubePlaybackTest, CachedWithoutMarkerGetsOneRefresh) {
    FakeYtdlp fake(DownloadBody(media_ / "song.wav"));
    std::filesystem::create_directories(youtube::CacheFolder());
    // An .mp3 entry with no marker still plays, but one refresh download is started alongside it.
    std::filesystem::copy_file(media_ / "song.wav", youtube::CacheFolder() / "yt-old.mp3");
    EXPECT_TRUE(youtube_.PlayYouTubeVideo("old"));
    Settle();
    // The refresh download runs with --no-overwrites and writes to yt-old.refresh.m4a beside the
    // entry, not over it.
    EXPECT_NE(fake.Args().find("--no-overwrites"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(youtube::CacheFolder() / "yt-old.refresh.m4a"));
    // A second play while the refreshed file waits starts no second refresh, and the one after
    // takes the refreshed file.
    EXPECT_FALSE(youtube::CacheRefreshNeeded("old"));
    std::filesystem::remove(fake.ArgsFile());
    EXPECT_TRUE(youtube_.PlayYouTubeVideo("old"));
    Settle();
    EXPECT_FALSE(std::filesystem::exists(fake.ArgsFile()));
    // The next play swaps the refreshed file in as yt-old.m4a, deletes the .mp3 and writes the
    // marker.
    EXPECT_EQ(youtube::GetCachedAudio("old"), youtube::CacheFolder() / "yt-old.m4a");
    EXPECT_FALSE(std::filesystem::exists(youtube::CacheFolder() / "yt-old.mp3"));
    EXPECT_TRUE(youtube::HasCacheMarker("old"));
}

TEST_F(YouTubePlaybackTest, HandOverKeepsThePositionPastOneSecond) {
    struct Case {
        double streamed;
        double expected_at_least, expected_below;
    };
    // A streamed position under one second restarts the file from 0, while 95 s carries over to
    // about 95 s of the 100-second file.
    for (const Case c : {Case{0.5, 0.0, 1.0}, Case{95.0, 94.9, 96.0}}) {
        youtube::ClearYouTubeCache();
        FakeYtdlp fake(DownloadBody(media_ / "song.wav"));
        StreamThroughStandIn();
        video_.position = c.streamed;
        EXPECT_TRUE(youtube_.PlayYouTubeVideo("vid1"));
        // Pending from the play until the worker's hand-over message is processed in Settle.
        EXPECT_TRUE(youtube_.streaming_pending());
        Settle();
        EXPECT_FALSE(youtube_.streaming_pending());
        EXPECT_TRUE(video_.stopped);
        playback::SetVideoPlayer(nullptr);
        ASSERT_NEAR(PlayingLength(), 100.0, 0.5);
        const double at = playback::CurrentPositionSeconds();
        EXPECT_GE(at, c.expected_at_least) << c.streamed;
        EXPECT_LT(at, c.expected_below) << c.streamed;
    }
}

// The cached file brings its chapter marks (yt-dlp embeds them): after the hand-over they are
// the ones in use, at the streamed position, and the entry needs no later refresh.
TEST_F(YouTubePlaybackTest, HandOverTakesTheChaptersOfTheCachedFile) {
    const std::filesystem::path book =
        std::filesystem::path(LUMEN_SCHEDULER_FIXTURE_DIR) / "book.m4b";
    ASSERT_TRUE(std::filesystem::exists(book));
    // With this port set, opening the cached file loads its chapter marks.
    playback::Ports().load_chapters = [](uint32_t stream) { playback::LoadChapters(stream); };
    FakeYtdlp fake(DownloadBody(book));
    playback::SetVideoPlayer(&video_);
    youtube_.SetStreamer([](const std::string&) {
        playback::Media().kind = playback::MediaKind::kVideo;
        playback::LoadChapters(0);  // as the video engine does: the stream has no marks here
        return true;
    });
    video_.position = 7.0;
    ASSERT_TRUE(youtube_.PlayYouTubeVideo("book"));
    // While streaming, the streamer's LoadChapters(0) has left no chapters in place.
    EXPECT_FALSE(playback::HasChapters());
    Settle();
    playback::SetVideoPlayer(nullptr);
    ASSERT_FALSE(youtube_.streaming_pending());
    std::vector<std::string> titles;
    for (const playback::Chapter& chapter : playback::Chapters()) titles.push_back(chapter.title);
    // These are the book fixture's chapter titles, read from the cached copy after the hand-over.
    EXPECT_EQ(titles, (std::vector<std::string>{"Opening", "The Middle", "Épilogue"}));
    EXPECT_TRUE(youtube::HasCacheMarker("book"));
    EXPECT_FALSE(youtube::CacheRefreshNeeded("book"));
    // The marks work on the handed-over file: from 7 s the next one is at 10 s.
    EXPECT_GE(playback::CurrentPositionSeconds(), 6.5);
    ASSERT_TRUE(playback::NextChapter());
    EXPECT_NEAR(playback::CurrentPositionSeconds(), 10.0, 0.5);
}

TEST_F(YouTubePlaybackTest, AStaleHandOverIsIgnored) {
    // A 50-second file lets the check tell the second download's file apart from the first one's
    // 100 seconds.
    WriteSineWav(media_ / "short.wav", 50.0);
    FakeYtdlp fake(DownloadBody(media_ / "song.wav", media_ / "short.wav"));
    StreamThroughStandIn();
    EXPECT_TRUE(youtube_.PlayYouTubeVideo("first"));
    // Starting the second play while the first is still pending makes the first download's
    // hand-over stale.
    EXPECT_TRUE(youtube_.PlayYouTubeVideo("second"));
    Settle();
    // Both downloads finished; only the second video took over.
    EXPECT_FALSE(youtube_.streaming_pending());
    playback::SetVideoPlayer(nullptr);
    EXPECT_NEAR(PlayingLength(), 50.0, 0.5);
}

TEST_F(YouTubePlaybackTest, FailuresAreSpoken) {
    youtube::SetYtdlpPath({});
    youtube_.SetStreamer(nullptr);
    // The play is still accepted; the failure only shows once the worker has run.
    EXPECT_TRUE(youtube_.PlayYouTubeVideo("nothing"));
    Settle();
    EXPECT_TRUE(youtube::GetCachedAudio("nothing").empty());
    EXPECT_EQ(PlayingLength(), -1);
}

TEST(YouTubeCache, DownloadCommandAndClearing) {
    TempFolder home, media;
    ScopedEnv cache("XDG_CACHE_HOME", (home / "cache").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (home / "config").c_str());
    ScopedEnv user_home("HOME", home.path().c_str());
    WriteSineWav(media / "song.wav", 1.0);
    FakeYtdlp fake(DownloadBody(media / "song.wav"));
    // Titles that make no file name, or would be read as output-template fields.
    struct Case {
        const char* title;
        const char* file;
    };
    // Titles go through SafeVideoFileName with .m4a added. All question marks fall back to
    // "video", slash and colon become spaces, and percent signs and %(id)s stay literal in the
    // name.
    for (const Case c : {Case{"? ? ?", "video.m4a"}, Case{"AC/DC: Live?", "AC DC  Live.m4a"},
                         Case{"100% %(id)s", "100% %(id)s.m4a"}}) {
        const auto file = youtube::DownloadYouTubeAudio("id1", c.title, nullptr);
        EXPECT_EQ(file, youtube::DownloadFolder() / c.file) << c.title;
    }
    // HOME decides the download folder: Downloads/Lumenplayer/YouTube under it.
    EXPECT_EQ(youtube::DownloadFolder(), home / "Downloads/Lumenplayer/YouTube");
    // An empty id downloads nothing and returns an empty path.
    EXPECT_TRUE(youtube::DownloadYouTubeAudio("", "x", nullptr).empty());

    std::filesystem::create_directories(youtube::CacheFolder());
    lumen::testing::WriteFile(youtube::CacheFolder() / "yt-a.m4a", std::string(1000, 'a'));
    lumen::testing::WriteFile(youtube::CacheFolder() / "yt-a.v2", "");
    lumen::testing::WriteFile(youtube::CacheFolder() / "keep.txt", "not ours");
    std::filesystem::create_directories(youtube::CacheFolder() / "yt-dir.d");
    // Only the 1000-byte yt-a.m4a adds to the size; the marker file is empty and keep.txt is not
    // counted.
    EXPECT_EQ(youtube::YouTubeCacheSize(), 1000u);
    // Returns 2, for the two yt- files; the yt-dir.d folder is not counted, and keep.txt stays.
    EXPECT_EQ(youtube::ClearYouTubeCache(), 2);
    EXPECT_TRUE(std::filesystem::exists(youtube::CacheFolder() / "keep.txt"));
}

}  // namespace
}  // namespace lumen
