/*
 * Builds the two-tab Podcasts dialog and runs its actions. Subscriptions come from the store,
 * while feeds, chapters and search results are fetched with RunInBackground, and outcomes are
 * spoken and shown in list boxes. Each dialog-owned fetch takes a number from StartRequest and
 * marks the dialog busy. Its completion calls Wanted, which drops the answer unless that number is
 * still the latest, so a cancelled or superseded fetch changes nothing. The vectors
 * subscriptions_, episodes_ and results_ hold one element per row of their lists, and row numbers
 * index straight into them. Playing fills the play queue, and downloads go to the episode download
 * queue.
 */
#include "ui/podcasts/podcasts_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <utility>

#include "base/command_ids.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "net/fetch_diagnostics.h"
#include "playback/chapters.h"
#include "playlist/playlist.h"
#include "podcasts/database_subscriptions.h"
#include "podcasts/download_queue.h"
#include "podcasts/episode_files.h"
#include "podcasts/episode_lines.h"
#include "podcasts/feed_credentials.h"
#include "podcasts/feed_reader.h"
#include "podcasts/opml.h"
#include "shell/podcast_routes.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "ui/accelerator_keys.h"
#include "ui/kit/background_task.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"
#include "ui/kit/tab_page.h"
#include "ui/podcasts/add_podcast_dialog.h"

namespace lumen::podcasts {

using kit::Q;
using kit::RunInBackground;
using kit::Tr;
using kit::Utf8;

namespace {

// Applied with setMaxLength, so longer search text cannot be typed or pasted into the edit.
constexpr int kMaxSearchCharacters = 255;

// Every spoken message in the dialog goes through here, including the messages the OPML import and
// export pass back.
void Say(const std::string& text) {
    speech::speak(text, true);
}
// The argument is a lookup key, so the words spoken are whatever text::LookUpText finds for it.
void SayText(const char* key) {
    Say(text::LookUpText(key));
}

// Puts a caption above `field`. The buddy link lets the caption's mnemonic move the focus to the
// field, and the field's accessible name is the caption without its mnemonic marker, so the screen
// reader says the plain words. `stretch` sets the field's share of the spare height.
void AddLabelled(QVBoxLayout* layout, QWidget* page, const QString& label, QWidget* field,
                 int stretch) {
    auto* caption = new QLabel(label, page);
    caption->setBuddy(field);
    field->setAccessibleName(kit::WithoutMnemonic(label));
    layout->addWidget(caption);
    layout->addWidget(field, stretch);
}

// Auto-default is off so the button does not become the default button when it gets the focus. The
// connection's context is `page`, so the action stops firing once the page is destroyed.
QPushButton* AddPageButton(QHBoxLayout* row, QWidget* page, const QString& object_name,
                           const QString& text, std::function<void()> action) {
    auto* button = new QPushButton(text, page);
    button->setObjectName(object_name);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, page,
                     [action = std::move(action)] { action(); });
    row->addWidget(button);
    return button;
}

// Carries a fetched feed back to the dialog. `ok` stays false unless ParseFeed succeeds.
// `diagnostics` is filled only by the loads that pass it, LoadEpisodes and AddFeed, and not by
// Preview.
struct FeedAnswer {
    bool ok = false;
    std::string title;
    std::vector<PodcastEpisode> episodes;
    net::FetchDiagnostics diagnostics;
};

// Copies each chapter's start time and title, keeping their order.
std::vector<playback::Chapter> AsPlaybackChapters(const std::vector<PodcastChapter>& chapters) {
    std::vector<playback::Chapter> list;
    for (const PodcastChapter& chapter : chapters)
        list.push_back({chapter.start_seconds, chapter.title});
    return list;
}

// Fills the play queue and starts its first entry; the chapters of the first come first, so
// that the list is handed over before the entry opens.
void PlayEpisodes(std::vector<std::string> urls, std::vector<PodcastChapter> chapters) {
    // An empty chapter list skips SetChapters entirely.
    if (!chapters.empty()) playback::SetChapters(AsPlaybackChapters(chapters));
    // The count is taken before `urls` is moved into the playlist.
    const int count = static_cast<int>(urls.size());
    playlist::ReplacePlaylist(std::move(urls));
    playlist::PlayItem(0, true);
    // One URL says "Playing". Two or more speak the counted text, so three episodes say it with 3.
    if (count >= 2)
        Say(text::LookUpCounted("Playing %d episodes", {count}));
    else
        SayText("Playing");
}

}  // namespace

