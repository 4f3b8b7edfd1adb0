// Publish and subscribe, one list of listeners per event type. The core publishes what changed
// (player_events.h); the front end subscribes. Main thread only: a worker thread posts to the
// switchboard, and the handler there publishes.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lumen::events {

// Ends a subscription when destroyed (or cancelled). Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Cancel(); }

    void Cancel() {
        if (auto cancel = std::exchange(cancel_, {})) cancel();
    }

private:
    std::function<void()> cancel_;
};

namespace detail {

template <class Event>
struct Listener {
    std::function<void(const Event&)> call;
    bool active = true;
};

template <class Event>
std::vector<std::shared_ptr<Listener<Event>>>& ListenersOf() {
    // Never destroyed: subscriptions held by other statics may end after it would have been.
    static auto* listeners = new std::vector<std::shared_ptr<Listener<Event>>>();
    return *listeners;
}

}  // namespace detail

template <class Event>
[[nodiscard]] Subscription Subscribe(std::function<void(const Event&)> call) {
    auto listener = std::make_shared<detail::Listener<Event>>();
    listener->call = std::move(call);
    detail::ListenersOf<Event>().push_back(listener);
    return Subscription([listener] {
        listener->active = false;
        std::erase(detail::ListenersOf<Event>(), listener);
    });
}

// Calls every listener of the event's type, in subscription order. A listener may subscribe
// or cancel while it runs; one cancelled meanwhile is not called.
template <class Event>
void Publish(const Event& event) {
    const auto listeners = detail::ListenersOf<Event>();
    for (const auto& listener : listeners)
        if (listener->active) listener->call(event);
}

}  // namespace lumen::events
