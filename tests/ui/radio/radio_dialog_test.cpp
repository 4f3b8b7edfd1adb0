// The Internet Radio dialog driven with keys on the offscreen platform, against directory
// servers of the test's own on 127.0.0.1 serving recorded answers: searching, playing a result
// (it reaches the play queue's opening), adding it to the favourites, reordering, editing,
// removing, the country box, and Escape while a search is still waiting.
#include "ui/radio/radio_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "base/text_table.h"
#include "net/utf8_text.h"
#include "net/web_test_env.h"
#include "playlist/playlist.h"
#include "radio/directory_task.h"
#include "radio/favorites.h"
#include "radio/station_search.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "support/fake_shell.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "ui/kit/combo_box.h"
#include "ui/kit/list_box.h"
#include "ui/qt_test_app.h"
#include "ui/radio/station_dialog.h"

namespace lumen::radio {
namespace {

using testing::HttpReply;
using testing::HttpRequestRecord;
using testing::WebFixture;

// The stream URL the tests expect for the first station in the recorded search fixture.
const char kJazzUrl[] = "http://jazzblues.ice.infomaniak.ch/jazzblues-high.mp3";

// Processes events until `done` holds; false when it never did (a broken test still ends).
template <typename Condition>
bool WaitFor(Condition done) {
    // At most 2000 rounds of 5 ms event processing plus a 5 ms sleep, so the wait lasts about 20
    // seconds at worst. The final done() call reports the state after the last round.
    for (int i = 0; i < 2000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Runs `act` on the next modal dialog once it is shown (for dialogs that exec()).
void OnNextModal(std::function<void(QWidget*)> act) {
    // A zero timer fires from the event loop that exec() runs. WaitFor then polls until a modal
    // widget appears, and act is skipped if none shows up within the limit.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = nullptr;
        WaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
        if (modal != nullptr) act(modal);
    });
}

class RadioDialogTest : public ::testing::Test {
protected:
    // Qt allows a single application object, so this suite shares the one made on first use.
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        // Clears the country list kept for the whole process, so each test starts without one and
        // TheCountryListIsFetchedOncePerRun can count its own fetch.
        ResetCountryList();
        ASSERT_TRUE(store::OpenDatabase(folder_ / "Lumenplayer.db"));
        store::AddFavorite("Alpha", "http://a.example/");
        store::AddFavorite("Bravo", "http://b.example/");
        // The drain callback does nothing, so utterances wait in the queue until Said() drains
        // them.
        speech::InitSpeechQueue([] {}, &speech_output_);
        playlist::ResetPlaylist();
        playlist::PlaylistHooks hooks;
        hooks.open_media = [this](const std::string& entry) {
            opened_.push_back(entry);
            return true;
        };
        playlist::SetPlaylistHooks(hooks);
        env_.https.Serve("/json/stations/search",
                         HttpReply::Text(WebFixture("radio_browser_stations.json")));
        env_.https.Serve("/json/countries",
                         HttpReply::Text(WebFixture("radio_browser_countries.json")));
        // The fixture's placeholder is replaced with the local HTTP host, so links in the second
        // directory's results lead back to this server.
        env_.http.Serve("/Search.ashx",
                        HttpReply::Text(net::ReplaceAll(WebFixture("tunein_search.xml"),
                                                        "{{TUNEIN}}", "http://tunein.test"),
                                        "text/xml"));
        // The tune endpoint returns two stream lines, which makes the dialog offer a choice
        // between them.
        env_.http.Serve("/Tune.ashx", HttpReply::Text("http://cdn.test/jazz24-128.mp3\n"
                                                      "http://cdn.test/jazz24-64.aac\n"));
    }
    void TearDown() override {
        // Waits for directory tasks left behind by closed dialogs. Only then are events processed
        // and the hooks cleared that those tasks could reach.
        JoinAbandonedDirectoryTasks();
        // The country list worker, when one was started, has ended before the next test.
        WaitFor([] { return !CountriesLoading(); });
        QCoreApplication::processEvents();
        playlist::SetPlaylistHooks({});
        playlist::ResetPlaylist();
        speech::ShutdownSpeechQueue();
        store::CloseDatabase();
        ResetCountryList();
    }

