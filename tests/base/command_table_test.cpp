/*
 * Tests CommandTable, which maps single command numbers or number ranges to handlers. Each row's
 * flags are weighed against condition callbacks for stream, live and video. A refusal is reported
 * through a key callback, and a table without conditions passes every flag. The fixture builds one
 * table whose conditions read three member bools at call time, so each case sets them before
 * asking. Handlers record what ran as text, so the tests compare strings.
 */
#include "base/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumen {
namespace {

// A table with a single command, a range, and one row per flag, recording what ran.
class CommandTableTest : public ::testing::Test {
protected:
    // record(what) makes a handler that logs "what command/index/lparam". For a range the index is
    // the offset from its first number, so 27 in 20-29 gives 7. Plain rows give 0.
    void SetUp() override {
        auto record = [this](const char* what) {
            return [this, what](const CommandCall& call) {
                ran.push_back(std::string(what) + " " + std::to_string(call.command) + "/" +
                              std::to_string(call.index) + "/" + std::to_string(call.lparam));
            };
        };
        // Row 32 carries both kNeedsStream and kRefusedOnLive plus the refusal key "Refused". Row
        // 33 shows that a handler may take no CommandCall at all.
        table.Add({
            MakeCommand(10, "Plain", record("plain")),
            MakeCommandRange(20, 29, "Range", record("range")),
            MakeCommand(30, "Needs Stream", kNeedsStream, record("stream")),
            MakeCommand(31, "Video Only", kVideoOnly, record("video")),
            MakeCommand(32, "Not Live", kNeedsStream | kRefusedOnLive, "Refused", record("live")),
            MakeCommand(33, "No Handler Argument", [this] { ran.push_back("bare"); }),
        });
        // Conditions come in the order stream, live, video, then the refusal sink. The lambdas
        // read the fixture's bools at each check rather than copying them now.
        table.SetConditions({[this] { return stream; }, [this] { return live; },
                             [this] { return video; },
                             [this](const char* key) { refused.push_back(key); }});
    }

