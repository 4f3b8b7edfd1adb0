/*
 * Shows the playlist's lines for reordering, removing, pasting, playing and saving. Each key
 * handler changes the playlist through the playlist functions, then redraws the list from
 * PlaylistLines. While the dialog exists, it registers two hooks with the playlist: a listener
 * that posts kFollowEvent when another entry starts, handled later in event, and a test of whether
 * the dialog is showing the current entry. The destructor clears both hooks.
 */
#include "ui/playlist/playlist_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "base/command_ids.h"
#include "base/ui_port.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "store/settings_file.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"

namespace lumen::playlist {

using kit::Q;
using kit::Tr;

namespace {

// "Another entry started playing", posted rather than handled inside PlayItem, which is still
// opening the entry when it notifies us.
const QEvent::Type kFollowEvent = static_cast<QEvent::Type>(msg::kPlaylistFollow);

}  // namespace

PlaylistDialog::PlaylistDialog(UiPort& ui, QWidget* parent)
    : kit::Dialog(parent, "playlistDialog", Tr("Playlist Manager")), ui_(ui) {
    setSizeGripEnabled(true);
    setMinimumSize(350, 200);
    resize(480, 360);

    list_ = AddList("playlistList", windowTitle());
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddHint(Tr("Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  "
               "Esc: Close"))
        ->setObjectName("keysHint");
    save_ = AddButton("saveButton", Tr("&Save..."), [this] { Save(); });
    AddButtonSpace();

    list_->OnActivate([this](int row) { PlayLine(row); });
    list_->OnKey(Qt::Key_Delete, Qt::NoModifier, [this] { return RemoveSelected(); });
    list_->OnKey(Qt::Key_A, Qt::ControlModifier, [this] {
        list_->selectAll();
        return true;
    });
    list_->OnKey(Qt::Key_V, Qt::ControlModifier, [this] { return Paste(); });
    // Without a selection Alt+arrows keep their usual meaning.
    list_->OnKey(Qt::Key_Up, Qt::AltModifier, [this] { return MoveSelected(true); });
    list_->OnKey(Qt::Key_Down, Qt::AltModifier, [this] { return MoveSelected(false); });

    // The listener only posts an event, so FollowPlayback runs after PlayItem has returned.
    SetPlaylistDialogListener(
        [this] { QCoreApplication::postEvent(this, new QEvent(kFollowEvent)); });
    SetPlaylistDialogShowsCurrentEntry([this] {
        // True only when following is on (FollowedLine is at least 0), the dialog is active and
        // the list has focus.
        return FollowedLine(store::AppSettings().playlist_follow) >= 0 && isActiveWindow() &&
               list_->hasFocus();
    });

    list_->SetLines(PlaylistLines());
    // On opening, focus goes to the current entry's row when there is one.
    if (HasCurrentItem()) list_->SetCurrent(Playlist().current);
    SetFirstFocus(list_);
}

PlaylistDialog::~PlaylistDialog() {
    // Both hooks capture this; clearing them keeps the playlist from calling into a destroyed
    // dialog.
    SetPlaylistDialogListener({});
    SetPlaylistDialogShowsCurrentEntry({});
}

void PlaylistDialog::PlayLine(int row) {
    if (row < 0 || row >= PlaylistSize()) return;
    PlayItem(row, true);
    // Playing an entry closes the dialog.
    accept();
}

bool PlaylistDialog::RemoveSelected() {
    const std::vector<int> rows = list_->SelectedRows();
    const std::optional<int> next = RemoveEntries(rows);
    // No value means nothing was removed; the key is still consumed.
    if (!next) return true;
    list_->ShowLinesAfterRemoval(PlaylistLines(), *next);
    return true;
}

bool PlaylistDialog::MoveSelected(bool up) {
    const std::vector<int> rows = list_->SelectedRows();
    // Returning false lets Alt+Up and Alt+Down through when nothing is selected.
    if (rows.empty()) return false;
    const std::optional<LineSelection> moved = up ? MoveEntriesUp(rows) : MoveEntriesDown(rows);
    if (moved) {
        list_->SetLines(PlaylistLines());
        // The moved rows stay selected at their new places.
        list_->SelectRows(moved->selected, moved->focused);
    }
    return true;
}

bool PlaylistDialog::Paste() {
    const std::optional<int> first = PasteEntries(ui_.ReadClipboard(), list_->currentRow());
    if (!first) return true;
    const std::vector<std::string> lines = PlaylistLines();
    const auto added = static_cast<ptrdiff_t>(lines.size()) - list_->LineCount();
    list_->InsertLines(*first, {lines.begin() + *first, lines.begin() + *first + added});
    list_->SetLines(lines);
    list_->SelectRows({*first}, *first);
    return true;
}

void PlaylistDialog::Save() {
    SavePlaylist(ui_,
                 [this] { return choose_save_file_ ? choose_save_file_() : ChooseSaveFile(); });
    list_->setFocus();
}

std::string PlaylistDialog::ChooseSaveFile() {
    QStringList filter_list;
    for (const std::string& filter : SavePlaylistFilters()) filter_list << Q(filter);
    QFileDialog dialog(this, Tr("Save Playlist"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filter_list);
    dialog.setDefaultSuffix("m3u");
    dialog.selectFile(kDefaultPlaylistName);
    // A name typed without extension takes the one of the chosen format.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        // Choosing the second filter gives names typed without an extension the m3u8 suffix; any
        // other filter gives m3u.
        dialog.setDefaultSuffix(filter == filter_list.value(1) ? "m3u8" : "m3u");
    });
    // Cancel, or no selected file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return kit::Utf8(dialog.selectedFiles().first());
}

void PlaylistDialog::FollowPlayback() {
    const int line = FollowedLine(store::AppSettings().playlist_follow);
    if (line < 0) return;
    // Lines are reloaded only when their count differs from the playlist's size.
    if (list_->LineCount() != PlaylistSize()) list_->SetLines(PlaylistLines());
    list_->SelectRows({line}, line);
}

bool PlaylistDialog::event(QEvent* event) {
    // Handles the posted follow event; every other event goes to the base dialog.
    if (event->type() == kFollowEvent) {
        FollowPlayback();
        return true;
    }
    return kit::Dialog::event(event);
}

void ShowPlaylistManager(QWidget* parent, UiPort& ui) {
    PlaylistDialog dialog(ui, parent);
    dialog.exec();
}

}  // namespace lumen::playlist
