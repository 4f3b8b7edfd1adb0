/*
 * Loads every bookmark once into all_ and shows, through FilterBookmarks, either those of the
 * playing entry or all of them. Enter jumps and closes the dialog; Delete removes the bookmark
 * from the store and from both lists.
 */
#include "ui/playback/bookmarks_dialog.h"

#include "base/text_table.h"
#include "playback/bookmarks.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"
#include "ui/kit/combo_box.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"

namespace lumen::store {

using kit::Tr;

BookmarksDialog::BookmarksDialog(QWidget* parent)
    : kit::Dialog(parent, "bookmarksDialog", Tr("Bookmarks")) {
    setMinimumSize(300, 200);
    resize(420, 320);
    setSizeGripEnabled(true);

    // With no current item, current_entry_ stays empty and the list opens on All bookmarks.
    if (playlist::HasCurrentItem()) current_entry_ = playlist::CurrentEntry();
    show_ = AddCombo("showCombo", Tr("&Show:"), {Tr("Current file"), Tr("All bookmarks")});
    show_->setCurrentIndex(current_entry_.empty() ? 1 : 0);
    AddHint(Tr("Enter = jump, Delete = remove, Escape = close"));
    list_ = AddList("bookmarkList", Tr("Bookmarks"));
    AddButtonSpace();
    AddCloseButton();

    list_->OnActivate([this](int row) { JumpTo(row); });
    list_->OnKey(Qt::Key_Delete, Qt::NoModifier, [this] { return DeleteCurrent(); });
    connect(show_, &QComboBox::currentIndexChanged, this, [this] {
        Fill();
        list_->setFocus();
    });

    all_ = ListBookmarks();
    Fill();
    SetFirstFocus(list_);
}

void BookmarksDialog::Fill() {
    shown_ = FilterBookmarks(all_, current_entry_, show_->currentIndex() == 1);
    list_->SetLines(ShownLines());
    list_->SetCurrent(0);
}

std::vector<std::string> BookmarksDialog::ShownLines() const {
    std::vector<std::string> lines;
    for (const Bookmark& bookmark : shown_) lines.push_back(bookmark.display_text);
    return lines;
}

void BookmarksDialog::JumpTo(int row) {
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    const Bookmark bookmark = shown_[static_cast<size_t>(row)];
    // The dialog is accepted first, and the jump then uses its own copy of the bookmark.
    accept();
    JumpToBookmark(bookmark);
}

bool BookmarksDialog::DeleteCurrent() {
    const int row = list_->currentRow();
    // Returns true in every case, so Delete is always consumed by the list.
    if (row < 0 || row >= static_cast<int>(shown_.size())) return true;
    const int id = shown_[static_cast<size_t>(row)].id;
    DeleteBookmark(id);
    shown_.erase(shown_.begin() + row);
    std::erase_if(all_, [id](const Bookmark& b) { return b.id == id; });
    speech::speak(text::LookUpText("Bookmark removed"), true);
    // Focus goes to the row that took the deleted one's place, or to the new last row: deleting
    // row 2 of 3 leaves focus on row 1, and an emptied list gets -1.
    list_->ShowLinesAfterRemoval(ShownLines(), std::min(row, static_cast<int>(shown_.size()) - 1));
    return true;
}

void ShowBookmarks(QWidget* parent) {
    BookmarksDialog dialog(parent);
    dialog.exec();
}

}  // namespace lumen::store
