/*
 * Implements the program's UI port with Qt: modal message boxes, yes/no and text prompts, popup
 * menus, clipboard reads, file and folder choosers, and the opening of each named dialog. Each
 * prompt is parented by Owner(), which is the active window when there is one and the main window
 * otherwise, so it shows over whatever the user is in. Popup menus are built recursively from item
 * lists. They become checkable choices when any item is checked, and they report the chosen item's
 * command number, or 0 when dismissed. Dialogs that need outside state are reached through
 * std::function hooks set by their owners.
 */
#include "ui/qt_ui_port.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

#include "base/text_table.h"
#include "ui/accessible_menu.h"
#include "ui/kit/qt_text.h"
#include "ui/playback/bookmarks_dialog.h"
#include "ui/playlist/playlist_dialog.h"
#include "ui/podcasts/podcasts_dialog.h"
#include "ui/radio/radio_dialog.h"
#include "ui/radio/song_history_dialog.h"
#include "ui/radio/station_dialog.h"
#include "ui/scheduler/scheduler_dialog.h"
#include "ui/text_dialogs.h"

namespace lumen {

using kit::Q;
using kit::Utf8;

// Prefers the focused top-level window, so a box opened from inside another dialog stacks on that
// dialog. Otherwise it falls back to main_window_, which can be null.
QWidget* QtUiPort::Owner() const {
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? active : main_window_;
}

void QtUiPort::ShowMessage(const std::string& title, const std::string& text, MessageIcon icon) {
    QMessageBox box(Owner());
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    // Any icon other than error or warning is shown as Information.
    box.setIcon(icon == MessageIcon::kError     ? QMessageBox::Critical
                : icon == MessageIcon::kWarning ? QMessageBox::Warning
                                                : QMessageBox::Information);
    box.addButton(kit::Tr("BTN_OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool QtUiPort::AskYesNo(const std::string& title, const std::string& text) {
    QMessageBox box(Owner());
    box.setWindowTitle(Q(title));
    box.setText(Q(text));
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(kit::Tr("BTN_YES"), QMessageBox::YesRole);
    box.addButton(kit::Tr("BTN_NO"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    // Any way of closing the box other than the Yes button returns false.
    return box.clickedButton() == yes;
}

std::optional<std::string> QtUiPort::AskText(const std::string& object_name,
                                             const std::string& title, const std::string& label,
                                             const std::string& initial) {
    TextPromptDialog dialog(Owner(), object_name, title, label, initial);
    // Cancel or close gives nullopt, which callers can tell apart from an accepted empty string.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return Utf8(dialog.Edit()->text());
}

void QtUiPort::ShowTextWindow(const std::string& caption, const std::string& text) {
    TextWindowDialog window(Owner(), caption, text);
    window.exec();
}

namespace {

// A menu opened by a key while the pointer is elsewhere: this far from the main window's corner.
constexpr int kPopupOffsetX = 20;
constexpr int kPopupOffsetY = 40;

// Adds `items` to `menu`; the first checked item is given back in `current`.
void AddPopupItems(QMenu& menu, const std::vector<PopupMenuItem>& items, bool choice,
                   QAction*& current) {
    // Submenus recurse with the same `current` reference, so the first checked item anywhere in
    // the tree, in order of appearance, is the one the menu opens on. Separators and submenu
    // headers carry no command.
    for (const PopupMenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        if (!item.submenu.empty()) {
            auto* sub = new AccessibleMenu(&menu);
            sub->setTitle(Q(item.text));
            AddPopupItems(*sub, item.submenu, choice, current);
            menu.addMenu(sub);
            continue;
        }
        QAction* action = menu.addAction(Q(item.text));
        // The command number is stored in the action's data, and ShowPopupMenu returns it when
        // this action is chosen.
        action->setData(item.command);
        action->setCheckable(choice);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
        if (item.checked && current == nullptr) current = action;
    }
}

// Looks only at top-level actions; an enabled submenu entry counts as an action here.
QAction* FirstEnabledAction(const QMenu& menu) {
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->isEnabled() && action->isVisible()) return action;
    return nullptr;
}

}  // namespace

QPoint QtUiPort::PopupPosition(PopupPlace place) const {
    const QPoint pointer = QCursor::pos();
    // With pointer placement, or with no main window to measure against, the cursor position is
    // used as is.
    if (place == PopupPlace::kPointer || main_window_ == nullptr) return pointer;
    const QRect window = main_window_->frameGeometry();
    // A pointer already over the window still places the menu at the pointer. Only a pointer
    // outside it moves the menu to the fixed offset; for example, a window at (100,50) puts the
    // menu at (120,90).
    if (window.contains(pointer)) return pointer;
    return window.topLeft() + QPoint(kPopupOffsetX, kPopupOffsetY);
}

int QtUiPort::ShowPopupMenu(const std::string& title, const std::vector<PopupMenuItem>& items,
                            PopupPlace place) {
    AccessibleMenu menu(Owner());
    // The title is never drawn on a pop-up; it is the name the screen reader says on opening.
    menu.setTitle(Q(title));
    // A list with a checked item is a choice: every item shows its state, and the menu opens
    // on the one in force, as a list opens on its current entry.
    const bool choice =
        std::any_of(items.begin(), items.end(), [](const PopupMenuItem& i) { return i.checked; });
    QAction* current = nullptr;
    AddPopupItems(menu, items, choice, current);
    // Opened from the keyboard, a menu with nothing highlighted gives the screen reader no
    // focus to follow: it would say nothing until the first arrow key.
    if (current == nullptr) current = FirstEnabledAction(menu);
    if (current != nullptr) menu.setActiveAction(current);
    // Passing `current` places the open menu on that action. A dismissed menu returns null, which
    // is mapped to 0, so 0 means nothing was chosen.
    QAction* chosen = menu.exec(PopupPosition(place), current);
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

ClipboardData QtUiPort::ReadClipboard() {
    ClipboardData data;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (mime == nullptr) return data;
    // Only local-file URLs are kept. Files and text are read independently, so one clipboard can
    // fill both.
    if (mime->hasUrls())
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile()) data.files.push_back(Utf8(url.toLocalFile()));
    if (mime->hasText()) data.text = Utf8(mime->text());
    return data;
}

void QtUiPort::OpenDialog(DialogId dialog) {
    switch (dialog) {
        case DialogId::kBookmarks:
            store::ShowBookmarks(main_window_);
            break;
        case DialogId::kPlaylistManager:
            playlist::ShowPlaylistManager(main_window_, *this);
            break;
        case DialogId::kGlobalHotkeys:
            // Entries backed by a hook do nothing when their hook was never set.
            if (show_global_hotkeys) show_global_hotkeys();
            break;
        case DialogId::kYouTube:
            if (show_youtube) show_youtube();
            break;
        case DialogId::kRadio:
            radio::ShowRadioDialog(*this, main_window_);
            break;
        case DialogId::kScheduler:
            scheduler::ShowScheduler(main_window_, *this);
            break;
        case DialogId::kPodcasts:
            podcasts::ShowPodcastsDialog(main_window_, *this);
            break;
        case DialogId::kOptions:
            if (show_options) show_options();
            break;
        case DialogId::kLayoutAudit:
            if (run_layout_audit) run_layout_audit();
            break;
        // Song history runs modally right here, scoped to this block.
        case DialogId::kSongHistory: {
            radio::SongHistoryDialog history(*this, main_window_);
            history.exec();
            break;
        }
    }
}

bool QtUiPort::AddRadioStation(const std::string& url) {
    return radio::AddStationWithDialog(*this, url, main_window_);
}

std::vector<std::string> QtUiPort::ChooseFilesToOpen(const std::string& title,
                                                     const std::vector<std::string>& filters,
                                                     bool multiple) {
    QStringList filter_list;
    for (const auto& f : filters) filter_list << Q(f);
    QFileDialog dialog(Owner(), Q(title));
    // ExistingFiles lets the user pick several files; both modes accept only files that exist.
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(filter_list);
    // The type list names the types; hundreds of patterns read aloud help nobody.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    std::vector<std::string> chosen;
    // A cancel returns an empty vector, the same as choosing nothing.
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& file : dialog.selectedFiles()) chosen.push_back(Utf8(file));
    return chosen;
}

std::string QtUiPort::ChooseFolder(const std::string& title) {
    // A cancel gives an empty QString, so the result is an empty string.
    return Utf8(QFileDialog::getExistingDirectory(Owner(), Q(title)));
}

}  // namespace lumen