// The constructor builds both tabs and makes the tab bar unfocusable. It wires F5 and the
// download-progress key as dialog-wide shortcuts and installs the default OPML file chooser.
// credentials_file_ starts at the default file, and SetCredentialsFile may replace it afterwards.
PodcastsDialog::PodcastsDialog(UiPort& ui, QWidget* parent)
    : kit::Dialog(parent, "podcastsDialog", Tr("Podcasts")),
      ui_(ui),
      credentials_file_(DefaultCredentialsFile()) {
    setMinimumSize(400, 250);
    resize(680, 460);
    setSizeGripEnabled(true);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("podcastTabs");
    tabs_->setAccessibleName(Tr("Podcasts"));
    static_cast<QVBoxLayout*>(layout())->addWidget(tabs_, 1);
    BuildSubscriptionsTab();
    BuildSearchTab();
    // The tabs are switched with Ctrl+Tab and Ctrl+PageDown and the focus goes straight into
    // the page, where the screen reader follows it. A focusable tab bar would be one more stop,
    // and its current tab claims the focus to the screen reader even when it does not have it.
    tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Switching tabs moves the focus into the new page. Index 0 is Subscriptions, which is built
    // first, and any other index is Search.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            subscriptions_list_->setFocus();
        else
            search_edit_->setFocus();
    });
    AddButtonSpace();
    AddCloseButton();

    // A shortcut owned by the dialog fires from any child widget, so F5 works while the episode
    // list or the description has the focus. It refreshes the selected subscription, not the
    // loaded one.
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refresh, &QShortcut::activated, this, [this] { Refresh(); });
    // The main window's key for the download progress works here too; a held key says it once.
    auto* progress = new QShortcut(CommandKeys(cmd::kDownloadProgress), this);
    progress->setAutoRepeat(false);
    connect(progress, &QShortcut::activated, this, [] { SpeakDownloadProgress(); });

    // The default chooser shows a save dialog when `save` is true and an open dialog otherwise. A
    // cancelled dialog gives an empty string, and ImportOpmlFile returns at once on that. Being a
    // public member, it can be replaced before the actions run.
    choose_opml_file = [this](bool save) {
        const QString filter = "OPML (*.opml *.xml)";
        return Utf8(
            save ? QFileDialog::getSaveFileName(this, Tr("&Export OPML..."), QString(), filter)
                 : QFileDialog::getOpenFileName(this, Tr("&Import OPML..."), QString(), filter));
    };
    // The first subscription is the current line: a list with the focus and no line of its
    // own leaves the screen reader saying nothing of where it is.
    ReloadSubscriptions(0);
    SetFirstFocus(subscriptions_list_);
}

