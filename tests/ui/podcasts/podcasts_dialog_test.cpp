/*
 * Drives the podcasts dialog on the shared QApplication against the local HTTP and HTTPS servers
 * of WebTestEnv, and checks what it lists, plays, downloads and speaks. Each test opens a fresh
 * database and log in its own temporary folder. The playlist's media opening is routed into
 * `opened`, and speech is recorded in `speech`. Said() drains the queue and joins the utterances
 * with '|', so an expected spoken sequence can be matched as a substring. Download results are
 * posted back through the Qt event loop, so tests wait with QTest::qWaitFor rather than checking
 * at once.
 */
#include "ui/podcasts/podcasts_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "base/log.h"
#include "base/text_table.h"
#include "net/web_test_env.h"
#include "platform/secret_store.h"
#include "playlist/playlist.h"
#include "podcasts/download_queue.h"
#include "podcasts/feed_credentials.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "ui/kit/list_box.h"
#include "ui/podcasts/add_podcast_dialog.h"
#include "ui/qt_test_app.h"

namespace lumen::podcasts {
namespace {

namespace fs = std::filesystem;
using testing::HttpReply;
using testing::HttpRequestRecord;
using testing::ReadFile;
using testing::WebFixture;

// A feed of four episodes whose audio is served by the test's own server.
std::string FourEpisodeFeed() {
    // Each description holds escaped HTML ("&lt;p&gt;Notes 1&lt;/p&gt;"), which the tests expect
    // to be shown as plain "Notes 1". A pubDate of "Mon, 01 Jan 2024" is expected to be listed as
    // "(01 Jan 2024)". The hand-made "0" + n day is only two digits for n up to 9.
    std::string feed = "<rss><channel><title>Local Show</title>";
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        // The enclosure URLs carry a "?t=1" query, and the tests expect it unchanged in the
        // playlist entries and in the opened media.
        feed += "<item><title>Episode " + n + "</title><description>&lt;p&gt;Notes " + n +
                "&lt;/p&gt;</description><pubDate>Mon, 0" + n +
                " Jan 2024 08:00:00 GMT</pubDate><enclosure url=\"http://cdn.test/ep" + n +
                ".mp3?t=1\" type=\"audio/mpeg\"/></item>";
    }
    return feed + "</channel></rss>";
}

class PodcastsDialogTest : public ::testing::Test {
protected:
    // Qt allows a single application object, so every suite in the binary shares the one made on
    // first use.
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        // Spoken strings are compared in English, so the language must be set before any dialog is
        // built.
        text::SetLanguage("en");
        // Turned back on in TearDown. While it is off, the login test finds the stored password
        // only through the credentials file that OpenDialog names.
        platform::SetSecretServiceAllowed(false);
        // The database lives in the per-test folder, so subscriptions added by one test never
        // appear in another.
        ASSERT_TRUE(store::OpenDatabase(folder / "Lumenplayer.db"));
        StartLog(folder / "lumenplayer.log");
        // Said at once, one utterance per announcement (everything here speaks on this thread).
        speech::InitSpeechQueue([] { speech::DrainSpeechQueue(); }, &speech);
        playlist::ResetPlaylist();
        playlist::PlaylistHooks hooks;
        // Records the entry instead of playing anything. Returning true reports the opening as
        // successful to the playlist.
        hooks.open_media = [this](const std::string& entry) {
            opened.push_back(entry);
            return true;
        };
        playlist::SetPlaylistHooks(std::move(hooks));
        DownloadQueuePorts ports;
        // A finished download may be reported from a worker thread. The queued invokeMethod runs
        // OnDownloadFinished later on the application's thread, which is why tests wait on the
        // event loop for "downloads complete".
        ports.post_finished = [](int id, bool ok) {
            QMetaObject::invokeMethod(
                qApp, [id, ok] { EpisodeDownloads().OnDownloadFinished(id, ok); },
                Qt::QueuedConnection);
        };
        ports.speak = [](const std::string& text) { speech::speak(text, true); };
        InitEpisodeDownloads(std::move(ports));
        // The audio bodies are "audio 1" to "audio 4", so ReadFile can tell which episode was
        // saved under which name.
        env.https.Serve("/show.xml", HttpReply::Text(FourEpisodeFeed(), "application/rss+xml"));
        for (int i = 1; i <= 4; ++i)
            env.http.Serve("/ep" + std::to_string(i) + ".mp3",
                           HttpReply::Text("audio " + std::to_string(i), "audio/mpeg"));
    }
    void TearDown() override {
        // Downloads stop first, because their speak port still calls into the speech queue shut
        // further down. The hooks are cleared because the lambda captures `this`, which must not
        // outlive the fixture.
        ShutdownEpisodeDownloads();
        playlist::SetPlaylistHooks({});
        playlist::ResetPlaylist();
        speech::ShutdownSpeechQueue();
        StopLog();
        store::CloseDatabase();
        // AppSettings is process-wide and several tests set the downloads folder, so it is emptied
        // for the next test.
        store::AppSettings().downloads_path.clear();
        platform::SetSecretServiceAllowed(true);
    }
    // Everything spoken so far, joined.
    std::string Said() {
        // Draining first makes sure queued utterances are counted. Each text is followed by '|',
        // so "4 episodes|" matches only a whole utterance ending there.
        speech::DrainSpeechQueue();
        std::string all;
        for (const auto& text : speech.said) all += text + "|";
        return all;
    }
    bool SaidSoon(const std::string& text) {
        // Polls for up to 20 seconds while pumping events, so queued download results and replies
        // can arrive. Returns true as soon as the text appears anywhere in what was said.
        return QTest::qWaitFor([&] { return Said().find(text) != std::string::npos; }, 20000);
    }
    std::unique_ptr<PodcastsDialog> OpenDialog() {
        auto dialog = std::make_unique<PodcastsDialog>(ui);
        dialog->SetCredentialsFile(folder / "credentials");
        // Showing the dialog is needed for the key clicks, focus and visibility checks.
        dialog->show();
        return dialog;
    }
    // Enter on the first subscription; true once its episodes are listed.
    bool LoadFirst(PodcastsDialog& dialog) {
        // Row 0 is made current before Return starts the load. Waiting on IsBusy() also ends after
        // a failed load, and AFeedWithoutEnclosuresShowsTheReport relies on that to get true with
        // no episodes listed.
        dialog.SubscriptionList()->SetCurrent(0);
        QTest::keyClick(dialog.SubscriptionList(), Qt::Key_Return);
        return QTest::qWaitFor([&] { return !dialog.IsBusy(); }, 20000);
    }

