#include "ui/radio/song_history_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>

#include "base/text_table.h"
#include "base/ui_port.h"
#include "speech/speech_queue.h"
#include "ui/translate_widgets.h"

namespace lumen::radio {

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

std::string SongHistoryLine(const store::SongHistoryEntry& entry) {
    const std::time_t when = static_cast<std::time_t>(entry.timestamp);
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return entry.title + "\t" + stamp;
}

SongHistoryDialog::SongHistoryDialog(UiPort& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName("songHistoryDialog");
    setWindowTitle("Song History");
    setMinimumSize(300, 200);
    resize(460, 320);

    auto* layout = new QVBoxLayout(this);
    auto* caption =
        new QLabel("Recent songs captured from stream metadata (Ctrl+C to copy):", this);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    list_ = new QListWidget(this);
    list_->setObjectName("songList");
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton("&Copy", this);
    auto* clear = new QPushButton("C&lear", this);
    auto* close = new QPushButton(Q(text::LookUpText("BTN_CLOSE")), this);
    buttons->addWidget(copy);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, this, [this] { CopySelected(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearHistory(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    text::TranslateDialog(this);
    list_->setAccessibleName(windowTitle());
    list_->setAccessibleDescription(caption->text());
    Fill();
    list_->setFocus();
}

void SongHistoryDialog::Fill() {
    list_->clear();
    songs_ = store::ListSongs();
    for (const auto& song : songs_) list_->addItem(Q(SongHistoryLine(song)));
    if (!songs_.empty()) list_->setCurrentRow(0);
}

void SongHistoryDialog::CopySelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(songs_.size())) return;
    const std::string& title = songs_[static_cast<size_t>(row)].title;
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
    list_->setFocus();
}

bool SongHistoryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier)) {
            CopySelected();
            return true;  // the character of Ctrl+C goes nowhere
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lumen::radio
