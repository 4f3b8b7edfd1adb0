#include "ui/playlist/playlist_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/command_ids.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "store/settings_file.h"
#include "ui/translate_widgets.h"

namespace lumen::playlist {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// "Another entry started playing", posted rather than handled inside PlayItem, which is still
// opening the entry when it notifies us.
const QEvent::Type kFollowEvent = static_cast<QEvent::Type>(msg::kPlaylistFollow);

}  // namespace

PlaylistDialog::PlaylistDialog(UiPort& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName("playlistDialog");
    setWindowTitle("Playlist Manager");
    setSizeGripEnabled(true);
    setMinimumSize(350, 200);
    resize(480, 360);

    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("playlistList");
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);
    auto* row = new QHBoxLayout;
    save_ = new QPushButton("&Save...", this);
    save_->setObjectName("saveButton");
    row->addWidget(save_);
    auto* hint = new QLabel(
        "Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close",
        this);
    hint->setObjectName("keysHint");
    hint->setWordWrap(true);
    row->addWidget(hint, 1);
    layout->addLayout(row);

    text::TranslateDialog(this);
    // Item views take no name from a label; the keys are read as the list's description so
    // that they are heard without leaving the list.
    list_->setAccessibleName(windowTitle());
    list_->setAccessibleDescription(hint->text());

    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { PlayLine(list_->row(item)); });

    SetPlaylistDialogListener(
        [this] { QCoreApplication::postEvent(this, new QEvent(kFollowEvent)); });
    SetPlaylistDialogShowsCurrentEntry([this] {
        return FollowedLine(store::AppSettings().playlist_follow) >= 0 && isActiveWindow() &&
               list_->hasFocus();
    });

    Rebuild();
    if (HasCurrentItem()) SelectLines({Playlist().current}, Playlist().current);
    list_->setFocus();
}

PlaylistDialog::~PlaylistDialog() {
    SetPlaylistDialogListener({});
    SetPlaylistDialogShowsCurrentEntry({});
}

void PlaylistDialog::Rebuild() {
    const std::vector<std::string> lines = PlaylistLines();
    const int count = static_cast<int>(lines.size());
    // Existing items are renamed rather than recreated, so the screen reader is not told about
    // a whole new list after every move.
    while (list_->count() > count) delete list_->takeItem(list_->count() - 1);
    while (list_->count() < count) list_->addItem(QString());
    for (int i = 0; i < count; ++i) list_->item(i)->setText(Q(lines[static_cast<size_t>(i)]));
}

void PlaylistDialog::SelectLines(const std::vector<int>& lines, int focused) {
    list_->clearSelection();
    if (focused >= 0 && focused < list_->count())
        list_->setCurrentRow(focused, QItemSelectionModel::ClearAndSelect);
    for (int line : lines)
        if (QListWidgetItem* item = list_->item(line)) item->setSelected(true);
}

std::vector<int> PlaylistDialog::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    return rows;
}

void PlaylistDialog::PlayLine(int row) {
    if (row < 0 || row >= PlaylistSize()) return;
    PlayItem(row, true);
    accept();
}

void PlaylistDialog::RemoveSelected() {
    const std::optional<int> next = RemoveEntries(SelectedRows());
    if (!next) return;
    Rebuild();
    SelectLines({*next}, *next);
}

void PlaylistDialog::MoveSelected(bool up) {
    const std::vector<int> rows = SelectedRows();
    const std::optional<LineSelection> moved = up ? MoveEntriesUp(rows) : MoveEntriesDown(rows);
    if (!moved) return;
    Rebuild();
    SelectLines(moved->selected, moved->focused);
}

void PlaylistDialog::Paste() {
    const std::optional<int> first = PasteEntries(ui_.ReadClipboard(), list_->currentRow());
    if (!first) return;
    Rebuild();
    SelectLines({*first}, *first);
}

void PlaylistDialog::Save() {
    SavePlaylist(ui_,
                 [this] { return choose_save_file_ ? choose_save_file_() : ChooseSaveFile(); });
    list_->setFocus();
}

std::string PlaylistDialog::ChooseSaveFile() {
    const std::vector<std::string> filters = SavePlaylistFilters();
    QStringList filter_list;
    for (const std::string& filter : filters) filter_list << Q(filter);
    QFileDialog dialog(this, Q(text::LookUpText("Save Playlist")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filter_list);
    dialog.setDefaultSuffix("m3u");
    dialog.selectFile(kDefaultPlaylistName);
    // A name typed without extension takes the one of the chosen format.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(filter == filter_list.value(1) ? "m3u8" : "m3u");
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

void PlaylistDialog::FollowPlayback() {
    const int line = FollowedLine(store::AppSettings().playlist_follow);
    if (line < 0) return;
    if (list_->count() != PlaylistSize()) Rebuild();
    SelectLines({line}, line);
}

bool PlaylistDialog::event(QEvent* event) {
    if (event->type() == kFollowEvent) {
        FollowPlayback();
        return true;
    }
    return QDialog::event(event);
}

bool PlaylistDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            PlayLine(list_->currentRow());
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_Delete:
            RemoveSelected();
            return true;
        case Qt::Key_A:
            if (modifiers != Qt::ControlModifier) break;
            list_->selectAll();
            return true;
        case Qt::Key_V:
            if (modifiers != Qt::ControlModifier) break;
            Paste();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Without a selection Alt+arrows keep their usual meaning.
            if (!(modifiers & Qt::AltModifier) || SelectedRows().empty()) break;
            MoveSelected(key->key() == Qt::Key_Up);
            return true;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowPlaylistManager(QWidget* parent, UiPort& ui) {
    PlaylistDialog dialog(ui, parent);
    dialog.exec();
}

}  // namespace lumen::playlist
