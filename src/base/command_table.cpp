/*
 * Keeps command rows in a map keyed by each row's first number, so a lookup takes the row with the
 * greatest first number not above the command and then checks that row's last. Add refuses any row
 * whose range overlaps one already present. Run and CanRun both go through Find and then Allowed,
 * which asks the conditions given to SetConditions. Run calls the observer before the flags are
 * checked, so a refused command is still seen by it.
 */
#include "base/command_table.h"

#include <iterator>

#include "base/log.h"

namespace lumen {

namespace {
// An unset question yields `otherwise`, which is how unset conditions count as satisfied.
bool Ask(const std::function<bool()>& question, bool otherwise) {
    return question ? question() : otherwise;
}
}  // namespace

bool CommandTable::Add(CommandRow row) {
    // A last below first is clamped, so a reversed range becomes a single command.
    if (row.last < row.first) row.last = row.first;
    for (const auto& [first, existing] : rows_)
        if (row.first <= existing.last && existing.first <= row.last) {
            LogFormat("COMMAND", "Command %d (%s) already belongs to %s", row.first, row.name,
                      existing.name);
            return false;
        }
    rows_.emplace(row.first, std::move(row));
    return true;
}

void CommandTable::Add(std::vector<CommandRow> rows) {
    for (CommandRow& row : rows) Add(std::move(row));
}

const CommandRow* CommandTable::Find(int command) const {
    // Example: rows starting at 240 (to 243) and 244, command 242: upper_bound gives 244, prev
    // gives 240, and 242 <= 243 matches.
    auto after = rows_.upper_bound(command);
    if (after == rows_.begin()) return nullptr;
    const CommandRow& row = std::prev(after)->second;
    return command <= row.last ? &row : nullptr;
}

std::string CommandTable::Name(int command) const {
    const CommandRow* row = Find(command);
    return row != nullptr ? row->name : "";
}

std::vector<const CommandRow*> CommandTable::List() const {
    std::vector<const CommandRow*> list;
    list.reserve(rows_.size());
    for (const auto& [first, row] : rows_) list.push_back(&row);
    return list;
}

bool CommandTable::Allowed(const CommandRow& row, bool speak) const {
    if ((row.flags & kVideoOnly) && !Ask(conditions_.is_video, true)) return false;
    if ((row.flags & kNeedsStream) && !Ask(conditions_.has_stream, true)) return false;
    if ((row.flags & kRefusedOnLive) && Ask(conditions_.is_live, false)) {
        if (speak && row.refusal != nullptr && conditions_.refuse) conditions_.refuse(row.refusal);
        return false;
    }
    return true;
}

bool CommandTable::CanRun(int command) const {
    const CommandRow* row = Find(command);
    return row != nullptr && row->handler && Allowed(*row, false);
}

bool CommandTable::Run(int command, intptr_t lparam) {
    const CommandRow* row = Find(command);
    if (row == nullptr || !row->handler) return false;
    if (observer_) observer_(command);
    // A refused command still counts as handled: returning true keeps callers from treating it as
    // an unknown number.
    if (!Allowed(*row, true)) return true;
    // Copy: a handler may add rows while it runs.
    CommandHandler handler = row->handler;
    handler(CommandCall{command, command - row->first, lparam});
    return true;
}

void CommandTable::SetConditions(CommandConditions conditions) {
    conditions_ = std::move(conditions);
}

void CommandTable::SetObserver(std::function<void(int command)> observer) {
    observer_ = std::move(observer);
}

}  // namespace lumen
