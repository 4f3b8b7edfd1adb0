// Internet streams against small HTTP servers of the test's own on 127.0.0.1: a file (length,
// seeking, download-complete), an endless radio stream with in-band titles, and the failures
// (time-out, 404, refused port, TLS, unknown format, unresolvable name).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_library.h"
#include "engine_test_util.h"
#include "support/loopback_listener.h"

namespace lumen::audio::testing {
namespace {

// Reads the whole fixture as bytes. A missing file gives an empty string, which the tests catch
// with their size checks.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(LUMEN_NET_FIXTURE_DIR) / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A server on 127.0.0.1: every connection is handed, with its request, to `handler` on a
// thread of its own. Handlers write with Send, which gives up once the server stops.
class TestServer {
public:
    using Handler = std::function<void(TestServer&, int fd, const std::string& request)>;

    // port_ is filled in by the listen call before the accept thread starts, so Url is valid as
    // soon as the constructor returns.
    explicit TestServer(Handler handler) : handler_(std::move(handler)) {
        listen_fd_ = lumen::testing::ListenOnLoopback(16, &port_);
        accept_thread_ = std::thread([this] { AcceptLoop(); });
    }
    // The order matters. Setting stopping_ and joining the accept thread first means no new client
    // or worker can be added. shutdown then wakes handlers blocked in send or recv, and the notify
    // releases any handler in WaitForGate, whose predicate also checks stopping_. Workers are
    // joined before their descriptors are closed, so no handler writes to a closed descriptor.
    ~TestServer() {
        stopping_.store(true);
        accept_thread_.join();
        {
            std::lock_guard guard(lock_);
            for (int fd : clients_) shutdown(fd, SHUT_RDWR);
        }
        gate_.notify_all();
        for (auto& t : workers_) t.join();
        for (int fd : clients_) close(fd);
        close(listen_fd_);
    }

