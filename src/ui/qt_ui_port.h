// Message boxes, questions and file choosers with Qt, owned by the program's active window.
#pragma once

#include <QWidget>
#include <functional>

#include "base/ui_port.h"

namespace lumen {

class QtUiPort : public UiPort {
public:
    explicit QtUiPort(QWidget* main_window) : main_window_(main_window) {}
    void ShowMessage(const std::string& title, const std::string& text, MessageIcon icon) override;
    bool AskYesNo(const std::string& title, const std::string& text) override;
    std::optional<std::string> AskText(const std::string& object_name, const std::string& title,
                                       const std::string& label,
                                       const std::string& initial) override;
    void ShowTextWindow(const std::string& caption, const std::string& text) override;
    using UiPort::ShowPopupMenu;
    int ShowPopupMenu(const std::string& title, const std::vector<PopupMenuItem>& items,
                      PopupPlace place) override;
    ClipboardData ReadClipboard() override;
    void OpenDialog(DialogId dialog) override;
    bool AddRadioStation(const std::string& url) override;
    // Opens the Global Hotkeys window (set by whoever owns the hotkeys).
    std::function<void()> show_global_hotkeys;
    // Opens the YouTube window (set by whoever owns the YouTube playback).
    std::function<void()> show_youtube;
    // The options dialog and the layout audit, which need the desktop integration's hotkeys.
    std::function<void()> show_options;
    std::function<void()> run_layout_audit;
    std::vector<std::string> ChooseFilesToOpen(const std::string& title,
                                               const std::vector<std::string>& filters,
                                               bool multiple) override;
    std::string ChooseFolder(const std::string& title) override;

    // Where a menu opened at `place` shows, in screen coordinates.
    QPoint PopupPosition(PopupPlace place) const;

private:
    QWidget* Owner() const;
    QWidget* main_window_;
};

}  // namespace lumen
