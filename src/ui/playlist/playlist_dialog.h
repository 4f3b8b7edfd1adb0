// The playlist manager (Ctrl+P): the live queue as a list. Alt+Up/Down move the selection,
// Delete removes it, Enter plays the focused line, Ctrl+V pastes, Escape closes; Save... writes
// the queue as M3U.
#pragma once

#include <functional>
#include <string>

#include "ui/kit/dialog.h"

class QPushButton;

namespace lumen {
class UiPort;
}

namespace lumen::kit {
class ListBox;
}

namespace lumen::playlist {

class PlaylistDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit PlaylistDialog(UiPort& ui, QWidget* parent = nullptr);
    ~PlaylistDialog() override;

    kit::ListBox* List() const { return list_; }
    QPushButton* SaveButton() const { return save_; }
    // Replaces the save file dialog (tests): returns the chosen path, empty for Cancel.
    void SetSaveFileChooser(std::function<std::string()> chooser) {
        choose_save_file_ = std::move(chooser);
    }

protected:
    bool event(QEvent* event) override;

private:
    void PlayLine(int row);
    bool RemoveSelected();
    bool MoveSelected(bool up);
    bool Paste();
    void Save();
    std::string ChooseSaveFile();
    void FollowPlayback();

    UiPort& ui_;
    kit::ListBox* list_ = nullptr;
    QPushButton* save_ = nullptr;
    std::function<std::string()> choose_save_file_;
};

// Command 111: runs the manager modally over `parent`.
void ShowPlaylistManager(QWidget* parent, UiPort& ui);

}  // namespace lumen::playlist