// Lays the subscriptions page out in two columns. The subscription list takes one part of the
// width, and the episodes and description take two. Within the right column the episodes get 3
// shares of the height to the description's 2.
void PodcastsDialog::BuildSubscriptionsTab() {
    auto* page = kit::AddTabPage(tabs_, "subscriptionsPage", Tr("Subscriptions"));
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    subscriptions_list_ = new kit::ListBox(page, "subscriptionList", QString());
    AddLabelled(left, page, Tr("&Subscriptions:"), subscriptions_list_, 1);
    auto* right = new QVBoxLayout;
    episodes_list_ = new kit::ListBox(page, "episodeList", QString());
    // Extended selection lets several episodes be played or downloaded at once. SelectedRows
    // supplies them to PlaySelectedEpisodes and DownloadSelected.
    episodes_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddLabelled(right, page, Tr("&Episodes:"), episodes_list_, 3);
    description_ = new QPlainTextEdit(page);
    description_->setObjectName("episodeDescription");
    description_->setReadOnly(true);
    description_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    AddLabelled(right, page, Tr("&Description:"), description_, 2);
    columns->addLayout(left, 1);
    columns->addLayout(right, 2);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(columns, 1);
    auto* hint = new QLabel(
        Tr("Enter = load/play, Delete = unsubscribe, F5 = refresh, Escape = close"), page);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddPageButton(buttons, page, "exportOpmlButton", Tr("&Export OPML..."),
                  [this] { ExportOpmlFile(); });
    AddPageButton(buttons, page, "downloadButton", Tr("&Download"), [this] { DownloadSelected(); });
    AddPageButton(buttons, page, "downloadAllButton", Tr("Download &All"),
                  [this] { DownloadAll(); });
    AddPageButton(buttons, page, "refreshButton", Tr("&Refresh"), [this] { Refresh(); });
    layout->addLayout(buttons);

    // Activating a subscription loads its episodes and moves the focus to them. Refresh loads the
    // same way but leaves the focus where it is.
    subscriptions_list_->OnActivate([this](int) { LoadSelectedSubscription(); });
    subscriptions_list_->OnKey(Qt::Key_Delete, Qt::NoModifier, [this] {
        Unsubscribe();
        return true;
    });
    subscriptions_list_->OnKey(Qt::Key_Up, Qt::ControlModifier, [this] {
        MoveSubscription(-1);
        return true;
    });
    subscriptions_list_->OnKey(Qt::Key_Down, Qt::ControlModifier, [this] {
        MoveSubscription(1);
        return true;
    });
    episodes_list_->OnActivate([this](int) { PlaySelectedEpisodes(); });
    // The description follows the current row, not the selection, so moving the caret with
    // Ctrl+arrows without selecting still updates it.
    connect(episodes_list_, &QListWidget::currentRowChanged, this,
            [this](int row) { ShowDescription(row); });
}

// On the search page, Enter in the edit searches and activating a result previews it. Subscribing
// and adding feeds go through the buttons.
void PodcastsDialog::BuildSearchTab() {
    auto* page = kit::AddTabPage(tabs_, "searchPage", Tr("Search"));
    auto* layout = new QVBoxLayout(page);
    auto* search_row = new QHBoxLayout;
    search_edit_ = new QLineEdit(page);
    search_edit_->setObjectName("searchEdit");
    search_edit_->setMaxLength(kMaxSearchCharacters);
    auto* caption = new QLabel(Tr("&Search iTunes:"), page);
    caption->setBuddy(search_edit_);
    search_edit_->setAccessibleName(kit::WithoutMnemonic(Tr("&Search iTunes:")));
    search_row->addWidget(caption);
    search_row->addWidget(search_edit_, 1);
    AddPageButton(search_row, page, "searchButton", Tr("Search"), [this] { Search(); });
    layout->addLayout(search_row);
    results_list_ = new kit::ListBox(page, "searchResultList", QString());
    AddLabelled(layout, page, Tr("&Results:"), results_list_, 1);
    auto* hint = new QLabel(Tr("Enter = preview, Escape = close"), page);
    layout->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddPageButton(buttons, page, "subscribeButton", Tr("S&ubscribe"),
                  [this] { SubscribeToResult(); });
    AddPageButton(buttons, page, "importOpmlButton", Tr("&Import OPML..."),
                  [this] { ImportOpmlFile(); });
    AddPageButton(buttons, page, "addUrlButton", Tr("&Add URL..."), [this] { AddUrl(); });
    layout->addLayout(buttons);

    OnEnter(search_edit_, [this] { Search(); });
    results_list_->OnActivate([this](int) { Preview(); });
}

// ---- Requests -------------------------------------------------------------------------------

int PodcastsDialog::StartRequest(const QString& busy_text) {
    // Each request gets the next number. The cancel handler bumps request_ once more, so after
    // Escape no outstanding number matches. For example, request 4 is started, Escape makes
    // request_ 5, and the answer to 4 is dropped.
    const int request = ++request_;
    // Escape or Close: the answer, when it comes, is no longer wanted.
    BeginBusy(busy_text, [this] { ++request_; });
    return request;
}

// A stale answer neither ends the busy state nor touches any list, because the newer request still
// owns the busy state.
bool PodcastsDialog::Wanted(int request) {
    if (request != request_) return false;
    EndBusy();
    return true;
}

// ---- Subscriptions --------------------------------------------------------------------------

