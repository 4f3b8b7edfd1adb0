/*
 * Tests podcast episode downloading: building safe file names from titles, choosing extensions
 * from URLs, planning a batch into target paths, summary and progress texts, and DownloadQueue
 * against a local HTTP server. Workers report through post_finished into PostedResults. The test
 * thread then takes each result with Finish and passes it to OnDownloadFinished, so the queue's
 * bookkeeping and summaries run on the test's thread. Gates holds episode answers in the server's
 * handlers until the test releases them. That lets a test see the queue with a known number of
 * transfers in progress.
 */
#include "podcasts/download_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/text_table.h"
#include "net/web_test_env.h"
#include "podcasts/download_progress.h"
#include "podcasts/episode_files.h"
#include "support/temp_folder.h"

namespace lumen::podcasts {
namespace {

namespace fs = std::filesystem;
using testing::HttpReply;
using testing::HttpRequestRecord;
using testing::ReadFile;
using testing::TempFolder;
using testing::WebTestEnv;
using testing::WriteFile;

// ---- Names ----------------------------------------------------------------------------------

struct NameCase {
    const char* title;
    const char* file_name;
};

TEST(SafeEpisodeFileName, MakesTitlesSafe) {
    // Reserved characters and control characters become "_". Trailing dots and blanks are removed,
    // so a title of only dots or blanks becomes empty. CON and COM1 to COM9, in any case, get "_"
    // before any extension, while COM10 and Console are left alone. Other UTF-8 text is kept.
    const NameCase cases[] = {
        {"Plain title", "Plain title"},
        {"What? Now: Live...", "What_ Now_ Live"},
        {"../../x", ".._.._x"},
        {"..", ""},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"", ""},
        {"   ", ""},
        {"CON", "CON_"},
        {"con.txt", "con_.txt"},
        {"Com7", "Com7_"},
        {"COM10", "COM10"},
        {"Console", "Console"},
        {"tab\there", "tab_here"},
        {"line\nbreak", "line_break"},
        {"<a|b>\"*", "_a_b___"},
        {"Café à 10 €", "Café à 10 €"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(SafeEpisodeFileName(c.title), c.file_name) << c.title;
}

TEST(SafeEpisodeFileName, LongTitlesAreCutAtACharacterBoundary) {
    std::string title;
    // Each "é" is two UTF-8 bytes. A leading "x" makes the limit fall inside a character, and that
    // character is dropped, leaving kMaxEpisodeNameBytes - 1 bytes.
    for (int i = 0; i < 150; ++i) title += "é";  // 300 bytes
    const std::string name = SafeEpisodeFileName(title);
    EXPECT_EQ(name.size(), kMaxEpisodeNameBytes);
    EXPECT_EQ(name, title.substr(0, kMaxEpisodeNameBytes));
    EXPECT_EQ(SafeEpisodeFileName("x" + title).size(), kMaxEpisodeNameBytes - 1);
}

TEST(DownloadExtension, TakesTheExtensionOfTheFileInTheUrl) {
    // Only an extension on the last path segment counts, and the query is ignored. Otherwise
    // ".mp3" is used: a dot in a folder ("v1.2") or in the query is not an extension.
    const NameCase cases[] = {
        {"https://cdn.test/shows/ep1.m4a?token=a.mp4", ".m4a"},
        {"https://cdn.test/listen?file=a.ogg", ".mp3"},
        {"https://cdn.test/shows/ep1", ".mp3"},
        {"https://cdn.test/v1.2/ep1", ".mp3"},
        {"https://cdn.test/ep.opus", ".opus"},
        {"", ".mp3"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(DownloadExtension(c.title), c.file_name) << c.title;
}

// ---- Planning -------------------------------------------------------------------------------

PodcastEpisode Episode(std::string title, std::string url) {
    PodcastEpisode episode;
    episode.title = std::move(title);
    episode.audio_url = std::move(url);
    return episode;
}

TEST(PlanEpisodeDownloads, NamesSkipsAndNumbers) {
    TempFolder folder;
    WriteFile(folder / "Already here.mp3", "x");
    const std::vector<PodcastEpisode> episodes = {
        Episode("Same", "https://cdn.test/1.mp3"),
        Episode("Same", "https://cdn.test/2.m4a?x=1"),
        Episode("Same", "https://cdn.test/3.mp3"),
        Episode("No audio", ""),
        Episode("Already here", "https://cdn.test/4.mp3"),
        Episode("../../x", "https://cdn.test/5.mp3"),
        Episode("...", "https://cdn.test/6.mp3"),
        Episode("CON", "https://cdn.test/7"),
    };
    // Index 99 is out of range and ignored without counting. The two skipped are "No audio", with
    // an empty URL, and "Already here", whose file exists.
    const DownloadPlan plan = PlanEpisodeDownloads(episodes, {0, 1, 2, 3, 4, 5, 6, 7, 99}, "Feed",
                                                   {folder.path(), false});
    EXPECT_FALSE(plan.no_folder);
    EXPECT_EQ(plan.skipped, 2);
    // The first two "Same" titles get different extensions, so only the third needs " (2)". "..."
    // sanitises to empty and falls back to "episode". "CON" has no extension in its URL, so it
    // becomes "CON_.mp3".
    const std::vector<EpisodeDownload> expected = {
        {folder / "Same.mp3", "https://cdn.test/1.mp3"},
        {folder / "Same.m4a", "https://cdn.test/2.m4a?x=1"},
        {folder / "Same (2).mp3", "https://cdn.test/3.mp3"},
        {folder / ".._.._x.mp3", "https://cdn.test/5.mp3"},
        {folder / "episode.mp3", "https://cdn.test/6.mp3"},
        {folder / "CON_.mp3", "https://cdn.test/7"},
    };
    EXPECT_EQ(plan.jobs, expected);
    for (const auto& job : plan.jobs) EXPECT_EQ(job.path.parent_path(), folder.path());
}

TEST(PlanEpisodeDownloads, FolderPerFeedAndNoFolder) {
    TempFolder folder;
    const std::vector<PodcastEpisode> episodes = {Episode("One", "https://cdn.test/1.mp3")};
    // The per-feed folder is named from the sanitised feed title, and planning creates it. A feed
    // title that sanitises to empty (".." here) puts files straight into the base folder. An empty
    // base gives no_folder and no jobs.
    DownloadPlan plan = PlanEpisodeDownloads(episodes, {0}, "My/Show?", {folder.path(), true});
    ASSERT_EQ(plan.jobs.size(), 1u);
    EXPECT_EQ(plan.jobs[0].path, folder / "My_Show_" / "One.mp3");
    EXPECT_TRUE(fs::is_directory(folder / "My_Show_"));

    plan = PlanEpisodeDownloads(episodes, {0}, "..", {folder.path(), true});
    ASSERT_EQ(plan.jobs.size(), 1u);
    EXPECT_EQ(plan.jobs[0].path, folder / "One.mp3");

    plan = PlanEpisodeDownloads(episodes, {0}, "Feed", {fs::path(), true});
    EXPECT_TRUE(plan.no_folder);
    EXPECT_TRUE(plan.jobs.empty());
}

TEST(DownloadSummary, Texts) {
    // A single job gets its own wording. A batch reports counts, naming failures only when there
    // are any.
    EXPECT_EQ(DownloadSummary(1, 1, 0, true), "Download complete");
    EXPECT_EQ(DownloadSummary(1, 0, 1, false), "Download failed");
    EXPECT_EQ(DownloadSummary(3, 2, 1, true), "2 complete, 1 failed");
    EXPECT_EQ(DownloadSummary(3, 3, 0, true), "3 downloads complete");
}

// ---- Progress read on demand ----------------------------------------------------------------

struct ProgressCase {
    const char* what;
    DownloadQueueState state;
    const char* english;
};

// One active transfer per (bytes, length) pair, with ids from 1 and one shared file name.
DownloadQueueState Running(std::vector<std::pair<std::uintmax_t, std::uintmax_t>> transfers,
                           int pending, int batch_total, int completed, int failed) {
    DownloadQueueState state;
    int id = 1;
    for (const auto& [bytes, length] : transfers)
        state.active.push_back({id++, "episode.mp3", bytes, length});
    state.pending = pending;
    state.batch_total = batch_total;
    state.completed = completed;
    state.failed = failed;
    return state;
}

TEST(DownloadProgressText, SaysThePlaceInTheBatchAndHowFarTheTransfersAre) {
    text::BuildTextTables();
    text::SetLanguage("en");
    constexpr std::uintmax_t kMb = 1024 * 1024;
    // The position is completed + failed + 1. The total is batch_total, raised to finished +
    // active + pending when that is larger: 0 + 2 + 0 = 2 beats 1 in the last case. Percent is
    // summed bytes over summed lengths, cut to a whole number: (50 + 0 + 25) / 200 = 37.5, shown
    // as 37. If an active transfer with bytes has length 0, whole megabytes of all bytes are shown
    // instead: 3 MiB + 5 + 1 MiB gives 4.
    const ProgressCase cases[] = {
        {"nothing queued", {}, "No downloads running"},
        {"a finished batch", Running({}, 0, 3, 2, 1), "No downloads running"},
        {"one at a time", Running({{43, 100}}, 3, 5, 1, 0), "Downloading 2 of 5, 43 percent"},
        {"three at once, one without headers yet",
         Running({{50, 100}, {0, 0}, {25, 100}}, 1, 4, 0, 0), "Downloading 1 of 4, 37 percent"},
        {"failures count as finished", Running({{10, 10}}, 0, 3, 1, 1),
         "Downloading 3 of 3, 100 percent"},
        {"between a finish and the next start", Running({}, 1, 2, 1, 0),
         "Downloading 2 of 2, 0 percent"},
        {"no length from the server", Running({{3 * kMb + 5, 0}, {kMb, 2 * kMb}}, 0, 2, 0, 0),
         "Downloading 1 of 2, 4 megabytes"},
        {"one episode queued while a batch runs", Running({{1, 4}, {1, 4}}, 0, 1, 0, 0),
         "Downloading 1 of 2, 25 percent"},
    };
    for (const ProgressCase& c : cases)
        EXPECT_EQ(DownloadProgressText(c.state), c.english) << c.what;
    text::SetLanguage("fr");
    EXPECT_EQ(DownloadProgressText(cases[0].state), "Aucun téléchargement en cours");
    EXPECT_EQ(DownloadProgressText(cases[2].state), "Téléchargement 2 sur 5, 43 pour cent");
    EXPECT_EQ(DownloadProgressText(cases[6].state), "Téléchargement 1 sur 2, 4 mégaoctets");
    text::SetLanguage("en");
}

// ---- The queue against a local server -------------------------------------------------------

// Results posted by the workers, taken on the test's thread as the main window takes them.
class PostedResults {
public:
    void Post(int id, bool ok) {
        {
            std::lock_guard guard(lock_);
            results_.emplace_back(id, ok);
        }
        wake_.notify_all();
    }
    // The next result, or {0, false} when none comes within a generous bound.
    std::pair<int, bool> Next() {
        std::unique_lock guard(lock_);
        // Waits at most 30 seconds. A timeout returns id 0, which Finish still passes to the
        // queue.
        if (!wake_.wait_for(guard, std::chrono::seconds(30), [this] { return !results_.empty(); }))
            return {0, false};
        auto result = results_.front();
        results_.pop_front();
        return result;
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::pair<int, bool>> results_;
};

// Holds the answers of the episode URLs until the test opens the gate of each.
class Gates {
public:
    void Open(const std::string& path) {
        {
            std::lock_guard guard(lock_);
            open_.push_back(path);
        }
        wake_.notify_all();
    }
    void OpenAll() {
        {
            std::lock_guard guard(lock_);
            all_ = true;
        }
        wake_.notify_all();
    }
    // Runs on a server handler thread. It counts itself as waiting and notifies, so
    // WaitUntilWaiting can see it, then blocks until this path or every path is opened.
    void WaitFor(const std::string& path) {
        std::unique_lock guard(lock_);
        ++waiting_;
        wake_.notify_all();
        wake_.wait(guard, [&] {
            return all_ || std::find(open_.begin(), open_.end(), path) != open_.end();
        });
        --waiting_;
    }
    bool WaitUntilWaiting(int count) {
        std::unique_lock guard(lock_);
        // True once exactly count handlers are blocked. False after 30 seconds otherwise.
        return wake_.wait_for(guard, std::chrono::seconds(30), [&] { return waiting_ == count; });
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::string> open_;
    bool all_ = false;
    int waiting_ = 0;
};

class DownloadQueueTest : public ::testing::Test {
protected:
    DownloadQueueTest() {
        // The stall limit is 60 seconds, longer than the 30-second polling in the cancel test.
        env.Adjust([](net::WebConfig& config) { config.limits.download_stall_seconds = 60; });
    }
    // Opens every gate so no server handler stays blocked in WaitFor once the test ends.
    ~DownloadQueueTest() override { gates.OpenAll(); }

    DownloadQueuePorts Ports() {
        DownloadQueuePorts ports;
        ports.post_finished = [this](int id, bool ok) { results.Post(id, ok); };
        ports.speak = [this](const std::string& text) { spoken.push_back(text); };
        return ports;
    }
    void ServeEpisode(const std::string& path, const std::string& body, bool gated) {
        // A gated route answers only after the test opens its path. An ungated one answers at
        // once.
        env.http.Route(path, [this, path, body, gated](const HttpRequestRecord&) {
            if (gated) gates.WaitFor(path);
            return HttpReply::Text(body, "audio/mpeg");
        });
    }
    // Takes one posted result on this thread; its id.
    int Finish(DownloadQueue& queue) {
        const auto [id, ok] = results.Next();
        // Passes the posted result back to the queue on this thread, as the main window would.
        queue.OnDownloadFinished(id, ok);
        return id;
    }

    WebTestEnv env;
    TempFolder folder;
    Gates gates;
    PostedResults results;
    std::vector<std::string> spoken;
};

TEST_F(DownloadQueueTest, ThreeAtOnceAndTheFourthAfter) {
    std::vector<EpisodeDownload> batch;
    for (int i = 1; i <= 4; ++i) {
        const std::string path = "/ep" + std::to_string(i) + ".mp3";
        ServeEpisode(path, "episode " + std::to_string(i), true);
        batch.push_back(
            {folder / ("Episode " + std::to_string(i) + ".mp3"), "http://cdn.test" + path});
    }
    DownloadQueue queue(Ports());
    queue.EnqueueDownloads(batch);
    // Three handlers blocked means three transfers at once, leaving the fourth pending.
    ASSERT_TRUE(gates.WaitUntilWaiting(3));
    DownloadQueueState state = queue.State();
    EXPECT_EQ(state.active.size(), 3u);
    EXPECT_EQ(state.pending, 1);
    EXPECT_EQ(state.batch_total, 4);
    // Nothing under a final name while the transfers run.
    for (const auto& job : batch) EXPECT_FALSE(fs::exists(job.path));

    gates.Open("/ep1.mp3");
    EXPECT_EQ(Finish(queue), 1);
    EXPECT_EQ(ReadFile(batch[0].path), "episode 1");
    // The finished file is under its final name, and its partial-download file is gone.
    EXPECT_FALSE(fs::exists(PartialDownloadPath(batch[0].path)));
    // Finishing the first frees a place. The fourth then starts and blocks at its gate, so three
    // are waiting again and none are pending.
    ASSERT_TRUE(gates.WaitUntilWaiting(3));  // the fourth has taken the free place
    state = queue.State();
    EXPECT_EQ(state.active.size(), 3u);
    EXPECT_EQ(state.pending, 0);
    EXPECT_TRUE(spoken.empty());

    gates.OpenAll();
    for (int i = 0; i < 3; ++i) Finish(queue);
    EXPECT_TRUE(queue.Idle());
    // The batch gets one summary, spoken only after its last result.
    EXPECT_EQ(spoken, std::vector<std::string>{"4 downloads complete"});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReadFile(batch[i].path), "episode " + std::to_string(i + 1));
}

TEST_F(DownloadQueueTest, SummaryOfABatchWithAFailureAndOfSingleJobs) {
    ServeEpisode("/a.mp3", "a", false);
    ServeEpisode("/b.mp3", "b", false);
    // Unlike Route, Serve gives a fixed reply. The 404 makes this job fail and leaves neither a
    // final file nor a partial one.
    env.http.Serve("/gone.mp3", [] {
        HttpReply reply = HttpReply::Text("not here", "text/html");
        reply.status = 404;
        return reply;
    }());
    DownloadQueue queue(Ports());
    queue.EnqueueDownloads({{folder / "a.mp3", "http://cdn.test/a.mp3"},
                            {folder / "b.mp3", "http://cdn.test/b.mp3"},
                            {folder / "gone.mp3", "http://cdn.test/gone.mp3"}});
    for (int i = 0; i < 3; ++i) Finish(queue);
    EXPECT_EQ(spoken, std::vector<std::string>{"2 complete, 1 failed"});
    EXPECT_FALSE(fs::exists(folder / "gone.mp3"));
    EXPECT_FALSE(fs::exists(PartialDownloadPath(folder / "gone.mp3")));

    // The file exists now: dropped without a word.
    queue.EnqueueDownload("http://cdn.test/a.mp3", folder / "a.mp3");
    EXPECT_TRUE(queue.Idle());
    // Each single job gets its own summary. The missing "again" folder is created for the last
    // one.
    queue.EnqueueDownload("http://cdn.test/gone.mp3", folder / "gone.mp3");
    Finish(queue);
    queue.EnqueueDownload("http://cdn.test/a.mp3", folder / "again" / "a.mp3");
    Finish(queue);
    EXPECT_EQ(spoken, (std::vector<std::string>{"2 complete, 1 failed", "Download failed",
                                                "Download complete"}));
    EXPECT_EQ(ReadFile(folder / "again" / "a.mp3"), "a");
}

TEST_F(DownloadQueueTest, TheSameUrlTwiceIsQueuedOnce) {
    ServeEpisode("/one.mp3", "one", true);
    DownloadQueue queue(Ports());
    // The second job shares the first's URL and is dropped despite its other path. The
    // EnqueueDownload below is dropped too, so the batch counts one.
    queue.EnqueueDownloads({{folder / "one.mp3", "http://cdn.test/one.mp3"},
                            {folder / "one (2).mp3", "http://cdn.test/one.mp3"}});
    queue.EnqueueDownload("http://cdn.test/one.mp3", folder / "other.mp3");
    ASSERT_TRUE(gates.WaitUntilWaiting(1));
    const DownloadQueueState state = queue.State();
    EXPECT_EQ(state.active.size(), 1u);
    EXPECT_EQ(state.pending, 0);
    EXPECT_EQ(state.batch_total, 1);
    gates.OpenAll();
    Finish(queue);
    EXPECT_EQ(spoken, std::vector<std::string>{"Download complete"});
    EXPECT_FALSE(fs::exists(folder / "one (2).mp3"));
}

TEST_F(DownloadQueueTest, CancelAtExitLeavesNoFileUnderTheFinalName) {
    // The headers announce 200000 bytes, but the server stops after the first 65536.
    HttpReply stalled = HttpReply::Text(std::string(200000, 'x'), "audio/mpeg");
    stalled.mode = HttpReply::Mode::kStallAfterHeaders;
    stalled.stall_after_bytes = 65536;
    env.http.Serve("/long.mp3", stalled);
    ServeEpisode("/later.mp3", "later", true);
    const fs::path target = folder / "Long.mp3";
    DownloadQueue queue(Ports());
    // The distinct queries keep the three later jobs from being treated as one URL. Two of them
    // start and block at the gate, and the third stays pending.
    queue.EnqueueDownloads({{target, "http://cdn.test/long.mp3"},
                            {folder / "a.mp3", "http://cdn.test/later.mp3?1"},
                            {folder / "b.mp3", "http://cdn.test/later.mp3?2"},
                            {folder / "c.mp3", "http://cdn.test/later.mp3?3"}});
    ASSERT_TRUE(gates.WaitUntilWaiting(2));
    // Progress on demand, read here while the workers write: the stalled transfer has
    // everything the server sent before it stalled, out of the length it announced.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    DownloadProgress stalled_job;
    // Polls every 20 ms until the stalled job reports all 65536 bytes, or 30 seconds pass.
    while (stalled_job.bytes < 65536 && std::chrono::steady_clock::now() < deadline) {
        for (const auto& job : queue.State().active)
            if (job.path == target) stalled_job = job;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(stalled_job.bytes, 65536u);
    EXPECT_EQ(stalled_job.length, 200000u);
    EXPECT_EQ(queue.State().pending, 1);
    text::BuildTextTables();
    text::SetLanguage("en");
    // Two of the transfers have no headers yet, so only the stalled one counts: 65536 / 200000 is
    // about 32.8, shown as 32. The total is 0 finished + 3 active + 1 pending = 4.
    EXPECT_EQ(DownloadProgressText(queue.State()), "Downloading 1 of 4, 32 percent");

    queue.CancelAllDownloads();  // joins the workers, also those still waiting for an answer
    // The gates open only after cancelling, to release the server handlers left blocked.
    gates.OpenAll();
    EXPECT_TRUE(queue.Idle());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(PartialDownloadPath(target)));
    EXPECT_FALSE(fs::exists(folder / "c.mp3"));  // never started
    // Results posted meanwhile find nothing to finish: no summary.
    for (int i = 0; i < 3; ++i) Finish(queue);
    EXPECT_TRUE(spoken.empty());
}

}  // namespace
}  // namespace lumen::podcasts
