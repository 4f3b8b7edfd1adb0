// The Bookmarks dialog (Ctrl+M): bookmarks of the current file or all of them; Enter jumps,
// Delete removes, Escape closes.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "store/database.h"

class QComboBox;
class QListWidget;

namespace lumen::store {

class BookmarksDialog : public QDialog {
    Q_OBJECT
public:
    explicit BookmarksDialog(QWidget* parent = nullptr);

    QComboBox* Show() const { return show_; }
    QListWidget* List() const { return list_; }
    const std::vector<Bookmark>& Shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void JumpToSelected();
    void DeleteSelected();

    QComboBox* show_ = nullptr;
    QListWidget* list_ = nullptr;
    std::string current_entry_;
    std::vector<Bookmark> all_;
    std::vector<Bookmark> shown_;
};

// Command 801.
void ShowBookmarks(QWidget* parent);

}  // namespace lumen::store
