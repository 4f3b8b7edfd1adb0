#include "ui/playback/bookmarks_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text_table.h"
#include "playback/bookmarks.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"
#include "store/ini_document.h"
#include "ui/translate_widgets.h"

namespace lumen::store {

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

BookmarksDialog::BookmarksDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("bookmarksDialog");
    setWindowTitle("Bookmarks");
    setMinimumSize(300, 200);
    resize(420, 320);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* show_label = new QLabel("&Show:", this);
    show_ = new QComboBox(this);
    show_->setObjectName("showCombo");
    show_label->setBuddy(show_);
    row->addWidget(show_label);
    row->addWidget(show_, 1);
    layout->addLayout(row);
    auto* hint = new QLabel("Enter = jump, Delete = remove, Escape = close", this);
    layout->addWidget(hint);
    list_ = new QListWidget(this);
    list_->setObjectName("bookmarkList");
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Q(text::LookUpText("BTN_CLOSE")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    text::TranslateDialog(this);
    // Item views take no name from their label: give the list its own.
    list_->setAccessibleName(Q(text::LookUpText("Bookmarks")));
    show_->setAccessibleName(show_label->text().remove('&'));

    if (playlist::HasCurrentItem()) current_entry_ = playlist::CurrentEntry();
    all_ = ListBookmarks();
    show_->addItem(Q(text::LookUpText("Current file")));
    show_->addItem(Q(text::LookUpText("All bookmarks")));
    show_->setCurrentIndex(current_entry_.empty() ? 1 : 0);
    connect(show_, &QComboBox::currentIndexChanged, this, [this] {
        Fill();
        list_->setFocus();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { JumpToSelected(); });
    Fill();
    list_->setFocus();
}

void BookmarksDialog::Fill() {
    list_->clear();
    shown_ = FilterBookmarks(all_, current_entry_, show_->currentIndex() == 1);
    for (const Bookmark& bookmark : shown_) list_->addItem(Q(bookmark.display_text));
    if (!shown_.empty()) list_->setCurrentRow(0);
}

void BookmarksDialog::JumpToSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    const Bookmark bookmark = shown_[static_cast<size_t>(row)];
    accept();
    JumpToBookmark(bookmark);
}

void BookmarksDialog::DeleteSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    const int id = shown_[static_cast<size_t>(row)].id;
    DeleteBookmark(id);
    shown_.erase(shown_.begin() + row);
    std::erase_if(all_, [id](const Bookmark& b) { return b.id == id; });
    delete list_->takeItem(row);
    if (list_->count() > 0) list_->setCurrentRow(std::min(row, list_->count() - 1));
    speech::speak(text::LookUpText("Bookmark removed"), true);
}

bool BookmarksDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                JumpToSelected();
                return true;
            case Qt::Key_Delete:
                DeleteSelected();
                return true;
            case Qt::Key_Escape:
                reject();
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowBookmarks(QWidget* parent) {
    BookmarksDialog dialog(parent);
    dialog.exec();
}

}  // namespace lumen::store
