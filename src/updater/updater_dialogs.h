// The updater's own windows, as the logic sees them: the question whether to install a release
// and the modeless progress window of the download. The Qt front end implements them
// (ui/updater); tests record them.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace lumen::updater {

// "Downloading Update": a progress bar, a status line and Cancel.
class ProgressWindow {
public:
    // Destroying the object closes the window.
    virtual ~ProgressWindow() = default;
    // `percent` 0..100; `status` is the translated status line.
    virtual void ShowProgress(int percent, const std::string& status) = 0;
};

class UpdaterDialogs {
public:
    virtual ~UpdaterDialogs() = default;
    // The question over the main window: `title`, information icon, `text`, Yes (the default)
    // and No; closing it answers No. True for Yes.
    virtual bool AskToInstall(const std::string& title, const std::string& text) = 0;
    // Opens the progress window; `cancel` runs when the user presses Cancel or Escape (the
    // window stays open until the download ends). nullptr when it cannot be made.
    virtual std::unique_ptr<ProgressWindow> OpenProgressWindow(std::function<void()> cancel) = 0;
};

}  // namespace lumen::updater
