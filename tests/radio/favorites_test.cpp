// Radio favourites on a real database: ordering, moves and their announcements, editing,
// removing, adding the playing stream, importing and exporting playlist files.
#include "radio/favorites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/command_ids.h"
#include "base/text_table.h"
#include "playlist/playlist.h"
#include "radio/favorites_files.h"
#include "shell/radio_routes.h"
#include "shell/switchboard.h"
#include "speech/speech_queue.h"
#include "store/database_test_util.h"
#include "support/fake_shell.h"
#include "support/speech_recorder.h"

namespace lumen::radio {
namespace {

// Each test runs on the database opened by DatabaseTest, with English text tables and a speech
// queue that records into speech_output. It also starts from an empty playlist whose media hook
// records entries instead of playing them. TearDown undoes these steps in reverse order, so no
// playlist, hook or speech state carries over into the next test.
class FavoritesTest : public store::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Open();
        text::BuildTextTables();
        text::SetLanguage("en");
        speech::InitSpeechQueue([] {}, &speech_output);
        playlist::ResetPlaylist();
        playlist::PlaylistHooks hooks;
        // Records each entry the playlist asks to open and reports success, so play tests can
        // check what would have started.
        hooks.open_media = [this](const std::string& entry) {
            opened.push_back(entry);
            return true;
        };
        playlist::SetPlaylistHooks(hooks);
    }
    void TearDown() override {
        // The hook captures this fixture, so it is removed before the fixture goes away and before
        // the playlist is reset.
        playlist::SetPlaylistHooks({});
        playlist::ResetPlaylist();
        speech::ShutdownSpeechQueue();
        DatabaseTest::TearDown();
    }

    // What was said since the last call.
    std::vector<std::string> Said() {
        // Draining first makes sure queued announcements are included. Moving out and then
        // clearing leaves the recorder empty for the next call.
        speech::DrainSpeechQueue();
        std::vector<std::string> said = std::move(speech_output.said);
        speech_output.said.clear();
        return said;
    }

    // Reads the loaded list, not the database, so a test that changes the store directly calls
    // LoadFavorites before this.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const store::RadioFavorite& favorite : Favorites()) names.push_back(favorite.name);
        return names;
    }

    // Added out of name order and in mixed case. After loading, the list reads Alpha, bravo,
    // charlie, so name order ignores case and insertion order.
    void AddThree() {
        store::AddFavorite("charlie", "http://c.example/");
        store::AddFavorite("Alpha", "http://a.example/");
        store::AddFavorite("bravo", "http://b.example/");
        LoadFavorites();
    }

    lumen::testing::SpeechRecorder speech_output;
    std::vector<std::string> opened;
};

// A row of the move table. direction is -1 for up and +1 for down, selected is MoveFavorite's
// return, and names and said are the expected list and announcements.
struct MoveCase {
    const char* label;
    int index;
    int direction;
    int selected;  // -1: nothing moved
    std::vector<std::string> names;
    std::vector<std::string> said;
};

class FavoriteMoveTest : public FavoritesTest, public ::testing::WithParamInterface<MoveCase> {};

// Every case starts from the same Alpha, bravo, charlie list.
TEST_P(FavoriteMoveTest, MovesRenumbersAndAnnounces) {
    const MoveCase& c = GetParam();
    AddThree();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Alpha", "bravo", "charlie"}));
    EXPECT_EQ(MoveFavorite(c.index, c.direction), c.selected);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(Said(), c.said);
    // A real move renumbers every sort_order to 1..n in list order. For example, SecondUp leaves
    // bravo=1, Alpha=2, charlie=3.
    if (c.selected >= 0) {
        for (size_t i = 0; i < Favorites().size(); ++i)
            EXPECT_EQ(Favorites()[i].sort_order, static_cast<int>(i) + 1);
    }
}