    std::vector<std::string> Said() {
        speech::DrainSpeechQueue();
        // Moving out and then clearing leaves the recorder empty, so each call returns only what
        // was said since the previous call.
        std::vector<std::string> said = std::move(speech_output_.said);
        speech_output_.said.clear();
        return said;
    }
    static std::vector<std::string> Lines(const kit::ListBox* list) {
        std::vector<std::string> lines;
        for (int i = 0; i < list->LineCount(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }
    // Collects the request targets, path plus query, of both directories' search endpoints: the
    // HTTPS ones first, then the HTTP ones.
    std::vector<std::string> SearchTargets() const {
        std::vector<std::string> targets;
        for (const HttpRequestRecord& r : env_.https.Requests())
            if (r.path == "/json/stations/search") targets.push_back(r.target);
        for (const HttpRequestRecord& r : env_.http.Requests())
            if (r.path == "/Search.ashx") targets.push_back(r.target);
        return targets;
    }
    // Opens the dialog, waits for the country box, and types a search on the Search tab.
    void StartSearch(RadioDialog& dialog, int source, const QString& text) {
        dialog.show();
        // The country box holds "(Any)" at index 0, so more than one entry means the country list
        // has arrived.
        ASSERT_TRUE(WaitFor([&] { return dialog.CountryBox()->count() > 1; }));
        dialog.Tabs()->setCurrentIndex(RadioDialog::kSearchTab);
        dialog.SourceBox()->setCurrentIndex(source);
        dialog.SearchEdit()->setFocus();
        dialog.SearchEdit()->setText(text);
        // Discards earlier speech, so the next Said() starts with the search itself.
        Said();
        QTest::keyClick(dialog.SearchEdit(), Qt::Key_Return);
    }

    lumen::testing::TempFolder folder_;
    lumen::testing::WebTestEnv env_;
    lumen::testing::FakeUi ui_;
    lumen::testing::SpeechRecorder speech_output_;
    std::vector<std::string> opened_;
};

TEST_F(RadioDialogTest, SearchPlayAddReorderAndDeleteWithKeys) {
    RadioDialog dialog(ui_);
    ASSERT_EQ(Lines(dialog.FavoritesList()), (std::vector<std::string>{"Alpha", "Bravo"}));
    EXPECT_EQ(dialog.FavoritesList()->currentRow(), 0);

    StartSearch(dialog, 0, "jazz");
    EXPECT_TRUE(dialog.Waiting()) << "the search runs off the user-interface thread";
    EXPECT_EQ(Said(), std::vector<std::string>{"Searching"});
    ASSERT_TRUE(WaitFor([&] { return !dialog.Waiting(); }));
    EXPECT_EQ(Said(), std::vector<std::string>{"Found 3 stations"});
    // Only the name parameter is sent, with no country filter.
    EXPECT_EQ(SearchTargets().back(), "/json/stations/search?limit=100&hidebroken=true&name=jazz");
    ASSERT_EQ(dialog.ResultsList()->LineCount(), 3);
    EXPECT_EQ(dialog.ResultsList()->item(0)->text(), "Jazz Radio Blues (France) [128k]");
    EXPECT_EQ(dialog.ResultsList()->currentRow(), 0);
    // Once results arrive, the focus moves to the results list.
    EXPECT_EQ(dialog.focusWidget(), dialog.ResultsList());

    // Enter plays the result; the dialog stays open.
    QTest::keyClick(dialog.ResultsList(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !opened_.empty(); }));
    EXPECT_EQ(opened_, std::vector<std::string>{kJazzUrl});
    EXPECT_EQ(playlist::Playlist().entries, std::vector<std::string>{kJazzUrl});
    EXPECT_TRUE(dialog.isVisible());

    // Ctrl+C copies its stream URL.
    QTest::keyClick(dialog.ResultsList(), Qt::Key_C, Qt::ControlModifier);
    // The copy goes through the dialog's waiting state before the clipboard holds the URL.
    ASSERT_TRUE(WaitFor([&] { return !dialog.Waiting(); }));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), kJazzUrl);
    EXPECT_EQ(Said(), std::vector<std::string>{"URL copied"});

    // Add to Favorites, then it is in the favourites list (sorted by name until moved).
    dialog.findChild<QPushButton*>("addResultButton")->click();
    ASSERT_TRUE(WaitFor([&] { return !dialog.Waiting(); }));
    EXPECT_EQ(Said(), std::vector<std::string>{"Added to favorites"});
    // The new favourite is appended after the existing entries.
    EXPECT_EQ(Lines(dialog.FavoritesList()),
              (std::vector<std::string>{"Alpha", "Bravo", "Jazz Radio Blues"}));