void PodcastsDialog::ReloadSubscriptions(int select) {
    // A `select` of -1 skips SetCurrent. Subscribing and importing pass -1, the constructor passes
    // 0, and a move passes the moved row.
    subscriptions_ = store::ListSubscriptions();
    std::vector<std::string> names;
    for (const auto& subscription : subscriptions_) names.push_back(subscription.name);
    subscriptions_list_->SetLines(names);
    if (select >= 0) subscriptions_list_->SetCurrent(select);
}

// Returns null unless the current row is in range and also selected, since a list can have a
// current row that is not selected. The pointer points into subscriptions_, and the next reload
// invalidates it.
const store::PodcastSubscription* PodcastsDialog::SelectedSubscription() const {
    const int row = subscriptions_list_->currentRow();
    if (row < 0 || row >= static_cast<int>(subscriptions_.size()) ||
        !subscriptions_list_->item(row)->isSelected())
        return nullptr;
    return &subscriptions_[static_cast<std::size_t>(row)];
}

void PodcastsDialog::LoadSelectedSubscription() {
    const store::PodcastSubscription* subscription = SelectedSubscription();
    if (subscription == nullptr) return;
    // Remembered so Download can name the per-feed folder, and so Unsubscribe can tell whether the
    // shown episodes belong to the removed feed.
    current_subscription_ = subscription->id;
    current_name_ = subscription->name;
    LoadEpisodes(subscription->feed_url, true);
}

void PodcastsDialog::Refresh() {
    const store::PodcastSubscription* subscription = SelectedSubscription();
    if (subscription == nullptr) return;
    current_subscription_ = subscription->id;
    current_name_ = subscription->name;
    // Unlike loading, a refresh marks the subscription updated in the store before fetching.
    store::MarkSubscriptionUpdated(subscription->id);
    LoadEpisodes(subscription->feed_url, false);
}

void PodcastsDialog::LoadEpisodes(const std::string& feed_url, bool focus_episodes) {
    // The old episodes are cleared before the fetch. While busy, after a cancel, and after a
    // failure, no episodes of another feed remain to be played or downloaded by row.
    episodes_.clear();
    episodes_list_->SetLines({});
    description_->clear();
    const int request = StartRequest(Tr("Loading episodes"));
    RunInBackground<FeedAnswer>(
        this,
        [feed_url, file = credentials_file_] {
            FeedAnswer answer;
            const FeedCredentials login = LoadFeedCredentials(file, feed_url);
            answer.ok = ParseFeed(feed_url, login.user_name, login.password, answer.title,
                                  answer.episodes, &answer.diagnostics);
            return answer;
        },
        [this, request, feed_url, focus_episodes](FeedAnswer answer) {
            if (!Wanted(request)) return;
            // On failure the feed report, with its diagnostics, opens in a text window, and the
            // cleared lists stay empty.
            if (!answer.ok) {
                SayText("Failed to load episodes");
                ui_.ShowTextWindow(text::LookUpText("Podcast Load Failed"),
                                   FormatFeedReport(feed_url, answer.diagnostics));
                return;
            }
            episodes_ = std::move(answer.episodes);
            std::vector<std::string> lines;
            for (const PodcastEpisode& episode : episodes_) lines.push_back(EpisodeLine(episode));
            episodes_list_->SetLines(lines);
            if (focus_episodes) episodes_list_->setFocus();
            // For an empty feed, row 0 is out of range, so ShowDescription clears the box and the
            // spoken count is 0.
            episodes_list_->SetCurrent(0);
            ShowDescription(0);
            Say(text::LookUpCounted("%d episodes", {static_cast<int>(episodes_.size())}));
        });
}

void PodcastsDialog::ShowDescription(int row) {
    // Any row outside episodes_ clears the box, including -1 when the list is emptied.
    if (row < 0 || row >= static_cast<int>(episodes_.size())) {
        description_->clear();
        return;
    }
    // HTML in the description is turned into plain text, and the cursor goes to the start so
    // reading begins at the top.
    description_->setPlainText(Q(HtmlToText(episodes_[static_cast<std::size_t>(row)].description)));
    description_->moveCursor(QTextCursor::Start);
}