    std::string Url(const std::string& path, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    bool stopping() const { return stopping_.load(); }

    // Loops over partial sends. MSG_NOSIGNAL makes a peer that has closed return an error instead
    // of raising SIGPIPE. Returns false on an error, or when stopping cuts the transfer short.
    bool Send(int fd, const std::string& data) {
        size_t done = 0;
        while (done < data.size() && !stopping_.load()) {
            const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return done == data.size();
    }
    // Handlers wait here while the test holds the gate shut.
    void WaitForGate() {
        std::unique_lock lock(lock_);
        // The predicate includes stopping_, so the destructor can release a handler even while the
        // gate is shut.
        gate_.wait(lock, [&] { return gate_open_ || stopping_.load(); });
    }
    void SetGate(bool open) {
        {
            std::lock_guard guard(lock_);
            gate_open_ = open;
        }
        // Notifies after releasing the lock; waiters re-check gate_open_ under the lock.
        gate_.notify_all();
    }

private:
    // The 50 ms poll bounds how long a stop request waits before the loop notices it. clients_ and
    // workers_ are changed under lock_ because the destructor reads them too.
    void AcceptLoop() {
        while (!stopping_.load()) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int fd = accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard guard(lock_);
            clients_.push_back(fd);
            workers_.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd) {
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the headers, the peer closes, or the server stops.
        // The handler runs in every case, even with a partial request.
        while (request.find("\r\n\r\n") == std::string::npos && !stopping_.load()) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
            // A TLS client opens with a handshake record whose first byte is 0x16 and never sends
            // a CRLF-CRLF, so reading stops here and the handler answers at once instead of
            // waiting.
            if (request.size() > 2 && static_cast<unsigned char>(request[0]) == 0x16) break;  // TLS
        }
        handler_(*this, fd, request);
        // Closing only the write side marks the end of the body for responses without a
        // Content-Length, such as the radio stream.
        shutdown(fd, SHUT_WR);
    }

    Handler handler_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread accept_thread_;
    std::mutex lock_;
    std::condition_variable gate_;
    // Open by default, so handlers that call WaitForGate pass straight through unless a test shuts
    // the gate.
    bool gate_open_ = true;
    // Accepted descriptors stay open until the destructor has joined the workers.
    std::vector<int> clients_;
    std::vector<std::thread> workers_;
};

// A file with ranges, as web servers serve podcasts.
void ServeFile(TestServer& server, int fd, const std::string& request, const std::string& body) {
    // Only the start of "Range: bytes=N-" is read; stoul stops at the '-'. Example: "bytes=1000-"
    // on a 5000-byte body gives a 206 with "Content-Range: bytes 1000-4999/5000" and
    // Content-Length 4000. A range starting at 0 gets a plain 200.
    size_t from = 0;
    if (const size_t at = request.find("Range: bytes="); at != std::string::npos)
        from = std::stoul(request.substr(at + 13));
    std::string head;
    if (from > 0) {
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) +
               "-" + std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
    } else {
        head = "HTTP/1.1 200 OK\r\n";
    }
    head += "Content-Type: audio/mpeg\r\nAccept-Ranges: bytes\r\nContent-Length: " +
            std::to_string(body.size() - from) + "\r\nConnection: close\r\n\r\n";
    // The body is sent only if the header went out in full.
    if (server.Send(fd, head)) server.Send(fd, body.substr(from));
}

// Bytes of audio between metadata blocks, announced to the client as icy-metaint.
constexpr int kMetaInterval = 8192;
// 128 kbit/s is 16000 bytes a second, which turns a byte count into seconds of sound.
constexpr int kBytesPerSecond = 128000 / 8;

std::string TitleBlock(int index) {
    std::string text = "StreamTitle='Test Artist - Song " + std::to_string(index) + "';";
    // The metadata format counts its length in 16-byte units, in a single leading byte. Example:
    // "StreamTitle='Test Artist - Song 1';" is 35 characters, so (35+15)/16 = 3 blocks, padded
    // with NULs to 48 bytes and prefixed with a byte of value 3.
    const size_t blocks = (text.size() + 15) / 16;
    text.resize(blocks * 16, '\0');
    return static_cast<char>(blocks) + text;
}

// An endless radio stream: the MP3 frames looped, a new title for every second of sound. With
// `gate_after` > 0 it holds after that many bytes until the test opens the gate.
void ServeRadio(TestServer& server, int fd, const std::string& frames, size_t gate_after) {
    const std::string head =
        "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Lumen Test Radio\r\n"
        "icy-genre: Test\r\nicy-br: 128\r\nicy-metaint: " +
        std::to_string(kMetaInterval) + "\r\n\r\n";
    // The radio is HTTP/1.0 without a Content-Length, so the client sees a stream with no end.
    if (!server.Send(fd, head)) return;
    size_t sent = 0;
    while (!server.stopping()) {
        std::string chunk;
        // The modulo wraps around the fixture, so the audio loops for as long as the server runs.
        for (int i = 0; i < kMetaInterval; ++i) chunk += frames[(sent + i) % frames.size()];
        if (!server.Send(fd, chunk)) return;
        // `sent` counts audio bytes only; the metadata blocks are not included.
        sent += kMetaInterval;
        // The title number is the whole seconds of audio sent. After 8192 bytes it is 0, after
        // 16384 and 24576 it is 1, after 32768 it is 2, so most numbers appear in two consecutive
        // blocks.
        if (!server.Send(fd, TitleBlock(static_cast<int>(sent / kBytesPerSecond)))) return;
        // The gate is checked only after a whole block, so a limit of 96000 bytes holds at 98304.
        // Resetting gate_after makes the server hold only once.
        if (gate_after > 0 && sent >= gate_after) {
            server.WaitForGate();
            gate_after = 0;
        }
    }
}

class UrlStreamTest : public ManualOutputTest {
protected:
    // Every stream opened in these tests uses the agent string set here, and the first test checks
    // that the server received it.
    void SetUp() override {
        ManualOutputTest::SetUp();
        SetConfig(kConfigNetTimeout, 5000);
        SetConfig(kConfigNetBuffer, 2000);
        SetConfig(kConfigNetPrebuf, 50);
        SetConfigString(kConfigNetAgent, "LumenTest/1.0");
    }

