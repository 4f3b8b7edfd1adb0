// The Podcasts dialog (Ctrl+Shift+P). "Subscriptions": the subscribed feeds, the episodes of
// the loaded one (extended selection: Ctrl+Up/Down move without selecting, Ctrl+Space selects),
// the description of the episode under the caret; Enter plays, F5 refreshes, Delete
// unsubscribes, Ctrl+Up/Down reorder; downloads go to the episode download queue, whose
// progress Ctrl+Shift+D reads from anywhere in the dialog. "Search": the podcast directory,
// preview, subscribe, OPML import and a feed added by its URL (with an optional login, kept
// protected). Feeds and searches are fetched off the user-interface thread while the dialog is
// busy; Escape leaves at any time and the late answer is dropped.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "podcasts/feed_scan.h"
#include "podcasts/podcast_search.h"
#include "store/database.h"
#include "ui/kit/dialog.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace lumen {
class UiPort;
}

namespace lumen::kit {
class ListBox;
}

namespace lumen::podcasts {

class PodcastsDialog : public kit::Dialog {
    Q_OBJECT
public:
    PodcastsDialog(UiPort& ui, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return tabs_; }
    kit::ListBox* SubscriptionList() const { return subscriptions_list_; }
    kit::ListBox* EpisodeList() const { return episodes_list_; }
    QPlainTextEdit* Description() const { return description_; }
    QLineEdit* SearchEdit() const { return search_edit_; }
    kit::ListBox* ResultList() const { return results_list_; }
    const std::vector<PodcastEpisode>& Episodes() const { return episodes_; }

    // Where feed logins are kept (tests point it at a folder of their own).
    void SetCredentialsFile(std::filesystem::path file) { credentials_file_ = std::move(file); }
    // Asks for an OPML file to write (`save`) or read; empty when cancelled. A file dialog by
    // default.
    std::function<std::string(bool save)> choose_opml_file;

    // The dialog's actions, as its keys and buttons run them.
    void LoadSelectedSubscription();
    void Refresh();
    void Unsubscribe();
    void MoveSubscription(int delta);
    void PlaySelectedEpisodes();
    void DownloadSelected();
    void DownloadAll();
    void ExportOpmlFile();
    void Search();
    void Preview();
    void SubscribeToResult();
    void ImportOpmlFile();
    void AddUrl();
    // The second half of AddUrl, with the answers of "Add Podcast".
    void AddFeed(const std::string& url, const std::string& user_name, const std::string& password);

private:
    void BuildSubscriptionsTab();
    void BuildSearchTab();
    void ReloadSubscriptions(int select);
    void LoadEpisodes(const std::string& feed_url, bool focus_episodes);
    void ShowDescription(int row);
    void Download(const std::vector<int>& rows, bool all);
    const store::PodcastSubscription* SelectedSubscription() const;
    int StartRequest(const QString& busy_text);
    bool Wanted(int request);

    UiPort& ui_;
    std::filesystem::path credentials_file_;
    QTabWidget* tabs_ = nullptr;
    kit::ListBox* subscriptions_list_ = nullptr;
    kit::ListBox* episodes_list_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* search_edit_ = nullptr;
    kit::ListBox* results_list_ = nullptr;

    std::vector<store::PodcastSubscription> subscriptions_;
    std::vector<PodcastEpisode> episodes_;
    std::vector<PodcastSearchResult> results_;
    int current_subscription_ = -1;  // id of the subscription whose episodes are shown
    std::string current_name_;       // its name, for the folder per feed
    int request_ = 0;                // the network request whose answer is wanted
};

// Runs the dialog modally over `parent`.
void ShowPodcastsDialog(QWidget* parent, UiPort& ui);

}  // namespace lumen::podcasts