    lumen::testing::WebTestEnv env;
    lumen::testing::TempFolder folder;
    lumen::testing::FakeUi ui;
    lumen::testing::SpeechRecorder speech;
    // Filled by the open_media hook, in the order the playlist opens media.
    std::vector<std::string> opened;
};

TEST_F(PodcastsDialogTest, LoadSelectAndPlayTwoEpisodes) {
    ASSERT_GT(store::AddSubscription("Local Show", "https://feeds.test/show.xml", ""), 0);
    auto dialog = OpenDialog();
    // The dialog has two tabs: subscriptions at index 0 and search at index 1.
    EXPECT_EQ(dialog->Tabs()->count(), 2);
    ASSERT_EQ(dialog->SubscriptionList()->count(), 1);
    // Enter with nothing selected does nothing.
    dialog->SubscriptionList()->SetCurrent(-1);
    QTest::keyClick(dialog->SubscriptionList(), Qt::Key_Return);
    // With no current row, Return starts no load, so the dialog is not busy.
    EXPECT_FALSE(dialog->IsBusy());

    ASSERT_TRUE(LoadFirst(*dialog));
    kit::ListBox* episodes = dialog->EpisodeList();
    ASSERT_EQ(episodes->count(), 4);
    // The list line is built as "title (date) - notes".
    EXPECT_EQ(episodes->item(1)->text(), "Episode 2 (02 Jan 2024) - Notes 2");
    // After a load, row 0 is the only selected row and its notes fill the description.
    EXPECT_EQ(episodes->SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(dialog->Description()->toPlainText().trimmed(), "Notes 1");
    EXPECT_TRUE(SaidSoon("Loading episodes|4 episodes|"));

    // Episodes 2 and 4: Ctrl+Space leaves the first, Ctrl+Down moves without selecting.
    episodes->setFocus();
    // Trace: row 0 starts selected and Ctrl+Space toggles it off. Ctrl+Down moves to row 1 and
    // Ctrl+Space selects it. Two more Ctrl+Down reach row 3, which Ctrl+Space selects, giving rows
    // {1, 3}.
    QTest::keyClick(episodes, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(episodes, Qt::Key_Down, Qt::ControlModifier);
    // The description follows the current row even when that row is not selected.
    EXPECT_EQ(dialog->Description()->toPlainText().trimmed(), "Notes 2");
    QTest::keyClick(episodes, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(episodes, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(episodes, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(episodes, Qt::Key_Space, Qt::ControlModifier);
    // Ctrl+Down on the last line stays there.
    QTest::keyClick(episodes, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(episodes->currentRow(), 3);
    EXPECT_EQ(episodes->SelectedRows(), (std::vector<int>{1, 3}));
    // Return queues every selected episode in row order but opens only the first one.
    QTest::keyClick(episodes, Qt::Key_Return);
    EXPECT_EQ(
        playlist::Playlist().entries,
        (std::vector<std::string>{"http://cdn.test/ep2.mp3?t=1", "http://cdn.test/ep4.mp3?t=1"}));
    EXPECT_EQ(opened, std::vector<std::string>{"http://cdn.test/ep2.mp3?t=1"});
    EXPECT_TRUE(SaidSoon("Playing 2 episodes|"));
    EXPECT_TRUE(dialog->isVisible()) << "playing leaves the dialog open";

    // F5 loads again.
    dialog->SubscriptionList()->setFocus();
    // F5 on the subscription list reloads the feed. The reload stamps last_updated on the stored
    // subscription.
    QTest::keyClick(dialog->SubscriptionList(), Qt::Key_F5);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return episodes->count() == 4 && !dialog->IsBusy(); }, 20000));
    EXPECT_GT(store::ListSubscriptions()[0].last_updated, 0);
}

TEST_F(PodcastsDialogTest, DownloadTwoEpisodes) {
    ASSERT_GT(store::AddSubscription("Local/Show", "https://feeds.test/show.xml", ""), 0);
    auto dialog = OpenDialog();
    // Neither call is before a load: the first reports that nothing is selected, and the second
    // reports that no episodes are loaded.
    dialog->DownloadSelected();
    dialog->DownloadAll();
    EXPECT_TRUE(SaidSoon("No episode selected|No episodes loaded|"));
    ASSERT_TRUE(LoadFirst(*dialog));
    dialog->DownloadSelected();
    // The downloads folder is still empty, so the download is refused before anything is queued.
    EXPECT_TRUE(SaidSoon("Please set a downloads folder in Options|"));

    store::AppSettings().downloads_path = (folder / "downloads").string();
    // With organize_by_feed set, files go into a folder named after the feed. The expected folder
    // turns the subscription name "Local/Show" into "Local_Show".
    store::AppSettings().organize_by_feed = true;
    fs::create_directory(folder / "downloads");
    // Rows 0 and 2 are Episodes 1 and 3.
    dialog->EpisodeList()->SelectRows({0, 2}, 2);
    dialog->DownloadSelected();
    EXPECT_TRUE(SaidSoon("Downloading 2 episodes|"));
    EXPECT_TRUE(SaidSoon("2 downloads complete|"));
    const fs::path feed_folder = folder / "downloads" / "Local_Show";
    // Saved files are named by episode title plus ".mp3", not by the name of the served file.
    EXPECT_EQ(ReadFile(feed_folder / "Episode 1.mp3"), "audio 1");
    EXPECT_EQ(ReadFile(feed_folder / "Episode 3.mp3"), "audio 3");
    // Both selected episodes are already on disk, so nothing is queued.
    dialog->DownloadSelected();
    EXPECT_TRUE(SaidSoon("All selected episodes already downloaded|"));
    dialog->DownloadAll();
    // Trace: 4 episodes, of which Episodes 1 and 3 exist, so 2 are queued and 2 skipped. Episodes
    // 2 and 4 are then written.
    EXPECT_TRUE(SaidSoon("Downloading 2 episodes, 2 skipped|2 downloads complete|"));
    EXPECT_EQ(ReadFile(feed_folder / "Episode 4.mp3"), "audio 4");
    dialog->DownloadAll();
    // All four files exist now. The substring spans the previous summary and the new refusal,
    // which shows the refusal came right after it.
    EXPECT_TRUE(SaidSoon("2 downloads complete|No episodes to download|"));
    // TearDown resets only downloads_path, so this global flag is cleared here.
    store::AppSettings().organize_by_feed = false;
}

// The whole way through the dialog's own controls, against the local servers: subscribe by
// address, refresh, download two episodes, play one.
TEST_F(PodcastsDialogTest, SubscribeRefreshDownloadTwoAndPlayOne) {
    auto dialog = OpenDialog();
    dialog->Tabs()->setCurrentIndex(1);
    // The subscription takes its name from the fetched feed's title, "Local Show".
    dialog->AddFeed("https://feeds.test/show.xml", "", "");
    EXPECT_TRUE(SaidSoon("Fetching feed|Podcast added|"));
    ASSERT_EQ(dialog->SubscriptionList()->count(), 1);

    dialog->Tabs()->setCurrentIndex(0);
    dialog->SubscriptionList()->SetCurrent(0);
    // The refresh button loads the current subscription, just as Return does.
    QTest::mouseClick(dialog->findChild<QPushButton*>("refreshButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->EpisodeList()->count() == 4 && !dialog->IsBusy(); }, 20000));
    EXPECT_TRUE(SaidSoon("Podcast added|Loading episodes|4 episodes|"));
    EXPECT_GT(store::ListSubscriptions()[0].last_updated, 0);

    // organize_by_feed is off, so files go straight into "downloads". That folder is not created
    // here, yet the files still land in it.
    store::AppSettings().downloads_path = (folder / "downloads").string();
    // Rows 1 and 3 are Episodes 2 and 4; the unselected Episode 1 must stay absent.
    dialog->EpisodeList()->SelectRows({1, 3}, 3);
    QTest::mouseClick(dialog->findChild<QPushButton*>("downloadButton"), Qt::LeftButton);
    EXPECT_TRUE(SaidSoon("4 episodes|Downloading 2 episodes|2 downloads complete|"));
    EXPECT_EQ(ReadFile(folder / "downloads" / "Episode 2.mp3"), "audio 2");
    EXPECT_EQ(ReadFile(folder / "downloads" / "Episode 4.mp3"), "audio 4");
    EXPECT_FALSE(fs::exists(folder / "downloads" / "Episode 1.mp3"));

    dialog->EpisodeList()->setFocus();
    dialog->EpisodeList()->SetCurrent(1);
    // Return plays the current row. With a single episode the spoken word is "Playing", with no
    // count.
    QTest::keyClick(dialog->EpisodeList(), Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<std::string>{"http://cdn.test/ep2.mp3?t=1"});
    EXPECT_TRUE(SaidSoon("2 downloads complete|Playing|"));
}

// Ctrl+Shift+D says how far the downloads are, once per press; at exit the running transfer
// stops and leaves nothing under the episode's name.
TEST_F(PodcastsDialogTest, DownloadProgressOnDemandAndCancelledAtExit) {
    // The body is 200000 bytes, but the server sends only the first 65536 and then holds the
    // connection open.
    HttpReply stalled = HttpReply::Text(std::string(200000, 'x'), "audio/mpeg");
    stalled.mode = HttpReply::Mode::kStallAfterHeaders;
    stalled.stall_after_bytes = 65536;
    env.http.Serve("/long.mp3", stalled);
    env.https.Serve("/long.xml",
                    HttpReply::Text("<rss><channel><title>Long</title><item><title>Long one"
                                    "</title><enclosure url=\"http://cdn.test/long.mp3\"/>"
                                    "</item></channel></rss>"));
    ASSERT_GT(store::AddSubscription("Long", "https://feeds.test/long.xml", ""), 0);
    store::AppSettings().downloads_path = folder.path().string();
    auto dialog = OpenDialog();
    // The keyboard shortcut is pressed only once the platform reports the dialog as the active
    // window.
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // With no download queued yet, the progress request says that nothing is running.
    QTest::keyClick(dialog->SubscriptionList(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(SaidSoon("No downloads running|"));

    ASSERT_TRUE(LoadFirst(*dialog));
    dialog->DownloadSelected();
    EXPECT_TRUE(SaidSoon("1 episodes|Downloading|"));
    // The worker writes what the server sent before it stalled.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Waits until one transfer is active and has exactly the 65536 bytes sent before the
            // stall.
            const DownloadQueueState state = EpisodeDownloads().State();
            return state.active.size() == 1 && state.active[0].bytes == 65536;
        },
        20000));
    // Drains pending speech so that the count below includes only what the next key press adds.
    Said();
    const std::size_t said_before = speech.said.size();
    QTest::keyClick(dialog->EpisodeList(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    // 65536 of 200000 bytes is 32.768 percent, which is spoken as "32 percent", with the fraction
    // dropped.
    EXPECT_TRUE(SaidSoon("Downloading|Downloading 1 of 1, 32 percent|"));
    EXPECT_EQ(speech.said.size(), said_before + 1) << Said();
    dialog.reset();  // downloads outlive the dialog

    // Shutdown cancels the stalled transfer. Neither the final file nor its partial file may
    // remain.
    ShutdownEpisodeDownloads();
    EXPECT_FALSE(fs::exists(folder / "Long one.mp3"));
    EXPECT_FALSE(fs::exists(PartialDownloadPath(folder / "Long one.mp3")));
    // The cancelled worker's result, posted before it was joined, finishes nothing: no summary.
    QCoreApplication::processEvents();
    EXPECT_EQ(Said().find("Download failed"), std::string::npos);
    EXPECT_EQ(Said().find("Download complete"), std::string::npos);
}

TEST_F(PodcastsDialogTest, AFeedWithoutEnclosuresShowsTheReport) {
    env.https.Serve("/bare.xml",
                    HttpReply::Text("<rss><channel><title>Bare</title><item><title>No audio</title>"
                                    "</item></channel></rss>"));
    ASSERT_GT(store::AddSubscription("Bare", "https://feeds.test/bare.xml", ""), 0);
    auto dialog = OpenDialog();
    ASSERT_TRUE(LoadFirst(*dialog));
    EXPECT_EQ(dialog->EpisodeList()->count(), 0);
    EXPECT_TRUE(SaidSoon("Failed to load episodes|"));
    // ui.windows records the text of each report window the dialog opens.
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_NE(ui.windows[0].find("Podcast Load Failed"), std::string::npos);
    EXPECT_NE(ui.windows[0].find("Episodes extracted (had audio URL + title): 0"),
              std::string::npos);
}

TEST_F(PodcastsDialogTest, AFeedBehindALoginKeepsThePasswordProtected) {
    // Serves the feed only when the Authorization header equals one fixed Basic value. Any other
    // request gets 401 with a Basic challenge.
    env.https.Route("/members.xml", [](const HttpRequestRecord& r) {
        if (r.Header("Authorization") == "Basic cmVhZGVyOnMzY3JldC1QYTU1")
            return HttpReply::Text(FourEpisodeFeed());
        HttpReply denied = HttpReply::Text("<html>Sign in</html>", "text/html");
        denied.status = 401;
        denied.headers.emplace_back("WWW-Authenticate", "Basic realm=\"members\"");
        return denied;
    });
    auto dialog = OpenDialog();
    // The wrong password leads to a failure report that includes the HTTP status.
    dialog->AddFeed("https://feeds.test/members.xml", "reader", "wrong");
    EXPECT_TRUE(SaidSoon("Fetching feed|Failed to fetch feed|"));
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_NE(ui.windows[0].find("HTTP status: 401"), std::string::npos);

    dialog->AddFeed("https://feeds.test/members.xml", "reader", "s3cret-Pa55");
    EXPECT_TRUE(SaidSoon("Podcast added|"));
    ASSERT_EQ(dialog->SubscriptionList()->count(), 1);
    // The name shown comes from the feed's own title, not from its address.
    EXPECT_EQ(dialog->SubscriptionList()->item(0)->text(), "Local Show");
    // Later loads use the login kept protected.
    ASSERT_TRUE(LoadFirst(*dialog));
    EXPECT_EQ(dialog->EpisodeList()->count(), 4);

    // Adding the same address again is refused.
    dialog->AddFeed("https://feeds.test/members.xml", "reader", "s3cret-Pa55");
    EXPECT_TRUE(SaidSoon("Already subscribed or failed|"));
    // The dialog is destroyed and the settings, database and log are closed, so everything is
    // flushed to disk before the files are scanned.
    dialog.reset();
    ASSERT_TRUE(store::SaveSettings(folder / "Lumenplayer.ini", store::AppSettings()));
    store::CloseDatabase();
    StopLog();
    for (const char* file :
         {"Lumenplayer.db", "Lumenplayer.ini", "lumenplayer.log", "credentials"}) {
        ASSERT_TRUE(fs::exists(folder / file)) << file;
        // None of the four files may contain the password as plain text.
        EXPECT_EQ(ReadFile(folder / file).find("s3cret-Pa55"), std::string::npos) << file;
    }
    // The credentials file still gives the password back through LoadFeedCredentials, which is how
    // later loads authenticate.
    EXPECT_EQ(
        LoadFeedCredentials(folder / "credentials", "https://feeds.test/members.xml").password,
        "s3cret-Pa55");
}

TEST_F(PodcastsDialogTest, SearchPreviewAndSubscribe) {
    // The search endpoint answers with a recorded JSON fixture containing three podcasts.
    env.https.Serve("/search",
                    HttpReply::Text(WebFixture("itunes_search.json"), "text/javascript"));
    auto dialog = OpenDialog();
    dialog->Tabs()->setCurrentIndex(1);
    // No search has run yet, so there is no result to subscribe to.
    dialog->SubscribeToResult();
    EXPECT_TRUE(SaidSoon("Select a podcast first|"));
    dialog->SearchEdit()->setText("the daily");
    // Return in the search field runs the search. The first result then becomes current.
    QTest::keyClick(dialog->SearchEdit(), Qt::Key_Return);
    EXPECT_TRUE(SaidSoon("Searching|3 results|"));
    ASSERT_EQ(dialog->ResultList()->count(), 3);
    EXPECT_EQ(dialog->ResultList()->currentRow(), 0);
    dialog->SubscribeToResult();
    EXPECT_TRUE(SaidSoon("Subscribed|"));
    EXPECT_EQ(dialog->SubscriptionList()->count(), 1);
    // The same result again is refused, with the same message used for a failed subscription.
    dialog->SubscribeToResult();
    EXPECT_TRUE(SaidSoon("Already subscribed or failed|"));

    // Preview of a feed that cannot be read.
    dialog->ResultList()->SetCurrent(1);
    QTest::keyClick(dialog->ResultList(), Qt::Key_Return);
    EXPECT_TRUE(SaidSoon("Loading preview|No episodes found|"));
}

TEST_F(PodcastsDialogTest, EscapeLeavesWhileAFeedLoads) {
    HttpReply silent;
    // The server accepts the request but never replies, which keeps the dialog busy until
    // something cancels it.
    silent.mode = HttpReply::Mode::kNeverAnswer;
    env.https.Serve("/slow.xml", silent);
    ASSERT_GT(store::AddSubscription("Slow", "https://feeds.test/slow.xml", ""), 0);
    auto dialog = OpenDialog();
    dialog->SubscriptionList()->SetCurrent(0);
    QTest::keyClick(dialog->SubscriptionList(), Qt::Key_Return);
    EXPECT_TRUE(dialog->IsBusy());
    // Escape both hides the dialog and ends the busy state.
    QTest::keyClick(dialog->SubscriptionList(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsBusy());
    // The busy state is announced once, with no second message when it is cancelled.
    EXPECT_EQ(Said(), "Loading episodes|") << "the busy state is spoken once";
    // The late failure is dropped: no report.
    QTest::qWait(50);
    EXPECT_TRUE(ui.windows.empty());
}

TEST_F(PodcastsDialogTest, ReorderAndUnsubscribe) {
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        ASSERT_GT(store::AddSubscription(name, std::string("https://feeds.test/") + name, ""), 0);
    auto dialog = OpenDialog();
    kit::ListBox* list = dialog->SubscriptionList();
    list->setFocus();
    list->SetCurrent(0);
    // Trace: Alpha moves from row 0 to row 1. The announcement names the neighbour it now sits
    // below, and the current row follows it.
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(SaidSoon("Alpha moved below Beta|"));
    EXPECT_EQ(list->item(1)->text(), "Alpha");
    EXPECT_EQ(list->currentRow(), 1);
    // Moving back to row 0 is announced as "moved to top" rather than naming a neighbour.
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(SaidSoon("Alpha moved to top|"));
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);  // already first: nothing
    EXPECT_EQ(store::ListSubscriptions()[0].name, "Alpha");

    // ui.answer is the reply to the confirmation question. With false, Delete keeps all three
    // subscriptions.
    ui.answer = false;
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(store::ListSubscriptions().size(), 3u);
    ui.answer = true;
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(SaidSoon("Unsubscribed|"));
    EXPECT_EQ(store::ListSubscriptions().size(), 2u);
    // The list and the database both drop to two entries.
    EXPECT_EQ(list->LineCount(), 2);
}

TEST_F(PodcastsDialogTest, ImportAndExportOpml) {
    const fs::path opml = folder / "in.opml";
    // The first outline carries its own name "Titled". The second has none, and it is listed by
    // its feed's title "Local Show", which comes from fetching that feed.
    lumen::testing::WriteFile(
        opml,
        "<opml><body><outline type=\"rss\" text=\"Titled\" xmlUrl=\"https://feeds.test/t.xml\"/>"
        "<outline type=\"rss\" xmlUrl=\"https://feeds.test/show.xml\"/></body></opml>");
    auto dialog = OpenDialog();
    // Replaces the file picker: a save gets the output path, an open gets the prepared input.
    dialog->choose_opml_file = [&](bool save) {
        return (save ? folder / "out.opml" : opml).string();
    };
    dialog->ImportOpmlFile();
    // Import fetches the feeds, so the list is awaited instead of being checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->SubscriptionList()->count() == 2; }, 20000));
    EXPECT_EQ(dialog->SubscriptionList()->item(0)->text(), "Local Show");
    EXPECT_EQ(dialog->SubscriptionList()->item(1)->text(), "Titled");
    dialog->ExportOpmlFile();
    const std::string written = ReadFile(folder / "out.opml");
    EXPECT_NE(written.find("https://feeds.test/show.xml"), std::string::npos);
    EXPECT_NE(written.find("https://feeds.test/t.xml"), std::string::npos);
}

TEST_F(PodcastsDialogTest, TheFocusStartsOnTheSubscriptions) {
    ASSERT_GT(store::AddSubscription("Local Show", "https://feeds.test/show.xml", ""), 0);
    auto dialog = OpenDialog();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, dialog->SubscriptionList())
        << (focus ? focus->metaObject()->className() : "none");
    // Opening makes row 0 of the subscription list current and gives that list the focus.
    EXPECT_EQ(dialog->SubscriptionList()->currentRow(), 0);
    // Ctrl+Tab switches the tab and moves the focus to the first control of the new tab; it works
    // in both directions.
    QTest::keyClick(dialog->SubscriptionList(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dialog->Tabs()->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), dialog->SearchEdit());
    QTest::keyClick(dialog->SearchEdit(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dialog->Tabs()->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), dialog->SubscriptionList());
}

TEST_F(PodcastsDialogTest, AddPodcastRefusesAnEmptyUrl) {
    AddPodcastDialog ask(ui);
    ask.show();
    // A URL made only of whitespace counts as empty. It is refused with a message and the dialog
    // stays open.
    ask.UrlEdit()->setText(" \t ");
    ask.Confirm();
    EXPECT_TRUE(ask.isVisible());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Add Podcast: Please enter a feed URL.");
    // Surrounding spaces and tabs are trimmed from the accepted URL, while the password is
    // returned exactly as typed.
    ask.UrlEdit()->setText("  https://feeds.test/a.xml\t");
    ask.UserNameEdit()->setText("me");
    ask.PasswordEdit()->setText("pw");
    // The password field masks its input.
    EXPECT_EQ(ask.PasswordEdit()->echoMode(), QLineEdit::Password);
    ask.Confirm();
    EXPECT_EQ(ask.result(), QDialog::Accepted);
    EXPECT_EQ(ask.Answer().url, "https://feeds.test/a.xml");
    EXPECT_EQ(ask.Answer().password, "pw");
}

}  // namespace
}  // namespace lumen::podcasts
