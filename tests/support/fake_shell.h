// Test doubles for the main window, its timers and the UI port: they record what they are
// asked to do.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/timer_port.h"
#include "base/ui_port.h"
#include "store/database.h"

namespace lumen::testing {

// Holds only the timers currently running, keyed by id. Nothing here ever fires, so a test reads
// `active` to see what was started and how.
class FakeTimers : public TimerPort {
public:
    // Starting an id that is already running overwrites its interval and single-shot flag; no
    // second entry is added.
    void StartTimer(int id, int interval_ms, bool single_shot) override {
        active[id] = {interval_ms, single_shot};
    }
    // Stopping an id that is not running does nothing.
    void StopTimer(int id) override { active.erase(id); }
    bool IsTimerActive(int id) const override { return active.count(id) > 0; }
    struct Timer {
        int interval_ms;
        bool single_shot;
    };
    std::map<int, Timer> active;
};

// Each call is logged by name in order. Only HideToTray and RestoreFromTray change `visible`,
// which starts true and is what IsWindowVisible reports.
class FakeShell : public ShellWindow {
public:
    // The comma operator logs the call and sets the flag in one statement.
    void HideToTray() override { calls.push_back("HideToTray"), visible = false; }
    void RestoreFromTray() override { calls.push_back("RestoreFromTray"), visible = true; }
    bool IsWindowVisible() const override { return visible; }
    void ShowTrayMenu() override { calls.push_back("ShowTrayMenu"); }
    void RemoveTrayIcon() override { calls.push_back("RemoveTrayIcon"); }
    void BringToFront() override { calls.push_back("BringToFront"); }
    void CloseWindow() override { calls.push_back("CloseWindow"); }
    std::vector<std::string> calls;
    bool visible = true;
};

// Scripted answers: a test sets `answer`, `typed`, `files_to_open`, `folder`, `menu_choice` and
// `clipboard` beforehand. Messages, text prompts, text windows, menus and dialogs are logged for
// later checks.
class FakeUi : public UiPort {
public:
    // Logged as "title: text"; the icon is dropped.
    void ShowMessage(const std::string& title, const std::string& text, MessageIcon) override {
        messages.push_back(title + ": " + text);
    }
    bool AskYesNo(const std::string&, const std::string&) override { return answer; }
    // Logs "object name: initial text" and returns `typed` as it stands, so an unset `typed` gives
    // an empty optional.
    std::optional<std::string> AskText(const std::string& object_name, const std::string&,
                                       const std::string&, const std::string& initial) override {
        asked.push_back(object_name + ": " + initial);
        return typed;
    }
    void ShowTextWindow(const std::string& caption, const std::string& text) override {
        windows.push_back(caption + ": " + text);
    }
    std::vector<std::string> ChooseFilesToOpen(const std::string&, const std::vector<std::string>&,
                                               bool) override {
        return files_to_open;
    }
    std::string ChooseFolder(const std::string&) override { return folder; }
    using UiPort::ShowPopupMenu;
    // The using-declaration above keeps the base class's other ShowPopupMenu overloads visible,
    // which this override would otherwise hide. Title, items and place go into three parallel
    // vectors, one entry per menu at the same index.
    int ShowPopupMenu(const std::string& title, const std::vector<PopupMenuItem>& items,
                      PopupPlace place) override {
        menu_titles.push_back(title);
        menus.push_back(items);
        menu_places.push_back(place);
        return menu_choice;
    }
    ClipboardData ReadClipboard() override { return clipboard; }
    void OpenDialog(DialogId dialog) override { dialogs.push_back(dialog); }
    // Stores the station under the `typed` name, as the dialog would on OK.
    bool AddRadioStation(const std::string& url) override {
        asked.push_back("addRadioStationDialog: " + url);
        // With `typed` empty it returns false without touching the store; otherwise true only when
        // AddFavorite returns a non-negative result.
        return typed && store::AddFavorite(*typed, url) >= 0;
    }
    std::vector<DialogId> dialogs;
    std::vector<std::string> messages;
    std::vector<std::string> asked;
    std::vector<std::string> windows;
    std::vector<std::string> menu_titles;
    std::vector<std::vector<PopupMenuItem>> menus;
    std::vector<PopupPlace> menu_places;
    // Empty by default, so AskText gives nothing and AddRadioStation stores nothing.
    std::optional<std::string> typed;
    std::vector<std::string> files_to_open;
    std::string folder;
    int menu_choice = 0;
    ClipboardData clipboard;
    bool answer = false;
};

}  // namespace lumen::testing
