/*
 * Tests the typed event hub. Subscribe<T> returns a Subscription that keeps a listener attached,
 * and Publish calls every listener of that exact type in the order it subscribed. A listener ends
 * when its Subscription is destroyed, cancelled or overwritten, but not when moved from. Listeners
 * may cancel or add subscriptions during a publish.
 */
#include "base/event_hub.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumen::events {
namespace {

// The value field lets the first test tell which publish a listener heard.
struct Ping {
    int value = 0;
};
struct Pong {};

TEST(EventHubTest, ListenersOfATypeHearItsEventsInOrder) {
    std::vector<std::string> heard;
    Subscription first =
        Subscribe<Ping>([&](const Ping& p) { heard.push_back("a" + std::to_string(p.value)); });
    Subscription second =
        Subscribe<Ping>([&](const Ping& p) { heard.push_back("b" + std::to_string(p.value)); });
    Subscription other = Subscribe<Pong>([&](const Pong&) { heard.push_back("pong"); });
    Publish(Ping{1});
    Publish(Pong{});
    Publish(Ping{2});
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "pong", "a2", "b2"}));
}

// Each part of this test builds on the count left by the one before it: 1, then 11, then 111.
TEST(EventHubTest, ASubscriptionEndsWhenDestroyedCancelledOrReplaced) {
    int heard = 0;
    {
        Subscription scoped = Subscribe<Ping>([&](const Ping&) { ++heard; });
        Publish(Ping{});
    }
    Publish(Ping{});
    EXPECT_EQ(heard, 1);

    Subscription cancelled = Subscribe<Ping>([&](const Ping&) { ++heard; });
    cancelled.Cancel();
    cancelled.Cancel();  // twice is harmless
    Publish(Ping{});
    EXPECT_EQ(heard, 1);

    Subscription moved = Subscribe<Ping>([&](const Ping&) { heard += 10; });
    Subscription taker = std::move(moved);
    Publish(Ping{});
    EXPECT_EQ(heard, 11) << "the moved-from subscription does not cancel";
    taker = Subscribe<Ping>([&](const Ping&) { heard += 100; });
    Publish(Ping{});
    EXPECT_EQ(heard, 111) << "replacing a subscription ends the old one";
}

// Within one publish, a listener cancelled by an earlier one is skipped, and one added is not
// called until the next publish. The `if (!late)` guard keeps the second publish from adding a
// second "late" listener.
TEST(EventHubTest, ListenersMaySubscribeAndCancelWhilePublished) {
    std::vector<std::string> heard;
    std::optional<Subscription> second;
    std::optional<Subscription> late;
    Subscription first = Subscribe<Ping>([&](const Ping&) {
        heard.push_back("first");
        second.reset();  // cancelled before its turn: not called this time
        if (!late) late = Subscribe<Ping>([&](const Ping&) { heard.push_back("late"); });
    });
    second = Subscribe<Ping>([&](const Ping&) { heard.push_back("second"); });
    Publish(Ping{});
    EXPECT_EQ(heard, std::vector<std::string>{"first"}) << "a listener added meanwhile waits";
    heard.clear();
    Publish(Ping{});
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "late"}));
}

}  // namespace
}  // namespace lumen::events