    // Ctrl+Up moves it; Down alone only moves the selection.
    dialog.Tabs()->setCurrentIndex(RadioDialog::kFavoritesTab);
    kit::ListBox* favorites = dialog.FavoritesList();
    favorites->setFocus();
    favorites->SetCurrent(2);
    // Trace: the new entry moves from row 2 to row 1. The announcement names the neighbour it now
    // sits below, and the current row follows it.
    QTest::keyClick(favorites, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Said(), std::vector<std::string>{"Jazz Radio Blues moved below Alpha"});
    EXPECT_EQ(Lines(favorites), (std::vector<std::string>{"Alpha", "Jazz Radio Blues", "Bravo"}));
    EXPECT_EQ(favorites->currentRow(), 1);
    QTest::keyClick(favorites, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Said(), std::vector<std::string>{"Jazz Radio Blues moved to top"});
    QTest::keyClick(favorites, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Said(), std::vector<std::string>{}) << "the first entry goes no higher";
    // A plain Down moves only the current row, from 0 to 1, and leaves the order unchanged.
    QTest::keyClick(favorites, Qt::Key_Down);
    EXPECT_EQ(favorites->currentRow(), 1);
    EXPECT_EQ(Lines(favorites), (std::vector<std::string>{"Jazz Radio Blues", "Alpha", "Bravo"}));

    // Delete removes without a question; Enter plays the entry now selected.
    QTest::keyClick(favorites, Qt::Key_Delete);
    EXPECT_EQ(Said(), std::vector<std::string>{"Station removed"});
    EXPECT_EQ(Lines(favorites), (std::vector<std::string>{"Jazz Radio Blues", "Bravo"}));
    EXPECT_EQ(favorites->currentRow(), 1);
    QTest::keyClick(favorites, Qt::Key_Return);
    EXPECT_EQ(opened_.back(), "http://b.example/");

    QTest::keyClick(favorites, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

struct SearchFieldsCase {
    const char* label;
    int source;
    const char* text;
    // Empty means the country box is left at its first entry.
    const char* country;  // typed into the country box; nullptr leaves "(Any)"
    std::vector<std::string> said;
    // An empty string means no search request may be recorded at all.
    const char* target;  // the request sent; empty when none
};

class RadioSearchFieldsTest : public RadioDialogTest,
                              public ::testing::WithParamInterface<SearchFieldsCase> {};

TEST_P(RadioSearchFieldsTest, SendsWhatTheFieldsSay) {
    const SearchFieldsCase& c = GetParam();
    RadioDialog dialog(ui_);
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.CountryBox()->count() > 1; }));
    EXPECT_EQ(dialog.CountryBox()->itemText(0), "(Any)");
    EXPECT_EQ(dialog.CountryBox()->itemText(1), "The United States Of America");
    dialog.Tabs()->setCurrentIndex(RadioDialog::kSearchTab);
    dialog.SourceBox()->setCurrentIndex(c.source);
    // The country box is shown only for source 0.
    EXPECT_EQ(dialog.CountryBox()->isVisible(), c.source == 0);
    if (c.country != nullptr) dialog.CountryBox()->setEditText(c.country);
    dialog.SearchEdit()->setText(c.text);
    Said();
    dialog.findChild<QPushButton*>("searchButton")->click();
    // Collects "Searching" now and appends the outcome once the wait ends, so the whole sequence
    // is compared in order.
    std::vector<std::string> said = Said();  // "Searching" at once, the outcome later
    ASSERT_TRUE(WaitFor([&] { return !dialog.Waiting(); }));
    for (const std::string& text : Said()) said.push_back(text);
    EXPECT_EQ(said, c.said);
    const std::vector<std::string> targets = SearchTargets();
    // Checks the first character, since an empty target is written as "" rather than nullptr.
    if (*c.target == '\0')
        EXPECT_TRUE(targets.empty());
    else
        ASSERT_EQ(targets, std::vector<std::string>{c.target});
}

