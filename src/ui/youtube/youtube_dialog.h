// The YouTube window (Ctrl+Y), the program's one modeless window: a search box that also takes
// pasted video and playlist links, the results, Load More and Download. Searches and downloads
// run on workers; the window stays free, and Escape closes it (ending the search).
#pragma once

#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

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
    // Runs `fetch` on a worker; `done` gets the page on this window's thread, unless the window
    // closed or the work was cancelled first.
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
    // The cancel flag of the work under way; a result is taken only while its flag is still here.
    std::shared_ptr<std::atomic<bool>> working_;
};

// Opens the window, or brings the open one forward.
void ShowYouTubeDialog(QWidget* parent, std::function<void(const std::string& id)> play);
// The open window, or nullptr (tests).
YouTubeDialog* OpenYouTubeDialog();

}  // namespace lumen::youtube