void PodcastsDialog::Unsubscribe() {
    const store::PodcastSubscription* subscription = SelectedSubscription();
    if (subscription == nullptr) return;
    const std::string question =
        text::LookUpText("Unsubscribe from \"") + subscription->name + "\"?";
    if (!ui_.AskYesNo(text::LookUpText("Unsubscribe"), question)) return;
    // The row and a copy of the subscription are taken before deleting, because the reload below
    // replaces the vector that `subscription` points into.
    const int row = subscriptions_list_->currentRow();
    const store::PodcastSubscription gone = *subscription;
    store::DeleteSubscription(gone.id);
    // The stored login for this feed URL is removed along with the subscription.
    ForgetFeedCredentials(credentials_file_, gone.feed_url);
    // Once the shown feed is gone, Download passes an empty name instead of the stale one.
    if (gone.id == current_subscription_) current_subscription_ = -1;
    subscriptions_ = store::ListSubscriptions();
    std::vector<std::string> names;
    for (const auto& s : subscriptions_) names.push_back(s.name);
    // Keeps the caret on the same row, or on the new last row. Removing row 4 of 5 leaves 4 rows,
    // and row 3 becomes current. With no rows left, the value is -1.
    subscriptions_list_->ShowLinesAfterRemoval(
        names, std::min(row, static_cast<int>(subscriptions_.size()) - 1));
    SayText("Unsubscribed");
}

void PodcastsDialog::MoveSubscription(int delta) {
    const int row = subscriptions_list_->currentRow();
    const int target = row + delta;
    // Moves past either end of the list, or with no current row, are ignored.
    if (row < 0 || target < 0 || target >= static_cast<int>(subscriptions_.size())) return;
    std::swap(subscriptions_[static_cast<std::size_t>(row)],
              subscriptions_[static_cast<std::size_t>(target)]);
    // Every sort order is renumbered from 1 in list order before storing. Moving row 2 down thus
    // stores 1, 2, 3, 4… with the two rows exchanged, whatever numbers they held before.
    for (std::size_t i = 0; i < subscriptions_.size(); ++i)
        subscriptions_[i].sort_order = static_cast<int>(i) + 1;
    store::StoreSubscriptionOrder(subscriptions_);
    // The name is copied before the reload replaces subscriptions_. The neighbour named afterwards
    // is read from the reloaded, stored order.
    const std::string name = subscriptions_[static_cast<std::size_t>(target)].name;
    ReloadSubscriptions(target);
    if (target == 0)
        Say(name + text::LookUpText(" moved to top"));
    else
        Say(name + text::LookUpText(" moved below ") +
            subscriptions_[static_cast<std::size_t>(target - 1)].name);
}

// ---- Episodes -------------------------------------------------------------------------------

void PodcastsDialog::PlaySelectedEpisodes() {
    // Only the first selected episode's chapters are fetched, because they belong to the entry
    // PlayEpisodes starts.
    const std::vector<int> rows = episodes_list_->SelectedRows();
    if (rows.empty()) return;
    std::vector<std::string> urls;
    for (int row : rows) urls.push_back(episodes_[static_cast<std::size_t>(row)].audio_url);
    const std::string chapters_url = episodes_[static_cast<std::size_t>(rows.front())].chapters_url;
    if (chapters_url.empty()) {
        PlayEpisodes(std::move(urls), {});
        return;
    }
    // The chapters come from the network: playing starts once they are there (or not), even
    // when the dialog has closed meanwhile.
    RunInBackground<std::vector<PodcastChapter>>(
        QCoreApplication::instance(),
        [chapters_url] {
            std::vector<PodcastChapter> chapters;
            FetchPodcastChapters(chapters_url, chapters);
            return chapters;
        },
        [urls = std::move(urls)](std::vector<PodcastChapter> chapters) mutable {
            PlayEpisodes(std::move(urls), std::move(chapters));
        });
}

// DownloadSelected and DownloadAll share Download; the `all` flag changes only which messages are
// spoken and how a single job is queued.
void PodcastsDialog::DownloadSelected() {
    const std::vector<int> rows = episodes_list_->SelectedRows();
    if (rows.empty()) {
        SayText("No episode selected");
        return;
    }
    Download(rows, false);
}

void PodcastsDialog::DownloadAll() {
    if (episodes_.empty()) {
        SayText("No episodes loaded");
        return;
    }
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(episodes_.size()); ++i) rows.push_back(i);
    Download(rows, true);
}

