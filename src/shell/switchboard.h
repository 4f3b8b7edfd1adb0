// The program's switchboard: every menu item, key, tray item, hotkey and callback arrives here
// as a command number or a posted message and is routed to its owner: commands through the
// command table, messages and timers through their own handlers. Qt-free; the front end feeds
// it and tests drive it directly.
#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/command_table.h"

namespace lumen {

struct PostedMessage {
    int message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    std::any payload;  // owned record; becomes the handler's
};

class Switchboard {
public:
    using MessageHandler = std::function<void(PostedMessage&)>;

    // Where every command number is looked up.
    CommandTable& commands() { return commands_; }
    const CommandTable& commands() const { return commands_; }

    // Messages and timers. A later registration for the same number replaces the earlier one.
    void OnMessage(int message, MessageHandler handler);
    void OnTimer(int timer_id, std::function<void()> handler);

    // Main thread. Unknown numbers are ignored (false).
    bool Command(int command, intptr_t lparam = 0);
    bool Message(PostedMessage message);
    bool Timer(int timer_id);

    // Any thread: queue a command or message for the main thread and wake it.
    void PostCommand(int command, intptr_t lparam = 0);
    void PostMessage(int message, uintptr_t wparam = 0, intptr_t lparam = 0, std::any payload = {});
    // Called (from the posting thread) after every post; the front end wakes its loop here.
    void SetWaker(std::function<void()> waker);
    // Main thread: handle everything posted so far, in order.
    void ProcessPosted();

    // The exit sequence: steps run in the order added, once, whatever ends the program.
    void AddExitStep(std::string name, std::function<void()> step);
    // Runs the sequence unless it already ran; true when it ran now.
    bool RunExitSequence();
    bool Exited() const { return exited_; }

private:
    CommandTable commands_;
    std::map<int, MessageHandler> messages_;
    std::map<int, std::function<void()>> timers_;

    mutable std::mutex post_lock_;
    std::deque<PostedMessage> posted_;
    std::function<void()> waker_;

    std::vector<std::pair<std::string, std::function<void()>>> exit_steps_;
    bool exited_ = false;
};

}  // namespace lumen
