// The song history: every new stream title once, the newest 100 kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/database.h"
#include "store/database_test_util.h"

namespace lumen::store {
namespace {

// One row of the table: the titles handed to AddSong in order, and the titles ListSongs must then
// return. `label` becomes the name of the generated test.
struct SongCase {
    const char* label;
    std::vector<std::string> reported;
    std::vector<std::string> listed;  // newest first
};

class SongHistoryTest : public testing::DatabaseTest,
                        public ::testing::WithParamInterface<SongCase> {};

// Per the cases below, only a title equal to the one just before is dropped: "A", "B", "A" keeps
// all three while "A", "A" keeps one. The comparison is case-sensitive, and empty titles are not
// stored.
TEST_P(SongHistoryTest, StoresEachNewTitle) {
    Open();
    for (const std::string& title : GetParam().reported) AddSong(title);
    std::vector<std::string> titles;
    for (const SongHistoryEntry& song : ListSongs()) titles.push_back(song.title);
    EXPECT_EQ(titles, GetParam().listed);
}

// The name generator uses each label as the test name, so labels must be unique and valid as gtest
// names.
INSTANTIATE_TEST_SUITE_P(
    Table, SongHistoryTest,
    ::testing::Values(SongCase{"RepeatStoredOnce", {"A", "A"}, {"A"}},
                      SongCase{"ReturningTitleStoredAgain", {"A", "B", "A"}, {"A", "B", "A"}},
                      SongCase{"LetterCaseMatters", {"Song", "song"}, {"song", "Song"}},
                      SongCase{"EmptyIgnored", {"", "A", ""}, {"A"}}),
    [](const auto& info) { return std::string(info.param.label); });

using SongHistoryLimitTest = testing::DatabaseTest;

// One title over the limit: "Song 1", the oldest, must be dropped, leaving "Song 101" first down
// to "Song 2" last.
TEST_F(SongHistoryLimitTest, KeepsTheNewestHundred) {
    Open();
    for (int i = 1; i <= 101; ++i) AddSong("Song " + std::to_string(i));
    const std::vector<SongHistoryEntry> songs = ListSongs();
    ASSERT_EQ(songs.size(), 100u);
    EXPECT_EQ(songs.front().title, "Song 101");
    EXPECT_EQ(songs.back().title, "Song 2");
}

// A title added before Open must leave no trace once the database is open.
TEST_F(SongHistoryLimitTest, IgnoresTitlesWhileClosed) {
    AddSong("Nowhere");
    Open();
    EXPECT_TRUE(ListSongs().empty());
}

}  // namespace
}  // namespace lumen::store
