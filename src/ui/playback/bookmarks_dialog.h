// The Bookmarks dialog (Ctrl+M): bookmarks of the current file or all of them; Enter jumps,
// Delete removes, Escape closes.
#pragma once

#include <string>
#include <vector>

#include "store/database.h"
#include "ui/kit/dialog.h"

namespace lumen::kit {
class ComboBox;
class ListBox;
}  // namespace lumen::kit

namespace lumen::store {

class BookmarksDialog : public kit::Dialog {
    Q_OBJECT
public:
    explicit BookmarksDialog(QWidget* parent = nullptr);

    kit::ComboBox* Show() const { return show_; }
    kit::ListBox* List() const { return list_; }
    const std::vector<Bookmark>& Shown() const { return shown_; }

private:
    void Fill();
    std::vector<std::string> ShownLines() const;
    void JumpTo(int row);
    bool DeleteCurrent();

    kit::ComboBox* show_ = nullptr;
    kit::ListBox* list_ = nullptr;
    std::string current_entry_;
    std::vector<Bookmark> all_;
    std::vector<Bookmark> shown_;
};

// Command 801.
void ShowBookmarks(QWidget* parent);

}  // namespace lumen::store
