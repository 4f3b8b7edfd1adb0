/*
 * Subscribes the main window to the core's events at construction. Track, play state and playlist
 * changes refresh both the title and the status bar. Position, volume, recording and clock ticks
 * refresh only the status bar, and a stream title refreshes only the title. A shuffle change sets
 * the shuffle check from the event's value. All the subscriptions are kept in subscriptions_.
 */
#include "ui/window_refresh.h"

#include <type_traits>

#include "base/player_events.h"
#include "ui/main_window.h"

namespace lumen {

namespace {
// Lets a handler take the event or nothing: if constexpr picks the call at compile time, so a
// no-argument lambda such as `status` can serve any event type.
template <class Event, class F>
events::Subscription On(F action) {
    return events::Subscribe<Event>([action](const Event& event) {
        if constexpr (std::is_invocable_v<F&, const Event&>)
            action(event);
        else
            action();
    });
}
}  // namespace

WindowRefresh::WindowRefresh(MainWindow& window) {
    // The lambdas hold the window by reference, so the window must outlive these subscriptions.
    auto everything = [&window] {
        window.UpdateWindowTitle();
        window.UpdateStatusBar();
    };
    auto status = [&window] { window.UpdateStatusBar(); };
    subscriptions_.push_back(On<events::TrackChanged>(everything));
    subscriptions_.push_back(On<events::PlayStateChanged>(everything));
    subscriptions_.push_back(On<events::PlaylistChanged>(everything));
    subscriptions_.push_back(On<events::PositionChanged>(status));
    subscriptions_.push_back(On<events::VolumeChanged>(status));
    subscriptions_.push_back(On<events::RecordingChanged>(status));
    subscriptions_.push_back(On<events::ClockTick>(status));
    subscriptions_.push_back(
        On<events::StreamTitleChanged>([&window] { window.UpdateWindowTitle(); }));
    subscriptions_.push_back(On<events::ShuffleChanged>(
        [&window](const events::ShuffleChanged& changed) { window.SetShuffleCheck(changed.on); }));
}

}  // namespace lumen
