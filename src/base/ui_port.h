// How logic reaches the user: message boxes, questions, small input dialogs, file and folder
// choosers, the clipboard, and the main window's own operations. The Qt front end implements
// these; tests record them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumen {

enum class MessageIcon { kInformation, kWarning, kError };

struct PopupMenuItem {
    std::string text;
    int command = 0;
    bool checked = false;
    bool enabled = true;
    bool separator = false;              // a separator line; the other fields are not used
    std::vector<PopupMenuItem> submenu;  // a sub-menu named `text` when not empty
};

struct ClipboardData {
    std::vector<std::string> files;  // a copied file selection, as local paths
    std::string text;
};

// Where a pop-up menu opens.
enum class PopupPlace {
    kPointer,  // at the mouse pointer
    // At the pointer while it is over the main window, otherwise 20 pixels right of and 40
    // below the window's top-left corner (a menu opened by a key, the pointer elsewhere).
    kPointerOverWindow,
};

// The program's dialogs that logic opens by name.
enum class DialogId {
    kBookmarks,
    kPlaylistManager,
    kSongHistory,
    kGlobalHotkeys,
    kYouTube,
    kRadio,
    kScheduler,
    kPodcasts,
    kOptions,
    kLayoutAudit,  // the options dialog, measured unseen for texts that do not fit
};

class UiPort {
public:
    virtual ~UiPort() = default;
    // A message box owned by the program's active window (else the main window). `title` and
    // `text` are already in the interface language.
    virtual void ShowMessage(const std::string& title, const std::string& text,
                             MessageIcon icon) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
    // A dialog with one edit field under `label`, holding `initial` all selected; nullopt on
    // Cancel. `object_name` names the dialog (its control id).
    virtual std::optional<std::string> AskText(const std::string& object_name,
                                               const std::string& title, const std::string& label,
                                               const std::string& initial) = 0;
    // A read-only text window with the text selected; Enter or Escape closes it.
    virtual void ShowTextWindow(const std::string& caption, const std::string& text) = 0;
    // Open dialog; empty when cancelled. `filters` are "Name (*.a *.b)" entries.
    virtual std::vector<std::string> ChooseFilesToOpen(const std::string& title,
                                                       const std::vector<std::string>& filters,
                                                       bool multiple) = 0;
    virtual std::string ChooseFolder(const std::string& title) = 0;
    // A pop-up menu at `place`; the chosen command, or 0.
    virtual int ShowPopupMenu(const std::string& title, const std::vector<PopupMenuItem>& items,
                              PopupPlace place) = 0;
    // A pop-up menu at the pointer.
    int ShowPopupMenu(const std::string& title, const std::vector<PopupMenuItem>& items) {
        return ShowPopupMenu(title, items, PopupPlace::kPointer);
    }
    virtual ClipboardData ReadClipboard() = 0;
    // Runs one of the program's dialogs modally over the main window.
    virtual void OpenDialog(DialogId dialog) = 0;
    // The "Add Radio Station" dialog over the main window with `url` filled in; true when it
    // ended with OK, having stored the favourite itself.
    virtual bool AddRadioStation(const std::string& url) = 0;
};

// The main window as the switchboard's handlers see it. What it shows (status bar, title, the
// shuffle check) follows the events the core publishes; nothing here refreshes it.
class ShellWindow {
public:
    virtual ~ShellWindow() = default;
    virtual void HideToTray() = 0;
    virtual void RestoreFromTray() = 0;
    virtual bool IsWindowVisible() const = 0;
    virtual void ShowTrayMenu() = 0;
    virtual void RemoveTrayIcon() = 0;
    // Brings the window forward (restoring it from the tray or from minimised).
    virtual void BringToFront() = 0;
    // Ends the program through the exit sequence (closing the main window).
    virtual void CloseWindow() = 0;
};

}  // namespace lumen