void PodcastsDialog::Download(const std::vector<int>& rows, bool all) {
    const store::Settings& settings = store::AppSettings();
    const DownloadFolders folders{std::filesystem::path(settings.downloads_path),
                                  settings.organize_by_feed};
    const DownloadPlan plan = PlanEpisodeDownloads(
        episodes_, rows, current_subscription_ >= 0 ? current_name_ : std::string(), folders);
    if (plan.no_folder) {
        SayText("Please set a downloads folder in Options");
        return;
    }
    const int jobs = static_cast<int>(plan.jobs.size());
    if (jobs == 0) {
        // With nothing to download, a selection whose episodes were skipped says they are already
        // downloaded. For example, two selected episodes that are both skipped give that message.
        // Download All, or a plan with no skips, says there is nothing to download.
        SayText(!all && plan.skipped > 0 ? "All selected episodes already downloaded"
                                         : "No episodes to download");
        return;
    }
    // One job from a selection is queued alone with a plain "Downloading". Download All always
    // uses the batch call and the counted message, even for one job.
    if (jobs == 1 && !all) {
        EpisodeDownloads().EnqueueDownload(plan.jobs[0].url, plan.jobs[0].path);
        SayText("Downloading");
        return;
    }
    EpisodeDownloads().EnqueueDownloads(plan.jobs);
    // For example, 5 jobs and 2 skipped speak the counted text with 5 and 2.
    if (plan.skipped > 0)
        Say(text::LookUpCounted("Downloading %d episodes, %d skipped", {jobs, plan.skipped}));
    else
        Say(text::LookUpCounted("Downloading %d episodes", {jobs}));
}

void PodcastsDialog::ExportOpmlFile() {
    // ExportOpml gets a database-backed sink, the chooser in save mode and Say for its messages.
    DatabaseSubscriptions sink;
    ExportOpml(
        sink, [this] { return choose_opml_file(true); },
        [](const std::string& text) { Say(text); });
}

// ---- Search ---------------------------------------------------------------------------------

void PodcastsDialog::Search() {
    const std::string term = Utf8(search_edit_->text());
    // Only a fully empty edit is ignored; any other text is searched as typed.
    if (term.empty()) return;
    // Old results are cleared first, so no earlier search result can be subscribed or previewed
    // while a new search runs.
    results_.clear();
    results_list_->SetLines({});
    const int request = StartRequest(Tr("Searching"));
    RunInBackground<std::vector<PodcastSearchResult>>(
        this,
        [term] {
            std::vector<PodcastSearchResult> results;
            SearchPodcasts(term, results);
            return results;
        },
        [this, request](std::vector<PodcastSearchResult> results) {
            if (!Wanted(request)) return;
            // results_ is assigned even when empty, so Subscribe then asks for a selection instead
            // of using stale rows.
            results_ = std::move(results);
            if (results_.empty()) {
                SayText("No results");
                return;
            }
            std::vector<std::string> lines;
            for (const PodcastSearchResult& result : results_)
                lines.push_back(SearchResultLine(result));
            results_list_->SetLines(lines);
            results_list_->setFocus();
            results_list_->SetCurrent(0);
            Say(text::LookUpCounted("%d results", {static_cast<int>(results_.size())}));
        });
}

void PodcastsDialog::Preview() {
    const int row = results_list_->currentRow();
    // Preview plays the first episode the feed lists, without a login and without subscribing.
    if (row < 0 || row >= static_cast<int>(results_.size())) return;
    const std::string feed_url = results_[static_cast<std::size_t>(row)].feed_url;
    const int request = StartRequest(Tr("Loading preview"));
    RunInBackground<FeedAnswer>(
        this,
        [feed_url] {
            FeedAnswer answer;
            answer.ok = ParseFeed(feed_url, "", "", answer.title, answer.episodes);
            return answer;
        },
        [this, request](FeedAnswer answer) {
            if (!Wanted(request)) return;
            // Only the episode list is checked, so a failed parse counts as no episodes.
            if (answer.episodes.empty()) {
                SayText("No episodes found");
                return;
            }
            PlayEpisodes({answer.episodes.front().audio_url}, {});
        });
}

