// The command table: the one place that maps command numbers to what they do. Each module adds
// its rows (a command or a range of them, a name, flags, a handler); menus, keys, the tray,
// hotkeys, MPRIS and the scheduler run commands by number through it and list them by name.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumen {

// What a command needs before it acts. The table checks these itself, so a key, a menu item,
// a hotkey and a scheduled event all get the same answer.
enum CommandFlag : unsigned {
    kNoCommandFlags = 0,
    kNeedsStream = 1u << 0,    // does nothing while no stream is open
    kRefusedOnLive = 1u << 1,  // a live stream refuses it: the row's refusal is spoken
    kVideoOnly = 1u << 2,      // does nothing unless the current media is a video
};

struct CommandCall {
    int command = 0;
    int index = 0;  // command - first command of the row; 0 for a single command
    intptr_t lparam = 0;
};

using CommandHandler = std::function<void(const CommandCall&)>;

struct CommandRow {
    int first = 0;
    int last = 0;           // first for a single command
    const char* name = "";  // English, untranslated (hotkey lists, MPRIS, the scheduler)
    unsigned flags = kNoCommandFlags;
    CommandHandler handler;
    const char* refusal = nullptr;  // text key spoken when kRefusedOnLive refuses
};

// A handler may take the call or nothing.
template <class F>
CommandHandler ToCommandHandler(F handler) {
    if constexpr (std::is_invocable_v<F&, const CommandCall&>)
        return CommandHandler(std::move(handler));
    else
        return [handler = std::move(handler)](const CommandCall&) { handler(); };
}

// One command; flags (and the refusal spoken when a live stream refuses it) come before the
// handler.
template <class F>
CommandRow MakeCommand(int command, const char* name, unsigned flags, const char* refusal,
                       F handler) {
    return CommandRow{command, command, name, flags, ToCommandHandler(std::move(handler)), refusal};
}
template <class F>
CommandRow MakeCommand(int command, const char* name, unsigned flags, F handler) {
    return MakeCommand(command, name, flags, nullptr, std::move(handler));
}
template <class F>
CommandRow MakeCommand(int command, const char* name, F handler) {
    return MakeCommand(command, name, kNoCommandFlags, nullptr, std::move(handler));
}

// Commands first..last; the handler reads the index from the call.
template <class F>
CommandRow MakeCommandRange(int first, int last, const char* name, unsigned flags, F handler) {
    return CommandRow{first, last, name, flags, ToCommandHandler(std::move(handler)), nullptr};
}
template <class F>
CommandRow MakeCommandRange(int first, int last, const char* name, F handler) {
    return MakeCommandRange(first, last, name, kNoCommandFlags, std::move(handler));
}

// How the table learns the state its flags ask about. Unset questions count as satisfied.
struct CommandConditions {
    std::function<bool()> has_stream;
    std::function<bool()> is_live;
    std::function<bool()> is_video;
    std::function<void(const char* text_key)> refuse;  // speaks a refusal
};

class CommandTable {
public:
    // Adds a row. A number that already has a row is a programming error: the row is not
    // added, the fault is logged, and false is returned.
    bool Add(CommandRow row);
    void Add(std::vector<CommandRow> rows);

    // The row of `command`, or nullptr.
    const CommandRow* Find(int command) const;
    // The row's name, "" for an unknown number.
    std::string Name(int command) const;
    // Every row, by number.
    std::vector<const CommandRow*> List() const;

    // Known, and its flags let it act now.
    bool CanRun(int command) const;
    // Runs `command` (flags first). False when no row has it: unknown numbers are ignored.
    bool Run(int command, intptr_t lparam = 0);

    void SetConditions(CommandConditions conditions);
    // Called with every known command before it runs (tests watch commands go by).
    void SetObserver(std::function<void(int command)> observer);

private:
    // Whether the flags of `row` let it act now; with `speak`, a refusal is spoken.
    bool Allowed(const CommandRow& row, bool speak) const;

    std::map<int, CommandRow> rows_;  // by first command
    CommandConditions conditions_;
    std::function<void(int)> observer_;
};

}  // namespace lumen