    CommandTable table;
    std::vector<std::string> ran;
    std::vector<std::string> refused;
    bool stream = false;
    bool live = false;
    bool video = false;
};

// Run returns whether the number belongs to a row. Gaps between rows (11, 19) and numbers outside
// all rows (0, 9, 34, 65535) return false and call nothing.
TEST_F(CommandTableTest, RowsAndRangesRunTheirHandlers) {
    struct Case {
        int command;
        intptr_t lparam;
        bool known;
        const char* ran;
    };
    const Case cases[] = {
        {10, 0, true, "plain 10/0/0"}, {10, 1, true, "plain 10/0/1"}, {20, 0, true, "range 20/0/0"},
        {27, 5, true, "range 27/7/5"}, {29, 0, true, "range 29/9/0"}, {33, 0, true, "bare"},
        {9, 0, false, nullptr},        {11, 0, false, nullptr},       {19, 0, false, nullptr},
        {34, 0, false, nullptr},       {0, 0, false, nullptr},        {65535, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        ran.clear();
        EXPECT_EQ(table.Run(c.command, c.lparam), c.known) << c.command;
        if (c.ran != nullptr)
            EXPECT_EQ(ran, std::vector<std::string>{c.ran}) << c.command;
        else
            EXPECT_TRUE(ran.empty()) << c.command;
    }
}

// CanRun only asks and never speaks. Run on a known number returns true even when it refuses. Row
// 32 with no stream fails silently, so the stream check comes before the live check. Only a live
// stream makes it speak "Refused".
TEST_F(CommandTableTest, FlagsDecideWhetherACommandActsNow) {
    struct Case {
        const char* name;
        bool stream, live, video;
        int command;
        bool acts;
        const char* refusal;  // spoken instead, or nullptr
    };
    const Case cases[] = {
        {"plain always acts", false, false, false, 10, true, nullptr},
        {"no stream", false, false, false, 30, false, nullptr},
        {"a stream", true, false, false, 30, true, nullptr},
        {"audio is not video", true, false, false, 31, false, nullptr},
        {"video", true, false, true, 31, true, nullptr},
        {"not live, no stream: silent", false, false, false, 32, false, nullptr},
        {"live is refused aloud", true, true, false, 32, false, "Refused"},
        {"a file plays on", true, false, false, 32, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream = c.stream;
        live = c.live;
        video = c.video;
        ran.clear();
        refused.clear();
        EXPECT_EQ(table.CanRun(c.command), c.acts);
        EXPECT_TRUE(refused.empty()) << "asking never speaks";
        EXPECT_TRUE(table.Run(c.command)) << "a known command is handled even when it refuses";
        EXPECT_EQ(ran.size(), c.acts ? 1u : 0u);
        EXPECT_EQ(refused,
                  c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    }
}

// A table that never got SetConditions treats every flag as satisfied, so a row carrying all three
// flags still runs.
TEST_F(CommandTableTest, WithoutConditionsEveryFlagIsSatisfied) {
    CommandTable bare;
    bool ran_it = false;
    bare.Add(MakeCommand(5, "All Flags", kNeedsStream | kVideoOnly | kRefusedOnLive,
                         [&ran_it] { ran_it = true; }));
    EXPECT_TRUE(bare.CanRun(5));
    EXPECT_TRUE(bare.Run(5));
    EXPECT_TRUE(ran_it);
}

// A new row may not share any number with an existing row. Even a shared endpoint conflicts: 5-10
// touches 10, and 29-40 touches 29. A range that fits the gap, 11-19, is accepted. An unknown
// number has an empty name.
TEST_F(CommandTableTest, ANumberBelongsToOneRowOnly) {
    EXPECT_FALSE(table.Add(MakeCommand(10, "Again", [] {})));
    EXPECT_FALSE(table.Add(MakeCommand(25, "Inside A Range", [] {})));
    EXPECT_FALSE(table.Add(MakeCommandRange(5, 10, "Overlapping", [] {})));
    EXPECT_FALSE(table.Add(MakeCommandRange(29, 40, "Overlapping", [] {})));
    EXPECT_TRUE(table.Add(MakeCommandRange(11, 19, "Between", [] {})));
    EXPECT_EQ(table.Name(10), "Plain");
    EXPECT_EQ(table.Name(25), "Range");
    EXPECT_EQ(table.Name(15), "Between");
    EXPECT_EQ(table.Name(99), "");
}

// Rows are listed by first number, with flags as integers. Row 30 shows kNeedsStream is 1 and row
// 31 shows kVideoOnly is 4. Row 32's 3 then leaves 2 for kRefusedOnLive.
TEST_F(CommandTableTest, ListingByNumberWithNamesAndFlags) {
    std::vector<std::string> listed;
    for (const CommandRow* row : table.List())
        listed.push_back(std::to_string(row->first) + "-" + std::to_string(row->last) + " " +
                         row->name + " " + std::to_string(row->flags));
    EXPECT_EQ(listed,
              (std::vector<std::string>{"10-10 Plain 0", "20-29 Range 0", "30-30 Needs Stream 1",
                                        "31-31 Video Only 4", "32-32 Not Live 3",
                                        "33-33 No Handler Argument 0"}));
    // Find returns the row whose range holds the number, so 24 yields the 20-29 row.
    ASSERT_NE(table.Find(24), nullptr);
    EXPECT_EQ(table.Find(24)->first, 20);
    EXPECT_EQ(table.Find(34), nullptr);
}

// The observer hears every known command before its handler runs, even one its flags refuse. An
// unknown number is never observed.
TEST_F(CommandTableTest, TheObserverSeesKnownCommandsBeforeTheyRun) {
    std::vector<int> seen;
    table.SetObserver([&seen, this](int command) {
        seen.push_back(command);
        EXPECT_TRUE(ran.empty()) << "before the handler";
    });
    table.Run(10);
    // Clearing is needed because "plain" is still recorded from command 10; without it, the
    // observer's check fails when 30 is seen.
    ran.clear();
    table.Run(30);  // refused for want of a stream: still seen
    table.Run(77);  // unknown: not seen
    EXPECT_EQ(seen, (std::vector<int>{10, 30}));
}

// A handler may add rows to the table while Run is still inside it. The new row answers at once on
// the next Run.
TEST_F(CommandTableTest, AHandlerMayAddRowsWhileItRuns) {
    table.Add(MakeCommand(40, "Adds", [this] {
        table.Add(MakeCommand(41, "Added", [this] { ran.push_back("added"); }));
    }));
    EXPECT_TRUE(table.Run(40));
    EXPECT_TRUE(table.Run(41));
    EXPECT_EQ(ran, std::vector<std::string>{"added"});
}

}  // namespace
}  // namespace lumen
