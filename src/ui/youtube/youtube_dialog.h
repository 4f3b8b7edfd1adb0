// The YouTube window (Ctrl+Y), the program's one modeless window: a search box that also takes
// pasted video and playlist links, the results, Load More and Download. Searches and downloads
// run on workers; the window stays free, and Escape closes it (ending the search).
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "base/worker_threads.h"
#include "ui/kit/dialog.h"
#include "youtube/youtube_search.h"

class QLineEdit;
class QPushButton;

namespace lumen::youtube {

class YouTubeDialog : public kit::Dialog {
    Q_OBJECT
public:
    // `play` plays a video by its id (the player's YouTube playback).
    YouTubeDialog(QWidget* parent, std::function<void(const std::string& id)> play);
    ~YouTubeDialog() override;

    // The search action of the edit box (Enter).
    void Search();
    void LoadMoreNow();
    void DownloadSelected();

    const SearchSession& session() const { return session_; }
    // Whether a search, a page or a download is under way.
    bool Working() const { return working_ != nullptr; }

private:
    struct Job;
    // Runs `fetch` on a worker; `done` gets the page on this window's thread, unless the window
    // closed first.
    void RunJob(std::function<SearchPage(const std::atomic<bool>& cancel)> fetch,
                std::function<void(SearchPage)> done);
    // The worker's result will be dropped and its yt-dlp ended.
    void CancelWork();
    void Refill(int current);
    void PlaySelected(int row);
    void OnCurrentRowChanged(int row);
    std::string ApiKey() const;

    std::function<void(const std::string&)> play_;
    SearchSession session_;
    QLineEdit* edit_ = nullptr;
    kit::ListBox* list_ = nullptr;
    QPushButton* load_more_ = nullptr;
    std::shared_ptr<Job> working_;
    // Last member: a closed window's workers stop on their cancel and are joined before the
    // window goes (a worker left running could outlive the program's own data at exit).
    WorkerThreads workers_;
};

// Opens the window, or brings the open one forward.
void ShowYouTubeDialog(QWidget* parent, std::function<void(const std::string& id)> play);
// The open window, or nullptr (tests).
YouTubeDialog* OpenYouTubeDialog();

}  // namespace lumen::youtube
