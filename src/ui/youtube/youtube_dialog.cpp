/*
 * Drives the YouTube window. Enter in the edit box runs Search, which plays a pasted video link at
 * once, loads a pasted playlist, or starts a search. Load More, reaching the last row and Download
 * fetch further work. All network work goes through RunJob, whose reply is taken only while its
 * own cancel flag is still held in working_, so a cancelled or superseded job's result is dropped.
 * Refill rebuilds the list and the Load More button from session_, and g_open tracks the single
 * open window.
 */
#include "ui/youtube/youtube_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "base/text_table.h"
#include "speech/speech_queue.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "ui/kit/background_task.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"
#include "youtube/audio_cache.h"
#include "youtube/search_results.h"

namespace lumen::youtube {

using kit::Q;
using kit::Tr;
using kit::Utf8;

namespace {

// Becomes null by itself when the window is deleted on close, so ShowYouTubeDialog then builds a
// new one.
QPointer<YouTubeDialog> g_open;

constexpr int kMaxQueryCharacters = 512;

void SayCount(const char* key, std::size_t count) {
    // Speaks the counted phrase for `key` with `count` filled in, e.g. "%d results" with 12.
    speech::speak(text::LookUpCounted(key, {static_cast<long long>(count)}), true);
}

}  // namespace

YouTubeDialog::YouTubeDialog(QWidget* parent, std::function<void(const std::string& id)> play)
    : kit::Dialog(parent, "youTubeDialog", Tr("YouTube")), play_(std::move(play)) {
    setMinimumSize(400, 300);
    resize(560, 420);
    setSizeGripEnabled(true);
    edit_ = AddEdit("searchEdit", Tr("&Search or paste URL:"), QString());
    edit_->setMaxLength(kMaxQueryCharacters);
    list_ = AddList("resultsList", kit::WithoutMnemonic(Tr("&Results:")).remove(':').trimmed());
    load_more_ = AddButton("loadMoreButton", Tr("&Load More"), [this] { LoadMoreNow(); });
    AddButton("downloadButton", Tr("&Download"), [this] { DownloadSelected(); });
    AddButtonSpace();
    AddCloseButton();
    load_more_->setEnabled(false);
    OnEnter(edit_, [this] { Search(); });
    list_->OnActivate([this](int row) { PlaySelected(row); });
    connect(list_, &QListWidget::currentRowChanged, this,
            [this](int row) { OnCurrentRowChanged(row); });
    SetFirstFocus(edit_);
}

YouTubeDialog::~YouTubeDialog() {
    // Signals any running worker to stop before the window goes.
    CancelWork();
}

void YouTubeDialog::CancelWork() {
    if (!working_) return;
    *working_ = true;
    working_.reset();
}

std::string YouTubeDialog::ApiKey() const {
    return store::AppSettings().api_key;
}

void YouTubeDialog::RunJob(std::function<SearchPage(const std::atomic<bool>& cancel)> fetch,
                           std::function<void(SearchPage)> done) {
    // A fresh flag for each job: comparing the pointer, not the value, tells this job's reply from
    // that of any later job.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    working_ = cancel;
    kit::RunInBackground<SearchPage>(
        this, [cancel, fetch = std::move(fetch)] { return fetch(*cancel); },
        [this, cancel, done = std::move(done)](SearchPage page) {
            if (working_ != cancel) return;  // cancelled: Escape, a new search, or closing
            // Cleared before `done` runs, so Working() is false inside `done`.
            working_.reset();
            done(std::move(page));
        });
}

void YouTubeDialog::Search() {
    const std::string query = Utf8(edit_->text().trimmed());
    // An empty or all-space box does nothing and leaves any running work alone.
    if (query.empty()) return;
    // Any earlier search, page or download is cancelled, and its busy state is ended, before the
    // new one starts.
    CancelWork();
    EndBusy();
    if (IsYouTubeLink(query)) {
        const YouTubeLink link = ParseYouTubeLink(query);
        // A playlist link loads its first page. A video link plays at once. A channel link, or a
        // link without an id, falls through to an ordinary search with the whole text.
        if (!link.id.empty() && link.is_playlist) {
            const SearchRequest request = session_.BeginPlaylist(link.id);
            // Shows the session as BeginPlaylist left it and sets Load More to match; -1 selects
            // nothing.
            Refill(-1);
            // Cancelling the busy state calls CancelWork, so this job's reply is dropped.
            BeginBusy(Tr("Loading"), [this] { CancelWork(); });
            RunJob(
                [request](const std::atomic<bool>& cancel) { return LoadMore(request, &cancel); },
                [this](SearchPage page) {
                    EndBusy();
                    session_.TakeFirstPage(std::move(page));
                    Refill(0);
                    speech::speak(text::LookUpText("Playlist loaded"), true);
                });
            return;
        }
        if (!link.id.empty() && !link.is_channel) {
            if (play_) play_(link.id);
            return;
        }
    }
    const SearchRequest request = session_.BeginSearch(query, ApiKey());
    Refill(-1);
    BeginBusy(Tr("Searching"), [this] { CancelWork(); });
    RunJob([request](const std::atomic<bool>& cancel) { return YouTubeSearch(request, &cancel); },
           [this](SearchPage page) {
               EndBusy();
               // A failed search leaves the session as BeginSearch left it and the list as
               // Refill(-1) showed it.
               if (!page.ok) {
                   speech::speak(text::LookUpText("No results or search failed"), true);
                   return;
               }
               session_.TakeFirstPage(std::move(page));
               Refill(0);
               SayCount("%d results", session_.results().size());
           });
}

void YouTubeDialog::LoadMoreNow() {
    // Ignored while any job runs, so a second page request cannot overlap the first.
    if (!session_.CanLoadMore() || Working()) return;
    const SearchRequest request = session_.MoreRequest(ApiKey());
    // The row is remembered so the list keeps its place after the new lines are added.
    const int current = list_->currentRow();
    BeginBusy(Tr("Loading more"), [this] { CancelWork(); });
    RunJob([request](const std::atomic<bool>& cancel) { return LoadMore(request, &cancel); },
           [this, current](SearchPage page) {
               EndBusy();
               const std::size_t added = session_.TakeMore(std::move(page));
               Refill(current);
               SayCount("%d more loaded", added);
           });
}

void YouTubeDialog::OnCurrentRowChanged(int row) {
    // Reaching the last line fetches the next page quietly, keeping the line.
    const int last = static_cast<int>(session_.results().size()) - 1;
    // Acts only when the current row is the last one, e.g. row 19 of 20 results; -1 means no row
    // is selected.
    if (row < 0 || row != last || Working() || !session_.CanLoadMore()) return;
    const SearchRequest request = session_.MoreRequest(ApiKey());
    speech::speak(text::LookUpText("Loading more"), true);
    // Unlike Load More, this path begins no busy state; the next page is only announced by speech.
    RunJob([request](const std::atomic<bool>& cancel) { return LoadMore(request, &cancel); },
           [this, row](SearchPage page) {
               const std::size_t added = session_.TakeMore(std::move(page));
               Refill(row);
               // Nothing is said when the page added no results.
               if (added > 0) SayCount("%d more loaded", added);
           });
}

void YouTubeDialog::Refill(int current) {
    std::vector<std::string> lines;
    for (const auto& r : session_.results()) lines.push_back(ResultEntryText(r));
    // Without the blocker, SetLines and SetCurrent would emit currentRowChanged, and landing on
    // the last row could start another page load from OnCurrentRowChanged.
    const QSignalBlocker quiet(list_);  // refilling is no selection of the last line
    list_->SetLines(lines);
    if (!lines.empty())
        list_->SetCurrent(std::clamp(current, 0, static_cast<int>(lines.size()) - 1));
    load_more_->setEnabled(session_.CanLoadMore());
}

void YouTubeDialog::PlaySelected(int row) {
    // Rows outside the results are ignored.
    if (row < 0 || row >= static_cast<int>(session_.results().size())) return;
    if (play_) play_(session_.results()[static_cast<std::size_t>(row)].id);
}

void YouTubeDialog::DownloadSelected() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(session_.results().size()) ||
        session_.results()[static_cast<std::size_t>(row)].id.empty()) {
        speech::speak(text::LookUpText("Cannot download this item"), true);
        return;
    }
    // The row checks come first, so an unusable row is announced even while other work runs.
    if (Working()) return;
    // Copied, because the worker may still run after the session has changed.
    const SearchResult chosen = session_.results()[static_cast<std::size_t>(row)];
    speech::speak(text::LookUpText("Downloading"), true);
    RunJob(
        [chosen](const std::atomic<bool>& cancel) {
            SearchPage outcome;
            const auto file = DownloadYouTubeAudio(chosen.id, chosen.title, &cancel);
            outcome.ok = !file.empty();
            // The page's next_token carries the saved file's name back, since RunJob's reply takes
            // a SearchPage.
            if (outcome.ok) outcome.next_token = file.filename().string();
            return outcome;
        },
        [](SearchPage outcome) {
            speech::speak(outcome.ok ? text::LookUpText("Downloaded: ") + outcome.next_token
                                     : text::LookUpText("Download failed"),
                          true);
        });
}

void ShowYouTubeDialog(QWidget* parent, std::function<void(const std::string& id)> play) {
    // A window that is already open is only shown, raised and focused; the new `play` is not used.
    if (g_open) {
        g_open->show();
        g_open->raise();
        g_open->activateWindow();
        return;
    }
    auto* dialog = new YouTubeDialog(parent, std::move(play));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    g_open = dialog;
    dialog->show();
}

YouTubeDialog* OpenYouTubeDialog() {
    // nullptr once the window has been closed and deleted.
    return g_open.data();
}

}  // namespace lumen::youtube
