// Listens to every event the core publishes and keeps their names, in order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/event_hub.h"
#include "base/player_events.h"

namespace lumen::testing {

// Subscribes to ten event types when constructed and turns each arriving event into a text name.
// Names come in arrival order until Take empties them.
class EventRecorder {
public:
    EventRecorder() {
        Listen<events::TrackChanged>([](const auto&) { return "TrackChanged"; });
        Listen<events::PlayStateChanged>([](const auto&) { return "PlayStateChanged"; });
        Listen<events::PositionChanged>([](const auto&) { return "PositionChanged"; });
        Listen<events::VolumeChanged>([](const auto&) { return "VolumeChanged"; });
        // Events that carry a value put it into the name, e.g. an index of 3 gives
        // "CurrentItemChanged 3".
        Listen<events::RecordingChanged>([](const events::RecordingChanged& e) {
            return e.recording ? "RecordingChanged on" : "RecordingChanged off";
        });
        Listen<events::StreamTitleChanged>([](const auto&) { return "StreamTitleChanged"; });
        Listen<events::PlaylistChanged>([](const auto&) { return "PlaylistChanged"; });
        Listen<events::CurrentItemChanged>([](const events::CurrentItemChanged& e) {
            return "CurrentItemChanged " + std::to_string(e.index);
        });
        Listen<events::ShuffleChanged>([](const events::ShuffleChanged& e) {
            return e.on ? "ShuffleChanged on" : "ShuffleChanged off";
        });
        Listen<events::ClockTick>([](const auto&) { return "ClockTick"; });
    }
    // What arrived since the last call.
    std::vector<std::string> Take() { return std::exchange(heard_, {}); }

private:
    // The result of `name` is wrapped in std::string, so a naming lambda may return a string
    // literal or a std::string.
    template <class Event, class Name>
    void Listen(Name name) {
        // The handler captures `this` and writes into this object's `heard_`. `subscriptions_` is
        // declared after `heard_`, so it is destroyed first.
        subscriptions_.push_back(events::Subscribe<Event>(
            [this, name](const Event& event) { heard_.push_back(std::string(name(event))); }));
    }
    // Cleared by Take, which hands the old contents back.
    std::vector<std::string> heard_;
    std::vector<events::Subscription> subscriptions_;
};

}  // namespace lumen::testing