    // Pulls from a decode stream; 0 bytes while it waits for the network. -1 at the end.
    static int64_t Pull(Handle stream, std::vector<float>* out, int64_t frames) {
        // Each frame is 2 channels of 4-byte floats, so 8 bytes. kDataFloat is ORed into the
        // requested byte count.
        out->resize(static_cast<size_t>(frames * 2));
        // Up to 2000 tries, 5 ms apart, about 10 s, before giving up with 0.
        for (int attempt = 0; attempt < 2000; ++attempt) {
            const int32_t got =
                ChannelGetData(stream, out->data(), static_cast<uint32_t>(frames * 8) | kDataFloat);
            if (got != 0) return got < 0 ? -1 : got / 8;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 0;
    }
};

// The sync callback is a plain function pointer, so the count lives in a global that the test
// resets before it sets the sync.
std::atomic<int> download_syncs{0};
void CountDownload(Handle, Handle, uint32_t, void*) {
    download_syncs.fetch_add(1);
}

TEST_F(UrlStreamTest, FileOverHttpHasLengthSeeksAndReportsTheDownloadOnce) {
    const std::string body = ReadFixture("file.mp3");
    ASSERT_GT(body.size(), 10000u);
    std::atomic<bool> agent_seen{false};
    TestServer server([&](TestServer& s, int fd, const std::string& request) {
        if (request.find("User-Agent: LumenTest/1.0") != std::string::npos) agent_seen.store(true);
        ServeFile(s, fd, request, body);
    });
    const Handle stream = CreateUrlStream(server.Url("/file.mp3"), kStreamDecode | kSampleFloat);
    ASSERT_NE(stream, 0u) << LastError();
    // Creation needed the server's response, and the handler sets the flag before it answers, so
    // the flag is already set here.
    EXPECT_TRUE(agent_seen.load());
    download_syncs.store(0);
    ASSERT_NE(ChannelSetSync(stream, kSyncDownload, 0, CountDownload, nullptr), 0u);

    // The same bytes decoded from disk are what the stream must give.
    const Handle local = CreateFileStream(std::filesystem::path(LUMEN_NET_FIXTURE_DIR) / "file.mp3",
                                          kStreamDecode | kSampleFloat);
    ASSERT_NE(local, 0u);
    const int64_t local_length = ChannelGetLength(local);
    const int64_t length = ChannelGetLength(stream);
    // The tolerance is one 1152-sample MPEG frame at 8 bytes per stereo float frame.
    EXPECT_NEAR(static_cast<double>(length), static_cast<double>(local_length), 1152 * 8);
    float bitrate = 0;
    ASSERT_TRUE(ChannelGetAttribute(stream, kAttribBitrate, &bitrate));
    EXPECT_NEAR(bitrate, 128, 1);
    const TagBlock* http = ChannelGetTags(stream, static_cast<int>(TagKind::kHttp));
    ASSERT_NE(http, nullptr);
    EXPECT_NE(std::find(http->entries.begin(), http->entries.end(), "Content-Type: audio/mpeg"),
              http->entries.end());
    // A plain file server sends no ICY headers, so there are no ICY tags.
    EXPECT_EQ(ChannelGetTags(stream, static_cast<int>(TagKind::kIcy)), nullptr);

    // Seek to 1.5 s and compare with the local decode there.
    const int64_t target = 66150 * 8;
    ASSERT_TRUE(ChannelSetPosition(stream, target)) << LastError();
    ASSERT_TRUE(ChannelSetPosition(local, target));
    EXPECT_EQ(ChannelGetPosition(stream), target);
    std::vector<float> a;
    std::vector<float> b(8192 * 2);
    const int64_t got = Pull(stream, &a, 8192);
    ASSERT_EQ(got, 8192);
    ASSERT_EQ(ChannelGetData(local, b.data(), 8192 * 8), 8192 * 8);
    float diff = 0;
    for (size_t i = 0; i < b.size(); ++i) diff = std::max(diff, std::abs(a[i] - b[i]));
    // The streamed and the local decode of the same place must match to within 1e-4 per sample.
    EXPECT_LT(diff, 1e-4f);

    // To the end: position and length agree; the download was reported once.
    int64_t frames = 66150 + 8192;
    for (int64_t n; (n = Pull(stream, &a, 4096)) > 0;) frames += n;
    EXPECT_EQ(frames * 8, ChannelGetLength(stream));
    EXPECT_EQ(ChannelGetPosition(stream), ChannelGetLength(stream));
    EXPECT_EQ(ChannelIsActive(stream), kActiveStopped);
    // Rewinds and reads everything again, so a second download report would show up in the count.
    ASSERT_TRUE(ChannelSetPosition(stream, 0));
    while (Pull(stream, &a, 4096) > 0) {
    }
    // Waits for pending syncs first, so the count includes callbacks that were still queued.
    WaitForPendingSyncs();
    EXPECT_EQ(download_syncs.load(), 1);
    StreamFree(local);
    StreamFree(stream);
}

struct TitleLog {
    // Guards the titles, because RecordTitle runs on whichever thread delivers the syncs.
    std::mutex lock;
    std::vector<std::string> titles;
};

int TitleNumber(const std::string& raw) {
    const size_t at = raw.find("Song ");
    // For example "...Song 12';" gives 12 through atoi. A title without "Song " gives -1.
    return at == std::string::npos ? -1 : std::atoi(raw.c_str() + at + 5);
}

void RecordTitle(Handle, Handle channel, uint32_t, void* user) {
    auto* log = static_cast<TitleLog*>(user);
    // Reads the channel's current metadata at the moment of the sync. If there is none, an empty
    // string is stored, which fails the prefix check later.
    const TagBlock* meta = ChannelGetTags(channel, static_cast<int>(TagKind::kMeta));
    std::lock_guard guard(log->lock);
    log->titles.push_back(meta != nullptr ? meta->raw : std::string());
}

TEST_F(UrlStreamTest, LiveRadioPlaysOnDeviceZeroAndItsTitlesArriveAsSyncs) {
    const std::string frames = ReadFixture("stream.mp3");
    ASSERT_GT(frames.size(), 10000u);
    TestServer server(
        [&](TestServer& s, int fd, const std::string&) { ServeRadio(s, fd, frames, 0); });
    const Handle source = CreateUrlStream(server.Url("/radio"), kStreamDecode | kSampleFloat);
    ASSERT_NE(source, 0u) << LastError();
    EXPECT_EQ(ChannelGetLength(source), -1);  // live
    const TagBlock* icy = ChannelGetTags(source, static_cast<int>(TagKind::kIcy));
    ASSERT_NE(icy, nullptr);
    EXPECT_NE(std::find(icy->entries.begin(), icy->entries.end(), "icy-name: Lumen Test Radio"),
              icy->entries.end());
    EXPECT_NE(std::find(icy->entries.begin(), icy->entries.end(), "icy-br: 128"),
              icy->entries.end());
    const TagBlock* http = ChannelGetTags(source, static_cast<int>(TagKind::kHttp));
    ASSERT_NE(http, nullptr);
    EXPECT_NE(std::find(http->entries.begin(), http->entries.end(), "icy-genre: Test"),
              http->entries.end());
    const TagBlock* meta = ChannelGetTags(source, static_cast<int>(TagKind::kMeta));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->raw.rfind("StreamTitle='Test Artist - Song ", 0), 0u) << meta->raw;
    // A live stream has no length, and seeking it fails.
    EXPECT_FALSE(ChannelSetPosition(source, 0));
    const int first_title = TitleNumber(meta->raw);