void PodcastsDialog::SubscribeToResult() {
    const int row = results_list_->currentRow();
    if (row < 0 || row >= static_cast<int>(results_.size())) {
        SayText("Select a podcast first");
        return;
    }
    const PodcastSearchResult& result = results_[static_cast<std::size_t>(row)];
    // A result below 1 from AddSubscription is reported as a duplicate or a failure.
    if (store::AddSubscription(result.name, result.feed_url, "") < 1) {
        SayText("Already subscribed or failed");
        return;
    }
    ReloadSubscriptions(-1);
    SayText("Subscribed");
}

void PodcastsDialog::ImportOpmlFile() {
    // The file is read here to find untitled feeds, and read again by ImportOpml through a chooser
    // that returns the same path.
    const std::string path = choose_opml_file(false);
    if (path.empty()) return;
    using Titles = std::map<std::string, std::string>;
    // `subscribe` captures `path` and `this` by value because it is copied into the completion
    // callback. The title lookup answers an empty string for any URL that was not fetched.
    auto subscribe = [this, path](const Titles& titles) {
        DatabaseSubscriptions sink;
        ImportOpml(
            sink, [path] { return path; }, [](const std::string& text) { Say(text); },
            [&titles](const std::string& url) {
                const auto found = titles.find(url);
                return found == titles.end() ? std::string() : found->second;
            });
        ReloadSubscriptions(-1);
    };
    // Feeds listed without a title are fetched for it, in the background; the subscribing
    // (database) is done here afterwards.
    std::vector<std::string> untitled;
    for (const OpmlFeed& feed : ReadOpmlFeeds(path))
        if (feed.title.empty()) untitled.push_back(feed.url);
    if (untitled.empty()) {
        subscribe({});
        return;
    }
    const int request = StartRequest(Tr("Fetching feed"));
    RunInBackground<Titles>(
        this,
        [untitled] {
            Titles titles;
            // A URL listed twice is fetched once.
            for (const std::string& url : untitled)
                if (!titles.contains(url)) titles[url] = FetchFeedChannelTitle(url);
            return titles;
        },
        [this, request, subscribe](Titles titles) {
            // A cancelled fetch imports nothing, not even the feeds that already had titles.
            if (Wanted(request)) subscribe(titles);
        });
}

void PodcastsDialog::AddUrl() {
    // Answer is read only after Accepted, so the URL is trimmed and not empty.
    AddPodcastDialog ask(ui_, this);
    if (ask.exec() != QDialog::Accepted) return;
    const AddPodcastAnswer answer = ask.Answer();
    AddFeed(answer.url, answer.user_name, answer.password);
}

void PodcastsDialog::AddFeed(const std::string& url, const std::string& user_name,
                             const std::string& password) {
    const int request = StartRequest(Tr("Fetching feed"));
    RunInBackground<FeedAnswer>(
        this,
        [url, user_name, password, file = credentials_file_] {
            FeedAnswer answer;
            answer.ok = ParseFeed(url, user_name, password, answer.title, answer.episodes,
                                  &answer.diagnostics);
            // Kept protected for the later loads of this feed; never in the database.
            if (answer.ok && (!user_name.empty() || !password.empty()))
                StoreFeedCredentials(file, url, {user_name, password});
            return answer;
        },
        [this, request, url](FeedAnswer answer) {
            if (!Wanted(request)) return;
            if (!answer.ok) {
                SayText("Failed to fetch feed");
                ui_.ShowTextWindow(text::LookUpText("Podcast Fetch Failed"),
                                   FormatFeedReport(url, answer.diagnostics));
                return;
            }
            // A feed without a channel title is subscribed under the looked-up "Unknown Podcast"
            // text.
            const std::string name =
                answer.title.empty() ? text::LookUpText("Unknown Podcast") : answer.title;
            if (store::AddSubscription(name, url, "") < 1) {
                SayText("Already subscribed or failed");
                return;
            }
            ReloadSubscriptions(-1);
            SayText("Podcast added");
        });
}

void ShowPodcastsDialog(QWidget* parent, UiPort& ui) {
    // The dialog lives on the stack; exec blocks until it closes, and the dialog is destroyed when
    // this returns.
    PodcastsDialog dialog(ui, parent);
    dialog.exec();
}

}  // namespace lumen::podcasts