// Moving past either end, or from an index outside the list, returns -1, changes nothing and says
// nothing. A move that lands at index 0 is announced as "moved to top". Any other move names the
// new upper neighbour, as in "charlie moved below Alpha".
INSTANTIATE_TEST_SUITE_P(
    Table, FavoriteMoveTest,
    ::testing::Values(
        MoveCase{"FirstUp", 0, -1, -1, {"Alpha", "bravo", "charlie"}, {}},
        MoveCase{"LastDown", 2, +1, -1, {"Alpha", "bravo", "charlie"}, {}},
        MoveCase{"SecondUp", 1, -1, 0, {"bravo", "Alpha", "charlie"}, {"bravo moved to top"}},
        MoveCase{"FirstDown", 0, +1, 1, {"bravo", "Alpha", "charlie"}, {"Alpha moved below bravo"}},
        MoveCase{"ThirdUp", 2, -1, 1, {"Alpha", "charlie", "bravo"}, {"charlie moved below Alpha"}},
        MoveCase{"OutsideList", 5, -1, -1, {"Alpha", "bravo", "charlie"}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// New favourites all share sort order 0 and so list by name, with aardvark before Alpha regardless
// of case. A move renumbers the list, and after that a new entry is numbered after the last one.
TEST_F(FavoritesTest, NewEntriesSortByNameUntilTheFirstMoveThenGoToTheEnd) {
    AddThree();
    store::AddFavorite("aardvark", "http://aa.example/");
    LoadFavorites();
    EXPECT_EQ(Names(), (std::vector<std::string>{"aardvark", "Alpha", "bravo", "charlie"}));
    // Moves charlie above bravo, which gives the four entries sort orders 1 to 4.
    MoveFavorite(3, -1);
    // Discards the move announcement so it does not mix with later checks.
    Said();
    // By name this would list first, but after the renumbering it gets sort order 5 and goes last.
    store::AddFavorite("aaa first by name", "http://aaa.example/");
    LoadFavorites();
    EXPECT_EQ(Names(), (std::vector<std::string>{"aardvark", "Alpha", "charlie", "bravo",
                                                 "aaa first by name"}));
    EXPECT_EQ(Favorites().back().sort_order, 5);
}

// A row of the edit table. changed is EditFavorite's return, and stored_name and stored_url are
// what entry 0 holds afterwards, which is Alpha's original values when the edit is refused.
struct EditCase {
    const char* label;
    std::string name;
    std::string url;
    bool changed;
    std::string stored_name;
    std::string stored_url;
};

class FavoriteEditTest : public FavoritesTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FavoriteEditTest, StoresTrimmedValuesOrNothing) {
    const EditCase& c = GetParam();
    AddThree();
    // Index 0 is Alpha, because AddThree leaves the list in name order.
    EXPECT_EQ(EditFavorite(0, c.name, c.url), c.changed);
    EXPECT_EQ(Favorites()[0].name, c.stored_name);
    EXPECT_EQ(Favorites()[0].url, c.stored_url);
    EXPECT_EQ(Said(),
              c.changed ? std::vector<std::string>{"Station updated"} : std::vector<std::string>{});
}

// Spaces and tabs are trimmed from both fields. A name that is empty after trimming, or an empty
// URL, rejects the whole edit: nothing is stored and nothing is announced.
INSTANTIATE_TEST_SUITE_P(Table, FavoriteEditTest,
                         ::testing::Values(EditCase{"Trimmed", " \tAble FM\t ", "  http://able/  ",
                                                    true, "Able FM", "http://able/"},
                                           EditCase{"EmptyName", " \t", "http://x/", false, "Alpha",
                                                    "http://a.example/"},
                                           EditCase{"EmptyUrl", "X", "", false, "Alpha",
                                                    "http://a.example/"}),
                         [](const auto& info) { return std::string(info.param.label); });

// selected is the index RemoveFavorite returns: the same place, or the new last index when the
// last entry was removed.
struct RemoveCase {
    const char* label;
    int index;
    int selected;
    std::vector<std::string> names;
};

class FavoriteRemoveTest : public FavoritesTest,
                           public ::testing::WithParamInterface<RemoveCase> {};

// Each case removes one entry from the three-entry list, with no confirmation step, and expects
// exactly one announcement.
TEST_P(FavoriteRemoveTest, RemovesWithoutAskingAndKeepsThePlace) {
    const RemoveCase& c = GetParam();
    AddThree();
    EXPECT_EQ(RemoveFavorite(c.index), c.selected);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(Said(), std::vector<std::string>{"Station removed"});
}

// Removing index 2 of 3 leaves two entries, so the returned place moves back to 1.
INSTANTIATE_TEST_SUITE_P(Table, FavoriteRemoveTest,
                         ::testing::Values(RemoveCase{"First", 0, 0, {"bravo", "charlie"}},
                                           RemoveCase{"Middle", 1, 1, {"Alpha", "charlie"}},
                                           RemoveCase{"Last", 2, 1, {"Alpha", "bravo"}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FavoritesTest, PlayingReplacesTheQueueWithTheUrl) {
    AddThree();
    // Two local files are queued first, to show that playing a favourite replaces the queue
    // instead of adding to it.
    playlist::ReplacePlaylist({"/music/a.mp3", "/music/b.mp3"});
    // Index 1 is bravo in the name-ordered list.
    PlayFavorite(1);
    EXPECT_EQ(playlist::Playlist().entries, std::vector<std::string>{"http://b.example/"});
    EXPECT_EQ(opened, std::vector<std::string>{"http://b.example/"});
    // An index outside the list opens nothing, so opened still holds the single earlier entry.
    PlayFavorite(7);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(FavoritesTest, CopyingTheUrlIsAnnouncedOnlyWhenTheClipboardTookIt) {
    AddThree();
    std::string clipboard;
    // The callback stands in for the clipboard, and its return value tells CopyFavoriteUrl whether
    // the copy was taken.
    CopyFavoriteUrl(2, [&](const std::string& text) {
        clipboard = text;
        return true;
    });
    EXPECT_EQ(clipboard, "http://c.example/");
    EXPECT_EQ(Said(), std::vector<std::string>{"URL copied"});
    // A refused copy is silent, with no failure message.
    CopyFavoriteUrl(0, [](const std::string&) { return false; });
    EXPECT_EQ(Said(), std::vector<std::string>{});
}

TEST_F(FavoritesTest, AddingAResultAnnouncesEachOutcome) {
    // An empty URL is reported and nothing is stored.
    AddResultToFavorites("Found FM", "");
    EXPECT_EQ(Said(), std::vector<std::string>{"Could not get stream URL"});
    AddResultToFavorites("Found FM", "http://found/");
    EXPECT_EQ(Said(), std::vector<std::string>{"Added to favorites"});
    // Names reads the loaded list without a LoadFavorites call, so adding a result also refreshes
    // that list.
    EXPECT_EQ(Names(), std::vector<std::string>{"Found FM"});
}

// ---- Command 113 ---------------------------------------------------------------------------

struct AddStreamCase {
    // A row of the add-stream table. queue is loaded and its first entry played before the
    // command, and an empty queue means nothing plays. asked holds the dialog prompts FakeUi
    // recorded, and favorites is the count after reloading.
    const char* label;
    std::vector<std::string> queue;
    std::optional<std::string> typed;  // the name given in the station dialog
    std::vector<std::string> said;
    std::vector<std::string> asked;
    size_t favorites;
};

class AddStreamTest : public FavoritesTest, public ::testing::WithParamInterface<AddStreamCase> {};

TEST_P(AddStreamTest, AnnouncesItsOutcome) {
    const AddStreamCase& c = GetParam();
    // The URL is stored in mixed case so the duplicate check can be seen to ignore case.
    store::AddFavorite("Known", "http://Known.Example/Live");
    if (!c.queue.empty()) {
        playlist::ReplacePlaylist(c.queue);
        // Playing entry 0 makes it the current stream that the command reads.
        playlist::PlayItem(0);
    }
    lumen::testing::FakeUi ui;
    ui.typed = c.typed;
    Switchboard switchboard;
    // The command goes through the registered radio routes, the same path the UI uses, with FakeUi
    // answering the name dialog.
    RegisterRadioRoutes(switchboard, ui);
    EXPECT_TRUE(switchboard.Command(cmd::kAddStreamToFavorites));
    EXPECT_EQ(Said(), c.said);
    EXPECT_EQ(ui.asked, c.asked);
    // Reloads from the database so the count shows what the command actually stored.
    LoadFavorites();
    EXPECT_EQ(Favorites().size(), c.favorites);
}

// http, https and ftp count as streams whatever the case of the scheme, while rtsp and local paths
// do not. A URL already in favourites is caught before the dialog opens. Cancelling the dialog
// stores nothing and says nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, AddStreamTest,
    ::testing::Values(AddStreamCase{"NoEntry", {}, "x", {"No stream playing"}, {}, 1},
                      AddStreamCase{"LocalFile", {"/music/a.mp3"}, "x", {"Not a stream"}, {}, 1},
                      AddStreamCase{
                          "RtspIsNotAStream", {"rtsp://host/live"}, "x", {"Not a stream"}, {}, 1},
                      AddStreamCase{"SameUrlOtherCase",
                                    {"HTTP://known.example/live"},
                                    "x",
                                    {"Stream already in favorites"},
                                    {},
                                    1},
                      AddStreamCase{"NewStream",
                                    {"https://new.example/stream"},
                                    "New FM",
                                    {"Station added"},
                                    {"addRadioStationDialog: https://new.example/stream"},
                                    2},
                      AddStreamCase{"FtpStream",
                                    {"FTP://files/radio.mp3"},
                                    "F",
                                    {"Station added"},
                                    {"addRadioStationDialog: FTP://files/radio.mp3"},
                                    2},
                      AddStreamCase{"DialogCancelled",
                                    {"http://new.example/stream"},
                                    std::nullopt,
                                    {},
                                    {"addRadioStationDialog: http://new.example/stream"},
                                    1}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Import and export ---------------------------------------------------------------------

struct ImportCase {
    // names and urls are the expected entries in file order, as both ImportFavorites and
    // ReadFavoritesFile should produce them.
    const char* label;
    const char* file_name;
    std::string content;
    std::vector<std::string> names;
    std::vector<std::string> urls;
};

class FavoriteImportTest : public FavoritesTest,
                           public ::testing::WithParamInterface<ImportCase> {};

TEST_P(FavoriteImportTest, ReadsTheStations) {
    const ImportCase& c = GetParam();
    const std::filesystem::path path = folder / c.file_name;
    lumen::testing::WriteFile(path, c.content);
    // The return is the number of stations stored, which should equal the number of entries read.
    const int count = ImportFavorites(path.string());
    EXPECT_EQ(count, static_cast<int>(c.names.size()));
    std::vector<std::string> names;
    std::vector<std::string> urls;
    for (const store::RadioFavorite& favorite : store::ListFavorites()) {
        names.push_back(favorite.name);
        urls.push_back(favorite.url);
    }
    // Stored with sort order 0, so the database lists them by name: compare as sets.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected_names = c.names;
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(names, expected_names);
    std::vector<std::string> read_names;
    std::vector<std::string> read_urls;
    // Reading the file without storing shows the parsed order, which the name-ordered database
    // listing cannot.
    for (const FavoriteEntry& entry : ReadFavoritesFile(path.string())) {
        read_names.push_back(entry.name);
        read_urls.push_back(entry.url);
    }
    EXPECT_EQ(read_names, c.names);
    EXPECT_EQ(read_urls, c.urls);
    // An empty import gets its own message instead of a zero count.
    const std::string announcement =
        c.names.empty() ? "No stations found to import"
                        : "Imported " + std::to_string(c.names.size()) + " stations";
    EXPECT_EQ(Said(), std::vector<std::string>{announcement});
}

// A byte-order mark, CRLF endings, blank lines and surrounding white space are tolerated, and
// extensions match in any case. A URL with no pending #EXTINF title is named by its URL.
// Single-byte names are converted into UTF-8. An rtsp line is skipped and drops the pending title,
// while an #EXTINF without a comma leaves it in place. In PLS, reading stops where File3 is
// missing, so File4 is never reached whatever NumberOfEntries says. The ftp entry is not stored.
INSTANTIATE_TEST_SUITE_P(
    Table, FavoriteImportTest,
    ::testing::Values(ImportCase{"M3uWithTitles",
                                 "a.m3u",
                                 "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,  One FM\r\nhttp://one/\r\n\r\n"
                                 "   HTTPS://two/live\t \r\n",
                                 {"One FM", "HTTPS://two/live"},
                                 {"http://one/", "HTTPS://two/live"}},
                      ImportCase{"Windows1252Name",
                                 "b.M3U",
                                 "#EXTINF:-1,Caf\xE9 Radio \x96 Paris\nhttp://cafe/\n",
                                 {"Caf\xC3\xA9 Radio \xE2\x80\x93 Paris"},
                                 {"http://cafe/"}},
                      ImportCase{"RtspClearsThePendingTitle",
                                 "c.m3u8",
                                 "#EXTINF:-1,Lost title\nrtsp://host/live\nhttp://after/\n",
                                 {"http://after/"},
                                 {"http://after/"}},
                      ImportCase{"ExtinfWithoutCommaKeepsTheTitle",
                                 "d.m3u",
                                 "#EXTINF:-1,Kept\n#EXTINF:no comma\n#comment\nhttp://kept/\n",
                                 {"Kept"},
                                 {"http://kept/"}},
                      ImportCase{"PlsStopsAtTheFirstGap",
                                 "e.pls",
                                 "[playlist]\nFile1=http://one/\nTitle1=One\nFile2=ftp://skipped/\n"
                                 "File4=http://four/\nTitle4=Four\nNumberOfEntries=3\n",
                                 {"One"},
                                 {"http://one/"}},
                      ImportCase{"PlsWithoutTitles",
                                 "f.PLS",
                                 "[Playlist]\nfile1=http://one/\nfile2=https://two/\n",
                                 {"http://one/", "https://two/"},
                                 {"http://one/", "https://two/"}},
                      ImportCase{"NothingToImport", "g.m3u", "/music/a.mp3\n#EXTM3U\n", {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// A missing file is not treated as an error: it is reported like an empty one and returns 0.
TEST_F(FavoritesTest, ImportingAMissingFileFindsNothing) {
    EXPECT_EQ(ImportFavorites((folder / "missing.m3u").string()), 0);
    EXPECT_EQ(Said(), std::vector<std::string>{"No stations found to import"});
}

// Import does no duplicate check, unlike the add-stream command, so the same name and URL are
// stored a second time.
TEST_F(FavoritesTest, ImportAddsStationsThatAreAlreadyFavorites) {
    store::AddFavorite("One FM", "http://one/");
    const std::filesystem::path path = folder / "again.m3u";
    lumen::testing::WriteFile(path, "#EXTINF:-1,One FM\nhttp://one/\n");
    EXPECT_EQ(ImportFavorites(path.string()), 1);
    EXPECT_EQ(store::ListFavorites().size(), 2u);
}

// Moves charlie above bravo so the list is ordered by hand, then gives Alpha a name with
// multi-byte UTF-8 characters to check they are written unchanged.
TEST_F(FavoritesTest, ExportThenImportReproducesTheList) {
    AddThree();
    MoveFavorite(2, -1);
    store::UpdateFavorite(Favorites()[0].id, "Alpha \xC3\xA9t\xC3\xA9", "http://a.example/");
    LoadFavorites();
    Said();
    const std::filesystem::path path = folder / "radio_favorites.m3u";
    // Export writes a byte-order mark, #EXTM3U and CRLF endings, with each station as an
    // #EXTINF:-1 title line followed by its URL, in list order.
    ASSERT_TRUE(ExportFavorites(path.string()));
    EXPECT_EQ(Said(), std::vector<std::string>{"Exported 3 stations"});
    EXPECT_EQ(
        lumen::testing::ReadFile(path),
        "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Alpha \xC3\xA9t\xC3\xA9\r\nhttp://a.example/\r\n"
        "#EXTINF:-1,charlie\r\nhttp://c.example/\r\n#EXTINF:-1,bravo\r\nhttp://b.example/\r\n");
    // Copied, because the import refreshes the loaded list that after refers to.
    const std::vector<store::RadioFavorite> before = Favorites();
    EXPECT_EQ(ImportFavorites(path.string()), 3);
    const std::vector<store::RadioFavorite>& after = Favorites();
    // Imported rows are numbered after the hand-ordered ones, so the three copies follow the
    // originals.
    ASSERT_EQ(after.size(), 6u);
    // The list was ordered by hand: the imported rows follow it, in file order.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after[3 + i].name, before[i].name);
        EXPECT_EQ(after[3 + i].url, before[i].url);
        // Each imported station is a new row with its own id, not merged with the original.
        EXPECT_NE(after[3 + i].id, before[i].id);
    }
}

// An empty list is refused with its own message.
TEST_F(FavoritesTest, ExportRefusesAnEmptyListAndAnUnwritableFile) {
    LoadFavorites();
    EXPECT_FALSE(ExportFavorites((folder / "none.m3u").string()));
    EXPECT_EQ(Said(), std::vector<std::string>{"No favorites to export"});
    AddThree();
    // The parent folders do not exist, so the write fails and its failure is announced.
    EXPECT_FALSE(ExportFavorites((folder / "no" / "such" / "folder.m3u").string()));
    EXPECT_EQ(Said(), std::vector<std::string>{"Failed to write file"});
}

}  // namespace
}  // namespace lumen::radio