// Cases: an empty term is refused, and "(Any)" does not count as a country. A country alone is
// sorted by click count. An unknown country is sent as typed. Source 1 ignores the country and
// sends the space as '+'. Source 2 uses neither tracked search path, so no target is recorded.
INSTANTIATE_TEST_SUITE_P(
    Table, RadioSearchFieldsTest,
    ::testing::Values(
        SearchFieldsCase{"NothingToSearch", 0, "", nullptr, {"Enter a search term"}, ""},
        SearchFieldsCase{"AnyIsNoCountry", 0, "", "(Any)", {"Enter a search term"}, ""},
        SearchFieldsCase{"CountryOnly",
                         0,
                         "",
                         "Germany",
                         {"Searching", "Found 3 stations"},
                         "/json/stations/search?limit=100&hidebroken=true&country=Germany"
                         "&order=clickcount&reverse=true"},
        SearchFieldsCase{"CountryTypedAsItIs",
                         0,
                         "rock",
                         "Atlantis",
                         {"Searching", "Found 3 stations"},
                         "/json/stations/search?limit=100&hidebroken=true&name=rock"
                         "&country=Atlantis"},
        SearchFieldsCase{"TuneInSendsNoCountry",
                         1,
                         "jazz blues",
                         "Germany",
                         {"Searching", "Found 4 stations"},
                         "/Search.ashx?query=jazz+blues"},
        SearchFieldsCase{
            "NothingFound", 2, "nothing", nullptr, {"Searching", "No stations found"}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RadioDialogTest, EmptySearchLeavesThePreviousResults) {
    RadioDialog dialog(ui_);
    StartSearch(dialog, 0, "jazz");
    ASSERT_TRUE(WaitFor([&] { return !dialog.Waiting(); }));
    dialog.SearchEdit()->clear();
    Said();
    dialog.Search();
    // The empty term is refused and the three earlier results stay listed.
    EXPECT_EQ(Said(), std::vector<std::string>{"Enter a search term"});
    EXPECT_EQ(dialog.ResultsList()->LineCount(), 3);
    // Enter on an empty results list does nothing.
    dialog.ResultsList()->SetLines({});
    QTest::keyClick(dialog.ResultsList(), Qt::Key_Return);
    EXPECT_FALSE(dialog.Waiting());
    EXPECT_TRUE(opened_.empty());
}

TEST_F(RadioDialogTest, SeveralStreamsAreChosenFromAMenu) {
    RadioDialog dialog(ui_);
    StartSearch(dialog, 1, "jazz");
    ASSERT_TRUE(WaitFor([&] { return !dialog.Waiting(); }));
    Said();
    struct Case {
        int choice;
        std::vector<std::string> opened;
    };
    // menu_choice 0 dismisses the menu and opens nothing. Choice 2 opens the second of the two
    // offered streams.
    const Case cases[] = {{0, {}}, {2, {"http://cdn.test/jazz24-64.aac"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        opened_.clear();
        ui_.menus.clear();
        ui_.menu_choice = c.choice;
        QTest::keyClick(dialog.ResultsList(), Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return !dialog.Waiting(); }));
        ASSERT_EQ(ui_.menus.size(), 1u);
        EXPECT_EQ(ui_.menus[0].size(), 2u);
        EXPECT_EQ(opened_, c.opened);
        EXPECT_EQ(Said(), std::vector<std::string>{}) << "a dismissed menu says nothing";
    }
}

TEST_F(RadioDialogTest, EscapeDuringASearchClosesAndDropsTheResult) {
    // The search endpoint accepts the request but never replies.
    env_.https.Serve("/json/stations/search",
                     HttpReply{200, {}, "", HttpReply::Mode::kNeverAnswer});
    // Only Escape may end this request.
    env_.Adjust([](net::WebConfig& config) { config.limits.stall_seconds = 60; });
    auto dialog = std::make_unique<RadioDialog>(ui_);
    StartSearch(*dialog, 0, "slow");
    ASSERT_TRUE(dialog->Waiting());
    // Waits until the request has reached the server, so the cancel happens during a real
    // transfer.
    ASSERT_TRUE(WaitFor([&] { return !SearchTargets().empty(); }));
    EXPECT_EQ(Said(), std::vector<std::string>{"Searching"});
    // Keys still work while the directory has not answered.
    dialog->SearchEdit()->setFocus();
    // Typing still works while the search is waiting, which shows the user-interface thread is not
    // blocked.
    QTest::keyClick(dialog->SearchEdit(), Qt::Key_X);
    EXPECT_EQ(dialog->SearchEdit()->text(), "slowx");
    QTest::keyClick(dialog->SearchEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->Waiting());
    // The cancelled task is joined here, and any result it posted is processed before the checks.
    JoinAbandonedDirectoryTasks();  // the cancelled request ends
    QCoreApplication::processEvents();
    EXPECT_EQ(Said(), std::vector<std::string>{}) << "the dropped search says nothing";
    EXPECT_EQ(dialog->ResultsList()->LineCount(), 0);
    dialog.reset();
    QCoreApplication::processEvents();
}

// Two dialogs opened one after the other share the list fetched for the process, so only one
// countries request reaches the server.
TEST_F(RadioDialogTest, TheCountryListIsFetchedOncePerRun) {
    for (int opening = 0; opening < 2; ++opening) {
        RadioDialog dialog(ui_);
        ASSERT_TRUE(WaitFor([&] { return dialog.CountryBox()->count() > 1; }));
        EXPECT_EQ(dialog.CountryBox()->currentText(), "(Any)");
    }
    int fetched = 0;
    for (const HttpRequestRecord& r : env_.https.Requests()) fetched += r.path == "/json/countries";
    EXPECT_EQ(fetched, 1);
}

TEST_F(RadioDialogTest, EditAndCopyAFavorite) {
    RadioDialog dialog(ui_);
    dialog.show();
    kit::ListBox* favorites = dialog.FavoritesList();
    favorites->setFocus();
    favorites->SetCurrent(1);
    // Ctrl+C on a favourite copies its stream URL.
    QTest::keyClick(favorites, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "http://b.example/");
    std::string shown_name;
    // Registered before F2 because the edit form runs modally, and the key click does not return
    // until the form closes.
    OnNextModal([&](QWidget* modal) {
        auto* form = qobject_cast<StationDialog*>(modal);
        if (form == nullptr) return;
        shown_name = form->windowTitle().toStdString() + ": " + form->Name();
        // The surrounding whitespace is dropped from the stored name, which is saved as "Bravo
        // Two".
        form->NameEdit()->setText("  Bravo Two\t");
        QTest::keyClick(form->NameEdit(), Qt::Key_Return);
    });
    Said();
    QTest::keyClick(favorites, Qt::Key_F2);
    EXPECT_EQ(shown_name, "Edit Station: Bravo");
    EXPECT_EQ(Said(), std::vector<std::string>{"Station updated"});
    EXPECT_EQ(Lines(favorites), (std::vector<std::string>{"Alpha", "Bravo Two"}));
    EXPECT_EQ(favorites->currentRow(), 1);
}

TEST_F(RadioDialogTest, TheAddButtonOffersThePlayingStream) {
    // The playing playlist entry is what the add form should offer as the URL.
    playlist::ReplacePlaylist({"https://new.example/live"});
    playlist::PlayItem(0);
    RadioDialog dialog(ui_);
    dialog.show();
    std::string offered;
    OnNextModal([&](QWidget* modal) {
        auto* form = qobject_cast<StationDialog*>(modal);
        if (form == nullptr) return;
        offered = form->Url();
        form->NameEdit()->setText("New FM");
        form->findChild<QPushButton*>("okButton")->click();
    });
    Said();
    dialog.AddButton()->click();
    EXPECT_EQ(offered, "https://new.example/live");
    EXPECT_EQ(Said(), std::vector<std::string>{"Station added"});
    EXPECT_EQ(Lines(dialog.FavoritesList()),
              (std::vector<std::string>{"Alpha", "Bravo", "New FM"}));
    // The added station is appended at row 2 and becomes current.
    EXPECT_EQ(dialog.FavoritesList()->currentRow(), 2);
}

struct AddStationCase {
    const char* label;
    const char* name;
    const char* url;
    bool accepted;
    std::vector<std::string> messages;
    // The field expected to hold the focus after a refusal, so the user can fix it at once.
    const char* focused;  // objectName of the field with the focus afterwards
};

class AddStationDialogTest : public RadioDialogTest,
                             public ::testing::WithParamInterface<AddStationCase> {};

TEST_P(AddStationDialogTest, ChecksBothFields) {
    const AddStationCase& c = GetParam();
    // The add form starts with an empty name and an empty URL.
    StationDialog dialog(ui_, StationDialog::Form::kAdd, "", "");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Add Radio Station");
    dialog.NameEdit()->setText(c.name);
    dialog.UrlEdit()->setText(c.url);
    dialog.findChild<QPushButton*>("okButton")->click();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(ui_.messages, c.messages);
    if (!c.accepted) {
        ASSERT_NE(dialog.focusWidget(), nullptr);
        EXPECT_EQ(dialog.focusWidget()->objectName(), c.focused);
    }
    // Reloads the favourites from the database: the two from SetUp, plus one only when the form
    // was accepted.
    LoadFavorites();
    EXPECT_EQ(Favorites().size(), c.accepted ? 3u : 2u);
}

// Cases: both fields filled are stored. A missing name or a missing URL is refused with its own
// message and puts the focus on that field.
INSTANTIATE_TEST_SUITE_P(
    Table, AddStationDialogTest,
    ::testing::Values(
        AddStationCase{"Stored", "Gamma", "http://g.example/", true, {}, ""},
        AddStationCase{"NoName",
                       "",
                       "http://g.example/",
                       false,
                       {"Add Station: Please enter a station name."},
                       "stationName"},
        AddStationCase{
            "NoUrl", "Gamma", "", false, {"Add Station: Please enter a stream URL."}, "streamUrl"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace lumen::radio