    TitleLog log;
    ASSERT_NE(ChannelSetSync(source, kSyncMeta, 0, RecordTitle, &log), 0u);
    // The decode source is played through a tempo stream, which also frees the source when
    // `played` is freed.
    const Handle played = CreateTempoStream(source, kFxFreeSource);
    ASSERT_NE(played, 0u);
    ASSERT_TRUE(ChannelPlay(played, false));
    float peak = 0;
    std::vector<float> out(4410 * 2);
    // At most 3000 renders of 4410 frames each, stopping once three title syncs have arrived. When
    // the stream is stalled, the short sleep gives the network time to deliver.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(RenderNoSoundDevice(out.data(), 4410), 4410);
        for (float v : out) peak = std::max(peak, std::abs(v));
        WaitForPendingSyncs();
        {
            std::lock_guard guard(log.lock);
            if (log.titles.size() >= 3) break;
        }
        if (ChannelIsActive(played) == kActiveStalled)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(peak, 0.05f);  // the looped tone, at 1/8 of full scale
    // Every title is sent twice (each 8192 bytes, two blocks a second): only changes count.
    size_t syncs = 0;
    {
        std::lock_guard guard(log.lock);
        syncs = log.titles.size();
        for (const std::string& title : log.titles)
            EXPECT_EQ(title.rfind("StreamTitle='Test Artist - Song ", 0), 0u);
    }
    const TagBlock* latest = ChannelGetTags(source, static_cast<int>(TagKind::kMeta));
    ASSERT_NE(latest, nullptr);
    const int last_title = TitleNumber(latest->raw);
    EXPECT_GE(syncs, 3u);
    // Repeated titles raise no sync, so the syncs cannot outnumber the title changes. For example,
    // from Song 1 to Song 5 there are at most 4.
    EXPECT_LE(static_cast<int>(syncs), last_title - first_title);
    StreamFree(played);
}

TEST_F(UrlStreamTest, AStreamWithoutContentLengthIsLiveWhateverItsFirstFrameSays) {
    // A station that starts its stream with a file's first frame (LAME's Info header, which
    // claims 3 seconds) and then goes on for ever, without a Content-Length.
    const std::string file = ReadFixture("file.mp3");
    const std::string frames = ReadFixture("stream.mp3");
    TestServer server([&](TestServer& s, int fd, const std::string&) {
        // No Content-Length, then the file's frames (with their claimed length), then the looped
        // frames until the server stops.
        if (!s.Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n" + file)) return;
        while (!s.stopping() && s.Send(fd, frames)) {
        }
    });
    const Handle stream = CreateUrlStream(server.Url("/station"), kStreamDecode | kSampleFloat);
    ASSERT_NE(stream, 0u) << LastError();
    EXPECT_EQ(ChannelGetLength(stream), -1);
    // The length query fails with kErrorNotAvailable instead of returning the 3 s from the header.
    EXPECT_EQ(LastError(), kErrorNotAvailable);
    EXPECT_FALSE(ChannelSetPosition(stream, 8 * kRate));
    // And it plays past the length the header claimed.
    std::vector<float> out;
    int64_t total = 0;
    // Four seconds, which is past the 3 s the first frame claims.
    while (total < 4 * kRate) {
        const int64_t got = Pull(stream, &out, 8192);
        ASSERT_GT(got, 0) << "ended after " << total << " frames";
        total += got;
    }
    EXPECT_EQ(ChannelGetLength(stream), -1);
    StreamFree(stream);
}

TEST_F(UrlStreamTest, RunningDryStallsAndResumesByItself) {
    const std::string frames = ReadFixture("stream.mp3");
    TestServer server([&](TestServer& s, int fd, const std::string&) {
        // Holds after 6 seconds of audio, which is 98304 bytes once rounded up to whole blocks.
        ServeRadio(s, fd, frames, 6 * kBytesPerSecond);
    });
    // Shut before the stream opens, so the hold is already in place when the server reaches it.
    server.SetGate(false);
    const Handle stream = CreateUrlStream(server.Url("/radio"), kStreamDecode | kSampleFloat);
    ASSERT_NE(stream, 0u) << LastError();
    std::vector<float> buffer(4096 * 2);
    // Drain what arrived before the server held back.
    bool stalled = false;
    // Reads until a zero-byte read finds the stream stalled, at most 4000 times with 2 ms sleeps.
    // A negative read would mean the stream ended instead of stalling, and fails the assertion.
    for (int i = 0; i < 4000 && !stalled; ++i) {
        const int32_t got = ChannelGetData(stream, buffer.data(), 4096 * 8);
        ASSERT_GE(got, 0);
        if (got == 0) {
            stalled = ChannelIsActive(stream) == kActiveStalled;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ASSERT_TRUE(stalled);
    server.SetGate(true);
    std::vector<float> more;
    // Pull waits for the resumed server for up to about 10 s.
    EXPECT_GT(Pull(stream, &more, 4096), 0);
    EXPECT_EQ(ChannelIsActive(stream), kActivePlaying);
    StreamFree(stream);
}

TEST_F(UrlStreamTest, HlsPlaylistPlaysItsSegments) {
    const std::string frames = ReadFixture("stream.mp3");
    const std::string playlist =
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n"
        "#EXTINF:4.0,\nseg0.mp3\n#EXTINF:4.0,\nseg1.mp3\n#EXT-X-ENDLIST\n";
    TestServer server([&](TestServer& s, int fd, const std::string& request) {
        // Every other request, including seg0.mp3 and seg1.mp3, gets the whole stream.mp3 fixture.
        if (request.find("GET /list.m3u8") == 0) {
            s.Send(fd,
                   "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\n"
                   "Content-Length: " +
                       std::to_string(playlist.size()) + "\r\n\r\n" + playlist);
        } else {
            ServeFile(s, fd, request, frames);
        }
    });
    const Handle stream = CreateUrlStream(server.Url("/list.m3u8"), kStreamDecode | kSampleFloat);
    ASSERT_NE(stream, 0u) << LastError();
    // The length comes from the two 4.0 s EXTINF entries, 8 s in all.
    EXPECT_NEAR(ChannelBytes2Seconds(stream, ChannelGetLength(stream)), 8.0, 0.2);
    std::vector<float> data;
    int64_t frames_read = 0;
    for (int64_t n; (n = Pull(stream, &data, 4096)) > 0;) frames_read += n;
    EXPECT_NEAR(frames_read / 44100.0, 8.0, 0.2);
    StreamFree(stream);
}

// An HLS master playlist that names itself would have FFmpeg parse it again and again, its
// variant list (and memory) growing without end: the open gives up, with the text of an
// unknown stream format, after a bounded number of fetches.
TEST_F(UrlStreamTest, HlsMasterNamingItselfFailsWithinABound) {
    const std::string playlist =
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\nself.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=128000\nself.m3u8?b\n";
    std::atomic<int> fetches{0};
    TestServer server([&](TestServer& s, int fd, const std::string&) {
        fetches.fetch_add(1);
        s.Send(fd,
               "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\n"
               "Content-Length: " +
                   std::to_string(playlist.size()) + "\r\n\r\n" + playlist);
    });
    EXPECT_EQ(CreateUrlStream(server.Url("/self.m3u8"), kStreamDecode | kSampleFloat), 0u);
    EXPECT_EQ(LastError(), kErrorFileForm);
    // Any finite bound would do; the test asks only that the open stops before 1000 fetches.
    EXPECT_LT(fetches.load(), 1000);
}

// A seek into a file over HTTP returns at once, even while the server holds back the part
// asked for: the stream waits (stalled) instead of its caller, and plays on from the new place
// once the data comes. A second seek meanwhile simply replaces the first.
TEST_F(UrlStreamTest, SeekingReturnsWhileTheServerHoldsTheRangeBack) {
    const std::string body = ReadFixture("file.mp3");
    TestServer server([&](TestServer& s, int fd, const std::string& request) {
        // Only range requests wait at the gate, so the first open, which has no Range header, goes
        // through.
        if (request.find("Range: bytes=") != std::string::npos) s.WaitForGate();
        ServeFile(s, fd, request, body);
    });
    const Handle stream = CreateUrlStream(server.Url("/file.mp3"), kStreamDecode | kSampleFloat);
    ASSERT_NE(stream, 0u) << LastError();
    std::vector<float> data;
    // A first pull while the gate is still open shows the stream plays before any seek is made.
    ASSERT_GT(Pull(stream, &data, 4096), 0);

    server.SetGate(false);
    // The seeks run on another thread, so a seek that blocks on the network shows up as the 5 s
    // wait running out instead of hanging the test.
    auto seek = std::async(std::launch::async, [stream] {
        const bool first = ChannelSetPosition(stream, 44100 * 8);
        return first && ChannelSetPosition(stream, 66150 * 8);
    });
    ASSERT_EQ(seek.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the seek waited for the network";
    EXPECT_TRUE(seek.get());
    // The position already reports the second target, even though its data has not arrived.
    EXPECT_EQ(ChannelGetPosition(stream), 66150 * 8);
    EXPECT_EQ(ChannelIsActive(stream), kActiveStalled);

    server.SetGate(true);
    // Exactly 4096 frames once the gate opens, and the position moves on from the second target.
    ASSERT_EQ(Pull(stream, &data, 4096), 4096);
    EXPECT_EQ(ChannelGetPosition(stream), (66150 + 4096) * 8);
    StreamFree(stream);
}

TEST_F(UrlStreamTest, ServerThatNeverAnswersTimesOut) {
    // Shorter than the 5000 set in SetUp, which keeps the test brief.
    SetConfig(kConfigNetTimeout, 700);
    TestServer server([](TestServer& s, int, const std::string&) {
        while (!s.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    EXPECT_EQ(CreateUrlStream(server.Url("/silent"), kStreamDecode | kSampleFloat), 0u);
    EXPECT_EQ(LastError(), kErrorTimeout);
}

TEST_F(UrlStreamTest, FailuresGiveTheirCodes) {
    TestServer server([](TestServer& s, int fd, const std::string& request) {
        if (request.find("GET /text") == 0) {
            const std::string body(4000, 'x');
            s.Send(fd,
                   "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4000\r\n\r\n" +
                       body);
        } else {
            s.Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
    });
    EXPECT_EQ(CreateUrlStream(server.Url("/missing.mp3"), kStreamDecode), 0u);
    // A 404 fails the open with kErrorFileOpen, while a reachable text body that is not audio
    // fails with kErrorFileForm.
    EXPECT_EQ(LastError(), kErrorFileOpen);
    EXPECT_EQ(CreateUrlStream(server.Url("/text"), kStreamDecode), 0u);
    EXPECT_EQ(LastError(), kErrorFileForm);
    // A TLS client meeting a plain HTTP server: the connection fails (https itself works).
    EXPECT_EQ(CreateUrlStream(server.Url("/x.mp3", "https"), kStreamDecode), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);

    int port = 0;
    // Binds a free port and closes it at once, so connecting to it is refused.
    close(lumen::testing::ListenOnLoopback(1, &port));  // nothing listens there now
    EXPECT_EQ(CreateUrlStream("http://127.0.0.1:" + std::to_string(port) + "/a.mp3", kStreamDecode),
              0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
    // A name that does not resolve: no connection, whether or not a network is there.
    EXPECT_EQ(CreateUrlStream("http://no-such-host.invalid/a.mp3", kStreamDecode), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
    // A scheme other than http or https fails the open with the same kErrorFileOpen.
    EXPECT_EQ(CreateUrlStream("ftp://127.0.0.1/a.mp3", kStreamDecode), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
}

}  // namespace
}  // namespace lumen::audio::testing
