/*
 * Shows the stored song history in a list. Fill loads the entries from the store into songs_,
 * writes one visible line per entry, gives each row a separate spoken text and selects the first
 * row. List rows and songs_ share indices, so CopySelected reads the title through the list's
 * current row. ClearHistory empties the store and then refills both. Timestamps are converted to
 * local time with localtime_r and formatted by strftime into a 32-byte buffer.
 */
#include "ui/radio/song_history_dialog.h"

#include <QApplication>
#include <QClipboard>

#include "base/text_table.h"
#include "base/ui_port.h"
#include "speech/speech_queue.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"

namespace lumen::radio {

using kit::Q;
using kit::Tr;

namespace {

// localtime_r fills the caller's struct rather than a shared static one. If it fails, the
// zero-initialised struct is returned as it is.
std::tm LocalTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

// strftime returns 0 when the result would not fit in 32 bytes, so an oversized format gives an
// empty string rather than a cut one. The formats used here need at most 19 characters.
std::string Format(const std::tm& time, const char* format) {
    char text[32];
    const size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}

}  // namespace

std::string SongHistoryLine(const store::SongHistoryEntry& entry) {
    const std::tm local = LocalTime(static_cast<std::time_t>(entry.timestamp));
    return entry.title + "\t" + Format(local, "%Y-%m-%d %H:%M:%S");
}

std::string SpokenSongHistoryLine(const store::SongHistoryEntry& entry, std::time_t now) {
    const std::tm local = LocalTime(static_cast<std::time_t>(entry.timestamp));
    const std::tm today = LocalTime(now);
    // Same day means the same year and the same day of the year. For example, 23:59 yesterday and
    // 00:01 today differ, so the earlier one is spoken with its date.
    const bool same_day = local.tm_year == today.tm_year && local.tm_yday == today.tm_yday;
    return entry.title + ", " + Format(local, same_day ? "%H:%M" : "%Y-%m-%d %H:%M");
}

SongHistoryDialog::SongHistoryDialog(UiPort& ui, QWidget* parent)
    : kit::Dialog(parent, "songHistoryDialog", Tr("Song History")), ui_(ui) {
    setMinimumSize(300, 200);
    resize(460, 320);
    setSizeGripEnabled(true);

    AddHint(Tr("Recent songs captured from stream metadata (Ctrl+C to copy):"));
    list_ = AddList("songList", windowTitle());
    AddButton("copyButton", Tr("&Copy"), [this] { CopySelected(); });
    AddButton("clearButton", Tr("C&lear"), [this] { ClearHistory(); });
    AddButtonSpace();
    SetDefaultButton(AddCloseButton());

    // The shortcut is handled on the list itself, so it works while the list has the focus.
    list_->OnKey(Qt::Key_C, Qt::ControlModifier, [this] {
        CopySelected();
        return true;  // the character of Ctrl+C goes nowhere
    });
    Fill();
    SetFirstFocus(list_);
}

void SongHistoryDialog::Fill() {
    songs_ = store::ListSongs();
    std::vector<std::string> lines;
    for (const auto& song : songs_) lines.push_back(SongHistoryLine(song));
    list_->SetLines(lines);
    // A single `now` is used for all rows, so every spoken line is compared with the same day.
    const std::time_t now = std::time(nullptr);
    for (size_t i = 0; i < songs_.size(); ++i)
        list_->SetSpokenText(static_cast<int>(i), Q(SpokenSongHistoryLine(songs_[i], now)));
    // The first row is selected after every fill, including the refill after clearing.
    list_->SetCurrent(0);
}

void SongHistoryDialog::CopySelected() {
    const int row = list_->currentRow();
    // The list may have no current row (-1), or be empty after a clear, so the row is checked
    // against songs_ before indexing.
    if (row < 0 || row >= static_cast<int>(songs_.size())) return;
    const std::string& title = songs_[static_cast<size_t>(row)].title;
    // An entry without a title copies nothing and announces nothing.
    if (title.empty()) return;
    QApplication::clipboard()->setText(Q(title));
    speech::speak(text::LookUpText("Song copied"), true);
}

void SongHistoryDialog::ClearHistory() {
    if (!ui_.AskYesNo(text::LookUpText("Song History"),
                      text::LookUpText("Clear all song history?")))
        return;
    store::ClearSongs();
    Fill();
    SetFirstFocus(list_);
}

}  // namespace lumen::radio
