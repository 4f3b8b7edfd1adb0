/*
 * Routes command numbers, posted messages and timer ids to their registered handlers, and runs the
 * exit steps. Posts may come from any thread: messages go into a locked queue, and the waker is
 * called after the lock is released. ProcessPosted, on the main thread, drains that queue in order
 * through Message, which sends kCommand messages on to the command table. Once the exit sequence
 * has run, the rest of the batch is dropped.
 */
#include "shell/switchboard.h"

#include <utility>

#include "base/command_ids.h"

namespace lumen {

void Switchboard::OnMessage(int message, MessageHandler handler) {
    messages_[message] = std::move(handler);
}

void Switchboard::OnTimer(int timer_id, std::function<void()> handler) {
    timers_[timer_id] = std::move(handler);
}

bool Switchboard::Command(int command, intptr_t lparam) {
    return commands_.Run(command, lparam);
}

bool Switchboard::Message(PostedMessage message) {
    if (message.message == msg::kCommand)
        return Command(static_cast<int>(message.wparam & 0xFFFF), message.lparam);
    auto found = messages_.find(message.message);
    if (found == messages_.end() || !found->second) return false;
    // The handler is copied before the call, so a handler that re-registers its own message does
    // not destroy the function while it runs.
    MessageHandler handler = found->second;
    handler(message);
    return true;
}

bool Switchboard::Timer(int timer_id) {
    auto found = timers_.find(timer_id);
    if (found == timers_.end() || !found->second) return false;
    auto handler = found->second;
    handler();
    return true;
}

void Switchboard::PostCommand(int command, intptr_t lparam) {
    PostMessage(msg::kCommand, static_cast<uintptr_t>(command), lparam);
}

void Switchboard::PostMessage(int message, uintptr_t wparam, intptr_t lparam, std::any payload) {
    std::function<void()> waker;
    {
        std::lock_guard guard(post_lock_);
        posted_.push_back(PostedMessage{message, wparam, lparam, std::move(payload)});
        // The waker is copied under the lock and called outside it. A waker that posts again or
        // calls SetWaker therefore does not block on post_lock_.
        waker = waker_;
    }
    if (waker) waker();
}

void Switchboard::SetWaker(std::function<void()> waker) {
    std::lock_guard guard(post_lock_);
    waker_ = std::move(waker);
}

void Switchboard::ProcessPosted() {
    // Take the whole batch at once so handlers can post again without being re-entered here.
    std::deque<PostedMessage> batch;
    {
        std::lock_guard guard(post_lock_);
        batch.swap(posted_);
    }
    for (PostedMessage& message : batch) {
        if (exited_) return;  // nothing runs after the exit sequence
        Message(std::move(message));
    }
}

void Switchboard::AddExitStep(std::string name, std::function<void()> step) {
    exit_steps_.emplace_back(std::move(name), std::move(step));
}

bool Switchboard::RunExitSequence() {
    // A second call returns false without running any step.
    if (exited_) return false;
    exited_ = true;
    for (auto& [name, step] : exit_steps_)
        if (step) step();
    return true;
}

}  // namespace lumen
